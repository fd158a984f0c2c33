// Texture names come from material files: every one goes through the resource-name check and
// only a regular file under the resources root is ever opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "tests/support/LogCapture.h"

namespace br {
namespace {

TEST(TextureNames, MaterialTexturesLoadOnlyFromUnderTheRoot) {
    const auto top = std::filesystem::temp_directory_path() / "br-texture-test";
    const auto root = top / "Resources";
    std::filesystem::create_directories(root / "Textures" / "folder.png");
    const uint8_t texel[4] = {255, 0, 0, 255};
    ASSERT_TRUE(WritePng((root / "Textures" / "ok.png").string(), 1, 1, texel));
    ASSERT_TRUE(WritePng((top / "outside.png").string(), 1, 1, texel));
    Resources::SetRoot(root);
    const std::string outsideRelative =
        std::filesystem::relative(top / "outside.png", std::filesystem::current_path()).string();

    struct Case {
        std::string name;
        bool loads;
    };
    const Case cases[] = {
        {"Textures/ok.png", true},
        {(top / "outside.png").string(), false},  // an existing absolute path
        {outsideRelative, false},                  // an existing path relative to the working folder
        {"../outside.png", false},
        {"/dev/stdin", false},
        {"/dev/zero", false},
        {std::string(10000, 'a'), false},
        {"Textures/folder.png", false},  // a folder is no image
        {"Textures/missing.png", false},
    };
    test::LogCapture log;
    std::vector<std::string>& lines = log.lines;
    for (const Case& c : cases) {
        lines.clear();
        std::string error;
        auto m = Material::FromJson(nlohmann::json{{"_BaseMap", c.name}}, "M", error);
        EXPECT_EQ(m != nullptr, c.loads) << c.name.substr(0, 80) << ": " << error;
        if (!c.loads) {
            EXPECT_EQ(lines.size(), 1u) << c.name.substr(0, 80);
        }
    }
    log.Stop();
    Resources::SetRoot({});
    std::filesystem::remove_all(top);
}

TEST(TextureNames, LogLinesCannotBeForgedByANameWithANewline) {
    test::LogCapture log;
    std::vector<std::string>& lines = log.lines;
    Log::Error("texture 'a\nerror: forged\r\x01' refused");
    log.Stop();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "texture 'a\\nerror: forged\\r\\x01' refused");
}

}  // namespace
}  // namespace br
