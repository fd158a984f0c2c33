// Generates the game's content under assets/Resources/: the material library, the voxel objects
// of the three themes (and the shared ones), the ground platforms and borders, and the levels
// (level templates, their item files and the level list). Everything is made from code here and
// from a fixed seed, so running it again gives the same files byte for byte.
//
//   build/gen_content assets/Resources          # writes the files, prints a summary per level
//
// The voxel object files use the compact run format read by the game's voxel loader: one line
// per run of equal cubes along +x. Object sizes follow the ball: a level-1 object is a few dozen
// cubes (about 0.5 units across, the ball being 0.75), a level-9 one some ten thousand.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"
#include "game/core/SizeTable.h"

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// One voxel's edge in level units. It is written into the object files, and main multiplies
// footprints by it, so the room kept for an object and its drawn size stay in step: a model 4
// cells wide takes 0.6 units. A change alters the radii that MakeLevel and FillZone pack by, and
// the layouts with them.
constexpr float kCubeSize = 0.15f;

// ---- materials ---------------------------------------------------------------------------
// Every name carries its colour word (the game reads the cube's colour from it); black has no
// word of its own and is what a name without one means.
struct MaterialDef {
    // Doubles as the file name under Materials/. A library name has to begin with its colour word,
    // because symbolOf in main tests the start of the name, while ColorOf finds the word anywhere
    // in it.
    const char* name;
    const char* hex;
};
// Each shade reads as its colour word at a glance (a player matches them against the target
// icons): no browns, pinks, pastels or mid greys, which the eye files under another colour.
const MaterialDef kLibrary[] = {
    {"Black_Coal", "#2A2B31"},   {"Black_Slate", "#3A3E48"},  {"Black_Steel", "#474C57"},  {"Black_Tyre", "#1C1C20"},
    {"Blue_Sky", "#4FA3EA"},     {"Blue_Ocean", "#2F6FC4"},   {"Blue_Navy", "#2A3F86"},    {"Blue_Ice", "#7EC3F2"},
    {"Green_Leaf", "#4CAF50"},   {"Green_Lime", "#8CCB2E"},   {"Green_Forest", "#2C7A34"}, {"Green_Mint", "#4FD08E"},
    {"Orange_Bright", "#FF8C1A"},{"Orange_Pumpkin", "#E8661C"},{"Orange_Wood", "#D9731F"}, {"Orange_Sand", "#F59C42"},
    {"Purple_Grape", "#7B3FA0"}, {"Purple_Violet", "#A060DA"},{"Purple_Lilac", "#B584E6"}, {"Purple_Plum", "#63307A"},
    {"Red_Cherry", "#E53935"},   {"Red_Brick", "#C63A2A"},    {"Red_Rose", "#E8344F"},     {"Red_Dark", "#A51F1F"},
    {"Yellow_Lemon", "#FFE23A"}, {"Yellow_Gold", "#F7C800"},  {"Yellow_Cream", "#FBE77C"}, {"Yellow_Banana", "#F7D14C"},
};
// Not part of the library: grey mode, and the ground and borders (which are never collected).
const MaterialDef kOtherMaterials[] = {
    {"Grey", "#A3A3A8"},
    {"Ground_Paving", "#C9CCD1"}, {"Ground_PavingEdge", "#9EA3AB"},
    {"Ground_Meadow", "#86C96A"}, {"Ground_MeadowEdge", "#6A9F4E"},
    {"Ground_Floor", "#DDBB8E"},  {"Ground_FloorEdge", "#B18F66"},
    {"Border_Wall", "#F1F1F4"},
    // Level objects: bridges, bombs, breakable walls, black holes.
    {"Bridge_Wood", "#8A5A32"}, {"Bridge_Rope", "#D9C08C"}, {"Bridge_Water", "#3C8DD6"}, {"Bridge_Bank", "#6E5A45"},
    {"Bridge_Stripe", "#FFC629"}, {"Bridge_StripeDark", "#2B2B30"},
    {"Bomb_Body", "#2A2C34"}, {"Bomb_Band", "#565B68"}, {"Bomb_Fuse", "#C9B48A"}, {"Bomb_Spark", "#FFB020"},
    {"Wall_Brick", "#B8553A"}, {"Wall_BrickDark", "#94402B"}, {"Wall_Mortar", "#D8CFC4"},
    {"Hole_Core", "#0B0712"}, {"Hole_Ring", "#3A1D5E"}, {"Hole_Glow", "#7B3FD0"},
};

// ---- voxel models --------------------------------------------------------------------------

struct Model {
    std::string name;
    std::string folder;  // resource folder, ending in '/'
    // In order of first use. The cells hold indices into this list and the file's runs repeat
    // them, so entries must not be reordered or removed once a cube has been set. A material whose
    // cubes were later painted over stays listed.
    std::vector<std::string> materials;
    std::map<std::array<int, 3>, int> cells;  // ordered: the file is the same on every run
    int level = 0;                            // 0: from the cube count

    // Gives the index of a material and adds it on first use. Set calls this for each cube, Paint
    // only after it has found a cube, so a Paint that misses does not add a material to the file.
    int M(const std::string& material) {
        for (size_t i = 0; i < materials.size(); ++i)
            if (materials[i] == material) return static_cast<int>(i);
        materials.push_back(material);
        return static_cast<int>(materials.size()) - 1;
    }
    // The last writer wins: setting a cell that is taken recolours it and leaves the count alone.
    // Many models lean on this and draw a rough shape first, then details over it.
    void Set(int x, int y, int z, const std::string& m) { cells[{x, y, z}] = M(m); }
    void Clear(int x, int y, int z) { cells.erase({x, y, z}); }
    bool Has(int x, int y, int z) const { return cells.count({x, y, z}) > 0; }
    // Re-paints a cube that is already there.
    void Paint(int x, int y, int z, const std::string& m) {
        auto it = cells.find({x, y, z});
        if (it != cells.end()) it->second = M(m);
    }
    // Both corners are included, so Box(-2, 0, -2, 1, 3, 1) makes 4 x 4 x 4 = 64 cubes. A lower
    // bound above its upper one makes nothing.
    void Box(int x0, int y0, int z0, int x1, int y1, int z1, const std::string& m) {
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) Set(x, y, z, m);
    }
    // Recolours what is there and skips empty cells, so the box may be drawn larger than the shape
    // under it without adding cubes. The model's count, and the size level taken from it, do not
    // change.
    void PaintBox(int x0, int y0, int z0, int x1, int y1, int z1, const std::string& m) {
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) Paint(x, y, z, m);
    }
    // Takes cubes out of a filled Box to hollow it: cabins, courtyards and frames are made that
    // way. It lowers the count that LevelForCount sees.
    void ClearBox(int x0, int y0, int z0, int x1, int y1, int z1) {
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) Clear(x, y, z);
    }
    // Ellipsoid around a centre that may fall between cells.
    void Ellipsoid(float cx, float cy, float cz, float rx, float ry, float rz, const std::string& m) {
        // The loops cover the bounding box rounded outwards, and the test below decides on the
        // cell's own coordinate. Sphere(0, 2, 0, 2.0) therefore spans rows 0 to 4, with a single
        // cube in the top and bottom rows, and holds 33 cubes in all.
        for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
            for (int z = static_cast<int>(std::floor(cz - rz)); z <= static_cast<int>(std::ceil(cz + rz)); ++z)
                for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
                    // Distances are measured in radii, which turns the ellipsoid into a unit
                    // sphere. The radii must not be zero. A cube exactly on the surface still
                    // counts, since the test is <= 1.
                    const float dx = (x - cx) / rx, dy = (y - cy) / ry, dz = (z - cz) / rz;
                    if (dx * dx + dy * dy + dz * dz <= 1.0f) Set(x, y, z, m);
                }
    }
    void Sphere(float cx, float cy, float cz, float r, const std::string& m) { Ellipsoid(cx, cy, cz, r, r, r, m); }
    // Upright cylinder (axis y) whose radius goes from r0 at y0 to r1 at y1: cylinders, cones, cups.
    void Column(float cx, float cz, float r0, float r1, int y0, int y1, const std::string& m) {
        for (int y = y0; y <= y1; ++y) {
            // A single row has no slope, and dividing by y1 - y0 = 0 is avoided by taking t = 0,
            // which gives radius r0. Callers use this for discs, rims and coloured bands, with y0
            // equal to y1.
            const float t = y1 == y0 ? 0.0f : static_cast<float>(y - y0) / static_cast<float>(y1 - y0);
            const float r = r0 + (r1 - r0) * t;
            for (int z = static_cast<int>(std::floor(cz - r)); z <= static_cast<int>(std::ceil(cz + r)); ++z)
                for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); ++x)
                    if ((x - cx) * (x - cx) + (z - cz) * (z - cz) <= r * r) Set(x, y, z, m);
        }
    }
    // Cylinder along x (wheels, logs).
    void CylX(int x0, int x1, float cy, float cz, float r, const std::string& m) {
        // The ends x0 and x1 are both included, so a wheel given -4 and -3 is two cells thick. cy
        // and cz are cell coordinates and may fall between cells; a radius above cy + 1 would
        // reach under the ground, to row -1.
        for (int x = x0; x <= x1; ++x)
            for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); ++y)
                for (int z = static_cast<int>(std::floor(cz - r)); z <= static_cast<int>(std::ceil(cz + r)); ++z)
                    if ((y - cy) * (y - cy) + (z - cz) * (z - cz) <= r * r) Set(x, y, z, m);
    }
    void CylZ(int z0, int z1, float cx, float cy, float r, const std::string& m) {
        for (int z = z0; z <= z1; ++z)
            for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); ++y)
                for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); ++x)
                    if ((y - cy) * (y - cy) + (x - cx) * (x - cx) <= r * r) Set(x, y, z, m);
    }
    // A gable roof over [x0, x1] × [z0, z1] starting at height y, ridge along z.
    void Roof(int x0, int x1, int z0, int z1, int y, const std::string& m, int overhang = 1) {
        int a = x0 - overhang, b = x1 + overhang;
        for (int yy = y; a <= b; ++yy, ++a, --b) Box(a, yy, z0 - overhang, b, yy, z1 + overhang, m);
    }
    // Paints the outer shell of a box region only where cubes show (windows, stripes).
    int Count() const { return static_cast<int>(cells.size()); }
    // Lowest y of the cubes (objects stand on y = 0 after loading anyway).
    void Footprint(int& minX, int& maxX, int& minZ, int& maxZ) const {
        // Measures x and z alone, in inclusive cell coordinates, so the width in cells is maxX -
        // minX + 1, as main reckons it for the radius. A model without cubes would leave the
        // minimum above the maximum; a caller should have at least one cube.
        minX = minZ = INT32_MAX;
        maxX = maxZ = INT32_MIN;
        for (auto& [c, m] : cells) {
            minX = std::min(minX, c[0]), maxX = std::max(maxX, c[0]);
            minZ = std::min(minZ, c[2]), maxZ = std::max(maxZ, c[2]);
        }
    }
};

// The size level an object asks of the ball, from its cube count: the ball at that level holds
// about as many cubes as the object and is about as wide.
int LevelForCount(int n) {
    // limits[i] is the largest count that still belongs to level i + 1, and anything above the
    // last limit is level 10. An apple of 36 cubes is level 1; a gift box has 64 cubes and 2 for
    // the bow, 66 in all, and so lands in level 2. Adding a few cubes to a model near a limit
    // moves it to another band of the levels.
    const int limits[] = {60, 200, 550, 1500, 3000, 4500, 6500, 9500, 16000};
    for (int i = 0; i < 9; ++i)
        if (n <= limits[i]) return i + 1;
    return 10;
}

// ---- tiny things (shared by every theme) ----------------------------------------------------

Model Apple(const std::string& body, const std::string& name) {
    Model m{name, "Items/Base/MiniItems/"};
    // The sphere gives 33 cubes, its top one at (0, 4, 0). The stem's Set recolours that one, and
    // the stem's tip and the two leaf cubes are new, which makes 36.
    m.Sphere(0, 2, 0, 2.05f, body);
    m.Paint(0, 4, 0, body);
    m.Set(0, 4, 0, "Orange_Wood");
    m.Set(0, 5, 0, "Orange_Wood");
    m.Set(1, 4, 0, "Green_Leaf");
    m.Set(2, 5, 0, "Green_Leaf");
    return m;
}
Model Orange() {
    Model m{"Orange", "Items/Base/MiniItems/"};
    m.Sphere(0, 2, 0, 2.0f, "Orange_Bright");
    m.Set(0, 4, 0, "Green_Forest");
    m.Set(1, 4, 0, "Green_Leaf");
    return m;
}
Model Lemon() {
    Model m{"Lemon", "Items/Base/MiniItems/"};
    // With a radius of 2.6 the body ends at x = -2 and 2 in row 1, so the two tips at -3 and 3
    // touch it and do not hang free.
    m.Ellipsoid(0, 1.5f, 0, 2.6f, 1.6f, 1.6f, "Yellow_Lemon");
    m.Set(3, 1, 0, "Yellow_Gold");
    m.Set(-3, 1, 0, "Yellow_Gold");
    return m;
}
Model Grapes() {
    Model m{"Grapes", "Items/Base/MiniItems/"};
    const float spots[][3] = {{0, 1, 0}, {-1.5f, 2.5f, 0}, {1.5f, 2.5f, 0}, {0, 2.5f, 1.4f}, {0, 2.5f, -1.4f},
                              {-1, 4, -1}, {1, 4, 1}, {1, 4, -1}, {-1, 4, 1}};
    for (auto& s : spots) m.Sphere(s[0], s[1], s[2], 1.0f, "Purple_Grape");
    // Puts a lighter cube on top of each grape. The casts cut towards zero, so the grape at (-1.5,
    // 2.5, 0) is painted at (-1, 3, 0), which lies inside it; rounding away from zero in y would
    // give a cell outside the grape.
    for (auto& s : spots) m.Paint(static_cast<int>(s[0]), static_cast<int>(s[1]) + 1, static_cast<int>(s[2]), "Purple_Violet");
    m.Set(0, 6, 0, "Orange_Wood");
    m.Set(1, 6, 0, "Green_Leaf");
    m.Set(1, 6, 1, "Green_Leaf");
    return m;
}
Model TrafficCone() {
    Model m{"TrafficCone", "Items/Base/MiniItems/"};
    m.Box(-2, 0, -2, 2, 0, 2, "Black_Coal");
    m.Column(0, 0, 1.8f, 0.5f, 1, 7, "Orange_Bright");
    // Paints the whole 5 x 5 square of row 4, but only the cone's own cubes are there to change.
    // The radius in that row is 1.8 - 1.3 * 3 / 6 = 1.15, which leaves five cubes to form the
    // stripe.
    for (int z = -2; z <= 2; ++z)
        for (int x = -2; x <= 2; ++x) m.Paint(x, 4, z, "Yellow_Cream");
    return m;
}
Model SodaCan(const std::string& color, const std::string& name) {
    Model m{name, "Items/Base/MiniItems/"};
    // A centre at 0.5 makes the can an even number of cells wide. Radius 1.6 takes x from -1 to 2,
    // four cells, with the corners cut off; a centre at 0 would give three cells. The later band
    // in row 2 uses the same centre and radius, so it replaces the row exactly.
    m.Column(0.5f, 0.5f, 1.6f, 1.6f, 0, 4, color);
    m.Column(0.5f, 0.5f, 1.3f, 1.3f, 5, 5, "Black_Steel");
    m.Column(0.5f, 0.5f, 1.6f, 1.6f, 2, 2, "Yellow_Cream");
    return m;
}
Model Donut() {
    Model m{"Donut", "Items/Base/MiniItems/"};
    for (int y = 0; y <= 2; ++y)
        for (int z = -4; z <= 4; ++z)
            for (int x = -4; x <= 4; ++x) {
                // Distance from the cell to a ring of radius 2.6; together with the height from
                // row 1 it makes a tube around that ring. At the centre d is -2.6 and its square,
                // 6.76, is far over 1.6, so the hole stays open. Row 2 is the top of the tube and
                // takes the icing's colour.
                const float d = std::sqrt(static_cast<float>(x * x + z * z)) - 2.6f;
                if (d * d + (y - 1.0f) * (y - 1.0f) <= 1.6f) m.Set(x, y, z, y == 2 ? "Red_Rose" : "Orange_Sand");
            }
    m.Paint(2, 2, 1, "Yellow_Lemon");
    m.Paint(-2, 2, -1, "Blue_Sky");
    m.Paint(1, 2, -3, "Green_Mint");
    m.Paint(-3, 2, 1, "Yellow_Lemon");
    return m;
}
Model Cupcake() {
    Model m{"Cupcake", "Items/Base/MiniItems/"};
    m.Column(0, 0, 1.4f, 1.9f, 0, 2, "Red_Rose");
    // The topping spans rows 2 to 4, and row 2 is also the top row of the cup. Being drawn second,
    // it replaces that row; drawn first, it would lose it to the cup.
    m.Ellipsoid(0, 3, 0, 2.2f, 1.5f, 2.2f, "Yellow_Cream");
    m.Set(0, 5, 0, "Red_Cherry");
    return m;
}
Model GiftBox(const std::string& paper, const std::string& ribbon, const std::string& name) {
    Model m{name, "Items/Base/MiniItems/"};
    m.Box(-2, 0, -2, 1, 3, 1, paper);
    // Two crossing bands, each run through the full depth of the solid box, so the ribbon shows on
    // the sides as well as on the top. The bow's two cubes sit in row 4 on the crossing.
    m.PaintBox(-2, 0, -1, 1, 3, 0, ribbon);
    m.PaintBox(-1, 0, -2, 0, 3, 1, ribbon);
    m.Set(-1, 4, -1, ribbon);
    m.Set(0, 4, 0, ribbon);
    return m;
}
Model Mushroom() {
    Model m{"Mushroom", "Items/Base/MiniItems/"};
    m.Column(0, 0, 0.9f, 0.9f, 0, 2, "Yellow_Cream");
    for (int y = 3; y <= 5; ++y) {
        // The cap is three discs, one per row, with radii 2.8, 1.9 and 1.0. The spots below are
        // painted at cells that lie inside those discs; a smaller radius here would make some of
        // them vanish without any message.
        const float r = 2.8f - (y - 3) * 0.9f;
        m.Column(0, 0, r, r, y, y, "Red_Cherry");
    }
    m.Paint(2, 3, 0, "Yellow_Cream");
    m.Paint(-1, 4, 1, "Yellow_Cream");
    m.Paint(0, 3, -2, "Yellow_Cream");
    return m;
}
Model Mug(const std::string& color, const std::string& name) {
    Model m{name, "Items/Base/MiniItems/"};
    m.Column(0, 0, 1.8f, 1.8f, 0, 4, color);
    m.Column(0, 0, 0.9f, 0.9f, 4, 4, "Orange_Wood");  // coffee inside
    // The handle goes out at rows 1 and 3 and is joined at x = 3, which leaves (2, 2, 0) empty as
    // the opening.
    m.Set(2, 1, 0, color);
    m.Set(3, 1, 0, color);
    m.Set(3, 2, 0, color);
    m.Set(3, 3, 0, color);
    m.Set(2, 3, 0, color);
    return m;
}

// ---- town (theme 1) ----------------------------------------------------------------------------

