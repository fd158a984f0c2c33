/*
 * Turns the text of a voxel object into a scene template, and writes such an object back as text.
 * Parse checks size, syntax and nesting, then each field, and expands the runs into single cubes.
 * Build resolves the materials, registers one merged mesh and lays out a CollectableParent root
 * with two merged nodes and a group of cube nodes. Both the mesh and the cubes are placed relative
 * to Pivot, so they coincide. RegisterLoader joins Parse and Build into a loader for Resources; a
 * failure in either leaves its reason in `error`.
 */
#include "game/collection/VoxelTemplate.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Reflection.h"
#include "game/collection/CollectableParent.h"

using nlohmann::json;

namespace VoxelTemplate {
namespace {

constexpr int kMaxDepth = 4;

// A first pass over the text that only checks it: where the syntax breaks (line and column) and
// that nothing nests deeper than the format needs, before any document is built.
struct CheckSax : nlohmann::json_sax<json> {
    std::string_view text;
    int depth = 0;
    bool tooDeep = false;
    size_t errorAt = std::string::npos;
    std::string errorWhat;

    // Returning false makes sax_parse stop at once, here at the fifth nested bracket. A
    // well-formed voxel file needs two levels, the object and its arrays.
    bool Open() {
        if (++depth > kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        errorAt = position;
        errorWhat = ex.what();
        return false;
    }
};

// Both numbers start at 1 and columns count bytes. In "a\nbc", offset 3 is the c and gives "2:2".
// An offset past the end gives the position after the last byte.
std::string LineColumn(std::string_view text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') ++line, col = 1;
        else ++col;
    }
    return std::to_string(line) + ":" + std::to_string(col);
}

// Whole numbers only, within [lo, hi]; anything else (1.5, 1e300, a string) is refused.
bool ReadInt(const json& j, long long lo, long long hi, long long& out) {
    // The library stores non-negative whole numbers as unsigned. Comparing before the cast keeps a
    // value above the signed range from turning negative and slipping under hi. Here hi must not
    // be negative itself, or its own cast would make it a huge bound.
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(hi)) return false;
        out = static_cast<long long>(u);
        return out >= lo;
    }
    if (!j.is_number_integer()) return false;
    out = j.get<long long>();
    return out >= lo && out <= hi;
}

// Packs a cell into 63 bits, 21 for each axis, after adding 2^20 so that negative coordinates fit:
// -1 becomes 1048575 and 0 becomes 1048576. Keys are unique for coordinates from -1048576 to
// 1048575; beyond that the mask would make different cells collide.
uint64_t Key(const glm::ivec3& c) {
    auto u = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v + (1 << 20)) & 0x1fffffu); };
    return u(c.x) | (u(c.y) << 21) | (u(c.z) << 42);
}

br::TemplateComponent Comp(const char* type, json fields = json::object(), bool enabled = true) {
    br::TemplateComponent c;
    // Types are looked up while a template is being built, not when the loader is registered, so
    // the order of static registration between source files does not matter.
    c.type = br::TypeRegistry::Find(type);
    BR_ASSERT(c.type && "component type not registered");
    c.enabled = enabled;
    c.fields = std::make_shared<const json>(std::move(fields));
    return c;
}

json Vec(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }

}  // namespace

