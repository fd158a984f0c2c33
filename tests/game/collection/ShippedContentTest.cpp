// The content under assets/: every object template loads into a whole object, every level names
// templates and materials that exist, and every level's targets can be met from its cubes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/VoxelTemplate.h"
#include "game/core/SizeTable.h"
#include "game/levels/Level.h"
#include "game/levels/LevelData.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(BR_ASSET_DIR) / "Resources";

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The resource name of a file: its path under the root without the extension(s) the loader adds.
std::string ResourceName(const fs::path& file) {
    std::string rel = fs::relative(file, kRoot).generic_string();
    for (const std::string& ext : {std::string(VoxelTemplate::kExtension), std::string(".json")})
        if (rel.size() > ext.size() && rel.compare(rel.size() - ext.size(), ext.size(), ext) == 0)
            return rel.substr(0, rel.size() - ext.size());
    return rel;
}

std::vector<fs::path> Files(const std::string& under, const std::string& suffix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / under)) {
        const std::string s = e.path().string();
        if (e.is_regular_file() && s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ShippedContentTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Resources::SetRoot(kRoot);
        Material::ClearRegistry();
        VoxelTemplate::RegisterLoader();
    }
    void TearDown() override {
        Resources::SetRoot({});
        Material::ClearRegistry();
        GameFixture::TearDown();
    }
};

struct ObjectFacts {
    int level = 0;
    std::vector<std::string> materials;
    std::array<long long, 7> perColor{};
    long long cubes = 0;
};

// Every voxel object of the game, by resource name.
std::map<std::string, ObjectFacts> ReadObjects() {
    std::map<std::string, ObjectFacts> out;
    for (const auto& f : Files("Items", VoxelTemplate::kExtension)) {
        std::string error;
        auto o = VoxelTemplate::Parse(ReadAll(f), f.string(), error);
        if (!o) {
            ADD_FAILURE() << error;
            continue;
        }
        ObjectFacts facts;
        facts.level = o->level;
        facts.materials = o->materials;
        facts.cubes = static_cast<long long>(o->cubes.size());
        for (const auto& c : o->cubes)
            facts.perColor[static_cast<int>(CollectableParent::GetColorTypeByMaterialName(o->materials[c.material]))]++;
        out[ResourceName(f)] = facts;
    }
    return out;
}

TEST_F(ShippedContentTest, EveryObjectTemplateLoadsWhole) {
    const json library = json::parse(ReadAll(kRoot / "Materials/MaterialLibrary.json"));
    std::set<std::string> libraryNames;
    std::map<ColorType, int> shades;
    for (const auto& n : library["materials"]) {
        libraryNames.insert(n.get<std::string>());
        shades[CollectableParent::GetColorTypeByMaterialName(n.get<std::string>())]++;
    }
    for (int c = 0; c <= 6; ++c) EXPECT_GE(shades[static_cast<ColorType>(c)], 3) << "shades of colour " << c;
    EXPECT_TRUE(Material::Find(library["greyMaterial"].get<std::string>()));

    const auto objects = ReadObjects();
    EXPECT_GE(objects.size(), 40u);
    std::set<std::string> shortNames;
    std::map<int, int> perLevel;
    for (const auto& [name, facts] : objects) {
        SCOPED_TRACE(name);
        // Names are looked up folder by folder: the same name twice would hide one of them.
        EXPECT_TRUE(shortNames.insert(name.substr(name.rfind('/') + 1)).second);
        for (const auto& m : facts.materials) EXPECT_TRUE(libraryNames.count(m)) << m;
        perLevel[facts.level]++;

        std::string error;
        auto tpl = Resources::LoadTemplate(name, &error);
        ASSERT_TRUE(tpl) << error;
        ASSERT_EQ(tpl->roots().size(), 1u);
        const TemplateNode& root = tpl->roots()[0];
        ASSERT_EQ(root.children.size(), 3u);
        EXPECT_EQ(root.children[0].tag, "TotalMesh");
        EXPECT_EQ(static_cast<long long>(root.children[2].children.size()), facts.cubes);
        EXPECT_EQ((*root.components[0].fields)["level"], facts.level);
    }
    // From tiny to big: every size level up to 9 has objects to offer.
    for (int l = 1; l <= 9; ++l) EXPECT_GE(perLevel[l], 1) << "no object of size level " << l;
    EXPECT_GE(objects.at("Items/Base/MiniItems/Apple").cubes, 20);
    EXPECT_LE(objects.at("Items/Base/MiniItems/Apple").cubes, 60);
    EXPECT_GE(objects.at("Items/Base/Theme1/House").cubes, 2000);

    // A small object placed in the scene with the shipped materials.
    auto tpl = Resources::LoadTemplate("Items/Base/MiniItems/Apple");
    ASSERT_TRUE(tpl);
    GameObject* apple = Instantiate(*tpl, scene());
    ASSERT_TRUE(apple);
    EXPECT_EQ(apple->GetComponentsInChildren<Collectable>().size(), objects.at("Items/Base/MiniItems/Apple").cubes);

    for (const auto& f : Files("Items/Platforms", ".json")) {
        std::string error;
        EXPECT_TRUE(Resources::LoadTemplate(ResourceName(f), &error)) << error;
    }
}