Model Hydrant() {
    Model m{"Hydrant", "Items/Base/Theme1/"};
    m.Column(0, 0, 1.9f, 1.9f, 0, 0, "Red_Dark");
    m.Column(0, 0, 1.4f, 1.4f, 1, 5, "Red_Cherry");
    m.Ellipsoid(0, 6, 0, 1.5f, 1.2f, 1.5f, "Red_Cherry");
    m.Set(0, 7, 0, "Yellow_Gold");
    m.Box(-3, 3, 0, -2, 3, 0, "Yellow_Gold");
    m.Box(2, 3, 0, 3, 3, 0, "Yellow_Gold");
    return m;
}
Model Mailbox() {
    Model m{"Mailbox", "Items/Base/Theme1/"};
    m.Box(0, 0, 0, 0, 4, 0, "Black_Slate");
    m.Box(-1, 5, -2, 1, 6, 3, "Blue_Ocean");
    m.Box(0, 7, -2, 0, 7, 3, "Blue_Ocean");
    m.Box(2, 6, 2, 2, 8, 2, "Red_Cherry");  // the flag
    return m;
}
Model TrashBin() {
    Model m{"TrashBin", "Items/Base/Theme1/"};
    m.Column(0, 0, 1.6f, 2.1f, 0, 5, "Green_Forest");
    m.Column(0, 0, 2.3f, 2.3f, 6, 6, "Green_Leaf");
    m.Box(0, 7, -1, 0, 7, 1, "Black_Steel");
    for (int y = 1; y <= 5; y += 2) m.Paint(2, y, 0, "Green_Leaf");
    return m;
}
Model Bench() {
    Model m{"Bench", "Items/Base/Theme1/"};
    for (int x : {-4, 4}) {
        m.Box(x, 0, -1, x, 2, -1, "Black_Coal");
        m.Box(x, 0, 1, x, 5, 1, "Black_Coal");
    }
    // The seat goes over the legs already drawn: the front legs end at row 2, right under it,
    // while the back legs run on to row 5 and meet the back rest there.
    m.Box(-5, 3, -1, 5, 3, 1, "Orange_Wood");
    m.Box(-5, 5, 1, 5, 6, 1, "Orange_Wood");
    return m;
}
Model StreetLamp() {
    Model m{"StreetLamp", "Items/Base/Theme1/"};
    m.Box(-1, 0, -1, 1, 1, 1, "Black_Slate");
    m.Box(0, 2, 0, 0, 15, 0, "Black_Coal");
    m.Box(0, 15, 1, 0, 15, 3, "Black_Coal");
    m.Box(-1, 14, 2, 1, 14, 4, "Yellow_Lemon");
    m.Box(-1, 15, 4, 1, 15, 4, "Black_Coal");
    return m;
}
// A car along z, nose at +z. Width 7, length `len`.
Model Car(const std::string& paint, const std::string& name, int len, int cabinHeight, bool taxi) {
    Model m{name, "Items/Base/Theme1/"};
    // Half the width in cells: -3 to 3 makes seven. The wheels stand one cell further out on
    // either side, so the car's footprint is nine cells wide, and that is what placement has to
    // clear.
    const int hx = 3, z0 = 0, z1 = len - 1;
    m.Box(-hx, 1, z0, hx, 3, z1, paint);
    // Where the cabin begins and ends along the car, by whole-number division. For a length of 14
    // that is 14 / 4 = 3 and 14 - 14 / 3 = 10. The window rows stop one below the cabin's top row,
    // 3 + cabinHeight, so the roof keeps the body colour.
    const int c0 = len / 4, c1 = len - len / 3;
    m.Box(-hx + 1, 4, c0, hx - 1, 3 + cabinHeight, c1, paint);
    // Windows all round the cabin.
    m.PaintBox(-hx + 1, 4, c0, hx - 1, 3 + cabinHeight - 1, c0, "Blue_Ice");
    m.PaintBox(-hx + 1, 4, c1, hx - 1, 3 + cabinHeight - 1, c1, "Blue_Ice");
    m.PaintBox(-hx + 1, 4, c0 + 1, -hx + 1, 3 + cabinHeight - 1, c1 - 1, "Blue_Ice");
    m.PaintBox(hx - 1, 4, c0 + 1, hx - 1, 3 + cabinHeight - 1, c1 - 1, "Blue_Ice");
    // Lights and bumpers.
    m.Paint(-hx, 2, z1, "Yellow_Lemon");
    m.Paint(hx, 2, z1, "Yellow_Lemon");
    m.Paint(-hx, 2, z0, "Red_Dark");
    m.Paint(hx, 2, z0, "Red_Dark");
    m.PaintBox(-hx + 1, 1, z1, hx - 1, 1, z1, "Black_Steel");
    m.PaintBox(-hx + 1, 1, z0, hx - 1, 1, z0, "Black_Steel");
    // The wheel centres keep two cells from either end. Radius 1.5 around row 1 gives a 3 x 3
    // square over rows 0 to 2, so the wheels reach the ground while the body starts at row 1. They
    // replace body cubes at the sides, hence they are drawn after it.
    for (int wz : {2, len - 3}) {
        m.CylX(-hx - 1, -hx, 1.0f, static_cast<float>(wz), 1.5f, "Black_Tyre");
        m.CylX(hx, hx + 1, 1.0f, static_cast<float>(wz), 1.5f, "Black_Tyre");
        m.Paint(-hx - 1, 1, wz, "Black_Steel");
        m.Paint(hx + 1, 1, wz, "Black_Steel");
    }
    // Cuts off whatever lies under row 0. erase returns the next element, so the iterator stays
    // valid; advancing an erased one would not. The cut comes after the wheels because a round
    // shape may reach below the ground.
    for (auto it = m.cells.begin(); it != m.cells.end();)
        if (it->first[1] < 0) it = m.cells.erase(it);
        else ++it;
    if (taxi) {
        // The roof sign sits one row above the cabin, which ends at 3 + cabinHeight, and in the
        // middle of it: for a length of 15 the cabin runs from 3 to 10 and the sign takes z = 5
        // and 6.
        m.Box(-1, 4 + cabinHeight, (c0 + c1) / 2 - 1, 1, 4 + cabinHeight, (c0 + c1) / 2, "Black_Coal");
        for (int z = z0; z <= z1; z += 2) {
            m.Paint(-hx, 2, z, "Black_Coal");
            m.Paint(hx, 2, z, "Black_Coal");
        }
    }
    return m;
}
Model Bus() {
    Model m{"Bus", "Items/Base/Theme1/"};
    const int hx = 5, len = 40;
    m.Box(-hx, 1, 0, hx, 11, len - 1, "Yellow_Gold");
    m.PaintBox(-hx, 1, 0, hx, 2, len - 1, "Black_Coal");
    // Side windows are four cells long with one cell of body between them, so the step is five: z
    // = 3 to 6, 8 to 11 and on. The bound at len - 6 stops the last pane at z = 36, short of the
    // front at 39.
    for (int z = 3; z < len - 6; z += 5) {
        m.PaintBox(-hx, 7, z, -hx, 9, z + 3, "Blue_Ice");
        m.PaintBox(hx, 7, z, hx, 9, z + 3, "Blue_Ice");
    }
    m.PaintBox(-hx + 1, 6, len - 1, hx - 1, 10, len - 1, "Blue_Ice");
    m.PaintBox(-hx + 1, 7, 0, hx - 1, 9, 0, "Blue_Ice");
    m.Paint(-hx + 1, 3, len - 1, "Yellow_Lemon");
    m.Paint(hx - 1, 3, len - 1, "Yellow_Lemon");
    m.PaintBox(-hx, 5, 0, hx, 5, len - 1, "Red_Cherry");
    for (int wz : {6, len - 8}) {
        m.CylX(-hx - 1, -hx, 1.5f, static_cast<float>(wz), 2.4f, "Black_Tyre");
        m.CylX(hx, hx + 1, 1.5f, static_cast<float>(wz), 2.4f, "Black_Tyre");
    }
    for (auto it = m.cells.begin(); it != m.cells.end();)
        if (it->first[1] < 0) it = m.cells.erase(it);
        else ++it;
    return m;
}
Model Truck(const std::string& cab, const std::string& box, const std::string& name) {
    Model m{name, "Items/Base/Theme1/"};
    const int hx = 5;
    // Cab at the front (+z), a tall box behind.
    m.Box(-hx, 2, 34, hx, 11, 43, cab);
    m.PaintBox(-hx + 1, 7, 43, hx - 1, 10, 43, "Blue_Ice");
    m.PaintBox(-hx, 7, 36, -hx, 10, 41, "Blue_Ice");
    m.PaintBox(hx, 7, 36, hx, 10, 41, "Blue_Ice");
    m.Paint(-hx + 1, 3, 43, "Yellow_Lemon");
    m.Paint(hx - 1, 3, 43, "Yellow_Lemon");
    m.PaintBox(-hx + 1, 2, 43, hx - 1, 2, 43, "Black_Steel");
    m.Box(-hx, 2, 0, hx, 15, 32, box);
    m.PaintBox(-hx, 2, 0, hx, 2, 32, "Black_Slate");
    m.PaintBox(-hx, 13, 0, hx, 13, 32, cab);
    // The box ends at z = 32 and the cab starts at 34. This row runs under both and joins them;
    // without it the truck would be two pieces with a gap at z = 33.
    m.Box(-hx + 1, 1, 0, hx - 1, 1, 43, "Black_Coal");
    for (int wz : {4, 9, 27, 39}) {
        m.CylX(-hx - 1, -hx, 1.8f, static_cast<float>(wz), 2.2f, "Black_Tyre");
        m.CylX(hx, hx + 1, 1.8f, static_cast<float>(wz), 2.2f, "Black_Tyre");
    }
    for (auto it = m.cells.begin(); it != m.cells.end();)
        if (it->first[1] < 0) it = m.cells.erase(it);
        else ++it;
    return m;
}
// A house: walls, door, windows, a gable roof and a chimney.
Model House(const std::string& name, const std::string& folder, int w, int d, int h, const std::string& wall,
            const std::string& roof, const std::string& trim) {
    Model m{name, folder};
    // Centres the house on the origin with exactly w by d cells: 18 wide gives -9 to 8. Barn
    // paints over its front wall and counts on z0 being -d / 2, so a change here has to be matched
    // there.
    const int x0 = -w / 2, x1 = x0 + w - 1, z0 = -d / 2, z1 = z0 + d - 1;
    m.Box(x0 - 1, 0, z0 - 1, x1 + 1, 0, z1 + 1, "Black_Steel");  // plinth
    // Box fills the whole volume, so a house is solid. For 18 x 16 x 11 that is 3168 wall cubes
    // before roof and plinth, and the count decides the size level of the house.
    m.Box(x0, 1, z0, x1, h, z1, wall);
    m.PaintBox(x0, h, z0, x1, h, z1, trim);
    // Door at the front (-z), windows on every side.
    m.PaintBox(-1, 1, z0, 1, 5, z0, "Orange_Wood");
    m.Paint(1, 3, z0, "Yellow_Gold");
    // Paints a pane and, in the row under it, a sill in the trim colour. For front and back the
    // caller gives one z, for the sides one x, which makes the pane a single layer of the wall.
    auto window = [&](int xa, int xb, int ya, int yb, int za, int zb) {
        m.PaintBox(xa, ya, za, xb, yb, zb, "Blue_Ice");
        for (int x = xa; x <= xb; ++x)
            for (int z = za; z <= zb; ++z) m.Paint(x, ya - 1, z, trim);
    };
    // Storeys start at row 3 and come every six rows. A pane takes three rows, and floorY + 3 < h
    // keeps it under the trim in row h. Height 11 has room for one storey (3 + 3 < 11, but 9 + 3
    // is not), height 16 for two, at 3 and 9.
    for (int floorY = 3; floorY + 3 < h; floorY += 6) {
        for (int x = x0 + 2; x + 2 <= x1 - 1; x += 5) {
            if (floorY == 3 && x <= 2 && x + 2 >= -2) continue;  // the door
            window(x, x + 2, floorY, floorY + 2, z0, z0);
            window(x, x + 2, floorY, floorY + 2, z1, z1);
        }
        for (int z = z0 + 2; z + 2 <= z1 - 1; z += 5) {
            window(x0, x0, floorY, floorY + 2, z, z + 2);
            window(x1, x1, floorY, floorY + 2, z, z + 2);
        }
    }
    // Roof with its ridge along x this time: the gable faces front.
    {
        // Each row is one cell shorter at both ends until the two ends pass each other. With a
        // depth of 16 the first row runs from -9 to 8, 18 cells, so the roof has 9 rows. The order
        // of the three steps in the loop matters: the middle is painted as wall, then as roof
        // again except in the columns x0 and x1.
        int za = z0 - 1, zb = z1 + 1;
        for (int y = h + 1; za <= zb; ++y, ++za, --zb) {
            m.Box(x0 - 1, y, za, x1 + 1, y, zb, roof);
            m.PaintBox(x0, y, za + 1, x1, y, zb - 1, wall);  // the gable ends show the wall
            m.PaintBox(x0 + 1, y, za + 1, x1 - 1, y, zb - 1, roof);
        }
    }
    const int cx = x1 - 3;
    int top = h + 1;
    while (m.Has(cx, top, 0)) ++top;
    m.Box(cx, h + 1, 0, cx + 1, top + 2, 1, "Red_Brick");
    return m;
}
Model Tower() {
    Model m{"Tower", "Items/Base/Theme1/"};
    // Three setbacks, a glass grid on every face, an antenna.
    struct Tier { int half, y0, y1; };
    // The tiers stack without a gap, 28 to 29 and 46 to 47, and each is two cells narrower on
    // every side than the one below. half = 8 means cells -8 to 7, sixteen across.
    const Tier tiers[] = {{8, 0, 28}, {6, 29, 46}, {4, 47, 58}};
    for (const auto& t : tiers) {
        m.Box(-t.half, t.y0, -t.half, t.half - 1, t.y1, t.half - 1, "Black_Slate");
        for (int y = t.y0 + 1; y < t.y1; ++y) {
            // Each third row stays dark as a floor line, counted from the ground and not from the
            // tier, so the lines keep one rhythm over the whole tower.
            if (y % 3 == 0) continue;
            for (int i = -t.half + 1; i < t.half - 1; ++i) {
                // Leaves each third column dark between the panes. Adding 100 keeps the number
                // positive and sets the phase: the dark columns of the lowest tier are -7, -4, -1,
                // 2 and 5.
                if ((i + 100) % 3 == 0) continue;
                m.Paint(i, y, -t.half, "Blue_Sky");
                m.Paint(i, y, t.half - 1, "Blue_Sky");
                m.Paint(-t.half, y, i, "Blue_Sky");
                m.Paint(t.half - 1, y, i, "Blue_Sky");
            }
        }
        m.PaintBox(-t.half, t.y1, -t.half, t.half - 1, t.y1, t.half - 1, "Black_Steel");
    }
    m.Box(-1, 59, -1, 0, 62, 0, "Black_Steel");
    m.Box(-1, 63, -1, -1, 68, -1, "Red_Cherry");
    // Painted last, since it lies on the front face of the lowest tier, where the loop above has
    // already laid glass.
    m.PaintBox(-2, 0, -8, 1, 4, -8, "Yellow_Gold");  // the lit entrance
    return m;
}
Model PhoneBooth() {
    Model m{"PhoneBooth", "Items/Base/Theme1/"};
    m.Box(-3, 0, -3, 2, 15, 2, "Red_Cherry");
    for (int y = 4; y <= 12; ++y)
        for (int i = -2; i <= 1; ++i) {
            // Row 8 stays red, a crossbar that splits the glass into two panes of four rows each.
            if (y == 8) continue;
            m.Paint(i, y, -3, "Blue_Ice");
            m.Paint(i, y, 2, "Blue_Ice");
            m.Paint(-3, y, i, "Blue_Ice");
            m.Paint(2, y, i, "Blue_Ice");
        }
    m.PaintBox(-2, 14, -3, 1, 14, -3, "Yellow_Cream");
    m.Box(-2, 16, -2, 1, 16, 1, "Red_Dark");
    return m;
}
Model Fountain() {
    Model m{"Fountain", "Items/Base/Theme1/"};
    m.Column(0, 0, 9.0f, 9.0f, 0, 2, "Black_Steel");
    // Lies in the same row as the top of the basin and is narrower, 7.6 against 9, so it turns the
    // middle into water and leaves a stone rim. The upper bowl instead carries its water one row
    // higher.
    m.Column(0, 0, 7.6f, 7.6f, 2, 2, "Blue_Sky");
    m.Column(0, 0, 1.5f, 1.5f, 3, 8, "Black_Steel");
    m.Column(0, 0, 4.0f, 4.0f, 9, 9, "Black_Steel");
    m.Column(0, 0, 3.0f, 3.0f, 10, 10, "Blue_Sky");
    m.Column(0, 0, 1.0f, 0.5f, 11, 14, "Blue_Ice");
    return m;
}

// ---- shared nature (every theme) --------------------------------------------------------------

Model RoundTree(const std::string& name, float r, int trunk, const std::string& leaf, const std::string& leaf2) {
    Model m{name, "Items/Theme_1/"};
    // The trunk runs up to the crown's centre and the crown is drawn over it. For radius 5 and
    // trunk 6 it reaches row 11 while the crown covers rows 6 to 16, so the wood shows in rows 0
    // to 5. Centres at -0.5 match the two-cell trunk at -1 and 0.
    m.Box(-1, 0, -1, 0, trunk + static_cast<int>(r), 0, "Orange_Wood");
    m.Sphere(-0.5f, trunk + r, -0.5f, r, leaf);
    // Two smaller balls off the crown's centre, sized by its radius, break up the round outline
    // and put patches of the second colour on it. They come after the crown because a later Set
    // wins.
    m.Sphere(-0.5f + r * 0.55f, trunk + r * 0.7f, -0.5f + r * 0.3f, r * 0.6f, leaf2);
    m.Sphere(-0.5f - r * 0.5f, trunk + r * 0.9f, -0.5f - r * 0.35f, r * 0.55f, leaf2);
    return m;
}
Model PineTree(const std::string& name, int tiers, float r) {
    Model m{name, "Items/Theme_1/"};
    m.Box(-1, 0, -1, 0, 4, 0, "Orange_Wood");
    int y = 3;
    // Stacks narrowing cones. For three tiers of 4.5 the radii are 4.5, 3.51 and 2.52 and the
    // heights 7, 6 and 5, so the rows are 3 to 10, 9 to 15 and 14 to 19. Going up by h - 1 makes
    // neighbours share two rows, which hides the thin tip of the lower one.
    for (int t = 0; t < tiers; ++t) {
        const float rr = r * (1.0f - 0.22f * t);
        const int h = static_cast<int>(rr * 1.2f) + 2;
        m.Column(-0.5f, -0.5f, rr, 0.6f, y, y + h, t % 2 ? "Green_Leaf" : "Green_Forest");
        y += h - 1;
    }
    // After the loop, y + 1 is the top row of the last tier, 19 for three tiers of 4.5. Its radius
    // there is 0.6, too thin around a centre at -0.5 to hold a cube, so the star sits on row 18
    // and takes nobody's place.
    m.Set(-1, y + 1, -1, "Yellow_Gold");
    return m;
}
Model Bush(const std::string& name, const std::string& leaf, const std::string& flower) {
    Model m{name, "Items/Theme_1/"};
    m.Ellipsoid(0, 1.5f, 0, 3.2f, 2.2f, 2.6f, leaf);
    // Paint, not Set: the flowers recolour leaves that are there. If the bush were made smaller, a
    // flower outside it would be dropped and not left floating.
    m.Paint(2, 2, 1, flower);
    m.Paint(-1, 3, 0, flower);
    m.Paint(0, 2, -2, flower);
    m.Paint(-2, 1, 1, flower);
    return m;
}
Model Rock() {
    Model m{"Rock", "Items/Theme_1/"};
    m.Ellipsoid(0, 1, 0, 3.4f, 2.4f, 2.8f, "Black_Steel");
    m.Ellipsoid(1.5f, 0.5f, 1, 2.0f, 1.6f, 2.0f, "Black_Slate");
    // The larger ellipsoid has its centre in row 1 and a height of 2.4, so it reaches row -1.
    // Cutting that off gives the rock a flat foot at row 0.
    for (auto it = m.cells.begin(); it != m.cells.end();)
        if (it->first[1] < 0) it = m.cells.erase(it);
        else ++it;
    return m;
}

// ---- farm (theme 2) ---------------------------------------------------------------------------