std::optional<VoxelObject> Parse(std::string_view text, const std::string& source, std::string& error) {
    auto fail = [&](const std::string& where, const std::string& what) -> std::optional<VoxelObject> {
        error = source + ": " + where + ": " + what;
        return std::nullopt;
    };
    // Comes first so that the passes over the text below have a bounded length.
    if (text.size() > kMaxFileBytes)
        return fail("/", "file of " + std::to_string(text.size()) + " bytes is over the limit of " +
                             std::to_string(kMaxFileBytes));
    // The JSON lexer takes a NUL for the end of input, so text after one would be dropped without
    // an error.
    if (const size_t at = text.find('\0'); at != std::string_view::npos) {
        error = source + ":" + LineColumn(text, at) + ": NUL byte in the file";
        return std::nullopt;
    }
    CheckSax sax;
    sax.text = text;
    if (!json::sax_parse(text, &sax)) {
        if (sax.tooDeep) return fail("/", "nested deeper than " + std::to_string(kMaxDepth) + " levels");
        // The library counts the bytes it has read, starting at 1, while LineColumn wants an
        // offset from 0.
        error = source + ":" + LineColumn(text, sax.errorAt > 0 ? sax.errorAt - 1 : 0) + ": not valid JSON (" + sax.errorWhat + ")";
        return std::nullopt;
    }
    // With exceptions turned off, a failed parse comes back as a discarded value, which the next
    // line tests.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("/", "expected an object");

    VoxelObject obj;
    bool haveFormat = false, haveRuns = false, haveMaterials = false;
    // The library hands keys over sorted by name, not in file order, and a key written twice keeps
    // its last value. Checks that need two keys therefore wait until the loop is done.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        const std::string at = "/" + k;
        long long n = 0;
        if (k == "voxels") {
            // Only the whole number 1 passes; 1.0 is stored as a float and is refused.
            if (!ReadInt(v, 1, 1, n)) return fail(at, "unsupported format version (expected 1)");
            haveFormat = true;
        } else if (k == "name") {
            if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 128)
                return fail(at, "expected a name of 1 to 128 characters");
            obj.name = v.get<std::string>();
        } else if (k == "level") {
            if (!ReadInt(v, 1, 10, n)) return fail(at, "expected a whole size level from 1 to 10");
            obj.level = static_cast<int>(n);
        } else if (k == "cubeSize") {
            // The bounds hold for the float the size is kept in: 0.01f is a shade below 0.01, and a
            // file written from it must read back.
            const double d = v.is_number() ? v.get<double>() : 0.0;
            // A value that is not a number was turned into 0 and fails here. The wide test on the
            // double runs first, so something like 1e300 is refused before a cast to float that
            // could not hold it.
            if (!(d >= 0.005 && d <= 20) || !(static_cast<float>(d) >= 0.01f && static_cast<float>(d) <= 10.0f))
                return fail(at, "expected a cube size from 0.01 to 10");
            obj.cubeSize = static_cast<float>(d);
        } else if (k == "materials") {
            if (!v.is_array() || v.empty() || v.size() > 256) return fail(at, "expected 1 to 256 material names");
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_string() || v[i].get<std::string>().empty())
                    return fail(at + "/" + std::to_string(i), "expected a material name");
                const std::string name = v[i].get<std::string>();
                // CheckName returns its reason for refusing, or an empty string when it accepts.
                // The error path carries the entry's index, as in "/materials/2".
                if (const std::string why = br::Resources::CheckName(name); !why.empty())
                    return fail(at + "/" + std::to_string(i), "material name refused (" + why + ")");
                obj.materials.push_back(name);
            }
            haveMaterials = true;
        } else if (k == "runs") {
            if (!v.is_array()) return fail(at, "expected an array of numbers");
            // An empty array passes this test and is refused after expansion, as an object with no
            // cubes.
            if (v.size() % 5 != 0)
                return fail(at, "expected groups of five numbers (x, y, z, length, material), got " +
                                    std::to_string(v.size()) + " numbers");
            haveRuns = true;
        } else {
            return fail(at, "unknown key '" + k + "'");
        }
    }
    if (!haveFormat) return fail("/voxels", "missing (a voxel file starts with \"voxels\": 1)");
    if (!haveMaterials) return fail("/materials", "missing");
    if (!haveRuns) return fail("/runs", "missing");

    // Expanded only now, because the material count that bounds the last number of each run is
    // known only once all keys have been read.
    const json& runs = doc["runs"];
    std::unordered_set<uint64_t> seen;
    // A sizing hint, not a limit: ten runs are 50 numbers, which reserves room for 50 cells,
    // enough for an average run length of five.
    seen.reserve(runs.size());
    for (size_t r = 0; r < runs.size(); r += 5) {
        long long x, y, z, len, mat;
        const std::string at = "/runs/" + std::to_string(r);
        const long long c = kMaxCoordinate;
        if (!ReadInt(runs[r], -c, c, x) || !ReadInt(runs[r + 1], -c, c, y) || !ReadInt(runs[r + 2], -c, c, z))
            return fail(at, "expected whole coordinates from " + std::to_string(-c) + " to " + std::to_string(c));
        if (!ReadInt(runs[r + 3], 1, c, len))
            return fail("/runs/" + std::to_string(r + 3), "expected a run length from 1 to " + std::to_string(c));
        // At least one material is certain by now, so the upper bound is never negative, as
        // ReadInt needs.
        if (!ReadInt(runs[r + 4], 0, static_cast<long long>(obj.materials.size()) - 1, mat))
            return fail("/runs/" + std::to_string(r + 4),
                        "material index out of range (" + std::to_string(obj.materials.size()) + " materials)");
        // Runs extend along x alone, so only that end needs a check: x = -2 with length 3 covers
        // -2, -1 and 0. The sum is made in long long and cannot overflow.
        if (x + len - 1 > c) return fail(at, "run reaches past x = " + std::to_string(c));
        // Tested before the run is expanded, so one long run cannot fill memory first.
        if (obj.cubes.size() + static_cast<size_t>(len) > kMaxCubes)
            return fail(at, "more than " + std::to_string(kMaxCubes) + " cubes");
        for (long long i = 0; i < len; ++i) {
            const glm::ivec3 cell(static_cast<int>(x + i), static_cast<int>(y), static_cast<int>(z));
            // One set serves the whole object, so overlaps between different runs are found as
            // well. The error names the cell and the later run.
            if (!seen.insert(Key(cell)).second)
                return fail(at, "cube (" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ", " +
                                    std::to_string(cell.z) + ") is listed twice");
            // The narrowing loses nothing, since 256 materials at most make 255 the highest index.
            obj.cubes.push_back({cell, static_cast<uint16_t>(mat)});
        }
    }
    if (obj.cubes.empty()) return fail("/runs", "no cubes");
    return obj;
}

