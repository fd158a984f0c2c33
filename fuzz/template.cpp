// The template and scene reader. The input is the file "Fuzz/T.json" under a scratch resources
// root, so {"template": "Fuzz/T"} places the file inside itself. Reading must end in a template or
// an error text; a template that was read is also built into an empty scene.
#include <cstdint>

#include "engine/runtime/Engine.h"
#include "engine/scene/Template.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteScratch("Fuzz/T.json", text);
    br::Resources::ClearCache();
    std::string error;
    auto tpl = br::Resources::LoadTemplate("Fuzz/T", &error);
    if (!tpl) {
        if (error.empty()) fuzz::Broken("template refused without an error");
        return 0;
    }
    br::Engine::Reset();
    br::Scene& scene = br::Engine::Get().NewEmptyScene("Fuzz");
    if (tpl->isScene()) br::InstantiateAll(*tpl, scene, &error);
    else br::Instantiate(*tpl, scene, br::InstantiateOptions{}, &error);
    br::Engine::Reset();
    return 0;
}