Model Carrot() {
    Model m{"Carrot", "Items/Base/Theme2/"};
    // Lying on its side: a cone along z.
    for (int z = 0; z <= 6; ++z) {
        // The radius shrinks from 1.5 to 0.3 along the seven slices, so they hold 9, 5, 5, 1, 1, 1
        // and 1 cubes. The widest slice reaches one cell down from its middle, and y + 1 lifts it
        // onto row 0.
        const float r = 1.5f - z * 0.2f;
        for (int y = -2; y <= 2; ++y)
            for (int x = -2; x <= 2; ++x)
                if (x * x + y * y <= r * r) m.Set(x, y + 1, z, "Orange_Bright");
    }
    m.Set(0, 1, -1, "Green_Leaf");
    m.Set(0, 2, -2, "Green_Leaf");
    m.Set(1, 1, -2, "Green_Lime");
    m.Set(-1, 2, -2, "Green_Lime");
    return m;
}
Model Pumpkin() {
    Model m{"Pumpkin", "Items/Base/Theme2/"};
    m.Ellipsoid(0, 2.2f, 0, 3.4f, 2.4f, 3.4f, "Orange_Pumpkin");
    // Lightens the planes x = 0 and z = 0, which show as four ribs. The range is larger than the
    // pumpkin; Paint passes over the cells outside it.
    for (int y = 0; y <= 5; ++y)
        for (int i = -4; i <= 4; ++i) {
            m.Paint(0, y, i, "Orange_Bright");
            m.Paint(i, y, 0, "Orange_Bright");
        }
    m.Set(0, 5, 0, "Green_Forest");
    m.Set(0, 6, 0, "Green_Forest");
    return m;
}
Model Watermelon() {
    Model m{"Watermelon", "Items/Base/Theme2/"};
    m.Ellipsoid(0, 2.5f, 0, 4.6f, 2.8f, 2.8f, "Green_Forest");
    // Recolours each second slice across x, from -5 to 5. The melon is solid, so the stripes run
    // right through it.
    for (int y = 0; y <= 6; ++y)
        for (int z = -3; z <= 3; ++z)
            for (int x = -5; x <= 5; x += 2) m.Paint(x, y, z, "Green_Lime");
    return m;
}
Model HayBale() {
    Model m{"HayBale", "Items/Base/Theme2/"};
    m.CylX(-4, 4, 3, 0, 3.2f, "Yellow_Gold");
    m.PaintBox(-2, 0, -4, -2, 7, 4, "Orange_Sand");
    m.PaintBox(2, 0, -4, 2, 7, 4, "Orange_Sand");
    m.PaintBox(-4, 1, -1, -4, 4, 1, "Yellow_Banana");
    m.PaintBox(4, 1, -1, 4, 4, 1, "Yellow_Banana");
    return m;
}
Model Fence() {
    Model m{"Fence", "Items/Base/Theme2/"};
    for (int x = -7; x <= 7; x += 7) m.Box(x, 0, 0, x, 6, 0, "Orange_Wood");
    m.Box(-7, 2, 0, 7, 2, 0, "Yellow_Cream");
    m.Box(-7, 5, 0, 7, 5, 0, "Yellow_Cream");
    return m;
}
Model FlowerPot() {
    Model m{"FlowerPot", "Items/Base/Theme2/"};
    m.Column(0, 0, 1.3f, 2.1f, 0, 3, "Red_Brick");
    m.Column(0, 0, 1.6f, 1.6f, 4, 4, "Orange_Wood");
    const int stems[][3] = {{0, 0, 0}, {-1, 0, 1}, {1, 0, -1}};
    const char* petals[] = {"Yellow_Lemon", "Purple_Violet", "Red_Rose"};
    // The stems end at rows 7, 8 and 9, and each head sits one row above its stem. A head is a
    // cross three cells wide, and the stems are one cell apart, so equal heights would make the
    // crosses overwrite each other.
    for (int i = 0; i < 3; ++i) {
        const int h = 7 + i;
        m.Box(stems[i][0], 5, stems[i][2], stems[i][0], h, stems[i][2], "Green_Leaf");
        m.Set(stems[i][0] + 1, h + 1, stems[i][2], petals[i]);
        m.Set(stems[i][0] - 1, h + 1, stems[i][2], petals[i]);
        m.Set(stems[i][0], h + 1, stems[i][2] + 1, petals[i]);
        m.Set(stems[i][0], h + 1, stems[i][2] - 1, petals[i]);
        m.Set(stems[i][0], h + 1, stems[i][2], "Yellow_Gold");
    }
    return m;
}
Model Wheelbarrow() {
    Model m{"Wheelbarrow", "Items/Base/Theme2/"};
    m.Box(-3, 3, -4, 3, 5, 3, "Red_Cherry");
    // Empties rows 4 and 5 of the tray inside a rim one cell thick. The load then fills row 4
    // alone, which leaves it one row below the rim.
    m.ClearBox(-2, 4, -3, 2, 5, 2);
    m.Box(-2, 4, -3, 2, 4, 2, "Orange_Sand");  // a load of soil
    m.CylX(-1, 0, 2, 5, 2.0f, "Black_Tyre");
    m.Box(-3, 2, -9, -3, 3, -4, "Orange_Wood");
    m.Box(3, 2, -9, 3, 3, -4, "Orange_Wood");
    m.Box(-3, 0, -4, -3, 2, -4, "Black_Slate");
    m.Box(3, 0, -4, 3, 2, -4, "Black_Slate");
    return m;
}
Model Tractor() {
    Model m{"Tractor", "Items/Base/Theme2/"};
    m.Box(-4, 4, 0, 4, 9, 20, "Green_Leaf");      // body and bonnet
    m.Box(-5, 4, 0, 5, 15, 9, "Green_Leaf");      // cabin
    // Opens the cabin from row 10 to 14 within walls one cell thick; row 15 is the roof. It has to
    // come before the seat, which stands in this space and would be cleared with it.
    m.ClearBox(-4, 10, 1, 4, 14, 8);
    m.Box(-5, 15, -1, 5, 15, 10, "Yellow_Gold");  // roof
    for (int x : {-5, 5})
        for (int z : {0, 9}) m.Box(x, 10, z, x, 14, z, "Yellow_Gold");
    m.Box(-3, 10, 4, 3, 11, 6, "Black_Coal");     // seat
    m.Box(0, 10, 14, 1, 15, 15, "Black_Coal");    // exhaust
    m.PaintBox(-3, 6, 20, 3, 8, 20, "Black_Slate");
    m.Paint(-4, 8, 20, "Yellow_Lemon");
    m.Paint(4, 8, 20, "Yellow_Lemon");
    // Centre height and radius are equal for both sizes of wheel, 6 and 6 at the back, 3 and 3 at
    // the front, so both touch row 0. The hubs follow after the tyres and colour their outermost
    // slices, x = 8 and 7 on one side and -8 and -7 on the other.
    m.CylX(-8, -5, 6, 4, 6.0f, "Black_Tyre");
    m.CylX(5, 8, 6, 4, 6.0f, "Black_Tyre");
    m.CylX(-7, -5, 3, 17, 3.0f, "Black_Tyre");
    m.CylX(5, 7, 3, 17, 3.0f, "Black_Tyre");
    m.CylX(-8, -8, 6, 4, 2.5f, "Yellow_Gold");
    m.CylX(8, 8, 6, 4, 2.5f, "Yellow_Gold");
    m.CylX(-7, -7, 3, 17, 1.2f, "Yellow_Gold");
    m.CylX(7, 7, 3, 17, 1.2f, "Yellow_Gold");
    return m;
}
Model Barn() {
    Model m = House("Barn", "Items/Base/Theme2/", 26, 30, 14, "Red_Brick", "Black_Slate", "Yellow_Cream");
    // Big white-framed doors at the front instead of the house door.
    const int z0 = -15;
    // z0 is the front wall of the house made above, whose depth is 30. Everything here is Paint,
    // so with another depth the doors would miss the wall and disappear. Painting first the doors
    // and then the frame also covers the house's own door.
    m.PaintBox(-5, 1, z0, 4, 11, z0, "Red_Dark");
    m.PaintBox(-5, 1, z0, 4, 1, z0, "Yellow_Cream");
    m.PaintBox(-5, 11, z0, 4, 11, z0, "Yellow_Cream");
    m.PaintBox(-5, 1, z0, -5, 11, z0, "Yellow_Cream");
    m.PaintBox(4, 1, z0, 4, 11, z0, "Yellow_Cream");
    // Two diagonals that cross: the first goes from (-5, 1) up to (4, 10), the second from (4, 1)
    // up to (-5, 10). Ten steps match the ten columns of the doors.
    for (int i = 0; i <= 9; ++i) {
        m.Paint(-5 + i, 1 + i, z0, "Yellow_Cream");
        m.Paint(4 - i, 1 + i, z0, "Yellow_Cream");
    }
    return m;
}
Model Silo(const std::string& name, float r, int h, const std::string& dome) {
    Model m{name, "Items/Base/Theme2/"};
    m.Column(0, 0, r, r, 0, h, "Black_Steel");
    for (int y = 4; y <= h; y += 6) m.Column(0, 0, r, r, y, y, "Black_Slate");
    // The dome is a stack of discs that follow a half sphere. For r = 6 and h = 30 the rows are 31
    // to 36; the first has radius 5.98 and the last the root of 36 - 30.25, about 2.4. max keeps a
    // negative number out of the root for other values.
    for (int y = h + 1; y <= h + static_cast<int>(r); ++y) {
        const float rr = std::sqrt(std::max(0.0f, r * r - (y - h - 0.5f) * (y - h - 0.5f)));
        m.Column(0, 0, rr, rr, y, y, dome);
    }
    return m;
}
Model WaterTower() {
    Model m{"WaterTower", "Items/Base/Theme2/"};
    for (int x : {-6, 5})
        for (int z : {-6, 5}) m.Box(x, 0, z, x + 1, 16, z + 1, "Orange_Wood");
    // A full slab that the next line opens up, so that a ring one cell wide is left to tie the
    // four legs together. The legs are two cells thick; their outer cubes lie on the ring and
    // stay.
    m.Box(-6, 8, -6, 6, 8, 6, "Orange_Wood");
    m.ClearBox(-5, 8, -5, 5, 8, 5);
    m.Column(0, 0, 8.5f, 8.5f, 17, 30, "Blue_Ocean");
    for (int y = 19; y <= 30; y += 4) m.Column(0, 0, 8.5f, 8.5f, y, y, "Blue_Navy");
    m.Column(0, 0, 9.0f, 1.0f, 31, 37, "Red_Brick");
    return m;
}
Model Windmill() {
    Model m{"Windmill", "Items/Base/Theme2/"};
    m.Column(0, 0, 6.5f, 3.5f, 0, 30, "Yellow_Cream");
    m.Column(0, 0, 4.0f, 0.8f, 31, 36, "Red_Brick");
    m.Box(-1, 1, -7, 1, 5, -6, "Orange_Wood");  // the door
    // Four sails on the front, crossing at the hub.
    const int hubY = 30, hubZ = -6;
    m.Box(-1, hubY - 1, hubZ - 1, 1, hubY + 1, hubZ, "Black_Coal");
    // i runs along a sail, w across it. The four lines are one sail turned by quarter turns around
    // the hub: (-i, w), (-w, -i), (i, -w) and (w, i). That is why the sails lean the same way
    // round. Each fourth step is wood, which makes the cross bars.
    for (int i = 2; i <= 16; ++i) {
        for (int w = 0; w <= 2; ++w) {
            m.Set(-i, hubY + w, hubZ - 2, i % 4 == 0 ? "Orange_Wood" : "Yellow_Cream");
            m.Set(i, hubY - w, hubZ - 2, i % 4 == 0 ? "Orange_Wood" : "Yellow_Cream");
            m.Set(-w, hubY - i, hubZ - 2, i % 4 == 0 ? "Orange_Wood" : "Yellow_Cream");
            m.Set(w, hubY + i, hubZ - 2, i % 4 == 0 ? "Orange_Wood" : "Yellow_Cream");
        }
    }
    for (auto it = m.cells.begin(); it != m.cells.end();)
        if (it->first[1] < 0) it = m.cells.erase(it);
        else ++it;
    return m;
}
Model Scarecrow() {
    Model m{"Scarecrow", "Items/Base/Theme2/"};
    m.Box(0, 0, 0, 0, 10, 0, "Orange_Wood");
    m.Box(-4, 8, 0, 4, 8, 0, "Orange_Wood");
    m.Box(-2, 5, -1, 2, 9, 1, "Blue_Ocean");
    m.Box(-1, 10, -1, 1, 12, 1, "Orange_Sand");
    m.Box(-2, 13, -2, 2, 13, 2, "Yellow_Gold");
    m.Box(-1, 14, -1, 1, 14, 1, "Yellow_Gold");
    m.Set(-4, 7, 0, "Yellow_Banana");
    m.Set(4, 7, 0, "Yellow_Banana");
    return m;
}
Model Beehive() {
    Model m{"Beehive", "Items/Base/Theme2/"};
    for (int y = 0; y <= 5; ++y) {
        // Rows 0 to 2 keep the full radius of 2.8; above them it falls to 2.25, 1.7 and 1.15. The
        // rows alternate between two yellows.
        const float r = 2.8f - std::max(0, y - 2) * 0.55f;
        m.Column(0, 0, r, r, y, y, y % 2 ? "Yellow_Gold" : "Yellow_Banana");
    }
    // The entrance is painted at two depths. With radius 2.8 the front cube of the row is at z =
    // -2, so the first call meets an empty cell and changes nothing.
    m.Paint(0, 1, -3, "Black_Coal");
    m.Paint(0, 1, -2, "Black_Coal");
    return m;
}

// ---- home and toys (theme 3) -----------------------------------------------------------------

Model Chair(const std::string& wood, const std::string& cushion, const std::string& name) {
    Model m{name, "Items/Base/Theme3/"};
    for (int x : {-2, 2})
        for (int z : {-2, 2}) m.Box(x, 0, z, x, 3, z, wood);
    m.Box(-2, 4, -2, 2, 4, 2, cushion);
    m.Box(-2, 5, 2, 2, 9, 2, wood);
    m.PaintBox(-1, 6, 2, 1, 8, 2, cushion);
    return m;
}
Model Table() {
    Model m{"Table", "Items/Base/Theme3/"};
    for (int x : {-6, 5})
        for (int z : {-4, 3}) m.Box(x, 0, z, x, 5, z, "Orange_Wood");
    m.Box(-7, 6, -5, 6, 6, 4, "Orange_Sand");
    m.Set(0, 7, 0, "Red_Rose");  // a little vase
    m.Set(0, 8, 0, "Red_Cherry");
    return m;
}
Model Sofa(const std::string& fabric, const std::string& name) {
    Model m{name, "Items/Base/Theme3/"};
    m.Box(-10, 1, -4, 9, 4, 4, fabric);
    m.Box(-10, 5, 2, 9, 10, 4, fabric);
    m.Box(-10, 5, -4, -9, 7, 1, fabric);
    m.Box(8, 5, -4, 9, 7, 1, fabric);
    m.PaintBox(-8, 4, -4, -1, 4, 1, "Yellow_Cream");
    m.PaintBox(0, 4, -4, 7, 4, 1, "Yellow_Cream");
    for (int x : {-10, 9})
        for (int z : {-4, 4}) m.Set(x, 0, z, "Orange_Wood");
    return m;
}
Model Bed() {
    Model m{"Bed", "Items/Base/Theme3/"};
    m.Box(-7, 0, -11, 7, 3, 11, "Orange_Wood");
    m.Box(-7, 4, -10, 7, 5, 10, "Yellow_Cream");       // mattress
    m.Box(-7, 6, -10, 7, 6, 4, "Blue_Sky");            // blanket
    // The blanket lies in row 6 on the mattress. This line and the two after it colour the
    // mattress's edge at the foot and along both sides up to z = 4, so that it seems to hang down.
    m.PaintBox(-7, 4, -10, 7, 5, -10, "Blue_Sky");
    m.PaintBox(-7, 4, -10, -7, 5, 4, "Blue_Sky");
    m.PaintBox(7, 4, -10, 7, 5, 4, "Blue_Sky");
    m.Box(-5, 6, 7, -1, 7, 9, "Yellow_Cream");         // pillows
    m.Box(1, 6, 7, 5, 7, 9, "Yellow_Cream");
    m.Box(-7, 4, 11, 7, 12, 12, "Orange_Wood");        // headboard
    m.PaintBox(-6, 11, 11, 6, 11, 11, "Orange_Sand");
    return m;
}
Model Bookshelf() {
    Model m{"Bookshelf", "Items/Base/Theme3/"};
    m.Box(-7, 0, 0, 6, 21, 5, "Orange_Wood");
    const char* books[] = {"Red_Cherry", "Blue_Ocean", "Green_Leaf", "Yellow_Gold", "Purple_Violet", "Orange_Bright",
                           "Blue_Sky", "Red_Rose"};
    int k = 0;
    for (int shelf = 0; shelf < 4; ++shelf) {
        // Four shelves of books, each four rows tall with one row of wood between them: rows 1 to
        // 4, 6 to 9, 11 to 14 and 16 to 19. Only the front layer, z = 0, is touched; the case
        // behind it is solid.
        const int y0 = 1 + shelf * 5, y1 = y0 + 3;
        for (int x = -6; x <= 5; ++x) {
            // Some books are one row lower. shelf * 3 has no effect on the remainder, and 7 leaves
            // 1, so these are the columns where x divides by 3: -6, -3, 0 and 3 on each shelf. The
            // cube above such a book is cleared and leaves a dent one cell deep.
            const int h = y1 - ((x * 7 + shelf * 3) % 3 == 0 ? 1 : 0);
            for (int y = y0; y <= y1; ++y) {
                if (y <= h) m.Paint(x, y, 0, books[k % 8]);
                else m.Clear(x, y, 0);
            }
            // The colour moves on after each second column, which makes books two cells wide. With
            // shelf in the sum the joints move by one cell from shelf to shelf, and k is not
            // reset, so each shelf carries on where the last one stopped.
            if ((x + shelf) % 2 == 0) ++k;
        }
    }
    return m;
}
Model FloorLamp() {
    Model m{"FloorLamp", "Items/Base/Theme3/"};
    m.Column(0, 0, 1.6f, 1.6f, 0, 0, "Black_Coal");
    m.Box(0, 1, 0, 0, 12, 0, "Black_Steel");
    m.Column(0, 0, 2.6f, 1.4f, 13, 17, "Yellow_Cream");
    m.Set(0, 12, 0, "Yellow_Lemon");
    return m;
}
Model Wardrobe() {
    Model m{"Wardrobe", "Items/Base/Theme3/"};
    m.Box(-7, 0, 0, 6, 26, 7, "Orange_Wood");
    m.PaintBox(-6, 1, 0, -1, 24, 0, "Orange_Sand");
    m.PaintBox(0, 1, 0, 5, 24, 0, "Orange_Sand");
    m.Paint(-1, 12, 0, "Yellow_Gold");
    m.Paint(0, 12, 0, "Yellow_Gold");
    m.Box(-8, 27, -1, 7, 27, 8, "Orange_Wood");
    return m;
}
Model Piano() {
    Model m{"Piano", "Items/Base/Theme3/"};
    m.Box(-9, 0, 0, 8, 16, 6, "Black_Coal");
    m.Box(-9, 7, -4, 8, 8, -1, "Black_Coal");
    // Only the front row of keys has dark ones, where x divides by 3. The row behind stays light,
    // so the dark keys are one cube long.
    for (int x = -8; x <= 7; ++x) m.Paint(x, 8, -4, x % 3 == 0 ? "Black_Tyre" : "Yellow_Cream");
    for (int x = -8; x <= 7; ++x) m.Paint(x, 8, -3, "Yellow_Cream");
    m.Box(-9, 0, -4, -9, 6, -4, "Black_Coal");
    m.Box(8, 0, -4, 8, 6, -4, "Black_Coal");
    m.PaintBox(-6, 11, 0, 5, 13, 0, "Black_Slate");
    return m;
}
Model ToyTrain() {
    Model m{"ToyTrain", "Items/Base/Theme3/"};
    // Engine at the front (+z), two wagons behind.
    m.Box(-3, 2, 26, 3, 6, 37, "Red_Cherry");
    m.CylZ(30, 38, 0, 8, 3.0f, "Blue_Ocean");
    // Drawn after the boiler, whose cylinder starts at z = 30, so the cab's front wall wins in
    // that slice.
    m.Box(-3, 7, 26, 3, 12, 30, "Red_Cherry");
    m.PaintBox(-3, 9, 27, -3, 11, 29, "Blue_Ice");
    m.PaintBox(3, 9, 27, 3, 11, 29, "Blue_Ice");
    m.Box(-4, 13, 25, 4, 13, 31, "Black_Coal");
    m.Box(-1, 12, 35, 0, 15, 36, "Black_Coal");
    m.Box(-3, 2, 13, 3, 7, 23, "Yellow_Gold");
    m.Box(-2, 8, 14, 2, 9, 22, "Orange_Bright");  // a load of blocks
    m.Box(-3, 2, 0, 3, 7, 10, "Green_Leaf");
    m.Box(-2, 8, 1, 2, 9, 4, "Purple_Violet");
    m.Box(-2, 8, 6, 2, 9, 9, "Blue_Sky");
    // The couplings fill the spaces left between the parts: 11 to 12 between the wagons at 0 to 10
    // and 13 to 23, and 24 to 25 before the engine at 26. Moving a wagon means moving them too, or
    // the train falls apart into loose pieces.
    m.Box(0, 3, 11, 0, 3, 12, "Black_Steel");
    m.Box(0, 3, 24, 0, 3, 25, "Black_Steel");
    for (int wz : {2, 8, 15, 21, 28, 35}) {
        m.CylX(-4, -4, 1.5f, static_cast<float>(wz), 1.6f, "Black_Tyre");
        m.CylX(4, 4, 1.5f, static_cast<float>(wz), 1.6f, "Black_Tyre");
    }
    for (auto it = m.cells.begin(); it != m.cells.end();)
        if (it->first[1] < 0) it = m.cells.erase(it);
        else ++it;
    return m;
}
Model TeddyBear() {
    Model m{"TeddyBear", "Items/Base/Theme3/"};
    m.Ellipsoid(0, 4, 0, 3.2f, 3.8f, 2.8f, "Orange_Wood");
    m.Ellipsoid(0, 4, -2, 2.0f, 2.4f, 1.2f, "Orange_Sand");
    m.Sphere(0, 10, 0, 2.8f, "Orange_Wood");
    m.Sphere(-2.4f, 12.4f, 0, 1.1f, "Orange_Wood");
    m.Sphere(2.4f, 12.4f, 0, 1.1f, "Orange_Wood");
    m.Ellipsoid(0, 9, -2.4f, 1.2f, 0.9f, 0.8f, "Orange_Sand");
    // Nose and eyes are new cubes at z = -3, just in front of the head, whose radius of 2.8 ends
    // at z = -2. They would be lost if they were drawn with Paint.
    m.Set(0, 9, -3, "Black_Coal");
    m.Set(-1, 11, -3, "Black_Coal");
    m.Set(1, 11, -3, "Black_Coal");
    m.Sphere(-2.6f, 1.2f, -1.5f, 1.4f, "Orange_Wood");
    m.Sphere(2.6f, 1.2f, -1.5f, 1.4f, "Orange_Wood");
    m.Box(-1, 7, -3, 1, 7, -2, "Red_Cherry");  // a bow tie
    for (auto it = m.cells.begin(); it != m.cells.end();)
        if (it->first[1] < 0) it = m.cells.erase(it);
        else ++it;
    return m;
}
Model Rocket() {
    Model m{"Rocket", "Items/Base/Theme3/"};
    m.Column(0, 0, 4.5f, 4.5f, 4, 34, "Yellow_Cream");
    m.Column(0, 0, 4.5f, 0.5f, 35, 44, "Red_Cherry");
    m.Column(0, 0, 3.0f, 3.5f, 0, 3, "Black_Steel");
    // The porthole is tried at two depths. The hull's radius of 4.5 puts its front cubes at z = -4
    // for these columns, so the paint at -5 finds nothing and the one at -4 shows.
    for (int y = 26; y <= 29; ++y)
        for (int x = -1; x <= 1; ++x) m.Paint(x, y, -5, "Blue_Sky"), m.Paint(x, y, -4, "Blue_Sky");
    m.Column(0, 0, 4.5f, 4.5f, 15, 16, "Red_Cherry");
    for (int i = 0; i < 4; ++i) {
        // Turns i into one of four directions: +x, -x, +z, -z. Each fin is one cube thick and gets
        // lower as it goes out, with its top at row 12, 9, 6 and 3 for r = 5 to 8.
        const int dx = i == 0 ? 1 : i == 1 ? -1 : 0, dz = i == 2 ? 1 : i == 3 ? -1 : 0;
        for (int r = 5; r <= 8; ++r)
            for (int y = 0; y <= 12 - (r - 5) * 3; ++y) m.Set(dx * r, y, dz * r, "Red_Cherry");
    }
    return m;
}
Model ToyRobot() {
    Model m{"ToyRobot", "Items/Base/Theme3/"};
    // The legs take x from -9 to -3 and from 2 to 8. The line for the feet paints straight across
    // from -9 to 8, which is harmless in the gap, as there are no cubes to colour.
    m.Box(-9, 0, -4, -3, 14, 4, "Blue_Navy");     // legs
    m.Box(2, 0, -4, 8, 14, 4, "Blue_Navy");
    m.PaintBox(-9, 0, -4, 8, 2, 4, "Black_Coal");  // feet
    m.Box(-11, 15, -6, 10, 33, 6, "Blue_Sky");     // body
    m.PaintBox(-6, 20, -6, 5, 28, -6, "Black_Slate");
    m.PaintBox(-4, 22, -6, -2, 24, -6, "Red_Cherry");
    m.PaintBox(1, 22, -6, 3, 24, -6, "Green_Lime");
    m.PaintBox(-4, 26, -6, 3, 26, -6, "Yellow_Gold");
    m.Box(-16, 18, -3, -12, 33, 3, "Black_Steel");  // arms
    m.Box(11, 18, -3, 15, 33, 3, "Black_Steel");
    m.Box(-16, 14, -3, -12, 17, 3, "Red_Cherry");
    m.Box(11, 14, -3, 15, 17, 3, "Red_Cherry");
    m.Box(-7, 34, -5, 6, 45, 5, "Black_Steel");     // head
    m.PaintBox(-5, 39, -5, -2, 41, -5, "Yellow_Lemon");
    m.PaintBox(1, 39, -5, 4, 41, -5, "Yellow_Lemon");
    m.PaintBox(-3, 36, -5, 2, 36, -5, "Black_Coal");
    m.Box(-1, 46, -1, 0, 49, 0, "Black_Coal");
    m.Box(-2, 50, -2, 1, 52, 1, "Red_Cherry");
    return m;
}
Model Castle() {
    Model m{"Castle", "Items/Base/Theme3/"};
    const int h = 14;
    // One solid block that the next line opens from row 3 upwards. Walls three cells thick are
    // left on every side and a floor of rows 0 to 2; the lawn is then laid in row 3, so the yard
    // is not empty down to the ground.
    m.Box(-16, 0, -16, 15, h, 15, "Black_Steel");
    m.ClearBox(-13, 3, -13, 12, h, 12);
    m.Box(-13, 3, -13, 12, 3, 12, "Green_Lime");  // the courtyard lawn
    // Merlons on each second cell along the four walls, one row above the top. The corner towers
    // come later and cover those at the corners.
    for (int i = -16; i <= 15; i += 2) {
        m.Set(i, h + 1, -16, "Black_Steel");
        m.Set(i, h + 1, 15, "Black_Steel");
        m.Set(-16, h + 1, i, "Black_Steel");
        m.Set(15, h + 1, i, "Black_Steel");
    }
    for (int cx : {-14, 13})
        for (int cz : {-14, 13}) {
            m.Column(cx + 0.5f, cz + 0.5f, 4.5f, 4.5f, 0, 24, "Black_Steel");
            m.Column(cx + 0.5f, cz + 0.5f, 5.0f, 0.5f, 25, 33, "Blue_Ocean");
            m.Set(cx, 34, cz, "Yellow_Gold");
        }
    m.PaintBox(-3, 0, -16, 2, 8, -16, "Orange_Wood");  // the gate
    for (int y = 6; y <= 10; y += 4)
        for (int x = -10; x <= 9; x += 5) m.Paint(x, y, -16, "Black_Coal");
    // The keep in the middle.
    m.Box(-6, 4, -6, 5, 26, 5, "Black_Slate");
    // The keep's roof starts at radius 8, wider than the keep's half width of 6, so it overhangs,
    // and closes to a point at row 36. Its centre at -0.5 is the middle of the twelve cells from
    // -6 to 5.
    m.Column(-0.5f, -0.5f, 8.0f, 0.5f, 27, 36, "Red_Cherry");
    m.Box(-1, 37, -1, -1, 41, -1, "Black_Coal");
    m.Box(0, 39, -1, 3, 41, -1, "Yellow_Gold");
    return m;
}

