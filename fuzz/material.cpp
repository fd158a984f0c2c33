// The material reader: the input is "Materials/Fuzz.json" under a scratch resources root (texture
// names in it resolve there too). A material either loads or is refused; it never throws, opens
// a file outside the root or aborts.
#include <cstdint>

#include "engine/render/Material.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    fuzz::WriteScratch("Materials/Fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size));
    br::Material::ClearRegistry();
    auto m = br::Material::Find("Fuzz");
    if (m && !m->HasProperty("_BaseColor")) fuzz::Broken("a material without a base colour");
    return 0;
}