std::string Write(const VoxelObject& o) {
    // Hand-formatted: one run per line keeps diffs of generated content readable.
    // A file may leave the name out; an empty one would not read back.
    const std::string name = o.name.empty() ? std::string() : ", \"name\": " + json(o.name).dump();
    // The float is widened to double for printing, so 0.01f comes out slightly below 0.01; the
    // bounds on cube size in Parse let it back in. dump also quotes and escapes the names.
    std::string out = "{\"voxels\": 1" + name + ", \"level\": " + std::to_string(o.level) +
                      ", \"cubeSize\": " + json(o.cubeSize).dump() + ",\n \"materials\": " + json(o.materials).dump() +
                      ",\n \"runs\": [";
    // Sorting a copy by y, then z, then x puts neighbours along x next to each other, which the
    // run search needs. It also makes the text independent of the order of the cubes in the
    // object.
    std::vector<VoxelCube> cubes = o.cubes;
    std::sort(cubes.begin(), cubes.end(), [](const VoxelCube& a, const VoxelCube& b) {
        if (a.cell.y != b.cell.y) return a.cell.y < b.cell.y;
        if (a.cell.z != b.cell.z) return a.cell.z < b.cell.z;
        return a.cell.x < b.cell.x;
    });
    bool first = true;
    for (size_t i = 0; i < cubes.size();) {
        size_t j = i + 1;
        // A run ends at a gap, a new row or another material. Cells x = 0, 1, 2 and 4 in row y =
        // 0, z = 0, all of material 0, give "0,0,0,3,0" and "4,0,0,1,0".
        while (j < cubes.size() && cubes[j].cell.y == cubes[i].cell.y && cubes[j].cell.z == cubes[i].cell.z &&
               cubes[j].cell.x == cubes[j - 1].cell.x + 1 && cubes[j].material == cubes[i].material)
            ++j;
        out += first ? "\n  " : ",\n  ";
        first = false;
        const auto& c = cubes[i];
        out += std::to_string(c.cell.x) + "," + std::to_string(c.cell.y) + "," + std::to_string(c.cell.z) + "," +
               std::to_string(j - i) + "," + std::to_string(c.material);
        i = j;
    }
    out += "]}\n";
    return out;
}

// The result is in cell units, not scaled by cubeSize. Cells from x = 0 to 2 with the lowest y at
// 0 give x = (0 + 2 + 1) * 0.5 = 1.5 and y = 0.
glm::vec3 Pivot(const VoxelObject& o) {
    glm::ivec3 lo(INT32_MAX), hi(INT32_MIN);
    for (const auto& c : o.cubes) {
        lo = glm::min(lo, c.cell);
        hi = glm::max(hi, c.cell);
    }
    // Without cubes lo and hi still hold their starting extremes, which mean nothing as a
    // footprint.
    if (o.cubes.empty()) return glm::vec3(0.0f);
    // Cell centres sit at cell + 0.5; the origin is the footprint's middle at the lowest face.
    return glm::vec3((lo.x + hi.x + 1) * 0.5f, static_cast<float>(lo.y), (lo.z + hi.z + 1) * 0.5f);
}