// The order is part of the result. The pools that MakeLevel, AddHazards and FillZone draw from
// keep it, and an object is chosen by its place in the pool, so moving, adding or removing an
// entry can change the layout of levels that have nothing else to do with it.
std::vector<Model> AllModels() {
    std::vector<Model> out;
    // Shared tiny things.
    out.push_back(Apple("Red_Cherry", "Apple"));
    out.push_back(Apple("Green_Lime", "GreenApple"));
    out.push_back(Orange());
    out.push_back(Lemon());
    out.push_back(Grapes());
    out.push_back(TrafficCone());
    out.push_back(SodaCan("Red_Cherry", "SodaCan"));
    out.push_back(SodaCan("Blue_Ocean", "SodaCanBlue"));
    out.push_back(Donut());
    out.push_back(Cupcake());
    out.push_back(GiftBox("Purple_Violet", "Yellow_Gold", "GiftBox"));
    out.push_back(GiftBox("Blue_Sky", "Red_Cherry", "GiftBoxBlue"));
    out.push_back(Mushroom());
    out.push_back(Mug("Blue_Sky", "Mug"));
    // Town.
    out.push_back(Hydrant());
    out.push_back(Mailbox());
    out.push_back(TrashBin());
    out.push_back(Bench());
    out.push_back(StreetLamp());
    out.push_back(Car("Red_Cherry", "Car", 14, 3, false));
    out.push_back(Car("Blue_Ocean", "CarBlue", 14, 3, false));
    out.push_back(Car("Yellow_Gold", "Taxi", 15, 3, true));
    out.push_back(Car("Purple_Violet", "Van", 17, 5, false));
    out.push_back(Bus());
    out.push_back(Truck("Red_Cherry", "Blue_Sky", "Truck"));
    out.push_back(Truck("Green_Forest", "Yellow_Cream", "TruckGreen"));
    out.push_back(House("House", "Items/Base/Theme1/", 18, 16, 11, "Yellow_Cream", "Red_Brick", "Orange_Wood"));
    out.push_back(House("HouseBlue", "Items/Base/Theme1/", 20, 18, 12, "Blue_Sky", "Blue_Navy", "Yellow_Cream"));
    out.push_back(House("Mansion", "Items/Base/Theme1/", 30, 22, 16, "Red_Rose", "Purple_Plum", "Yellow_Cream"));
    out.push_back(Tower());
    out.push_back(PhoneBooth());
    out.push_back(Fountain());
    // Shared nature.
    out.push_back(RoundTree("Tree", 5.0f, 6, "Green_Leaf", "Green_Lime"));
    out.push_back(RoundTree("BigTree", 8.0f, 8, "Green_Forest", "Green_Leaf"));
    out.push_back(PineTree("PineTree", 3, 4.5f));
    out.push_back(Bush("Bush", "Green_Leaf", "Red_Rose"));
    out.push_back(Bush("FlowerBush", "Green_Forest", "Yellow_Lemon"));
    out.push_back(Rock());
    // Farm.
    out.push_back(Carrot());
    out.push_back(Pumpkin());
    out.push_back(Watermelon());
    out.push_back(HayBale());
    out.push_back(Fence());
    out.push_back(FlowerPot());
    out.push_back(Wheelbarrow());
    out.push_back(Tractor());
    out.push_back(Barn());
    out.push_back(Silo("Silo", 6.0f, 30, "Red_Cherry"));
    out.push_back(Silo("GrainSilo", 8.0f, 36, "Black_Slate"));
    out.push_back(WaterTower());
    out.push_back(House("Farmstead", "Items/Base/Theme2/", 26, 18, 13, "Yellow_Cream", "Green_Forest", "Orange_Wood"));
    out.push_back(Windmill());
    out.push_back(Scarecrow());
    out.push_back(Beehive());
    out.push_back(House("FarmHouse", "Items/Base/Theme2/", 18, 14, 10, "Yellow_Cream", "Orange_Pumpkin", "Green_Forest"));
    // Home and toys.
    out.push_back(Chair("Orange_Wood", "Red_Cherry", "Chair"));
    out.push_back(Chair("Yellow_Cream", "Blue_Sky", "ChairBlue"));
    out.push_back(Table());
    out.push_back(Sofa("Purple_Violet", "Sofa"));
    out.push_back(Sofa("Green_Leaf", "SofaGreen"));
    out.push_back(Bed());
    out.push_back(Bookshelf());
    out.push_back(FloorLamp());
    out.push_back(Wardrobe());
    out.push_back(Piano());
    out.push_back(ToyTrain());
    out.push_back(TeddyBear());
    out.push_back(Rocket());
    out.push_back(ToyRobot());
    out.push_back(House("Dollhouse", "Items/Base/Theme3/", 20, 16, 13, "Red_Rose", "Purple_Violet", "Yellow_Cream"));
    out.push_back(Castle());
    // The biggest ones are played at size 9: size 10 takes 50 000 cubes, more than a level holds.
    for (auto& m : out)
        if (m.name == "Mansion" || m.name == "Barn" || m.name == "Castle") m.level = 9;
    // Runs after the levels set by hand above, and a level other than 0 is left as it is. From
    // here on each model has a level from 1 to 10, which the pools use as an index.
    for (auto& m : out)
        if (m.level == 0) m.level = LevelForCount(m.Count());
    return out;
}

// ---- writing ------------------------------------------------------------------------------

bool WriteFile(const fs::path& p, const std::string& text) {
    // Makes the folders on the way and throws if it cannot. A file that does not open leaves the
    // stream failed, and the caller gets false; main gathers these in ok and goes on with the
    // other files. Binary mode keeps line ends the same on every platform.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string Num(float v) {
    // Short and stable: at most four decimals, no trailing zeros.
    char buf[32];
    // Fixed decimals first, then trimming: 0.15 goes from 0.1500 to 0.15, and 3 from 3.0000 over
    // "3." to 3. The point stops the trimming, so 100 keeps its zeros. A tiny negative number
    // becomes -0 and is written as 0. The text is also used in template names, so equal sizes must
    // give equal text.
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string VoxelFile(const Model& m) {
    std::string out = "{\"voxels\": 1, \"name\": " + json(m.name).dump() + ", \"level\": " + std::to_string(m.level) +
                      ", \"cubeSize\": " + Num(kCubeSize) + ",\n \"materials\": " + json(m.materials).dump() +
                      ",\n \"runs\": [";
    // Runs along +x, in y, z, x order.
    std::vector<std::pair<std::array<int, 3>, int>> cubes(m.cells.begin(), m.cells.end());
    // The cells come out of the map by x, then y, then z. A run needs neighbours along x next to
    // each other, so they are sorted again with x changing fastest.
    std::sort(cubes.begin(), cubes.end(), [](const auto& a, const auto& b) {
        if (a.first[1] != b.first[1]) return a.first[1] < b.first[1];
        if (a.first[2] != b.first[2]) return a.first[2] < b.first[2];
        return a.first[0] < b.first[0];
    });
    bool first = true;
    for (size_t i = 0; i < cubes.size();) {
        size_t j = i + 1;
        // Extends the run while row, depth and material are equal and x goes up by exactly one.
        // Row y = 0, z = -2 of a gift box, paper at -2, ribbon at -1 and 0, paper at 1, becomes
        // three runs: -2,0,-2,1,0 then -1,0,-2,2,1 then 1,0,-2,1,0. The fourth number is the
        // length, the fifth the material's index.
        while (j < cubes.size() && cubes[j].first[1] == cubes[i].first[1] && cubes[j].first[2] == cubes[i].first[2] &&
               cubes[j].first[0] == cubes[j - 1].first[0] + 1 && cubes[j].second == cubes[i].second)
            ++j;
        out += first ? "\n  " : ",\n  ";
        first = false;
        const auto& c = cubes[i].first;
        out += std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
               std::to_string(j - i) + "," + std::to_string(cubes[i].second);
        // Jumps to the first cube that did not fit the run. j is at least i + 1, so the loop moves
        // on even for a single cube.
        i = j;
    }
    return out + "]}\n";
}

// ---- ground ---------------------------------------------------------------------------------

// A ground slab W × L (units) with its top at y = 0, and a low border wall of length L.
std::string GroundTemplate(const std::string& name, float w, float l, const std::string& top, const std::string& edge) {
    ordered_json t;
    t["name"] = name;
    ordered_json slab = {{"name", "Top"},
                         {"position", {0, -0.25, 0}},
                         {"scale", {w, 0.5, l}},
                         {"components",
                          {{{"type", "MeshFilter"}, {"mesh", "Cube"}},
                           {{"type", "MeshRenderer"}, {"materials", {top}}, {"shadowCasting", "Off"}},
                           {{"type", "BoxCollider"}}}}};
    // The slab is half a unit thick around -0.25, so its top is at 0 and its underside at -0.5,
    // where this block begins. It sticks out 0.15 on each side as a visible edge and has no
    // collider: the ball rolls on the slab alone.
    ordered_json base = {{"name", "Base"},
                         {"position", {0, -1.0, 0}},
                         {"scale", {w + 0.3f, 1.0, l + 0.3f}},
                         {"components",
                          {{{"type", "MeshFilter"}, {"mesh", "Cube"}},
                           {{"type", "MeshRenderer"}, {"materials", {edge}}, {"shadowCasting", "Off"}}}}};
    t["children"] = {slab, base};
    return t.dump(2) + "\n";
}
std::string BorderTemplate(const std::string& name, float l) {
    // The wall runs along its own z and stands on y = 0, 0.8 high around 0.4. Walls across a level
    // are this same template turned by 90 degrees, so side and end walls of equal length can share
    // a file.
    ordered_json t;
    t["name"] = name;
    t["children"] = {{{"name", "Wall"},
                      {"position", {0, 0.4, 0}},
                      {"scale", {0.3, 0.8, l}},
                      {"components",
                       {{{"type", "MeshFilter"}, {"mesh", "Cube"}},
                        {{"type", "MeshRenderer"}, {"materials", {"Border_Wall"}}},
                        {{"type", "BoxCollider"}}}}}};
    return t.dump(2) + "\n";
}

// ---- levels ---------------------------------------------------------------------------------

// Small, fixed generator: the same numbers on every platform.
struct Rng {
    uint64_t s;
    // State 0 would be a trap, because the shifts and XORs in Next turn 0 into 0 forever. The + 1
    // keeps seed 0 away from it. The same seed gives the same row of numbers, so an extra draw
    // anywhere shifts everything drawn after it.
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    // Takes one draw and picks one of 100000 even steps, starting at a. Callers pass ranges
    // already narrowed by the object's radius and check beforehand that it fits, so that b does
    // not lie below a.
    float Float(float a, float b) { return a + (b - a) * (Next() % 100000) / 100000.0f; }
    // Both ends can come up: Int(0, 7) gives eight values. b must not be below a; with b = a - 1
    // the remainder would be taken by zero.
    int Int(int a, int b) { return a + static_cast<int>(Next() % static_cast<uint32_t>(b - a + 1)); }
};

// The position is the colour number used throughout: perColor arrays, target pairs and the numbers
// in ColorOf. 0 to 6 are the colours of cubes, 7 stands for any colour and appears in targets
// alone.
const char* kColorNames[] = {"BLACK", "BLUE", "GREEN", "ORANGE", "PURPLE", "RED", "YELLOW", "MULTI"};
// Lower-cases the name and returns the number of the first word found in it: Orange_Wood gives 3.
// A name with none of the words, such as Black_Coal, gives 0, black. The search looks inside words
// too, so a new name must not contain a colour by accident, as "Bordered" contains red.
int ColorOf(const std::string& material) {
    std::string n = material;
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* words[] = {"blue", "red", "purple", "orange", "yellow", "green"};
    const int types[] = {1, 5, 4, 3, 6, 2};
    for (int i = 0; i < 6; ++i)
        if (n.find(words[i]) != std::string::npos) return types[i];
    return 0;
}

struct ModelInfo {
    // Points into main's vector of models, which therefore must not grow or move while infos,
    // placed objects or plans are in use.
    const Model* model;
    int cubes;
    std::array<int, 7> perColor{};
    // Half the diagonal of the footprint, so the circle holds the object however it is turned. A
    // gift box of 4 x 4 cells gets 0.5 * 0.15 * the root of 32, about 0.42.
    float radius;  // footprint radius in units
};

// An object on the ground at height 0; yaw is in degrees. Raised floors need a height as well and
// use PlacedAt.
struct Placed {
    const ModelInfo* info;
    float x, z, yaw;
};

struct LevelPlan {
    // Besides naming the level it seeds its random numbers, sets how many targets it gets and what
    // type it is, so a level that changes its place changes its contents.
    int index;       // 0-based
    int theme;       // 1..3
    int goalLevel;   // the size level the ball should reach
    float width, length;
};

// Two of the three folders are the same for each theme, so small things and plants turn up in all
// of them. Any number other than 1 or 2 gets the third set. The statics are built once, and the
// references stay good for the whole run.
const std::vector<std::string>& ThemeFolders(int theme) {
    static const std::vector<std::string> t1 = {"Items/Base/Theme1/", "Items/Base/MiniItems/", "Items/Theme_1/"};
    static const std::vector<std::string> t2 = {"Items/Base/Theme2/", "Items/Base/MiniItems/", "Items/Theme_1/"};
    static const std::vector<std::string> t3 = {"Items/Base/Theme3/", "Items/Base/MiniItems/", "Items/Theme_1/"};
    return theme == 1 ? t1 : theme == 2 ? t2 : t3;
}

struct LevelOut {
    std::vector<Placed> items;
    std::array<long long, 7> perColor{};
    long long cubes = 0;
    // Worked out for the printed summary, where it can be compared with the goal; the level file
    // does not hold it.
    int reachable = 1;
    // The first number indexes kColorNames, with 7 for any colour; the second is how many cubes to
    // collect.
    std::vector<std::pair<int, int>> targets;  // colour, count
    std::vector<float> bandEnd;                 // per size level: where its band ends (z)
    float time = 60;
    std::string type = "NORMAL";
    float width = 0, length = 0;
};

// Fills a level: objects of each size level up to the goal, each band placed further from the
// start than the last, with enough cubes below every size level to grow into it (and a margin,
// because nobody collects everything).
LevelOut MakeLevel(const LevelPlan& plan, const std::vector<ModelInfo>& infos) {
    Rng rng(1000 + plan.index * 7919);
    LevelOut out;
    const auto& folders = ThemeFolders(plan.theme);
    // Eleven lists so that size levels 1 to 10 can be used as indices directly; list 0 stays
    // empty.
    std::vector<std::vector<const ModelInfo*>> byLevel(11);
    for (const auto& info : infos)
        if (std::find(folders.begin(), folders.end(), info.model->folder) != folders.end())
            byLevel[info.model->level].push_back(&info);

    // Width grows with the goal; the length is whatever the bands need.
    const float width = plan.width;
    // Objects keep 0.6 from the ground's side edges. Centres are drawn between -half + r and half
    // - r, which puts the whole circle inside that margin.
    const float half = width * 0.5f - 0.6f;
    float zCursor = 1.2f;  // the ball starts at the origin
    long long total = 0;
    std::vector<Placed> placed;
    auto fits = [&](float x, float z, float r) {
        // Keeps a circle of one unit round the origin free, measured to the object's edge and not
        // its centre. Squares are compared, which spares a root.
        if (x * x + z * z < (r + 1.0f) * (r + 1.0f)) return false;  // keep the start clear
        for (const auto& p : placed) {
            // Two objects may come as close as 0.15, one cube, between their circles. Because the
            // circles hold the objects at any yaw, the angle can be drawn after the place was
            // accepted.
            const float dx = p.x - x, dz = p.z - z, rr = p.info->radius + r + 0.15f;
            if (dx * dx + dz * dz < rr * rr) return false;
        }
        return true;
    };
    for (int level = 1; level <= plan.goalLevel; ++level) {
        // This size level's objects, and the one below when there are few.
        std::vector<const ModelInfo*> pool = byLevel[level];
        // A level with one or two kinds of objects also draws from the level below, for variety.
        // Level 1 has none below it. When the pool is still empty, the band is left out, and the
        // next one takes its room.
        if (pool.size() < 3 && level > 1) pool.insert(pool.end(), byLevel[level - 1].begin(), byLevel[level - 1].end());
        if (pool.empty()) continue;
        // Enough for the next size level and half again (nobody takes everything), or a band's
        // worth at the top.
        const long long need = level < plan.goalLevel ? static_cast<long long>(SizeLevelStart(level + 1) * 1.6) - total
                                                      : std::max<long long>(SizeLevelStart(level) * 6 / 10, 150);
        // A few big objects could meet the cube count at once, so each band also has a least
        // number of items: five for levels 1 and 2, three for 3 and 4, two above. It also fills
        // bands whose need is zero or less because earlier ones brought more than enough.
        const int minItems = level <= 2 ? 5 : level <= 4 ? 3 : 2;
        long long band = 0;
        int bandItems = 0;
        float bandDepth = 0;
        // The widest object of the pool sets the band's first depth, with 1.5 to spare. Without
        // it, the range for z of such an object would be turned round, its start beyond its end.
        for (const auto* i : pool) bandDepth = std::max(bandDepth, i->radius * 2.0f);
        const float z0 = zCursor;
        float z1 = zCursor + bandDepth + 1.5f;
        int guard = 0;
        // Ends when both the cubes and the items suffice. guard counts each draw, also of objects
        // too wide for the level, so a pool without any fitting object stops after 4000 draws and
        // does not hang the tool.
        while ((band < need || bandItems < minItems) && guard < 4000) {
            ++guard;
            const ModelInfo* info = pool[rng.Next() % pool.size()];
            const float r = info->radius;
            // Twice the radius against width - 1.2 is the same as r > half. Beyond that the range
            // for x would be turned round, so the object is passed over.
            if (r * 2 > width - 1.2f) continue;
            bool ok = false;
            // Up to 40 random places for one object. If none is free, the object is dropped and
            // the band gets deeper by its radius, so that later draws find room; a placed object
            // leaves the depth as it is.
            for (int attempt = 0; attempt < 40 && !ok; ++attempt) {
                const float x = rng.Float(-half + r, half - r);
                const float z = rng.Float(z0 + r, z1 - r);
                if (fits(x, z, r)) {
                    placed.push_back({info, x, z, static_cast<float>(rng.Int(0, 7)) * 45.0f + rng.Float(-10, 10)});
                    ok = true;
                }
            }
            if (!ok) z1 += r;  // the band is full: make it deeper
            else {
                band += info->cubes;
                ++bandItems;
            }
        }
        // Counted over the bands so far, since the need of the next band is what is still missing
        // to grow, not the full amount.
        total += band;
        // Makes room up to this level and fills entries in between with the same z. Index 0, and a
        // level whose band was left out, thereby get an end that AddHazards can use.
        if (static_cast<int>(out.bandEnd.size()) <= level) out.bandEnd.resize(static_cast<size_t>(level) + 1, z1);
        out.bandEnd[static_cast<size_t>(level)] = z1;
        zCursor = z1 + 0.5f;
    }
    out.items = placed;
    out.width = width;
    out.length = zCursor + 2.0f;
    for (const auto& p : placed) {
        out.cubes += p.info->cubes;
        for (int c = 0; c < 7; ++c) out.perColor[c] += p.info->perColor[c];
    }
    // The highest size level the ball reaches by taking everything it may take, smallest first.
    {
        // Finds the size the ball gets to by repeating: add up the cubes of all objects it may
        // take at this size, look up the size for that sum, and go on from there. It stops when a
        // round brings no growth. Each other round raises the size, so it comes to an end.
        int lvl = 1;
        for (;;) {
            long long got = 0;
            for (const auto& p : placed)
                if (p.info->model->level <= lvl) got += p.info->cubes;
            const int next = SizeLevelForCount(got);
            if (next <= lvl) break;
            lvl = next;
        }
        out.reachable = lvl;
    }
    // Targets: the two or three commonest colours, about half of each, and (from level 6 on) a
    // count of any colour that makes the ball grow to the goal.
    std::vector<int> order = {0, 1, 2, 3, 4, 5, 6};
    // Commonest first, and the lower number first on a tie. Without the second rule equal counts
    // could come out in any order, as std::sort does not keep the given one, and the files might
    // differ between platforms.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return out.perColor[a] != out.perColor[b] ? out.perColor[a] > out.perColor[b] : a < b;
    });
    // One colour for the first three levels, two up to index 11 and three after that. A colour
    // that is passed over below does not use up a place, so the loop goes on to the next
    // commonest.
    const int colourTargets = plan.index < 3 ? 1 : plan.index < 12 ? 2 : 3;
    const float share = plan.index < 5 ? 0.5f : plan.index < 15 ? 0.55f : 0.6f;
    long long targetSum = 0;
    for (int k = 0, used = 0; k < 7 && used < colourTargets; ++k) {
        const int c = order[k];
        if (c == 0 && plan.index < 10) continue;  // black is no fun to hunt early on
        // The share is cut down to a multiple of five: 437 cubes at 0.5 give 218 and then 215. The
        // least is 5, and the next line leaves out colours with fewer than ten cubes, so a target
        // does not ask for more than lies there.
        const long long n = std::max<long long>(5, (static_cast<long long>(out.perColor[c] * share) / 5) * 5);
        if (out.perColor[c] < 10) continue;
        out.targets.emplace_back(c, static_cast<int>(n));
        targetSum += n;
        ++used;
    }
    if (plan.index >= 5) {
        // Any colour: up to the goal's lower bound, which also means growing that far.
        const long long want = std::max<long long>(0, std::min<long long>(SizeLevelStart(plan.goalLevel), out.cubes * 7 / 10) - targetSum);
        if (want >= 20) out.targets.emplace_back(7, static_cast<int>((want / 10) * 10));
        targetSum += (want / 10) * 10;
    }
    // Time: a walk over the level and the cubes at the ball's pace, rounded up to 5 s.
    const float walk = out.length * 1.6f + width * 0.8f;
    // Forty seconds to begin with, half a second per unit of walk and one second per 180 cubes. A
    // level 50 long and 16 wide with 900 target cubes has a walk of 92.8 and gets 40 + 46.4 + 5 =
    // 91.4, rounded up to 95. The result is held between 60 and 300.
    const float t = 40.0f + walk / 2.0f + static_cast<float>(targetSum) / 180.0f;
    out.time = std::clamp(std::ceil(t / 5.0f) * 5.0f, 60.0f, 300.0f);
    if (plan.index % 5 == 4) out.type = "HARD";
    // Comes second on purpose of order: indices 19 and 24 are also fifth levels and were just made
    // HARD, and this line has the last word.
    if (plan.index == 19 || plan.index == 24 || plan.index == 31) out.type = "EXTREME";
    return out;
}

