#pragma once
// Loading by path under assets/Resources/. Names that come from data (an item name in a level
// file) are checked before any file is opened: no absolute path, no "..", no backslash, no NUL
// or other control character. A refused name logs one line and loads nothing.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace br {

class Template;

class Resources {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    // Why a name is refused, or empty when it is fine. Names are short paths: no file system takes
    // a path of thousands of characters, so such a name is refused before it reaches one.
    static constexpr size_t kMaxNameLength = 1024;
    static std::string CheckName(std::string_view name);
    static bool IsSafeName(std::string_view name) { return CheckName(name).empty(); }

    // The file for a resource name: the name as given, else with ".json" or ".txt" added.
    static std::optional<std::filesystem::path> Locate(std::string_view name);
    static std::optional<std::string> LoadText(std::string_view name);
    static bool Exists(std::string_view name) { return IsSafeName(name) && Locate(name).has_value(); }

    // Templates are read once and cached by name. A loader registered for a file extension
    // (generated content such as voxel objects) turns such files into templates.
    [[nodiscard]] static std::shared_ptr<const Template> LoadTemplate(std::string_view name, std::string* error = nullptr);
    using TemplateLoader =
        std::function<std::shared_ptr<const Template>(const std::string& name, const std::string& text, std::string& error)>;
    static void RegisterTemplateLoader(std::string extension, TemplateLoader loader);
    // For templates made in code.
    static void AddTemplate(std::string name, std::shared_ptr<const Template> tpl);
    static void ClearCache();
};

}  // namespace br
