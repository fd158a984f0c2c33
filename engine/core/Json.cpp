#include "engine/core/Json.h"

#include <cmath>
#include <vector>

namespace br {
namespace {
using json = nlohmann::json;

std::string LineColumn(std::string_view text, size_t at) {
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < at && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return std::to_string(line) + ":" + std::to_string(at - lineStart + 1);
}

// Builds the document from SAX events so that the depth limit and the string and number checks
// apply while parsing: a hostile file never becomes a deep or odd document.
class Builder : public nlohmann::json_sax<json> {
public:
    Builder(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

    json root;
    std::string error;

    bool null() override { return Add(nullptr); }
    bool boolean(bool v) override { return Add(v); }
    bool number_integer(number_integer_t v) override { return Add(v); }
    bool number_unsigned(number_unsigned_t v) override { return Add(v); }
    bool number_float(number_float_t v, const string_t& literal) override {
        // The lexer turns an overflowing literal (1e400) into infinity.
        if (!std::isfinite(v)) return Fail("number " + literal.substr(0, 40) + " is out of range");
        return Add(v);
    }
    bool string(string_t& v) override {
        if (v.find('\0') != std::string::npos) return Fail("a string contains NUL");
        return Add(std::move(v));
    }
    bool binary(binary_t&) override { return Fail("binary values are not JSON text"); }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool key(string_t& k) override {
        if (k.find('\0') != std::string::npos) return Fail("a key contains NUL");
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        if (!error.empty()) return false;
        // The library's message carries its own "line x, column y" prefix; ours names the file.
        std::string what = ex.what();
        if (size_t col = what.find("column "); col != std::string::npos)
            if (size_t colon = what.find(": ", col); colon != std::string::npos) what = what.substr(colon + 2);
        if (what.starts_with("[json.exception."))
            if (size_t close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
        const size_t end = std::min(position, text_.size());
        size_t line = 1, lineStart = 0;
        for (size_t i = 0; i + 1 < end; ++i)
            if (text_[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        error = std::to_string(line) + ":" + std::to_string(end > lineStart ? end - lineStart : 1) + ": " + what;
        return false;
    }

private:
    struct Frame {
        json* node;
        size_t count = 0;  // elements so far, for the path of an array element
        std::string key;   // the pending key of an object
    };

    std::string Path() const {
        std::string p;
        for (size_t k = 0; k < stack_.size(); ++k) {
            const Frame& f = stack_[k];
            // An outer array's element is the one being built; the innermost one's is the next.
            const size_t index = k + 1 == stack_.size() ? f.count : f.count - 1;
            // Appended piece by piece: GCC 12 at -O3 misreads "/" + std::string as overlapping copies.
            p += '/';
            p += f.node->is_array() ? std::to_string(index) : f.key.substr(0, 60);
        }
        return p.empty() ? "/" : p;
    }
    bool Fail(const std::string& message) {
        if (error.empty()) error = Path() + ": " + message;
        return false;
    }
    json* Place(json v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Frame& top = stack_.back();
        if (top.node->is_array()) {
            auto& a = top.node->get_ref<json::array_t&>();
            a.push_back(std::move(v));
            ++top.count;
            return &a.back();
        }
        json& slot = (*top.node)[top.key];
        slot = std::move(v);
        return &slot;
    }
    bool Add(json v) {
        Place(std::move(v));
        return true;
    }
    bool Open(json container) {
        if (static_cast<int>(stack_.size()) >= maxDepth_)
            return Fail("nested deeper than " + std::to_string(maxDepth_) + " levels");
        stack_.push_back(Frame{Place(std::move(container))});
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return true;
    }

    std::string_view text_;
    int maxDepth_;
    std::vector<Frame> stack_;
};

}  // namespace

std::optional<json> ReadJson(std::string_view text, const std::string& source, std::string& error,
                             const JsonLimits& limits) {
    if (text.size() > limits.maxBytes) {
        error = source + ": " + std::to_string(text.size()) + " bytes, more than the limit of " +
                std::to_string(limits.maxBytes);
        return std::nullopt;
    }
    // The library's lexer ends the document at a NUL byte: "{}\0anything" would read as "{}".
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error = source + ":" + LineColumn(text, nul) + ": a NUL byte is not JSON text";
        return std::nullopt;
    }
    Builder b(text, limits.maxDepth);
    const bool ok = json::sax_parse(text.begin(), text.end(), &b, json::input_format_t::json, true, false);
    if (!ok || !b.error.empty()) {
        if (b.error.empty()) error = source + ": unreadable JSON";
        else error = source + (b.error[0] == '/' ? ": " : ":") + b.error;
        return std::nullopt;
    }
    return std::move(b.root);
}

}  // namespace br