std::string Quat(float yawDeg) {
    // A quaternion holds half the angle, and this turns degrees into half radians in one step. A
    // yaw of 90 gives y and w of 0.7071 each; 0 gives y 0 and w 1.
    const float h = yawDeg * 3.14159265f / 360.0f;
    return "{\"x\": 0, \"y\": " + Num(std::sin(h)) + ", \"z\": 0, \"w\": " + Num(std::cos(h)) + "}";
}

// Written as text so that the numbers go through Num and look the same on each run. Names and
// materials go through the JSON library, which quotes them. For an object the materials are in the
// model's own order, the one the run indices count by; ground and movers pass none.
std::string ItemLine(const std::string& name, float x, float y, float z, float yaw, const std::vector<std::string>& mats) {
    return "    {\"levelItemName\": " + json(name).dump() + ", \"position\": {\"x\": " + Num(x) + ", \"y\": " + Num(y) +
           ", \"z\": " + Num(z) + "}, \"rotation\": " + Quat(yaw) + ", \"materialNames\": " + json(mats).dump() + "}";
}

// ---- hazards: bridges, bombs, breakable walls, black holes -----------------------------------
// Level objects are plain templates in Items/CustomElements/. A level with hazards is made as any
// other, then opened up after one of its bands: what lies beyond moves on and the hazard takes
// the room (a bridge also splits the ground and brings a few small objects to win back the cubes
// it costs).

constexpr float kBridgeCube = 0.3f;

struct V3 {
    float x, y, z;
};

ordered_json Box(const std::string& name, V3 pos, V3 scale, const std::string& material, bool collider = false,
                 bool shadows = true) {
    // The mesh comes first and the renderer second. BombTemplate reads the material through
    // components[1], so this order has to stay. An empty material adds neither, which leaves an
    // invisible node with only its collider.
    ordered_json comps = ordered_json::array();
    if (!material.empty()) {
        comps.push_back({{"type", "MeshFilter"}, {"mesh", "Cube"}});
        ordered_json r = {{"type", "MeshRenderer"}, {"materials", {material}}};
        if (!shadows) r["shadowCasting"] = "Off";
        comps.push_back(r);
    }
    if (collider) comps.push_back({{"type", "BoxCollider"}});
    return {{"name", name}, {"position", {pos.x, pos.y, pos.z}}, {"scale", {scale.x, scale.y, scale.z}}, {"components", comps}};
}

// The three sizes are the whole identity of a bridge template: levels with equal sizes share one
// file. For a gap 16 wide and 1.5 long with a bridge of 2.4 the name is BridgeGap_16x1.5_2.4.
std::string BridgeName(float gw, float len, float bw) { return "BridgeGap_" + Num(gw) + "x" + Num(len) + "_" + Num(bw); }

// A gap of the level's whole width gw and length len (along z) over water, crossed by a bridge
// bw wide in the middle. The template's origin is the gap's centre, 0.15 below the ground's top,
// so the laid cubes (0.3) end flush with it. Banks beside the bridge keep the ball out of the
// water; the blocker stands at the start edge with a striped bar, its wall and its volume.
std::string BridgeTemplate(float gw, float len, float bw) {
    ordered_json t;
    t["name"] = BridgeName(gw, len, bw);
    t["components"] = {{{"type", "Bridge"}, {"size", {bw, len}}, {"cubeSize", kBridgeCube}, {"blocker", "@blocker"}}};
    ordered_json kids = ordered_json::array();
    // The floor the ball rolls on (top at the ground's height) and the banks it cannot cross.
    kids.push_back(Box("Floor", {0, -0.1f, 0}, {bw, 0.5f, len}, "", true));
    // Width of the ground left on each side of the bridge. For a gap of 16 and a bridge of 2.4 it
    // is 6.8, and the bank's centre lies at (2.4 + 6.8) / 2 = 4.6 from the middle.
    const float bank = (gw - bw) * 0.5f;
    for (int s : {-1, 1}) {
        // A collider without a mesh, from -0.15 to 5.45 in the template's height, so the ball
        // meets an unseen wall at the water's edge and cannot roll off beside the bridge.
        kids.push_back(Box(s < 0 ? "BankL" : "BankR", {s * (bw + bank) * 0.5f, 2.65f, 0}, {bank, 5.6f, len}, "", true));
        // The pit's sides under the borders.
        kids.push_back(Box(s < 0 ? "PitL" : "PitR", {s * (gw * 0.5f + 0.15f), -0.45f, 0}, {0.3f, 0.9f, len}, "Bridge_Bank", false, false));
    }
    kids.push_back(Box("Water", {0, -0.7f, 0}, {gw, 0.1f, len}, "Bridge_Water", false, false));
    // Wooden posts and a rope along both sides of the bridge, and low fences along the banks.
    for (int s : {-1, 1}) {
        const float x = s * (bw * 0.5f + 0.08f);
        // The spacing is the length divided by a whole number of steps near 0.75, so posts stand
        // at both ends: a length of 1.5 gives posts at -0.75, 0 and 0.75. The added 0.001 keeps
        // rounding from losing the last one, and max avoids a division by zero for very short
        // bridges.
        for (float z = -len * 0.5f; z <= len * 0.5f + 1e-3f; z += len / std::max(1.0f, std::round(len / 0.75f)))
            kids.push_back(Box("Post", {x, 0.3f, z}, {0.15f, 0.6f, 0.15f}, "Bridge_Wood"));
        kids.push_back(Box("Rope", {x, 0.5f, 0}, {0.06f, 0.06f, len}, "Bridge_Rope"));
        for (int e : {-1, 1}) {
            const float cx = s * (bw * 0.5f + bank * 0.5f);
            kids.push_back(Box("BankFence", {cx, 0.3f, e * (len * 0.5f - 0.05f)}, {bank, 0.12f, 0.1f}, "Bridge_Wood"));
            for (float px = bw * 0.5f + 0.3f; px < gw * 0.5f - 0.1f; px += 0.9f)
                kids.push_back(Box("BankPost", {s * px, 0.25f, e * (len * 0.5f - 0.05f)}, {0.12f, 0.5f, 0.12f}, "Bridge_Wood"));
        }
    }
    // The blocker: a striped bar on two posts, a wall too high for any ball, and the volume in
    // front of it where the ball feeds the bridge.
    ordered_json blocker = {{"name", "Blocker"}, {"id", "blocker"}, {"tag", "Blocker"}, {"position", {0, 0, -len * 0.5f}}};
    // The trigger is 0.7 deep around -0.35, so it ends exactly at the bar and lies on the side the
    // ball comes from. It is as wide as the bridge, not as the level.
    blocker["components"] = {{{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 1.15, -0.35}}, {"size", {bw, 2.0, 0.7}}}};
    ordered_json bk = ordered_json::array();
    bk.push_back({{"name", "Wall"}, {"components", {{{"type", "BoxCollider"}, {"center", {0, 3.0, 0}}, {"size", {bw, 6.0, 0.1}}}}}});
    // About 0.3 per stripe, rounded to a whole number so that they fill the bridge's width
    // exactly: 2.4 gives eight. At least one is made, which also keeps the divisions below from
    // meeting zero.
    const int stripes = std::max(1, static_cast<int>(std::round(bw / 0.3f)));
    for (int i = 0; i < stripes; ++i)
        bk.push_back(Box("Stripe", {-bw * 0.5f + (i + 0.5f) * bw / stripes, 0.6f, 0}, {bw / stripes, 0.15f, 0.15f},
                         i % 2 ? "Bridge_StripeDark" : "Bridge_Stripe"));
    for (int s : {-1, 1}) bk.push_back(Box("BarPost", {s * (bw * 0.5f - 0.075f), 0.4f, 0}, {0.15f, 0.8f, 0.15f}, "Bridge_StripeDark"));
    blocker["children"] = bk;
    kids.push_back(blocker);
    t["children"] = kids;
    return t.dump(1) + "\n";
}

// A round bomb of cubes, about as wide as the smallest ball, with a fuse and a spark. Its shell
// shares one material, which glows as the ball nears.
std::string BombTemplate() {
    ordered_json t;
    t["name"] = "Bomb";
    t["tag"] = "Bomb";
    t["components"] = {
        {{"type", "SphereCollider"}, {"isTrigger", true}, {"center", {0, 0.4, 0}}, {"radius", 0.42}},
        {{"type", "Bomb"},
         {"sizeCurve", {{"keys", {{0.0, 1.0, 0.0, 0.0}, {1.2, 0.8, -0.5, -0.5}, {3.5, 0.0, 0.0, 0.0}}}}},
         {"gradient",
          {{"colorKeys", {{{"color", "#000000"}, {"time", 0.0}}, {{"color", "#FF5A1A"}, {"time", 0.7}}, {{"color", "#FFD040"}, {"time", 1.0}}}},
           {"alphaKeys", {{{"alpha", 1.0}, {"time", 0.0}}}}}},
         {"explodeParticle", "@explosion"}}};
    ordered_json kids = ordered_json::array();
    const float c = kCubeSize, r = 2.7f;
    // The centre's height in cubes: 0.4 / 0.15, about 2.67. Adding it to y puts the ball of cubes
    // around the same point as the trigger sphere.
    const float cy = 0.4f / c;
    for (int y = -3; y <= 3; ++y)
        for (int z = -3; z <= 3; ++z)
            for (int x = -3; x <= 3; ++x) {
                const float d = std::sqrt(static_cast<float>(x * x + y * y + z * z));
                // Keeps the cubes between 1.4 and 2.7 from the centre. Inner ones could not be
                // seen and would add nodes for nothing.
                if (d > r || d < r - 1.3f) continue;  // the shell only
                const bool band = y == 0;
                kids.push_back(Box("Shell", {x * c, (y + cy) * c, z * c}, {c, c, c}, band ? "Bomb_Band" : "Bomb_Body"));
            }
    // The first renderer is the glowing shell's.
    std::stable_partition(kids.begin(), kids.end(), [](const ordered_json& k) { return k["components"][1]["materials"][0] == "Bomb_Body"; });
    // Added after the sorting above, so that the cap, fuse and spark stay behind the shell in the
    // list of children and the first renderer remains one of the body's.
    kids.push_back(Box("Cap", {0, (cy + 3) * c, 0}, {c * 2, c, c * 2}, "Bomb_Band"));
    kids.push_back(Box("Fuse", {0, (cy + 4) * c, 0}, {c * 0.6f, c, c * 0.6f}, "Bomb_Fuse"));
    kids.push_back(Box("Fuse", {c * 0.5f, (cy + 4.8f) * c, 0}, {c * 0.6f, c * 0.6f, c * 0.6f}, "Bomb_Fuse"));
    kids.push_back(Box("Spark", {c * 0.9f, (cy + 5.3f) * c, 0}, {c * 0.7f, c * 0.7f, c * 0.7f}, "Bomb_Spark"));
    ordered_json fx = {{"name", "Explosion"}, {"id", "explosion"}, {"active", false}, {"position", {0, 0.4, 0}}};
    fx["components"] = {{{"type", "ParticleSystem"}, {"looping", false}, {"playOnAwake", false}, {"duration", 1.0},
                         {"rateOverTime", 0}, {"bursts", {{{"time", 0}, {"count", 70}}}}, {"startLifetime", {0.5, 1.1}},
                         {"startSpeed", {3, 8}}, {"startSize", {0.12, 0.3}}, {"gravityModifier", 0.6}, {"drag", 1.2},
                         {"shape", "Sphere"}, {"shapeRadius", 0.3}, {"spinSpeed", 360}, {"renderMode", "Cube"},
                         {"startColors", {"#FFB020", "#FF5A1A", "#FFE27A", "#4B505C", "#2E2F36"}}}};
    kids.push_back(fx);
    t["children"] = kids;
    return t.dump(1) + "\n";
}

std::string WallName(float w) { return "BrickWall_" + Num(w); }

// A brick wall across the level, w wide, 1.2 high and 0.3 thick, on a joint that a big enough
// ball tears; its bricks (0.3 cubes, two shades) wait hidden where the wall stands.
std::string WallTemplate(float w) {
    ordered_json t;
    t["name"] = WallName(w);
    // lift holds the wall and its bricks a little above the ground. Both are built from the same
    // height and lift, so the bricks fill the place of the wall they stand in for.
    const float h = 1.2f, d = 0.3f, lift = 0.02f;
    ordered_json wall = Box("Wall", {0, lift + h * 0.5f, 0}, {w, h, d}, "Wall_Brick", true);
    wall["components"].push_back({{"type", "Rigidbody"}, {"mass", 4}, {"useGravity", false}});
    wall["components"].push_back({{"type", "FixedJoint"}, {"breakForce", 500}, {"breakTorque", 500}});
    wall["components"].push_back({{"type", "Obstacle"}, {"fragmentParent", "@fragments"}});
    ordered_json frags = {{"name", "Fragments"}, {"id", "fragments"}, {"active", false}};
    ordered_json fk = ordered_json::array();
    // Whole bricks near 0.3, and the next line stretches them to fill the wall exactly. A wall 18
    // wide has 60 columns and 4 rows, 240 bricks. Each is drawn at 0.96 of its cell, so neighbours
    // start with a gap and their colliders do not overlap.
    const int cols = static_cast<int>(std::round(w / 0.3f)), rows = static_cast<int>(std::round(h / 0.3f));
    const float bw = w / cols, bh = h / rows;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // One brick in four is dark, and 3 * y moves the pattern one column to the right with
            // each row: columns 0, 4, 8 in the lowest, 1, 5, 9 in the next.
            ordered_json b = Box("Brick", {-w * 0.5f + (x + 0.5f) * bw, lift + (y + 0.5f) * bh, 0}, {bw * 0.96f, bh * 0.96f, d * 0.96f},
                                 (x + y * 3) % 4 == 0 ? "Wall_BrickDark" : "Wall_Brick", true);
            b["components"].push_back({{"type", "Rigidbody"}, {"mass", 0.05}});
            fk.push_back(b);
        }
    frags["children"] = fk;
    t["children"] = {wall, frags};
    return t.dump(1) + "\n";
}

// A black hole on the ground: a spiral disc of flat cubes that turns, the swallowing volume at
// its centre and the wider surroundings that draw the ball in.
std::string HoleTemplate() {
    ordered_json t;
    t["name"] = "BlackHole";
    t["components"] = {{{"type", "BlackHole"}, {"swirl", "@swirl"}, {"rotateSpeed", -120}}};
    // Two trigger spheres around one point, told apart by their tags: 0.2 for the core and 2.2 for
    // the surroundings. The disc of tiles has a radius of 1.2, so the outer sphere reaches a unit
    // beyond what is seen.
    ordered_json core = {{"name", "Core"}, {"tag", "BlackHole"}, {"position", {0, 0.3, 0}},
                         {"components", {{{"type", "SphereCollider"}, {"isTrigger", true}, {"radius", 0.2}}}}};
    ordered_json env = {{"name", "Surroundings"}, {"tag", "BlackHoleEnv"}, {"position", {0, 0.3, 0}},
                        {"components", {{{"type", "SphereCollider"}, {"isTrigger", true}, {"radius", 2.2}}}}};
    ordered_json swirl = {{"name", "Swirl"}, {"id", "swirl"}};
    ordered_json sk = ordered_json::array();
    const float c = kCubeSize, R = 1.2f;
    // Eight cells of 0.15 to each side reach the disc's radius of 1.2; the corners of the square
    // are dropped by the distance test.
    for (int z = -8; z <= 8; ++z)
        for (int x = -8; x <= 8; ++x) {
            const float px = x * c, pz = z * c, r = std::sqrt(px * px + pz * pz);
            if (r > R) continue;
            const float a = std::atan2(pz, px);
            // Two spiral arms of glow over a dark ring; the middle is black.
            const float arm = std::fmod(a + r * 4.0f + 6.2832f * 4, 3.14159f);
            // arm runs from 0 to pi twice in a full turn, which gives two arms, and glow takes the
            // first 0.9 of each half. The term r * 4 turns the pattern with the distance and bends
            // the arms into a spiral. Adding four full turns before keeps the number positive, as
            // fmod would give negative results for negative angles.
            std::string m = r < 0.35f ? "Hole_Core" : arm < 0.9f ? "Hole_Glow" : "Hole_Ring";
            // The tiles rise slightly outwards, from 0.004 in the middle to about 0.018 at the
            // rim, so the disc is a shallow dish.
            const float y = r < 0.35f ? 0.004f : 0.006f + 0.01f * r;
            sk.push_back(Box("Tile", {px, y, pz}, {c, 0.012f, c}, m, false, false));
        }
    swirl["children"] = sk;
    t["children"] = {core, env, swirl};
    return t.dump(1) + "\n";
}

// The puff where the ball vanished into a hole.
std::string HoleEffectTemplate() {
    ordered_json t;
    t["name"] = "HoleDeathEffect";
    t["components"] = {{{"type", "ParticleSystem"}, {"looping", false}, {"playOnAwake", true}, {"duration", 1.0},
                        {"rateOverTime", 0}, {"bursts", {{{"time", 0}, {"count", 50}}}}, {"startLifetime", {0.6, 1.2}},
                        {"startSpeed", {2, 5}}, {"startSize", {0.1, 0.22}}, {"gravityModifier", -0.2}, {"drag", 1.5},
                        {"shape", "Cone"}, {"shapeAngle", 35}, {"spinSpeed", 540}, {"renderMode", "Cube"},
                        {"startColors", {"#7B3FD0", "#3A1D5E", "#A060DA", "#0B0712"}}}};
    return t.dump(1) + "\n";
}

enum class HazardKind { Bridge, Wall, Bombs, Hole };
struct HazardPlan {
    HazardKind kind;
    int afterBand;  // the size level whose band it follows (bombs: the first band they lie in)
    int count = 1;  // bombs
};

struct HazardItem {
    std::string name;
    float x, y, z;
};

struct HazardOut {
    // Templates by name with their places in the level. They go through shift like the objects, so
    // an entry made for an early hazard is still right after a later one has opened the level
    // elsewhere.
    std::vector<HazardItem> objects;
    std::vector<std::pair<float, float>> gaps;  // ground left out: z from, z to
    std::vector<Placed> refills;               // small objects beyond a bridge
    // Each entry is the name and the sizes joined by '|'. main splits it again to build the
    // template, and a set keeps bridges of equal sizes from being listed twice.
    std::set<std::string> bridges, walls;      // template names to write
    float extraTime = 0;
};