// The template an item name stands for, searched as the level loader does: the theme's folder
// first, then the shared ones.
std::string Lookup(const std::string& itemName, int theme, const std::map<std::string, ObjectFacts>& objects) {
    const std::string name = Level::CleanItemName(itemName);  // copy numbers "(1)" and trailing spaces off
    const std::vector<std::string> folders = {"Items/Base/Theme" + std::to_string(theme) + "/", "Items/Base/MiniItems/",
                                              "Items/Theme_1/", "Items/Platforms/", "Items/CustomElements/",
                                              "Items/BasePatterns/"};
    for (const auto& f : folders)
        if (objects.count(f + name) || Resources::Exists(f + name)) return f + name;
    return {};
}


// The colour family a player would name for a colour: hue bands for the six bright colours,
// dark and unsaturated for black; anything else (a brown, a pink, a pastel, a mid grey) reads as
// none of them: MULTI here.
ColorType LooksLike(const Color& c) {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const float s = mx > 0 ? (mx - mn) / mx : 0.0f;
    if (s < 0.35f) return mx < 0.4f ? ColorType::BLACK : ColorType::MULTI;
    if (mx < 0.45f) return ColorType::MULTI;  // a dark colour reads as a muddy one
    float h = mx == c.r ? 60.0f * (c.g - c.b) / (mx - mn) : mx == c.g ? 60.0f * (2.0f + (c.b - c.r) / (mx - mn))
                                                                      : 60.0f * (4.0f + (c.r - c.g) / (mx - mn));
    if (h < 0) h += 360.0f;
    struct Band {
        float from, to;
        ColorType color;
    } bands[] = {{345, 360, ColorType::RED},   {0, 12, ColorType::RED},      {15, 38, ColorType::ORANGE},
                 {44, 62, ColorType::YELLOW},  {75, 165, ColorType::GREEN},  {195, 235, ColorType::BLUE},
                 {255, 300, ColorType::PURPLE}};
    for (const Band& b : bands)
        if (h >= b.from && h < b.to) return b.color == ColorType::ORANGE && mx < 0.75f ? ColorType::MULTI : b.color;  // a dim orange is brown
    return ColorType::MULTI;
}

TEST_F(ShippedContentTest, EveryMaterialAndIconLooksLikeTheColourItCountsAs) {
    EXPECT_EQ(LooksLike({0x9A / 255.0f, 0x5B / 255.0f, 0x2E / 255.0f, 1}), ColorType::MULTI) << "brown is no orange";
    EXPECT_EQ(LooksLike({0xF4 / 255.0f, 0x93 / 255.0f, 0xB6 / 255.0f, 1}), ColorType::MULTI) << "pink is no red";
    EXPECT_EQ(LooksLike({0x7A / 255.0f, 0x80 / 255.0f, 0x8C / 255.0f, 1}), ColorType::MULTI) << "mid grey is no black";

    const json library = json::parse(ReadAll(kRoot / "Materials/MaterialLibrary.json"));
    for (const auto& n : library["materials"]) {
        const std::string name = n.get<std::string>();
        auto m = Material::Find(name);
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(EnumName(LooksLike(m->color())), EnumName(CollectableParent::GetColorTypeByMaterialName(name))) << name;
    }
    // The target icons: the mean of the opaque pixels of each colour's icon.
    for (int i = 0; i <= 6; ++i) {
        const auto type = static_cast<ColorType>(i);
        auto icon = Texture::Load("Sprites/Cube_" + EnumName(type) + ".png");
        ASSERT_TRUE(icon) << EnumName(type);
        glm::vec3 sum(0.0f);
        float n = 0;
        const auto& px = icon->pixels();
        for (size_t p = 0; p + 3 < px.size(); p += 4)
            if (px[p + 3] > 200) {
                sum += glm::vec3(px[p], px[p + 1], px[p + 2]) / 255.0f;
                ++n;
            }
        ASSERT_GT(n, 0.0f);
        const glm::vec3 mean = sum / n;
        EXPECT_EQ(EnumName(LooksLike({mean.r, mean.g, mean.b, 1})), EnumName(type)) << "icon of " << EnumName(type);
    }
}

