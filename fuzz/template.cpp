// The template and scene reader. The input is the file "Fuzz/T.json" under a scratch resources
// root, so {"template": "Fuzz/T"} places the file inside itself. Reading must end in a template or
// an error text; a template that was read is also built into an empty scene.
#include <cstdint>
#include <cstdlib>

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
    // A fresh scene each time; the previous one (and all it built) goes with it. The engine is
    // taken down before the statics it refers to, as the game does before it exits.
    static const bool teardown = [] {
        // The handle table and the other statics come to life with the first object: registered
        // after them, the teardown runs before they go.
        br::Engine::Get().NewEmptyScene("Fuzz").CreateGameObject("first");
        std::atexit([] { br::Engine::Reset(); });
        return true;
    }();
    (void)teardown;
    br::Scene& scene = br::Engine::Get().NewEmptyScene("Fuzz");
    if (tpl->isScene()) (void)br::InstantiateAll(*tpl, scene, &error);  // a refused scene is a finding only if it crashes
    else br::Instantiate(*tpl, scene, br::InstantiateOptions{}, &error);
    return 0;
}