// Opens the level up for its hazards: moves what lies beyond each one on, and says where the
// hazards go. `lv` is changed in place (its items and length).
HazardOut AddHazards(LevelOut& lv, const LevelPlan& plan, const std::vector<HazardPlan>& hazards, const std::vector<ModelInfo>& infos) {
    HazardOut out;
    // Its own numbers, apart from those of MakeLevel, so a change to the hazards leaves the draw
    // of the level's objects alone.
    Rng rng(77 + plan.index * 131);
    // The ground is later cut to the width rounded up, and main rounds the same way. A bridge or
    // wall made from lv.width itself would not reach the borders.
    const float gw = std::ceil(lv.width);
    const auto& folders = ThemeFolders(plan.theme);
    // Moves everything whose centre lies beyond a line: objects, refills, hazards placed so far,
    // gaps and band ends. The level grows by the same amount. All of them must move together; a
    // band end left behind would put the next hazard in the wrong place. What lies on the line or
    // before it stays.
    auto shift = [&](float from, float by) {
        for (auto& p : lv.items)
            if (p.z > from) p.z += by;
        for (auto& p : out.refills)
            if (p.z > from) p.z += by;
        for (auto& o : out.objects)
            if (o.z > from) o.z += by;
        for (auto& g : out.gaps)
            if (g.first > from) g.first += by, g.second += by;
        for (auto& b : lv.bandEnd)
            if (b > from) b += by;
        lv.length += by;
    };
    int holeSide = 1;
    for (const HazardPlan& h : hazards) {
        // On the half-unit grid, so that the ground pieces come in few lengths.
        const float cut = std::ceil((lv.bandEnd[static_cast<size_t>(std::min<int>(h.afterBand, static_cast<int>(lv.bandEnd.size()) - 1))] + 0.25f) * 2.0f) * 0.5f;
        // The ball's size there: what the bands so far give it, taken whole.
        long long before = 0;
        for (const auto& p : lv.items)
            if (p.z < cut) before += p.info->cubes;
        // Assumes that the ball takes seven tenths of the cubes lying before this point. Refills
        // of earlier bridges are not counted, as they are still kept apart in out.refills. Even
        // with nothing before it the ball is taken as size 1.
        const int ballLevel = std::max(1, SizeLevelForCount(before * 7 / 10));
        if (h.kind == HazardKind::Bridge) {
            // Ball diameter by size level; entry 0 only fills the place. RailsHeight has the same
            // numbers, and the two tables must be changed together.
            const float diameters[11] = {0, 0.75f, 0.95f, 1.15f, 1.35f, 1.65f, 2.0f, 2.25f, 3.0f, 3.5f, 4.0f};
            float bw = 1.8f;
            while (bw < diameters[std::min(ballLevel + 1, 10)] + 0.7f) bw += 0.6f;
            const float len = ballLevel <= 3 ? 1.5f : 3.0f;
            // How many cubes the bridge is laid with: 2.4 by 1.5 is 8 x 5 = 40. The small addition
            // keeps a quotient such as 7.9999 from being cut to 7. The cost below is then 2 * 39 =
            // 78 cubes, and the refill aims at 117.
            const int slots = static_cast<int>(bw / kBridgeCube + 1e-3f) * static_cast<int>(len / kBridgeCube + 1e-3f);
            const long long cost = 2LL * (slots - 1);
            const float refillDepth = 3.0f;
            const float margin = 0.5f;
            // Opens room for the margin, the gap, a strip of refills and half a unit before and
            // after the strip. For a length of 1.5 that is 6 units. It must happen before the gap
            // is recorded, or the gap itself would be moved on.
            shift(cut, margin + len + 0.5f + refillDepth + 0.5f);
            const float g0 = cut + margin, g1 = g0 + len;
            out.gaps.push_back({g0, g1});
            out.objects.push_back({BridgeName(gw, len, bw), 0, -0.15f, (g0 + g1) * 0.5f});
            // The sizes are stored as the same short text that is in the name, and read back with
            // stof, so name and content cannot differ by rounding.
            out.bridges.insert(BridgeName(gw, len, bw) + "|" + Num(gw) + "|" + Num(len) + "|" + Num(bw));
            // Small objects past the bridge, worth half again what it cost.
            std::vector<const ModelInfo*> pool;
            for (const auto& info : infos)
                if (std::find(folders.begin(), folders.end(), info.model->folder) != folders.end() &&
                    info.model->level <= std::max(1, ballLevel - 1) && info.model->level >= ballLevel - 2)
                    pool.push_back(&info);
            long long got = 0;
            const float half = gw * 0.5f - 0.6f;
            // Draws small objects until they are worth one and a half times the cost. It also ends
            // after 3000 draws or when no object fits the size range, in which case fewer or no
            // refills are laid.
            for (int guard = 0; guard < 3000 && got < cost * 3 / 2 && !pool.empty(); ++guard) {
                const ModelInfo* info = pool[rng.Next() % pool.size()];
                const float r = info->radius;
                if (r * 2 > refillDepth) continue;
                const float x = rng.Float(-half + r, half - r), z = rng.Float(g1 + 0.5f + r, g1 + 0.5f + refillDepth - r);
                bool ok = true;
                // Only other refills are tested, because shift has just moved the level's own
                // objects on from this strip.
                for (const auto& p : out.refills) {
                    const float dx = p.x - x, dz = p.z - z, rr = p.info->radius + r + 0.15f;
                    if (dx * dx + dz * dz < rr * rr) ok = false;
                }
                if (!ok) continue;
                out.refills.push_back({info, x, z, static_cast<float>(rng.Int(0, 7)) * 45.0f});
                got += info->cubes;
            }
            out.extraTime += 12.0f;
        } else if (h.kind == HazardKind::Wall) {
            // Opens 1.6 units and puts the wall in the middle of them, 0.8 from the cut. The
            // ground stays whole here; only a bridge adds a gap.
            shift(cut, 1.6f);
            out.objects.push_back({WallName(gw), 0, 0, cut + 0.8f});
            out.walls.insert(WallName(gw) + "|" + Num(gw));
            out.extraTime += 6.0f;
        } else if (h.kind == HazardKind::Hole) {
            shift(cut, 5.0f);
            // The hole lies beside the middle by 22 percent of the width, 3.96 units for a width
            // of 18, and changes sides from one hole to the next. The ball can therefore pass it
            // on the wider side.
            out.objects.push_back({"BlackHole", holeSide * gw * 0.22f, 0, cut + 2.5f});
            holeSide = -holeSide;
            out.extraTime += 5.0f;
        } else {
            // Bombs among the objects of the bands from this one on, where there is room.
            const float z0 = h.afterBand >= 2 ? lv.bandEnd[static_cast<size_t>(h.afterBand - 1)] : 1.5f;
            const float z1 = lv.bandEnd.back();
            const float half = gw * 0.5f - 0.8f;
            int placed = 0;
            // Bombs take no room of their own: a random place is kept if it is free. After 4000
            // tries the level has fewer bombs than asked for, and only those laid add time.
            for (int guard = 0; guard < 4000 && placed < h.count; ++guard) {
                const float x = rng.Float(-half, half), z = rng.Float(z0, z1);
                // Nothing within 3 units of the start, 9 being the square of that. Below, a bomb
                // keeps 0.9 from an object's circle and 2 from the centre of any other hazard,
                // bombs included.
                bool ok = x * x + z * z > 9.0f;
                for (const auto& p : lv.items) {
                    const float dx = p.x - x, dz = p.z - z, rr = p.info->radius + 0.9f;
                    if (dx * dx + dz * dz < rr * rr) ok = false;
                }
                for (const auto& o : out.objects) {
                    const float dx = o.x - x, dz = o.z - z;
                    if (dx * dx + dz * dz < 4.0f) ok = false;
                }
                if (!ok) continue;
                out.objects.push_back({"Bomb", x, 0, z});
                ++placed;
                out.extraTime += 3.0f;
            }
        }
    }
    // Joined only now. Had the refills been among the items earlier, they would have counted
    // towards the ball's size at later hazards and made the bridges there wider.
    lv.items.insert(lv.items.end(), out.refills.begin(), out.refills.end());
    // Rounds up to five seconds again after adding the time for hazards, with the same upper limit
    // as MakeLevel: 95 s and five bombs at 3 s give 110.
    lv.time = std::min(300.0f, std::ceil((lv.time + out.extraTime) / 5.0f) * 5.0f);
    return out;
}


// ---- movers: buttons, elevators, fans, ramps, speed areas, rails, the lane run -------------
// Levels built as courses along +z: floors ("zones") joined by a mover that the ball must use
// (a button's ramp up to a raised floor, an elevator, a jump over a gap, rails over a gap), with
// fans, speed strips and sliding blocks on the way, and, in one, a lane run at the end.

using J = ordered_json;

// Starts with the type and copies the fields after it in the order given. ordered_json keeps that
// order, so the files read alike and do not change from run to run.
J Comp(const char* type, J fields = J::object()) {
    J c = {{"type", type}};
    for (auto& [k, v] : fields.items()) c[k] = v;
    return c;
}
J BoxNode(const std::string& name, std::array<float, 3> pos, std::array<float, 3> scale, const std::string& material,
          bool collider, const std::string& mesh = "Cube") {
    J n = {{"name", name}, {"position", pos}, {"scale", scale}};
    // Mesh, renderer, then the collider if there is one. Callers change the renderer through
    // components[1], for a second material or to turn shadows off, and depend on this order.
    J comps = J::array();
    comps.push_back(Comp("MeshFilter", {{"mesh", mesh}}));
    comps.push_back(Comp("MeshRenderer", {{"materials", {material}}}));
    if (collider) comps.push_back(Comp("BoxCollider"));
    n["components"] = comps;
    return n;
}
std::string Dump(const J& t) { return t.dump(2) + "\n"; }

// Chevrons pointing along +v, for the ramps' arrows and the speed strips.
std::vector<uint8_t> ChevronImage(int size, std::array<uint8_t, 3> fg, std::array<uint8_t, 3> bg) {
    // Four bytes per pixel, the last one always 255, so the picture is opaque. Rows follow one
    // another without padding, which is how main hands the buffer to WritePng.
    std::vector<uint8_t> px(static_cast<size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size - 0.5f, v = (y + 0.5f) / size;
            // One chevron per tile: a band at v = 0.35 + |u| * 0.8.
            const float d = std::fabs(v - (0.3f + std::fabs(u) * 0.8f));
            // How much of the chevron's colour this pixel gets. It is full up to a distance of
            // 0.14 - 2 / size and falls to nothing at 0.14, so at 64 pixels the edge is soft over
            // about two pixels.
            const float a = std::clamp((0.14f - d) * size * 0.5f, 0.0f, 1.0f);
            uint8_t* p = &px[static_cast<size_t>((y * size + x) * 4)];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(bg[c] + (fg[c] - bg[c]) * a);
            p[3] = 255;
        }
    return px;
}

// The level objects' materials (never collected: no colour word that counts... they are not in the
// library, so nothing reads a colour from them).
const MaterialDef kMoverMaterials[] = {
    {"Mover_Steel", "#8C96A6"}, {"Mover_Dark", "#3A4150"},    {"Mover_Hazard", "#F4C20D"}, {"Button_Base", "#59616E"},
    {"Button_Cap", "#E84A3C"},  {"Fan_Body", "#5E8FC9"},      {"Fan_Blade", "#F2F4F7"},    {"Ramp_Body", "#E8833A"},
    {"Rail_Steel", "#B8C0CC"},  {"Rail_Tie", "#8A5A34"},      {"Road_Asphalt", "#4A4F5A"}, {"Road_Wall", "#F1F1F4"},
    {"Finish_Banner", "#2FB36B"}, {"Target_Marker", "#FFFFFF"},
};

J ButtonSubtree(const std::array<float, 3>& at) {
    // An empty node that marks where the cap goes when pressed: 0.03 high, against 0.1 for the cap
    // itself. Names with '@' in the component below refer to the ids set here, so an id must be
    // changed in both places.
    J capDown = {{"name", "CapDown"}, {"id", "capDown"}, {"position", {0, 0.03, 0}}};
    J cap = BoxNode("Cap", {0, 0.1f, 0}, {1.1f, 0.1f, 1.1f}, "Button_Cap", true);
    cap["id"] = "cap";
    J base = BoxNode("Base", {0, 0.03f, 0}, {1.7f, 0.06f, 1.7f}, "Button_Base", true);
    J gradient = {{"colorKeys", {{{"color", "#E84A3C"}, {"time", 0}}, {{"color", "#3CCB5A"}, {"time", 1}}}}};
    return {{"name", "Button"},
            {"id", "button"},
            {"position", at},
            {"components", {Comp("InteractiveButton", {{"buttonTransform", "@cap"}, {"activeTransform", "@capDown"},
                                                       {"colorGradient", gradient}})}},
            {"children", {base, cap, capDown}}};
}

// A button 3 units before a ramp that rises out of the ground up to a floor `h` higher, its top
// end at local z = 0 (where the raised floor begins).
std::string ButtonRampTemplate(float h) {
    const float len = 4.5f, thick = 0.4f;
    // For a rise of 1.2 over 4.5 the slope is about 14.9 degrees and 4.66 long. The slab is made
    // that long, not 4.5, since turning it shortens its reach along z.
    const float angle = std::atan2(h, len) * 180.0f / 3.14159265f;
    const float slope = std::sqrt(len * len + h * h);
    // The slab's top runs from (z = -len, y = 0) to (z = 0, y = h).
    const float cz = -len * 0.5f, cy = h * 0.5f;
    // The direction square to the slope. A box is placed by its middle, so the middle is moved
    // half the thickness down along this direction, which leaves the top face, and not the centre,
    // on the line from ground to floor.
    const float nz = std::sin(angle * 3.14159265f / 180.0f), ny = std::cos(angle * 3.14159265f / 180.0f);
    const std::array<float, 3> up = {0, cy - ny * thick * 0.5f, cz + nz * thick * 0.5f};
    J deck = {{"name", "Deck"}, {"id", "deck"}, {"position", up}, {"rotation", {-angle, 0, 0}},
              {"children", {BoxNode("Slab", {0, 0, 0}, {3.0f, thick, slope}, "Mover_Steel", true),
                            BoxNode("StripeL", {-1.35f, thick * 0.5f + 0.005f, 0}, {0.2f, 0.01f, slope}, "Mover_Hazard", false),
                            BoxNode("StripeR", {1.35f, thick * 0.5f + 0.005f, 0}, {0.2f, 0.01f, slope}, "Mover_Hazard", false)}}};
    J active = {{"name", "DeckUp"}, {"id", "deckUp"}, {"position", up}};
    // The lowered place is the height and one unit more under the raised one, 2.2 for a rise of
    // 1.2, so the whole ramp is below the ground there. The sideways place is the same, and the
    // deck moves straight up and down.
    J lowered = {{"name", "DeckDown"}, {"id", "deckDown"}, {"position", {up[0], up[1] - h - 1.0f, up[2]}}};
    J t = {{"name", "ButtonRamp"},
           {"components", {Comp("ButtonPlatform", {{"elevatorTransform", "@deck"}, {"elevatorActiveTransform", "@deckUp"},
                                                   {"elevatorDisableTransform", "@deckDown"}, {"interactiveButton", "@button"}})}},
           {"children", {ButtonSubtree({0, 0, -len - 3.0f}), deck, active, lowered}}};
    return Dump(t);
}

// A 3 x 3 lift whose top rests at the node's height at its "off" stop and `h` above at "on".
std::string ElevatorTemplate(float h) {
    J platform = BoxNode("Platform", {0, -0.15f, 0}, {3.0f, 0.3f, 3.0f}, "Mover_Steel", true);
    // Children live in the platform's own scale of 3, 0.3 and 3. A height of 0.505 is therefore
    // just over the top face at 0.5, and 0.45 along z is 1.35 units from the middle.
    platform["children"] = {BoxNode("Edge", {0, 0.505f, 0.45f}, {0.96f, 0.04f, 0.06f}, "Mover_Hazard", false),
                            BoxNode("Edge2", {0, 0.505f, -0.45f}, {0.96f, 0.04f, 0.06f}, "Mover_Hazard", false)};
    J t = {{"name", "Lift"},
           {"components", {Comp("Elevator", {{"startOn", false}, {"elevatorOnPosY", h}, {"elevatorOffPosY", 0}})}},
           {"children", {platform}}};
    return Dump(t);
}

// A block that slides across between local x = -reach and +reach.
std::string SliderTemplate(float reach, float speed) {
    J t = {{"name", "Slider"},
           {"components", {Comp("HorizontalElevator", {{"startOn", false}, {"elevatorOnPosX", reach},
                                                       {"elevatorOffPosX", -reach}, {"speed", speed}})}},
           {"children", {BoxNode("Block", {0, 0.45f, 0}, {1.6f, 0.9f, 0.8f}, "Mover_Dark", true),
                         BoxNode("Band", {0, 0.6f, 0}, {1.62f, 0.18f, 0.82f}, "Mover_Hazard", false)}}};
    return Dump(t);
}

// A fan blowing along its forward (+z) through a volume 2.4 wide and 7 long.
std::string FanTemplate() {
    J blades = {{"name", "Blades"}, {"id", "blades"}, {"position", {0, 1.0f, 0.3f}},
                {"children", {BoxNode("Blade", {0, 0, 0}, {1.3f, 0.2f, 0.05f}, "Fan_Blade", false),
                              BoxNode("Blade2", {0, 0, 0}, {0.2f, 1.3f, 0.05f}, "Fan_Blade", false),
                              BoxNode("Hub", {0, 0, 0.03f}, {0.3f, 0.3f, 0.1f}, "Fan_Body", false)}}};
    // The wind is 7 long around z = 4, so it begins half a unit in front of the housing's centre
    // and ends at 7.5. It is a trigger and does not stop the ball; its tag marks it.
    J wind = {{"name", "Wind"}, {"tag", "Fan"}, {"position", {0, 0.9f, 4.0f}},
              {"components", {Comp("BoxCollider", {{"isTrigger", true}, {"size", {2.4f, 1.8f, 7.0f}}})}}};
    J t = {{"name", "Fan"},
           {"components", {Comp("Fan", {{"rotateSpeed", 540}, {"fanTransform", "@blades"}})}},
           {"children", {BoxNode("Housing", {0, 1.0f, 0}, {1.6f, 1.6f, 0.4f}, "Fan_Body", true),
                         BoxNode("Stand", {0, 0.1f, 0}, {0.8f, 0.2f, 0.8f}, "Mover_Dark", true), blades, wind}}};
    return Dump(t);
}

// A wedge rising toward +z that throws the ball `reach` units ahead.
std::string JumpRampTemplate(float reach) {
    const float len = 2.6f, rise = 0.45f, thick = 0.3f;
    const float angle = std::atan2(rise, len) * 180.0f / 3.14159265f;
    const float a = angle * 3.14159265f / 180.0f;
    // The same correction as for the button's ramp: the middle goes half the thickness down from
    // the slope, so the top face runs from the ground to the lip at 0.45. The node's origin is
    // under the middle of the wedge.
    const std::array<float, 3> c = {0, rise * 0.5f - std::cos(a) * thick * 0.5f, std::sin(a) * thick * 0.5f};
    J body = BoxNode("Body", c, {2.4f, thick, std::sqrt(len * len + rise * rise)}, "Ramp_Body", true, "CubeTop");
    body["id"] = "body";
    body["rotation"] = {-angle, 0, 0};
    // Two materials in place of the one BoxNode put there, to go with the CubeTop mesh asked for
    // above.
    body["components"][1]["materials"] = {"Ramp_Body", "Ramp_Arrow"};
    J lip = BoxNode("Lip", {0, rise + 0.02f, len * 0.5f - 0.1f}, {2.4f, 0.04f, 0.2f}, "Ramp_Arrow", false);
    lip["id"] = "lip";
    // Where the ball is to come down, measured from the wedge's middle along its z. BuildCourse
    // reckons the same distance to keep the landing place free.
    J target = BoxNode("Target", {0, 0.02f, reach}, {0.8f, 0.02f, 0.8f}, "Target_Marker", false);
    target["id"] = "target";
    J t = {{"name", "JumpRamp"},
           {"components", {Comp("JumpRamp", {{"targetPoint", "@target"}, {"renderer_1", "@lip"}, {"renderer_2", "@body"},
                                             {"speed", 1.5f}})}},
           {"children", {body, lip, target}}};
    return Dump(t);
}

// A strip `len` long whose push runs along -z of its node (turn it to push elsewhere).
std::string SpeedStripTemplate(float len) {
    // The strip is the root node itself, scaled, without children. It is 0.1 high around -0.035,
    // so its top is 0.015 above the floor: enough to be seen, too little to stop the ball.
    J t = {{"name", "SpeedStrip"},
           {"position", {0, -0.035f, 0}},
           {"scale", {2.0f, 0.1f, len}},
           {"components", {Comp("MeshFilter", {{"mesh", "Cube"}}), Comp("MeshRenderer", {{"materials", {"Speed_Strip"}}}),
                           Comp("BoxCollider"), Comp("SpeedArea", {{"speed", 3.0f}, {"velocityOffset", -1.2f}})}}};
    return Dump(t);
}

// Rails `len` long along z for a ball of size `level`, spaced by the rails themselves.
std::string RailsTemplate(int level, float len) {
    J rails = J::array(), helpers = J::array(), children = J::array();
    children.push_back({{"name", "Floor"}, {"id", "floor"}, {"scale", {1, 1, len}},
                        {"components", {Comp("BoxCollider")}}});
    for (int i = 0; i < 2; ++i) {
        J r = BoxNode(i == 0 ? "Rail0" : "Rail1", {i == 0 ? -0.6f : 0.6f, 0, 0}, {0.18f, 0.14f, len}, "Rail_Steel", false);
        r["id"] = i == 0 ? "rail0" : "rail1";
        // The component refers to the rails by id, so each id goes in twice, once with '@' in this
        // list and once on the node. The same holds for the ties below.
        rails.push_back(std::string("@") + (i == 0 ? "rail0" : "rail1"));
        children.push_back(r);
    }
    int k = 0;
    // Ties come every 1.1 units, starting 0.4 from one end and stopping 0.3 before the other. For
    // rails 5 long that makes four, at -2.1, -1, 0.1 and 1.2.
    for (float z = -len * 0.5f + 0.4f; z < len * 0.5f - 0.3f; z += 1.1f, ++k) {
        const std::string id = "tie" + std::to_string(k);
        J tie = BoxNode("Tie", {0, -0.1f, z}, {1, 0.08f, 0.28f}, "Rail_Tie", false);
        tie["id"] = id;
        helpers.push_back("@" + id);
        children.push_back(tie);
    }
    J t = {{"name", "Rails"},
           {"components", {Comp("Rails", {{"level", level}, {"railTransforms", rails}, {"groundTransform", "@floor"},
                                          {"helperTransforms", helpers}})}},
           {"children", children}};
    return Dump(t);
}

// The road of a lane run: 8 wide, `len` long from local z = 0, walls on both sides, the "EOL"
// volume 10 before the end wall, hurdles to steer round; the ball lands at z = 2.
std::string LaneRoadTemplate(float len, const std::vector<std::array<float, 2>>& hurdles) {
    J children = J::array();
    J top = BoxNode("Asphalt", {0, -0.25f, len * 0.5f}, {8, 0.5f, len}, "Road_Asphalt", true);
    children.push_back(top);
    children.push_back(BoxNode("WallL", {-4.15f, 0.4f, len * 0.5f}, {0.3f, 0.8f, len}, "Road_Wall", true));
    children.push_back(BoxNode("WallR", {4.15f, 0.4f, len * 0.5f}, {0.3f, 0.8f, len}, "Road_Wall", true));
    children.push_back(BoxNode("End", {0, 0.75f, len + 0.15f}, {8.6f, 1.5f, 0.3f}, "Road_Wall", true));
    for (float z = 4; z < len - 2; z += 4) children.push_back(BoxNode("Line", {0, 0.005f, z}, {0.15f, 0.01f, 1.6f}, "Road_Wall", false));
    children.push_back(BoxNode("Banner", {0, 2.6f, len - 10}, {8.6f, 0.5f, 0.2f}, "Finish_Banner", false));
    children.push_back(BoxNode("PostL", {-4.15f, 1.3f, len - 10}, {0.3f, 2.6f, 0.3f}, "Finish_Banner", false));
    children.push_back(BoxNode("PostR", {4.15f, 1.3f, len - 10}, {0.3f, 2.6f, 0.3f}, "Finish_Banner", false));
    // The finish volume spans the road's 8 units and is 3 high, so a ball cannot pass beside it.
    // It stands at the banner, 10 before the end wall, which leaves a stretch to run out on.
    children.push_back({{"name", "EOL"}, {"tag", "EOL"}, {"position", {0, 1.5f, len - 10}},
                        {"components", {Comp("BoxCollider", {{"isTrigger", true}, {"size", {8, 3, 1}}})}}});
    int k = 0;
    for (auto [x, z] : hurdles) {
        J h = BoxNode("Hurdle" + std::to_string(k++), {x, 0.35f, z}, {1.4f, 0.7f, 0.4f}, "Mover_Hazard", true);
        children.push_back(h);
    }
    children.push_back({{"name", "RunStart"}, {"id", "runStart"}, {"position", {0, 0, 2}}});
    J t = {{"name", "LaneRoad"},
           {"components", {Comp("LaneRunFinish", {{"runStart", "@runStart"}})}},
           {"children", children}};
    return Dump(t);
}

