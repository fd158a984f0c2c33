// Writes one C++ file holding the examples of a folder's README and headers as functions, so that
// the test build compiles them and an example cannot go stale:
//
//   extract_examples ROOT OUTPUT engine/physics/README.md engine/physics/Collider.h ...
//
// A README's examples are its ```cpp blocks; a header's are the indented lines ("//   code") of
// the comment that opens it that end in a statement (their last line ends in ";" or "}"; other
// indented lines are prose or data, and so is a block that opens with "{", a file's JSON). An
// example's first line may be `// given: T a, U& b`: the names it uses without making them, which
// become the function's parameters; or `// at file scope`: the example declares things (a
// component, its registration) and goes outside any function. #include lines move to the top of
// the file, which includes the engine's runtime and scene and each header that has an example.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Example {
    std::string source;
    int line = 0;  // of the example's first line in its source
    std::vector<std::string> lines;
};

std::vector<std::string> ReadLines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

void FromReadme(const std::string& name, const std::vector<std::string>& lines, std::vector<Example>& out) {
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (!inside && l.rfind("```cpp", 0) == 0) {
            inside = true;
            out.push_back({name, static_cast<int>(i) + 2, {}});
        } else if (inside && l.rfind("```", 0) == 0) {
            inside = false;
        } else if (inside) {
            out.back().lines.push_back(l);
        }
    }
}

void FromHeader(const std::string& name, const std::vector<std::string>& lines, std::vector<Example>& out) {
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty() || l.rfind("#pragma", 0) == 0) continue;
        if (l.rfind("//", 0) != 0) break;  // the opening comment ends
        if (l.rfind("//   ", 0) == 0) {
            if (!inside) out.push_back({name, static_cast<int>(i) + 1, {}});
            inside = true;
            out.back().lines.push_back(l.substr(5));
        } else {
            inside = false;
        }
    }
}

// The last line, without its comment, ends a statement.
bool EndsAStatement(const Example& e) {
    for (auto it = e.lines.rbegin(); it != e.lines.rend(); ++it) {
        std::string l = it->substr(0, it->find("//"));
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.pop_back();
        if (l.empty()) continue;
        return l.back() == ';' || l.back() == '}';
    }
    return false;
}

// A file's JSON, shown in the comment: data, not code.
bool IsData(const Example& e) {
    for (const std::string& l : e.lines)
        if (l.find_first_not_of(" \t") != std::string::npos) return l[l.find_first_not_of(" \t")] == '{';
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: extract_examples ROOT OUTPUT FILE...\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::vector<std::string> headers;
    std::vector<Example> examples;
    for (int i = 3; i < argc; ++i) {
        const std::string name = std::filesystem::relative(argv[i], root).generic_string();
        const auto lines = ReadLines(argv[i]);
        if (name.size() > 3 && name.substr(name.size() - 3) == ".md") {
            FromReadme(name, lines, examples);
        } else {
            std::vector<Example> found;
            FromHeader(name, lines, found);
            for (auto& e : found)
                if (EndsAStatement(e) && !IsData(e)) examples.push_back(std::move(e));
            if (!examples.empty() && examples.back().source == name) headers.push_back(name);
        }
    }
    std::ostringstream includes, body;
    includes << "// Made by extract_examples (tests/examples) from the READMEs and headers: do not edit.\n";
    includes << "#include \"engine/core/Log.h\"\n#include \"engine/runtime/Engine.h\"\n#include \"engine/scene/GameObject.h\"\n"
             << "#include \"engine/scene/Scene.h\"\n";
    for (const auto& h : headers) includes << "#include \"" << h << "\"\n";
    int n = 0;
    for (const Example& e : examples) {
        std::string params;
        bool fileScope = false;
        std::ostringstream code;
        int line = e.line;
        bool first = true;
        for (const std::string& l : e.lines) {
            if (first && l.rfind("// given: ", 0) == 0) {
                params = l.substr(10);
            } else if (first && l == "// at file scope") {
                fileScope = true;
            } else if (l.rfind("#include", 0) == 0) {
                includes << l << "\n";
            } else {
                code << "#line " << line << " \"" << e.source << "\"\n" << l << "\n";
            }
            first = false;
            ++line;
        }
        body << "namespace example_" << ++n << " {\nusing namespace br;\n";
        if (fileScope)
            body << code.str();
        else
            body << "[[maybe_unused]] void Example(" << params << ") {\n" << code.str() << "}\n";
        body << "}  // namespace example_" << n << "\n\n";
    }
    const std::string text = includes.str() + "\n" + body.str();
    {
        std::ifstream old(argv[2]);
        std::stringstream had;
        had << old.rdbuf();
        if (old && had.str() == text) return 0;  // unchanged: nothing rebuilds
    }
    std::ofstream(argv[2]) << text;
    return 0;
}