TEST_F(ShippedContentTest, EveryLevelCanBeWonFromItsCubes) {
    const auto objects = ReadObjects();
    std::string error;
    auto list = LevelFiles::ReadLevelList(ReadAll(kRoot / "Levels/LevelList.json"), "LevelList", error);
    ASSERT_TRUE(list) << error;
    const json catalog = json::parse(ReadAll(kRoot / "Levels/Catalog.json"));
    const auto& levels = catalog["levels"];
    EXPECT_GE(list->levelLists.size(), 25u);
    EXPECT_GE(catalog["randomLevels"].size(), 9u);  // eight drawn; the last is never drawn
    for (const auto& e : list->levelLists) EXPECT_LT(e.levelIndex, static_cast<int>(levels.size()));
    for (const auto& r : catalog["randomLevels"]) {
        // The export reads the level's index from the name after its first six characters.
        const std::string name = fs::path(r.get<std::string>()).filename().string();
        auto n = LevelFiles::ParseInt32(std::string_view(name).substr(6));
        ASSERT_TRUE(n) << name;
        EXPECT_EQ(levels[*n], r);
    }

    long long firstCubes = 0, lastCubes = 0;
    int lastReach = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        const std::string levelName = levels[li].get<std::string>();
        SCOPED_TRACE(levelName);
        const json level = json::parse(ReadAll(kRoot / (levelName + ".json")));
        EXPECT_EQ(level["name"], fs::path(levelName).filename().string());
        const json& comp = level["components"][0];
        ASSERT_EQ(comp["type"], "Level");
        const int theme = comp["themeIndex"];
        const std::string data = comp["levelData"];
        auto items = LevelFiles::ReadLevelItems(ReadAll(kRoot / (data + ".json")), data, error);
        ASSERT_TRUE(items) << error;

        std::vector<const ObjectFacts*> placed;
        for (const auto& item : items->items) {
            const std::string found = Lookup(item.levelItemName, theme, objects);
            ASSERT_FALSE(found.empty()) << item.levelItemName << " not found";
            auto it = objects.find(found);
            if (it == objects.end()) continue;  // ground and borders
            // The item names every material of its template, so colouring keeps its look.
            std::set<std::string> named(item.materialNames.begin(), item.materialNames.end());
            for (const auto& m : it->second.materials) EXPECT_TRUE(named.count(m)) << item.levelItemName << " " << m;
            EXPECT_NEAR(glm::length(item.rotation), 1.0f, 1e-3f);
            placed.push_back(&it->second);
        }
        // Take everything the ball may take, smallest objects first, and see where it gets.
        std::array<long long, 7> got{};
        long long total = 0;
        int reach = 1;
        for (bool grew = true; grew;) {
            grew = false;
            got = {};
            total = 0;
            for (const auto* o : placed)
                if (o->level <= reach) {
                    total += o->cubes;
                    for (int c = 0; c < 7; ++c) got[c] += o->perColor[c];
                }
            if (SizeLevelForCount(total) > reach) reach = SizeLevelForCount(total), grew = true;
        }
        long long wanted = 0, multi = 0;
        for (const auto& t : comp["targetItems"]) {
            const auto c = EnumFromName<ColorType>(t["colorType"].get<std::string>());
            ASSERT_TRUE(c);
            const long long n = t["count"];
            EXPECT_GT(n, 0);
            if (*c == ColorType::MULTI) multi += n;
            else EXPECT_LE(n, got[static_cast<int>(*c)]) << t.dump();
            wanted += n;
        }
        EXPECT_LE(wanted, total);
        EXPECT_GE(multi, 0);
        const float time = comp["levelTime"];
        EXPECT_GE(time, 60.0f);
        EXPECT_LE(time, 300.0f);
        if (li == 0) {
            firstCubes = total;
            EXPECT_LE(time, 90.0f);
        }
        if (li == 24) lastCubes = total, lastReach = reach;
    }
    // The curve: a few hundred cubes at first, tens of thousands and size 9 at the end.
    EXPECT_LE(firstCubes, 1000);
    EXPECT_GE(lastCubes, 20000);
    EXPECT_GE(lastReach, 9);
}

}  // namespace
}  // namespace br::test