// A raised floor: a solid block W x L whose top is `h` above its node, named as the bot and the
// level report know ground ("Ground..." with a "Top").
std::string RaisedGroundTemplate(const std::string& name, float w, float l, float h, const std::string& top,
                                 const std::string& edge) {
    // The node lies at the floor's top: this slab goes from 0 to -0.5 and carries the ball. The
    // block below goes on from there to one unit under the low floor, for a height of 1.2 from
    // -0.5 to -2.2.
    J slab = BoxNode("Top", {0, -0.25f, 0}, {w, 0.5f, l}, top, true);
    slab["components"][1]["shadowCasting"] = "Off";
    // The block under it reaches a little below the low floor, so no seam shows.
    J block = BoxNode("Block", {0, -(h + 1.5f) * 0.5f, 0}, {w + 0.1f, h + 0.5f, l + 0.1f}, edge, true);
    return Dump(J{{"name", name}, {"children", {slab, block}}});
}

struct PlacedAt {
    const ModelInfo* info;
    float x, y, z, yaw;
};
// A circle on the floor where no object may be put, so that ramps, lifts, landing places and fans
// can be reached. FillZone tests the zone's own circles only.
struct Keep {
    float x, z, r;
};
struct ZoneDef {
    float length;
    // The size levels whose objects are laid on this floor, both included. Ranges of neighbouring
    // floors may overlap, so a ball that arrives small still finds something it can take.
    int fromLevel, toLevel;
    float y = 0;          // filled by the layout
    float z0 = 0, z1 = 0;  // filled by the layout
    std::vector<Keep> keep;
};
enum class Link { ButtonRamp, Lift, Jump, Rails };
struct LinkDef {
    Link kind;
    // Place across the course, 0 being the middle. railsLevel, the ball size the rails are made
    // for, is read for Rails alone.
    float x;
    int railsLevel = 4;
};
struct Decor {
    enum Kind { FanLeft, FanRight, StripForward, StripBack, Slider } kind;
    int zone;
    // z counts from the start of the zone, not of the level. x is used by the speed strips; fans
    // stand at the side edges and sliders in the middle, whatever is given.
    float x, z;
};
struct CourseDef {
    int index;  // content index (seed)
    int theme;
    float width;
    std::vector<ZoneDef> zones;
    // One link between each floor and the next. BuildCourse reads links[i] for the step from zone
    // i to i + 1 without checking, so the list must not be shorter.
    std::vector<LinkDef> links;  // zones.size() - 1
    std::vector<Decor> decor;
    bool laneRun = false;
    std::vector<std::array<float, 2>> hurdles;
    const char* type = "NORMAL";
};
struct CourseOut {
    std::vector<std::string> lines;
    std::vector<PlacedAt> objects;
    std::array<long long, 7> perColor{};
    long long cubes = 0;
    std::vector<long long> zoneCubes;
    float length = 0;
};

// Used for the layout and the templates alike, so a changed height or gap moves the floors and the
// ramps, lifts and rails together.
constexpr float kRampRise = 1.2f, kLiftRise = 2.0f, kGap = 4.0f;

float RailsHeight(int level) {
    static const float d[11] = {0, 0.75f, 0.95f, 1.15f, 1.35f, 1.65f, 2.0f, 2.25f, 3.0f, 3.5f, 4.0f};
    // The rails stand 0.1 closer than the ball is wide, so it sinks between them. c is the full
    // length of the upright chord there, and (d - c) / 2 is how far the ball hangs below the
    // rails. At size 4: d 1.35, gap 1.25, c about 0.51, so it hangs 0.42 and the rails are raised
    // by 0.37 after the 0.05 is taken off.
    const float gap = d[level] - 0.1f;
    const float c = std::sqrt(d[level] * d[level] - gap * gap);
    return (d[level] - c) * 0.5f - 0.05f;  // the floor's top flush with the ground at that size
}

// Objects of the zone's size levels in the zone's rectangle, each level's share as the bands of
// the fixed levels reckon it (enough to grow into the next level, and half again).
void FillZone(Rng& rng, const std::vector<std::vector<const ModelInfo*>>& byLevel, float half, const ZoneDef& zone,
              long long& total, std::vector<PlacedAt>& placed, long long& zoneCubes) {
    auto fits = [&](float x, float z, float r) {
        if (x * x + z * z < (r + 1.2f) * (r + 1.2f)) return false;
        for (const Keep& k : zone.keep)
            if ((x - k.x) * (x - k.x) + (z - k.z) * (z - k.z) < (r + k.r) * (r + k.r)) return false;
        for (const auto& p : placed) {
            const float dx = p.x - x, dz = p.z - z, rr = p.info->radius + r + 0.2f;
            // Objects on another floor do not count: a raised floor is at least 1.2 higher, more
            // than the 0.5 allowed here.
            if (std::fabs(p.y - zone.y) < 0.5f && dx * dx + dz * dz < rr * rr) return false;
        }
        return true;
    };
    for (int level = zone.fromLevel; level <= zone.toLevel; ++level) {
        std::vector<const ModelInfo*> pool = byLevel[level];
        if (pool.size() < 3 && level > 1) pool.insert(pool.end(), byLevel[level - 1].begin(), byLevel[level - 1].end());
        if (pool.empty()) continue;
        // total runs on from floor to floor. When the first floor has already laid enough for size
        // 5, the second floor's level 4 needs 0 more and puts down its one required item. The last
        // level of a floor has no next one to grow into and gets four tenths of its own start, at
        // least 200.
        const long long need = level < zone.toLevel ? std::max<long long>(static_cast<long long>(SizeLevelStart(level + 1) * 1.6) - total, 0)
                                                    : std::max<long long>(SizeLevelStart(level) * 4 / 10, 200);
        const int minItems = level <= 2 ? 4 : level <= 3 ? 2 : 1;
        long long band = 0;
        int items = 0, guard = 0;
        while ((band < need || items < minItems) && guard++ < 3000) {
            const ModelInfo* info = pool[rng.Next() % pool.size()];
            const float r = info->radius;
            // Leaves out objects that would not fit across or along the zone. The margins are
            // larger than those in the ranges below, so these ranges cannot be turned round.
            if (r * 2 > half * 2 - 1.5f || r * 2 > zone.z1 - zone.z0 - 1.5f) continue;
            // After 40 failed places another object is drawn. A floor has a fixed size and cannot
            // get deeper as a band in MakeLevel does, so on a crowded floor the band may end short
            // of its need once 3000 draws are used up.
            for (int attempt = 0; attempt < 40; ++attempt) {
                const float x = rng.Float(-half + r, half - r);
                const float z = rng.Float(zone.z0 + 0.6f + r, zone.z1 - 0.6f - r);
                if (!fits(x, z, r)) continue;
                placed.push_back({info, x, zone.y, z, static_cast<float>(rng.Int(0, 7)) * 45.0f + rng.Float(-10, 10)});
                band += info->cubes;
                ++items;
                break;
            }
        }
        total += band;
        zoneCubes += band;
    }
}

// Lays out a course along +z: the zones one after the other (a raised floor after a button's
// ramp or a lift, a gap after a jump or rails), their borders, the movers, the objects, and the
// lane road at the end. Writes the templates it needs; returns the level's item lines.
CourseOut BuildCourse(CourseDef& def, const std::vector<ModelInfo>& infos, const fs::path& root, bool& ok,
                      std::set<std::string>& written) {
    CourseOut out;
    Rng rng(5000 + def.index * 7919);
    const auto& folders = ThemeFolders(def.theme);
    std::vector<std::vector<const ModelInfo*>> byLevel(11);
    for (const auto& info : infos)
        if (std::find(folders.begin(), folders.end(), info.model->folder) != folders.end())
            byLevel[info.model->level].push_back(&info);
    auto once = [&](const std::string& path, const std::function<std::string()>& make) {
        // Writes a template on its first use. The set is shared by all courses, so the first
        // caller's content stands for the whole run, and later calls with the same path do not
        // even build it.
        if (written.insert(path).second) ok &= WriteFile(root / path, make());
    };
    const char* groundTop[] = {"", "Ground_Paving", "Ground_Meadow", "Ground_Floor"};
    const char* groundEdge[] = {"", "Ground_PavingEdge", "Ground_MeadowEdge", "Ground_FloorEdge"};
    std::map<std::string, int> copies;
    auto item = [&](const std::string& name, float x, float y, float z, float yaw, const std::vector<std::string>& mats = {}) {
        // The first copy keeps the plain name, the next ones get (1), (2) and so on. One counter
        // serves floors, walls, movers and objects of the course, so no two lines have the same
        // name.
        const int k = copies[name]++;
        out.lines.push_back(ItemLine(k == 0 ? name : name + " (" + std::to_string(k) + ")", x, y, z, yaw, mats));
    };
    auto border = [&](float len) {
        // Lengths are rounded to tenths and the wall is made from the rounded number, so name and
        // size agree: 14.6 gives Border_14_6, 26 gives Border_26.
        const int l10 = static_cast<int>(std::lround(len * 10));
        const std::string name = "Border_" + (l10 % 10 == 0 ? std::to_string(l10 / 10) : std::to_string(l10 / 10) + "_" + std::to_string(l10 % 10));
        once("Items/Platforms/" + name + ".json", [&] { return BorderTemplate(name, static_cast<float>(l10) / 10.0f); });
        return name;
    };
    // A wall across the course at z, from x0 to x1.
    auto across = [&](float x0, float x1, float y, float z) {
        // Too short to matter, or turned round, as when a rail lies close to the side: no wall is
        // put there.
        if (x1 - x0 < 0.2f) return;
        item(border(x1 - x0), (x0 + x1) * 0.5f, y, z, 90.0f);
    };
    const float w = def.width, half = w * 0.5f;

    // Layout.
    float z = -3.0f, y = 0.0f;
    // Walks along z and gives each floor its place. A ramp or lift raises the height and leaves no
    // gap, a jump or rails open a gap and keep the height. Floors of 26 and 18 with a ramp lie at
    // -3 to 23 and 23 to 41, the second 1.2 higher. Everything after this reads these numbers.
    for (size_t i = 0; i < def.zones.size(); ++i) {
        ZoneDef& zone = def.zones[i];
        if (i > 0) {
            const Link k = def.links[i - 1].kind;
            if (k == Link::ButtonRamp) y += kRampRise;
            if (k == Link::Lift) y += kLiftRise;
            if (k == Link::Jump || k == Link::Rails) z += kGap;
        }
        zone.y = y;
        zone.z0 = z;
        zone.z1 = z + zone.length;
        z = zone.z1;
    }
    out.length = z + 3.0f;

    // Floors and borders.
    for (size_t i = 0; i < def.zones.size(); ++i) {
        const ZoneDef& zone = def.zones[i];
        const int gw = static_cast<int>(std::ceil(w)), gl = static_cast<int>(std::lround(zone.length));
        const float cz = (zone.z0 + zone.z1) * 0.5f;
        // Comparing floats is exact here: y starts at 0 and changes by added rises alone, so a
        // floor that was not raised is still exactly 0.
        if (zone.y == 0.0f) {
            const std::string g = "Ground" + std::to_string(def.theme) + "_" + std::to_string(gw) + "x" + std::to_string(gl);
            once("Items/Platforms/" + g + ".json",
                 [&] { return GroundTemplate(g, static_cast<float>(gw), static_cast<float>(gl), groundTop[def.theme], groundEdge[def.theme]); });
            item(g, 0, 0, cz, 0);
        } else {
            // The height goes into the name in tenths, 1.2 as 12, because the block under the
            // floor depends on it: GroundRaised1_14x18_12.
            const int h10 = static_cast<int>(std::lround(zone.y * 10));
            const std::string g = "GroundRaised" + std::to_string(def.theme) + "_" + std::to_string(gw) + "x" + std::to_string(gl) + "_" + std::to_string(h10);
            once("Items/CustomElements/" + g + ".json", [&] {
                return RaisedGroundTemplate(g, static_cast<float>(gw), static_cast<float>(gl), zone.y, groundTop[def.theme], groundEdge[def.theme]);
            });
            item(g, 0, zone.y, cz, 0);
        }
        const std::string b = border(static_cast<float>(gl));
        item(b, -half - 0.15f, zone.y, cz, 0);
        item(b, half + 0.15f, zone.y, cz, 0);
    }
    // Closes the start behind the ball. The wall is 0.3 wider on each side, so it also covers the
    // ends of the side walls, which are centred 0.15 outside the floor.
    across(-half - 0.3f, half + 0.3f, 0, -3.15f);
    const ZoneDef& last = def.zones.back();
    across(-half - 0.3f, half + 0.3f, last.y, last.z1 + 0.15f);

    // The links.
    for (size_t i = 0; i + 1 < def.zones.size(); ++i) {
        ZoneDef& a = def.zones[i];
        ZoneDef& b = def.zones[i + 1];
        const LinkDef& link = def.links[i];
        const float x = link.x;
        switch (link.kind) {
        case Link::ButtonRamp:
            once("Items/CustomElements/ButtonRamp.json", [] { return ButtonRampTemplate(kRampRise); });
            item("ButtonRamp", x, a.y, a.z1, 0);
            // The ramp's node is at the edge of the raised floor. It covers 4.5 units before it,
            // and the button is 7.5 before it, so these three circles keep the button, the way
            // between and the ramp free; the fourth keeps the arrival on the upper floor open.
            a.keep.push_back({x, a.z1 - 2.5f, 2.6f});
            a.keep.push_back({x, a.z1 - 5.0f, 2.2f});
            a.keep.push_back({x, a.z1 - 7.5f, 1.6f});
            b.keep.push_back({x, b.z0 + 1.5f, 2.0f});
            break;
        case Link::Lift: {
            // Both stops are in the name, in tenths, since they are written into the template:
            // Lift_0_20 goes from the ground to 2.0. Lifts between other heights get files of
            // their own.
            const std::string name = "Lift_" + std::to_string(static_cast<int>(std::lround(a.y * 10))) + "_" +
                                     std::to_string(static_cast<int>(std::lround(b.y * 10)));
            once("Items/CustomElements/" + name + ".json", [&] {
                std::string t = ElevatorTemplate(kLiftRise);
                // The stops are the lift's own heights in the level.
                J j = J::parse(t);
                j["name"] = name;
                j["components"][0]["elevatorOffPosY"] = a.y;
                // A little past the upper floor, so that the ball rolls down onto it.
                j["components"][0]["elevatorOnPosY"] = b.y + 0.15f;
                return Dump(j);
            });
            // 1.6 before the edge with a platform 3 long leaves a gap of 0.1 to the raised floor,
            // so the two do not rub.
            item(name, x, a.y, a.z1 - 1.6f, 0);
            a.keep.push_back({x, a.z1 - 1.6f, 2.4f});
            a.keep.push_back({x, a.z1 - 4.5f, 2.0f});
            b.keep.push_back({x, b.z0 + 1.5f, 2.0f});
            break;
        }
        case Link::Jump: {
            // From the ramp's place 2.5 before the edge, over the gap of 4, to 3 units beyond it:
            // 9.5. The free circle on the far floor is at a.z1 + 7, which is that same point.
            const float reach = kGap + 2.5f + 3.0f;
            once("Items/CustomElements/JumpRamp.json", [&] { return JumpRampTemplate(reach); });
            item("JumpRamp", x, a.y, a.z1 - 2.5f, 0);
            across(-half - 0.3f, half + 0.3f, a.y, a.z1 + 0.15f);
            a.keep.push_back({x, a.z1 - 2.5f, 2.2f});
            a.keep.push_back({x, a.z1 - 5.5f, 2.0f});
            b.keep.push_back({x, a.z1 + reach - 2.5f, 1.8f});
            break;
        }
        case Link::Rails: {
            // Half a unit longer than the gap at each end, so the rails begin and end over the
            // floors. Their centre is put in the middle of the gap.
            const float len = kGap + 1.0f;
            const std::string name = "Rails_L" + std::to_string(link.railsLevel);
            once("Items/CustomElements/" + name + ".json", [&] { return RailsTemplate(link.railsLevel, len); });
            item(name, x, a.y + RailsHeight(link.railsLevel), a.z1 + kGap * 0.5f, 0);
            // Walls close both edges of the gap except for 2.8 units around the rails, so the ball
            // can leave the floor there and nowhere else.
            across(-half - 0.3f, x - 1.4f, a.y, a.z1 + 0.15f);
            across(x + 1.4f, half + 0.3f, a.y, a.z1 + 0.15f);
            across(-half - 0.3f, x - 1.4f, b.y, b.z0 - 0.15f);
            across(x + 1.4f, half + 0.3f, b.y, b.z0 - 0.15f);
            a.keep.push_back({x, a.z1 - 2.0f, 2.2f});
            b.keep.push_back({x, b.z0 + 2.0f, 2.2f});
            break;
        }
        }
    }

    // Fans, speed strips, sliding blocks.
    for (const Decor& d : def.decor) {
        ZoneDef& zone = def.zones[static_cast<size_t>(d.zone)];
        const float zz = zone.z0 + d.z;
        switch (d.kind) {
        case Decor::FanLeft:
        case Decor::FanRight: {
            once("Items/CustomElements/Fan.json", FanTemplate);
            const bool left = d.kind == Decor::FanLeft;
            // A fan blows along its own +z. Turned by 90 degrees on the left it blows to the
            // right, and by -90 on the right it blows to the left, so both blow across the floor.
            item("Fan", left ? -half + 0.5f : half - 0.5f, zone.y, zz, left ? 90.0f : -90.0f);
            zone.keep.push_back({left ? -half + 0.5f : half - 0.5f, zz, 1.3f});
            break;
        }
        case Decor::StripForward:
        case Decor::StripBack:
            once("Items/CustomElements/SpeedStrip.json", [] { return SpeedStripTemplate(6.0f); });
            // The strip pushes along its node's back: turned round, it pushes along +z.
            item("SpeedStrip", d.x, zone.y - 0.035f, zz, d.kind == Decor::StripForward ? 180.0f : 0.0f);
            // No free circle is added for a strip, so objects can lie on it.
            break;
        case Decor::Slider:
            once("Items/CustomElements/Slider.json", [&] { return SliderTemplate(half - 1.6f, 1.6f); });
            item("Slider", 0, zone.y, zz, 0);
            zone.keep.push_back({0, zz, 0.6f});
            // A row of circles over the whole width, 1.5 apart with a radius of 0.9, so they
            // overlap and no object gets into the block's way. At a width of 14 there are nine,
            // from -6 to 6.
            for (float sx = -half + 1.0f; sx < half; sx += 1.5f) zone.keep.push_back({sx, zz, 0.9f});
            break;
        }
    }

    // The objects.
    long long total = 0;
    // Has to come after links and extras, which both add free circles to the zones. The floors are
    // filled in playing order, because total carries what earlier ones have laid.
    for (const ZoneDef& zone : def.zones) {
        long long zc = 0;
        FillZone(rng, byLevel, half - 0.5f, zone, total, out.objects, zc);
        out.zoneCubes.push_back(zc);
    }
    for (const auto& p : out.objects) {
        item(p.info->model->name, p.x, p.y, p.z, p.yaw, p.info->model->materials);
        out.cubes += p.info->cubes;
        for (int c = 0; c < 7; ++c) out.perColor[c] += p.info->perColor[c];
    }

    // The road joins on at the height of the last floor, 1.5 past its end. The course gets longer
    // by the road and two units, which CourseTargets turns into more time.
    if (def.laneRun) {
        const float len = 44.0f;
        once("Items/CustomElements/LaneRoad.json", [&] { return LaneRoadTemplate(len, def.hurdles); });
        item("LaneRoad", 0, last.y, last.z1 + 1.5f, 0);
        out.length += len + 2.0f;
    }
    return out;
}

std::vector<CourseDef> MoverCourses() {
    using D = Decor;
    // Reading an entry: index, theme, width, then floors as length, first and last size level,
    // links as kind, place across and rail size, extras as kind, floor, x and z. The first one is
    // a course 14 wide with a floor 26 long for sizes 1 to 5 and one 18 long for sizes 4 to 6,
    // joined by a ramp in the middle.
    std::vector<CourseDef> c;
    // A button (big enough: size 5) raises the ramp up to the second floor.
    c.push_back({100, 1, 14, {{26, 1, 5}, {18, 4, 6}}, {{Link::ButtonRamp, 0}}, {}});
    // A lift up to the second floor; sliding blocks on the way.
    c.push_back({101, 2, 14, {{26, 1, 5}, {18, 4, 6}}, {{Link::Lift, 3}},
                 {{D::Slider, 0, 0, 9}, {D::Slider, 0, 0, 17}}});
    // Fans across one long floor.
    c.push_back({102, 3, 16, {{40, 1, 6}}, {},
                 {{D::FanLeft, 0, 0, 8}, {D::FanRight, 0, 0, 16}, {D::FanLeft, 0, 0, 25}, {D::FanRight, 0, 0, 33}}});
    // A jump over a gap onto the far floor.
    c.push_back({103, 1, 14, {{24, 1, 4}, {22, 4, 6}}, {{Link::Jump, 0}}, {}});
    // Speed strips along one long floor, some with the ball, some against it.
    c.push_back({104, 2, 16, {{40, 1, 6}}, {},
                 {{D::StripForward, 0, -4, 6}, {D::StripBack, 0, 4, 12}, {D::StripForward, 0, 0, 20},
                  {D::StripForward, 0, -5, 30}, {D::StripBack, 0, 5, 30}}});
    // Rails over a gap for a size-4 ball.
    c.push_back({105, 3, 14, {{26, 1, 4}, {20, 4, 6}}, {{Link::Rails, 0, 4}}, {}});
    // Fans and strips, a jump, a slider, a lift to the top floor.
    c.push_back({106, 1, 16, {{22, 1, 4}, {18, 4, 5}, {16, 5, 6}}, {{Link::Jump, -3}, {Link::Lift, 3}},
                 {{D::FanLeft, 0, 0, 8}, {D::StripForward, 0, 4, 12}, {D::Slider, 1, 0, 9}, {D::FanRight, 1, 0, 4}}});
    // A button's ramp, rails for a size-5 ball, and a lane run at the end.
    c.push_back({107, 2, 16, {{26, 1, 5}, {18, 4, 5}, {16, 5, 6}}, {{Link::ButtonRamp, 3}, {Link::Rails, -3, 5}},
                 {{D::Slider, 0, 0, 12}, {D::StripForward, 0, -4, 4}, {D::FanRight, 1, 0, 9}}});
    // Applies to the course just added, so these two lines have to stay directly behind it.
    c.back().laneRun = true;
    c.back().hurdles = {{-1.2f, 10}, {1.2f, 17}, {0.0f, 24}};
    return c;
}