std::shared_ptr<br::Mesh> BuildMergedMesh(const VoxelObject& o) {
    // The engine's builder leaves out the hidden faces; the material index rides in the vertex
    // colour and is turned into submeshes afterwards.
    std::vector<br::VoxelCell> cells;
    cells.reserve(o.cubes.size());
    for (const auto& c : o.cubes)
        cells.push_back({c.cell, br::Color(static_cast<float>(c.material & 0xff) / 255.0f,
                                           static_cast<float>(c.material >> 8) / 255.0f, 0.0f, 1.0f)});
    auto mesh = br::VoxelMeshBuilder::Build(cells, o.cubeSize);
    // Matches the cube nodes made in Build, placed at (cell + 0.5 - pivot) * cubeSize. With pivot
    // x = 1.5 and cubeSize 0.2, both put cell 0 at x = -0.2.
    const glm::vec3 shift = (glm::vec3(0.5f) - Pivot(o)) * o.cubeSize;
    for (auto& v : mesh->vertices) v.position += shift;

    // One index list for each material, so the object must have at least one.
    std::vector<std::vector<uint32_t>> byMaterial(o.materials.size());
    for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        const uint32_t packed = mesh->vertices[mesh->indices[t]].color;
        // Puts the two colour bytes together again: red 44 and green 1 give 44 + 256 = 300. The
        // clamp keeps a stray value inside the lists.
        const size_t m = std::min<size_t>((packed & 0xff) | (((packed >> 8) & 0xff) << 8), o.materials.size() - 1);
        byMaterial[m].insert(byMaterial[m].end(), mesh->indices.begin() + t, mesh->indices.begin() + t + 3);
    }
    mesh->indices.clear();
    mesh->submeshes.clear();
    // A material that no triangle uses still gets an empty submesh, so that submesh i keeps
    // matching entry i of the renderer's materials. Lists of 6, 0 and 12 indices start at 0, 6 and
    // 6.
    for (auto& list : byMaterial) {
        br::Mesh::SubMesh s;
        s.indexStart = static_cast<uint32_t>(mesh->indices.size());
        s.indexCount = static_cast<uint32_t>(list.size());
        mesh->indices.insert(mesh->indices.end(), list.begin(), list.end());
        mesh->submeshes.push_back(s);
    }
    // The colours have done their work as carriers of the index; white keeps them from tinting the
    // mesh.
    for (auto& v : mesh->vertices) v.color = 0xffffffffu;
    mesh->MarkDirty();
    return mesh;
}

