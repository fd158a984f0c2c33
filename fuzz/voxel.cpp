// The voxel object reader. A file that reads must survive being written and read back with the
// same cubes, and must build into a template or an error text.
#include <cstdint>

#include "engine/render/Material.h"
#include "fuzz/FuzzSupport.h"
#include "game/collection/VoxelTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    fuzz::ScratchRoot();
    static const bool materials = [] {
        for (const char* name : {"Red_Cherry", "Green_Leaf", "Blue_Sky"}) br::Material::Register(name, std::make_shared<br::Material>(name));
        return true;
    }();
    (void)materials;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto obj = VoxelTemplate::Parse(text, "fuzz.vox.json", error);
    if (!obj) {
        if (error.empty()) fuzz::Broken("voxels refused without an error");
        return 0;
    }
    auto again = VoxelTemplate::Parse(VoxelTemplate::Write(*obj), "again.vox.json", error);
    if (!again || again->cubes.size() != obj->cubes.size() || again->materials != obj->materials ||
        again->level != obj->level)
        fuzz::Broken("voxel round trip", error);
    auto tpl = VoxelTemplate::Build(*obj, "Fuzz/Object", "fuzz.vox.json", error);
    if (!tpl && error.empty()) fuzz::Broken("voxel build failed without an error");
    return 0;
}