// Targets and time of a course: an any-colour count that takes the ball past its first floor,
// and from the second course on one colour of its own; time for the walk, the cubes and the
// movers, rounded up to 5 s.
void CourseTargets(const CourseDef& def, const CourseOut& course, std::vector<std::pair<int, int>>& targets, float& time) {
    // Black, number 0, is left out and is not asked for by itself here. Ties go to the lower
    // number, so the result does not depend on how the sort treats equals.
    std::vector<int> order = {1, 2, 3, 4, 5, 6};
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return course.perColor[a] != course.perColor[b] ? course.perColor[a] > course.perColor[b] : a < b;
    });
    long long sum = 0;
    // Courses with an odd index, 101, 103, 105 and 107, get a target in their commonest colour: 45
    // percent of it, cut down to a multiple of five, so 518 cubes give 233 and then 230.
    if (def.index % 2 == 1) {
        const int c = order[0];
        const long long n = (course.perColor[c] * 45 / 100) / 5 * 5;
        targets.emplace_back(c, static_cast<int>(n));
        sum += n;
    }
    // Any colour: 55 percent of the course's cubes less what the colour target already asks, at
    // least 50, cut down to tens. With 6010 cubes and 230 taken, that is 3305 - 230 = 3075 and so
    // 3070.
    const long long want = std::max<long long>(course.cubes * 55 / 100 - sum, 50) / 10 * 10;
    targets.emplace_back(7, static_cast<int>(want));
    sum += want;
    const float walk = course.length * 1.6f + def.width * 0.8f;
    // A second per three units of walk, one per 160 cubes, eight for each link and ten for a lane
    // run, on top of 35. A course 44 long and 14 wide with one link and 3300 cubes comes to 35 +
    // 27.2 + 20.6 + 8 = 90.8 and gets 95.
    const float t = 35.0f + walk / 3.0f + static_cast<float>(sum) / 160.0f + 8.0f * static_cast<float>(def.links.size()) +
                    (def.laneRun ? 10.0f : 0.0f);
    time = std::clamp(std::ceil(t / 5.0f) * 5.0f, 60.0f, 300.0f);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path("assets/Resources");
    // The folder must exist already. This comes before the clean-up, which deletes whole folders
    // below the given path. The exit code is 2 here, 1 for a bad model or a failed write, and 0
    // when the files are written.
    if (!fs::is_directory(root)) {
        std::fprintf(stderr, "gen_content: %s is not a folder (give the assets/Resources folder)\n", root.string().c_str());
        return 2;
    }
    bool ok = true;
    // Stale output from an earlier run goes first (only what this tool makes).
    for (const char* dir : {"Items/Base", "Items/Theme_1", "Items/Platforms", "Items/CustomElements", "Textures", "Levels"}) {
        std::error_code ec;
        // A folder that is not there yet is no error. The folders go with everything in them, so
        // files added by hand are lost. Materials is not in the list: its files are overwritten
        // one by one, and one whose name is no longer made stays behind.
        fs::remove_all(root / dir, ec);
    }

    // Materials and the library list the level's material helper is set up from.
    std::map<std::string, std::string> hexOf;
    ordered_json library = ordered_json::array();
    // Each library shade carries its colour's symbol for the colour-blind setting: 1 + the colour's
    // number, as the cube shader numbers its shapes (Black 1 ... Yellow 7).
    auto symbolOf = [](const std::string& name) {
        static const char* kWords[] = {"Black", "Blue", "Green", "Orange", "Purple", "Red", "Yellow"};
        for (int i = 0; i < 7; ++i)
            if (name.rfind(kWords[i], 0) == 0) return i + 1;
        return 1;
    };
    for (const auto& m : kLibrary) {
        ok &= WriteFile(root / "Materials" / (std::string(m.name) + ".json"),
                        ordered_json{{"_BaseColor", m.hex}, {"_Symbol", symbolOf(m.name)}}.dump() + "\n");
        // Order in the library is the order of the table. hexOf gets the library's names alone,
        // and the check on the objects below uses it, so an object made of a ground or mover
        // material is turned down.
        library.push_back(m.name);
        hexOf[m.name] = m.hex;
    }
    for (const auto& m : kOtherMaterials)
        ok &= WriteFile(root / "Materials" / (std::string(m.name) + ".json"),
                        ordered_json{{"_BaseColor", m.hex}}.dump() + "\n");
    // The movers' materials and textures.
    for (const auto& m : kMoverMaterials)
        ok &= WriteFile(root / "Materials" / (std::string(m.name) + ".json"), ordered_json{{"_BaseColor", m.hex}}.dump() + "\n");
    {
        // Textures was deleted above and is not made by WriteFile this time, so the folder has to
        // exist before the picture is written. Two materials share the one picture and differ in
        // their base colour.
        fs::create_directories(root / "Textures");
        const auto arrows = ChevronImage(64, {255, 255, 255}, {40, 44, 52});
        ok &= br::WritePng((root / "Textures/Chevrons.png").string(), 64, 64, arrows.data());
        ok &= WriteFile(root / "Materials/Ramp_Arrow.json",
                        ordered_json{{"_BaseColor", "#FFD23F"}, {"_BaseMap", "Textures/Chevrons.png"}}.dump() + "\n");
        ok &= WriteFile(root / "Materials/Speed_Strip.json",
                        ordered_json{{"_BaseColor", "#3FC3FF"}, {"_BaseMap", "Textures/Chevrons.png"}}.dump() + "\n");
    }
    ok &= WriteFile(root / "Materials/MaterialLibrary.json",
                    ordered_json{{"materials", library}, {"greyMaterial", "Grey"}}.dump(2) + "\n");

    // Objects.
    std::vector<Model> models = AllModels();
    // Each entry points at a model in the vector above, so no model may be added from here on. The
    // order is that of AllModels, which the random draws depend on.
    std::vector<ModelInfo> infos;
    std::set<std::string> names;
    for (const auto& m : models) {
        // Names must differ even between folders, since a level line names an object without its
        // folder. A repeated one ends the run, with the files written so far left in place.
        if (!names.insert(m.name).second) {
            std::fprintf(stderr, "gen_content: two objects named %s\n", m.name.c_str());
            return 1;
        }
        for (const auto& mat : m.materials)
            if (!hexOf.count(mat)) {
                std::fprintf(stderr, "gen_content: %s uses %s, which is not in the library\n", m.name.c_str(), mat.c_str());
                return 1;
            }
        ok &= WriteFile(root / (m.folder + m.name + ".vox.json"), VoxelFile(m));
        ModelInfo info{&m, m.Count(), {}, 0};
        for (const auto& [cell, mat] : m.cells) info.perColor[ColorOf(m.materials[mat])]++;
        int x0, x1, z0, z1;
        m.Footprint(x0, x1, z0, z1);
        // Half the diagonal in units. The + 1 turns inclusive cell numbers into a width: cells -2
        // to 1 are four, not three. Placement trusts this circle to hold the object at any angle.
        info.radius = 0.5f * kCubeSize * std::sqrt(static_cast<float>((x1 - x0 + 1) * (x1 - x0 + 1) + (z1 - z0 + 1) * (z1 - z0 + 1)));
        infos.push_back(info);
    }
    std::printf("%zu objects:\n", models.size());
    for (const auto& i : infos)
        std::printf("  %-34s level %2d  %6d cubes  %.2f units across\n", (i.model->folder + i.model->name).c_str(),
                    i.model->level, i.cubes, i.radius * 2);

    // Ground pieces: one per theme and size, and borders.
    const char* groundTop[] = {"", "Ground_Paving", "Ground_Meadow", "Ground_Floor"};
    const char* groundEdge[] = {"", "Ground_PavingEdge", "Ground_MeadowEdge", "Ground_FloorEdge"};

    // Levels: 25 fixed ones, then the random pool (the last template of the pool is never drawn,
    // so the pool holds one more than the eight it plays).
    const int kFixed = 25, kRandom = 9;
    // Levels with hazards, after the fixed ones in the list: theme, goal and what they hold.
    struct HazardLevel {
        int theme, goal;
        std::vector<HazardPlan> hazards;
    };
    // Each entry is theme, goal size, then hazards as kind, band and number. The second one is
    // theme 2 up to size 5 with five bombs from band 2 on. Hazards are worked through in the order
    // listed, and bridges must come with rising bands, because main cuts the ground from gap to
    // gap.
    const std::vector<HazardLevel> hazardLevels = {
        {1, 5, {{HazardKind::Bridge, 3}, {HazardKind::Bridge, 4}}},
        {2, 5, {{HazardKind::Bombs, 2, 5}}},
        {3, 6, {{HazardKind::Wall, 3}, {HazardKind::Wall, 5}}},
        {1, 6, {{HazardKind::Hole, 2}, {HazardKind::Hole, 4}, {HazardKind::Hole, 5}}},
        {2, 6, {{HazardKind::Bridge, 3}, {HazardKind::Hole, 4}, {HazardKind::Bombs, 4, 4}}},
        {3, 7, {{HazardKind::Wall, 3}, {HazardKind::Bridge, 5}, {HazardKind::Bombs, 5, 4}, {HazardKind::Hole, 6}}},
    };
    // An early level of the list gets a bridge, so that a player meets one soon.
    const int kFirstBridgeLevel = 6;
    // Collected over all levels and written once at the end, as several levels may use a bridge or
    // wall of the same size.
    std::set<std::string> hazardTemplates;
    std::vector<std::string> templateNames;
    std::vector<int> hazardListEntries;
    // The mover courses follow the levels with hazards in the list.
    std::vector<CourseDef> courses = MoverCourses();
    const int kCourses = static_cast<int>(courses.size());
    // Goal size by level index. It sets the bands of objects, the level's width of 6 + 2 * goal,
    // so 10 for the first and 24 for the last, and the any-colour target. There must be one number
    // per fixed level.
    const int goals[kFixed] = {2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 9, 9, 9};
    const int randomGoals[kRandom] = {5, 6, 6, 7, 7, 8, 8, 9, 6};
    ordered_json levelList = {{"levelLists", ordered_json::array()}};
    std::set<std::string> groundNames;
    const int kAll = kFixed + kRandom + static_cast<int>(hazardLevels.size());
    for (int index = 0; index < kAll; ++index) {
        // With 25 fixed and 9 random levels, indices 34 to 39 become 0 to 5 here. Lower ones give
        // a negative number, which the lines below read as a level without a plan of hazards.
        const int hazardIndex = index - kFixed - kRandom;  // 0.. for the levels with hazards
        LevelPlan plan;
        plan.index = index;
        plan.theme = hazardIndex >= 0 ? hazardLevels[static_cast<size_t>(hazardIndex)].theme : index % 3 + 1;
        plan.goalLevel = hazardIndex >= 0 ? hazardLevels[static_cast<size_t>(hazardIndex)].goal
                                          : index < kFixed ? goals[index] : randomGoals[index - kFixed];
        plan.width = 6.0f + plan.goalLevel * 2.0f;
        LevelOut lv = MakeLevel(plan, infos);
        HazardOut hz;
        // Hazards lengthen the level and add items and time, so they come before the ground is
        // measured. Levels without any keep an empty HazardOut and take the simple way further
        // down.
        if (hazardIndex >= 0) hz = AddHazards(lv, plan, hazardLevels[static_cast<size_t>(hazardIndex)].hazards, infos);
        else if (index == kFirstBridgeLevel) hz = AddHazards(lv, plan, {{HazardKind::Bridge, 2}}, infos);

        // Ground: whole units, so that few pieces serve many levels.
        const int gw = static_cast<int>(std::ceil(lv.width)), gl = static_cast<int>(std::ceil(lv.length + 3.0f));
        const std::string ground = "Ground" + std::to_string(plan.theme) + "_" + std::to_string(gw) + "x" + std::to_string(gl);
        const std::string border = "Border_" + std::to_string(gl);
        // The ends are closed too, by walls across the whole width and over the side walls' ends,
        // so no stick direction rolls the ball off the ground.
        const std::string endBorder = "Border_" + std::to_string(gw + 1);
        if (groundNames.insert(ground).second)
            ok &= WriteFile(root / "Items/Platforms" / (ground + ".json"),
                            GroundTemplate(ground, static_cast<float>(gw), static_cast<float>(gl), groundTop[plan.theme], groundEdge[plan.theme]));
        // Side and end walls can have the same length and so the same name. The set then lets the
        // second one pass without writing it again.
        for (const auto& [name, length] : {std::pair{border, gl}, std::pair{endBorder, gw + 1}})
            if (groundNames.insert(name).second)
                ok &= WriteFile(root / "Items/Platforms" / (name + ".json"), BorderTemplate(name, static_cast<float>(length)));

        std::vector<std::string> lines;
        // The ground runs from -3 to gl - 3, and its centre is halfway: 22 for a length of 50. The
        // side walls use the same centre and length.
        const float zc = gl * 0.5f - 3.0f;  // the ground starts 3 units behind the ball
        if (hz.gaps.empty()) {
            lines.push_back(ItemLine(ground, 0, 0, zc, 0, {}));
        } else {
            // The ground in pieces between the gaps the bridges span.
            float from = -3.0f;
            std::vector<std::pair<float, float>> pieces;
            // Each piece ends where a gap begins and the next starts where it ends, so the gaps
            // have to come in rising z. The last piece, added below, runs to the end of the
            // ground.
            for (const auto& g : hz.gaps) pieces.push_back({from, g.first}), from = g.second;
            pieces.push_back({from, gl - 3.0f});
            for (const auto& [z0, z1] : pieces) {
                // Gaps lie on the half-unit grid, so lengths are whole or end in .5, as in
                // Ground1_14x20.5. A whole length gives the same name as an uncut ground of that
                // size, and the same content.
                const std::string piece = "Ground" + std::to_string(plan.theme) + "_" + std::to_string(gw) + "x" + Num(z1 - z0);
                if (groundNames.insert(piece).second)
                    ok &= WriteFile(root / "Items/Platforms" / (piece + ".json"),
                                    GroundTemplate(piece, static_cast<float>(gw), z1 - z0, groundTop[plan.theme], groundEdge[plan.theme]));
                lines.push_back(ItemLine(piece, 0, 0, (z0 + z1) * 0.5f, 0, {}));
            }
        }
        lines.push_back(ItemLine(border, -gw * 0.5f - 0.15f, 0, zc, 0, {}));
        lines.push_back(ItemLine(border + " (1)", gw * 0.5f + 0.15f, 0, zc, 0, {}));
        // When the ends use the same template as the sides, the counters go on from theirs: a
        // ground 14 wide and 15 long has four walls named Border_15, and the ends become (2) and
        // (3). Otherwise they start anew.
        const std::string endCopy = endBorder == border ? border + " (2)" : endBorder;
        lines.push_back(ItemLine(endCopy, 0, 0, -3.0f - 0.15f, 90, {}));
        lines.push_back(ItemLine(endBorder == border ? border + " (3)" : endBorder + " (1)", 0, 0, gl - 3.0f + 0.15f, 90, {}));
        std::map<std::string, int> copies;
        for (const auto& p : lv.items) {
            const std::string& n = p.info->model->name;
            const int k = copies[n]++;
            // Second and later copies carry a counter, as an editor names them.
            lines.push_back(ItemLine(k == 0 ? n : n + " (" + std::to_string(k) + ")", p.x, 0, p.z, p.yaw, p.info->model->materials));
        }
        {
            // Counts copies of hazards apart from the objects, in the same way: the first hole is
            // BlackHole, the second BlackHole (1).
            std::map<std::string, int> hazardCopies;
            for (const auto& o : hz.objects) {
                const int k = hazardCopies[o.name]++;
                lines.push_back(ItemLine(k == 0 ? o.name : o.name + " (" + std::to_string(k) + ")", o.x, o.y, o.z, 0, {}));
            }
            // The word in front tells the loop at the end which template to build. With it, a
            // bridge's text splits into five parts: kind, name, gap width, length and bridge
            // width; a wall's into three.
            for (const auto& b : hz.bridges) hazardTemplates.insert("bridge|" + b);
            for (const auto& w : hz.walls) hazardTemplates.insert("wall|" + w);
        }
        std::string items = "{\"items\": [\n";
        for (size_t i = 0; i < lines.size(); ++i) items += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
        items += "]}\n";
        const std::string name = hazardIndex >= 0 ? "Hazards_" + std::to_string(hazardIndex + 1) : "Level_" + std::to_string(index);
        // The place in this list is the number by which the level list refers to a template. One
        // name is added per turn of the loop, so here it equals index; skipping a level would
        // shift the ones after it.
        templateNames.push_back("Levels/" + name);
        ok &= WriteFile(root / "Levels/Items" / (name + ".json"), items);

        ordered_json targets = ordered_json::array();
        for (auto [c, n] : lv.targets) targets.push_back({{"colorType", kColorNames[c]}, {"count", n}});
        ordered_json level = {{"name", name},
                              {"components",
                               {{{"type", "Level"},
                                 {"themeIndex", plan.theme},
                                 {"levelData", "Levels/Items/" + name},
                                 {"levelType", lv.type},
                                 {"targetItems", targets},
                                 {"levelTime", lv.time}}}}};
        ok &= WriteFile(root / "Levels" / (name + ".json"), level.dump(2) + "\n");
        // Random levels get no entry in the list, though their files are written and their names
        // are in the catalog. They are drawn from the pool instead.
        if (index < kFixed) levelList["levelLists"].push_back({{"fakeIndex", index}, {"levelIndex", index}});
        if (hazardIndex >= 0) hazardListEntries.push_back(index);

        std::printf("%s %-9s theme %d  %3zu items  %6lld cubes  reaches size %d (goal %d)  %3.0f s  %-8s targets:",
                    index < kFixed ? "fixed " : hazardIndex >= 0 ? "hazard" : "random", name.c_str(), plan.theme, lv.items.size(), lv.cubes, lv.reachable,
                    plan.goalLevel, lv.time, lv.type.c_str());
        for (auto [c, n] : lv.targets) std::printf(" %s %d", kColorNames[c], n);
        std::printf("\n");
    }
    // The levels with hazards follow the fixed ones in the list.
    for (int t : hazardListEntries)
        levelList["levelLists"].push_back({{"fakeIndex", static_cast<int>(levelList["levelLists"].size())}, {"levelIndex", t}});
    std::set<std::string> written;
    // Courses go on where the others stopped: their templates are numbers 40 to 47, while their
    // entries in the level list are 31 to 38, as the nine random levels take template numbers but
    // no entries.
    for (int k = 0; k < kCourses; ++k) {
        CourseDef& def = courses[static_cast<size_t>(k)];
        // Fills in heights, places and free circles in def itself, so a course can be built only
        // once. Failed writes are reported through ok, and written is shared between the courses
        // so that common templates are made once.
        CourseOut course = BuildCourse(def, infos, root, ok, written);
        std::vector<std::pair<int, int>> targets;
        float time = 60;
        CourseTargets(def, course, targets, time);
        const std::string name = "Movers_" + std::to_string(k + 1);
        // Read before the name is added, so it is the index the name is about to get.
        const int templateIndex = static_cast<int>(templateNames.size());
        templateNames.push_back("Levels/" + name);
        std::string items = "{\"items\": [\n";
        for (size_t i = 0; i < course.lines.size(); ++i) items += course.lines[i] + (i + 1 < course.lines.size() ? ",\n" : "\n");
        items += "]}\n";
        ok &= WriteFile(root / "Levels/Items" / (name + ".json"), items);
        ordered_json tj = ordered_json::array();
        for (auto [c, n] : targets) tj.push_back({{"colorType", kColorNames[c]}, {"count", n}});
        ordered_json level = {{"name", name},
                              {"components",
                               {{{"type", "Level"},
                                 {"themeIndex", def.theme},
                                 {"levelData", "Levels/Items/" + name},
                                 {"levelType", def.type},
                                 {"targetItems", tj},
                                 {"levelTime", time}}}}};
        ok &= WriteFile(root / "Levels" / (name + ".json"), level.dump(2) + "\n");
        levelList["levelLists"].push_back(
            {{"fakeIndex", static_cast<int>(levelList["levelLists"].size())}, {"levelIndex", templateIndex}});
        std::printf("course %-9s theme %d  %3zu items  %6lld cubes (per floor:", name.c_str(), def.theme, course.objects.size(),
                    course.cubes);
        for (long long zc : course.zoneCubes) std::printf(" %lld", zc);
        std::printf(")  %3.0f s  targets:", time);
        for (auto [c, n] : targets) std::printf(" %s %d", kColorNames[c], n);
        std::printf("%s\n", def.laneRun ? "  ends in a lane run" : "");
    }
    ok &= WriteFile(root / "Levels/LevelList.json", levelList.dump(2) + "\n");

    // The level objects the hazards use.
    ok &= WriteFile(root / "Items/CustomElements/Bomb.json", BombTemplate());
    ok &= WriteFile(root / "Items/CustomElements/BlackHole.json", HoleTemplate());
    ok &= WriteFile(root / "Items/CustomElements/HoleDeathEffect.json", HoleEffectTemplate());
    for (const std::string& h : hazardTemplates) {
        // Undoes the joining done in AddHazards and above. The parts are f[0] the kind, f[1] the
        // file's name, then the sizes as text, which stof turns back into numbers.
        std::vector<std::string> f;
        std::stringstream ss(h);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
        if (f[0] == "bridge")
            ok &= WriteFile(root / "Items/CustomElements" / (f[1] + ".json"), BridgeTemplate(std::stof(f[2]), std::stof(f[3]), std::stof(f[4])));
        else
            ok &= WriteFile(root / "Items/CustomElements" / (f[1] + ".json"), WallTemplate(std::stof(f[2])));
    }

    // The scene's list of templates, for whoever wires the level manager.
    ordered_json catalog;
    ordered_json fixed = ordered_json::array(), pool = ordered_json::array();
    // Keeps the order of templateNames, since the level list's numbers are places in this list.
    // The random levels are in it as well and are named a second time in the pool.
    for (const std::string& n : templateNames) fixed.push_back(n);
    for (int i = kFixed; i < kFixed + kRandom; ++i) pool.push_back("Levels/Level_" + std::to_string(i));
    catalog["levels"] = fixed;
    catalog["randomLevels"] = pool;
    catalog["levelListTextAsset"] = "Levels/LevelList";
    ok &= WriteFile(root / "Levels/Catalog.json", catalog.dump(2) + "\n");

    // One failed write does not stop the others; it is reported here, after everything else was
    // tried, and the exit code tells a build that the content is not complete.
    if (!ok) {
        std::fprintf(stderr, "gen_content: some files could not be written\n");
        return 1;
    }
    return 0;
}