std::shared_ptr<br::Template> Build(const VoxelObject& o, const std::string& resourceName, const std::string& source,
                                    std::string& error) {
    std::vector<json> colors;
    json materialNames = json::array();
    for (size_t i = 0; i < o.materials.size(); ++i) {
        // All materials are resolved before the mesh is made, so an unknown name returns without
        // having registered anything.
        auto m = br::Material::Find(o.materials[i]);
        if (!m) {
            error = source + ": /materials/" + std::to_string(i) + ": unknown material '" + o.materials[i] + "'";
            return nullptr;
        }
        const br::Color c = m->color();
        // Colour channels go from the 0 to 1 range to 0 to 255, so 0.5 becomes 127.5.
        colors.push_back(json::array({c.r * 255.0f, c.g * 255.0f, c.b * 255.0f}));
        materialNames.push_back(o.materials[i]);
    }

    auto mesh = BuildMergedMesh(o);
    const std::string meshName = "Voxels/" + resourceName;
    mesh->SetName(meshName);
    // The nodes below refer to the mesh by this name alone, so it has to be registered under
    // exactly the same text.
    br::Mesh::Register(meshName, mesh);
    const br::Bounds b = mesh->bounds();

    const int collectableLayer = br::Layers::Add("Collectable");
    const glm::vec3 pivot = Pivot(o);

    br::TemplateNode root;
    // An unnamed object takes the last part of its resource name: "a/tree" gives "tree". Without a
    // slash, rfind returns npos, npos + 1 wraps to 0 and the whole name is used.
    root.name = o.name.empty() ? resourceName.substr(resourceName.rfind('/') + 1) : o.name;
    root.path = source;
    // The "@" values name the ids "total", "moving" and "cubes" given to the nodes below; an id
    // changed there must change here too.
    root.components.push_back(Comp("CollectableParent", {{"level", o.level},
                                                         {"totalMeshTransform", "@total"},
                                                         {"nonStaticTotalMeshTransform", "@moving"},
                                                         {"cubesParent", "@cubes"}}));

    // Makes both merged nodes with the same mesh, materials and a box fitted to the mesh bounds;
    // only name, id and the renderer's enabled flag differ. The tag is the one
    // TotalMeshCollisionControl looks for on contact.
    auto merged = [&](const char* name, const char* id, bool rendererOn) {
        br::TemplateNode n;
        n.name = name;
        n.id = id;
        n.tag = "TotalMesh";
        n.components.push_back(Comp("MeshFilter", {{"mesh", meshName}}));
        n.components.push_back(Comp("MeshRenderer", {{"materials", materialNames}, {"shadowCasting", "On"}}, rendererOn));
        n.components.push_back(Comp("BoxCollider", {{"center", Vec(b.center)}, {"size", Vec(b.size)}}));
        return n;
    };
    root.children.push_back(merged("TotalMesh", "total", true));
    // Starts with its renderer off, so the two coinciding meshes are not both drawn.
    root.children.push_back(merged("NonStaticTotalMesh", "moving", false));

    br::TemplateNode group;
    group.name = "Cubes";
    group.id = "cubes";
    group.children.reserve(o.cubes.size());
    // Looked up once here instead of through Comp for every cube.
    const br::TypeInfo* collectableType = br::TypeRegistry::Find("Collectable");
    const br::TypeInfo* boxType = br::TypeRegistry::Find("BoxCollider");
    const br::TypeInfo* filterType = br::TypeRegistry::Find("MeshFilter");
    const br::TypeInfo* rendererType = br::TypeRegistry::Find("MeshRenderer");
    // The field values of a cube depend on its material alone: made once a material and shared
    // by every cube node (an object holds thousands of them and the templates stay cached).
    std::vector<std::shared_ptr<const json>> cubeCollectable, cubeRenderer;
    for (size_t m = 0; m < o.materials.size(); ++m) {
        cubeCollectable.push_back(std::make_shared<const json>(json{
            {"colorType", static_cast<int>(CollectableParent::GetColorTypeByMaterialName(o.materials[m]))},
            {"color", colors[m]}}));
        cubeRenderer.push_back(std::make_shared<const json>(json{{"materials", json::array({o.materials[m]})}}));
    }
    const auto cubeMesh = std::make_shared<const json>(json{{"mesh", "Cube"}});
    for (const auto& c : o.cubes) {
        br::TemplateNode n;
        n.name = "Cube";
        n.layer = collectableLayer;
        // The centre of the cell relative to the pivot, so the cubes fill the same space as the
        // merged mesh.
        n.position = (glm::vec3(c.cell) + 0.5f - pivot) * o.cubeSize;
        n.scale = glm::vec3(o.cubeSize);
        n.components.resize(4);
        n.components[0].type = collectableType;
        // Indexed without a check: c.material has to be below the number of materials, which Parse
        // guarantees for the objects it returns.
        n.components[0].fields = cubeCollectable[c.material];
        // The collider is given no field values, unlike the other three components.
        n.components[1].type = boxType;
        n.components[2].type = filterType;
        n.components[2].fields = cubeMesh;
        n.components[3].type = rendererType;
        n.components[3].fields = cubeRenderer[c.material];
        group.children.push_back(std::move(n));
    }
    root.children.push_back(std::move(group));

    std::vector<br::TemplateNode> roots;
    // Moved in rather than passed as an initialiser list, which would copy the whole tree of cube
    // nodes.
    roots.push_back(std::move(root));
    return br::Template::FromNodes(source, std::move(roots));
}

void RegisterLoader() {
    static std::once_flag once;
    // Repeated calls, from the initialiser below or from elsewhere, register the loader once.
    std::call_once(once, [] {
        br::Resources::RegisterTemplateLoader(
            kExtension,
            [](const std::string& name, const std::string& text, std::string& error) -> std::shared_ptr<const br::Template> {
                const auto where = br::Resources::Locate(name);
                // When no path is found, the name with the extension stands in, so that messages
                // still say which object they concern.
                const std::string source = where ? where->string() : name + kExtension;
                auto obj = Parse(text, source, error);
                // Build runs only on a parsed object, so `error` holds the reason from whichever
                // step failed, and it is logged once.
                std::shared_ptr<const br::Template> tpl = obj ? Build(*obj, name, source, error) : nullptr;
                if (!tpl) br::Log::Error(error);
                return tpl;
            });
    });
}

namespace {
// Game code links whole; the loader is there before anything loads a level.
[[maybe_unused]] const bool registered = (RegisterLoader(), true);
}  // namespace

}  // namespace VoxelTemplate
