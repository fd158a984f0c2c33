/*
 * Maps resource names to files under one root folder and turns them into shared, cached templates.
 * A name passes CheckName, Locate tries it with several endings, and the text goes to a registered
 * loader or to Template::Parse, which comes back to LoadTemplate for nested templates. Loaders
 * must be registered before their files are asked for.
 */
#include "engine/resources/Resources.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Template.h"

namespace br {
namespace {
std::filesystem::path g_root;
std::map<std::string, std::shared_ptr<const Template>, std::less<>> g_templates;
std::vector<std::pair<std::string, Resources::TemplateLoader>> g_loaders;

std::optional<std::string> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    g_root = std::move(root);
    ClearCache();
}

const std::filesystem::path& Resources::Root() {
    // Chosen on first use and then kept; setting an empty root makes the next call choose again.
    if (g_root.empty()) {
        if (const char* env = std::getenv("BLOCKROLL_ASSETS"); env && *env)
            g_root = std::filesystem::path(env) / "Resources";
        else
            g_root = std::filesystem::path(BR_ASSET_DIR) / "Resources";
    }
    return g_root;
}

std::string Resources::CheckName(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name.size() > kMaxNameLength) return "longer than " + std::to_string(kMaxNameLength) + " characters";
    // Unsigned, since bytes from 0x80 up, as in UTF-8 names, could otherwise be negative and count
    // as control characters.
    for (unsigned char c : name) {
        if (c == 0) return "contains NUL";
        if (c < 0x20 || c == 0x7f) return "contains a control character";
        if (c == '\\') return "contains a backslash";
    }
    // Joining an absolute path to the root with / would drop the root altogether.
    if (name.front() == '/') return "is an absolute path";
    if (name.size() > 1 && name[1] == ':') return "is an absolute path";
    size_t start = 0;
    // Compares whole segments: 'a/../b' is refused at its second one, while 'a..b' passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return "contains '..'";
        start = end + 1;
    }
    return {};
}

std::optional<std::filesystem::path> Resources::Locate(std::string_view name) {
    if (const std::string why = CheckName(name); !why.empty()) {
        Log::Error("resource name refused (", why, "): '", std::string(name.substr(0, 200)), "'");
        return std::nullopt;
    }
    const std::filesystem::path base = Root() / std::string(name);
    std::error_code ec;
    // The bare name wins, and loader endings come last, in order of registration. An ending is
    // appended, not swapped: 'a.b' is tried as 'a.b.json'.
    for (const char* ext : {"", ".json", ".txt"}) {
        std::filesystem::path p = base;
        p += ext;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    for (const auto& [ext, loader] : g_loaders) {
        std::filesystem::path p = base;
        p += ext;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    auto p = Locate(name);
    if (!p) return std::nullopt;
    return ReadFile(*p);
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view name, std::string* error) {
    // Comes before the name check, so a template stored by AddTemplate is found even under a name
    // CheckName would refuse.
    if (auto it = g_templates.find(name); it != g_templates.end()) return it->second;
    auto fail = [&](const std::string& e) -> std::shared_ptr<const Template> {
        if (error) *error = e;
        return nullptr;
    };
    if (const std::string why = CheckName(name); !why.empty()) {
        Log::Error("template name refused (", why, "): '", std::string(name.substr(0, 200)), "'");
        return fail("name refused (" + why + ")");
    }
    // Templates being read right now, outermost first: a template that places itself, directly or
    // through others, would otherwise recurse until the stack runs out.
    static std::vector<std::string> loading;
    if (std::find(loading.begin(), loading.end(), name) != loading.end())
        return fail("template '" + std::string(name) + "' places itself (through " + loading.back() + ")");
    if (static_cast<int>(loading.size()) >= Template::kMaxNestedTemplates)
        return fail("templates placed inside each other more than " + std::to_string(Template::kMaxNestedTemplates) +
                    " deep");
    loading.emplace_back(name);
    // Takes the name off on each return below, failures included; left behind, it would make the
    // next load look like a cycle.
    struct Pop {
        ~Pop() { loading.pop_back(); }
    } pop;
    auto path = Locate(name);
    if (!path) return fail("no such resource '" + std::string(name) + "'");
    auto text = ReadFile(*path);
    if (!text) return fail("cannot read " + path->string());
    std::string err;
    std::shared_ptr<const Template> tpl;
    const std::string file = path->string();
    const std::string ext = path->extension().string();
    // Matched against the end of the whole path, so an ending with two dots works too. The first
    // match decides.
    for (const auto& [e, loader] : g_loaders)
        if (file.size() >= e.size() && file.compare(file.size() - e.size(), e.size(), e) == 0) {
            tpl = loader(std::string(name), *text, err);
            break;
        }
    // A loader that returns null without a message passes the file on to the ordinary parser; a
    // message ends the load.
    if (!tpl && err.empty()) {
        tpl = Template::Parse(*text, file, err, [](const std::string& nested, std::string& e) {
            return LoadTemplate(nested, &e);
        });
    }
    if (!tpl) return fail(err);
    g_templates.emplace(std::string(name), tpl);
    return tpl;
}

void Resources::RegisterTemplateLoader(std::string extension, TemplateLoader loader) {
    g_loaders.emplace_back(std::move(extension), std::move(loader));
}

void Resources::AddTemplate(std::string name, std::shared_ptr<const Template> tpl) {
    // Replaces an entry of the same name; holders of the old pointer keep theirs.
    g_templates[std::move(name)] = std::move(tpl);
}

void Resources::ClearCache() { g_templates.clear(); }

}  // namespace br
