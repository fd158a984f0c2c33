#pragma once
// The one pattern every pop-up shares. Opening activates the panel node, sets its panel group's
// alpha to 0 and places the sliding window at `start`; one sequence then fades the group in while
// the window slides to its rest place (ease OutBack). Closing fades out while the window slides
// 1000 units down (ease InBack) and deactivates the panel when done.
//
// Every opening and closing is reported as a game event {"popup": NAME, "open": true|false}.
//
//   // given: br::TweenSequence& sequence_, br::GameObject* panel, br::PanelGroup* group, br::GameObject* window, br::Component* owner
//   sequence_ = PopUp::Open(panel, group, window->transform(), PopUp::kFromBelow, 0.3f, owner);
//   sequence_ = PopUp::Close(panel, group, window->transform(), 0.3f, owner,
//                            {.onComplete = [] { PopUp::Report("Settings", false); }});
#include <functional>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

namespace PopUp {

inline constexpr float kOffset = 1000.0f;
inline const glm::vec3 kFromBelow{0.0f, -kOffset, 0.0f};
inline const glm::vec3 kFromAbove{0.0f, kOffset, 0.0f};

struct Options {
    bool unscaled = false;                  // animate on real time (the pause pop-up)
    std::function<void(float)> onAlpha;     // each update, with the panel group's alpha
    std::function<void()> onComplete;       // after the fade and slide (close: after deactivating)
};

// Starts the opening; the caller may append to the returned sequence (counters popping in).
br::TweenSequence Open(br::GameObject* panel, br::PanelGroup* group, br::Transform* window, const glm::vec3& start,
                       float time, const br::Object* link, Options options = {});
br::TweenSequence Close(br::GameObject* panel, br::PanelGroup* group, br::Transform* window, float time,
                        const br::Object* link, Options options = {});

// {"popup": name, "open": open} plus any extra keys.
void Report(const char* name, bool open, nlohmann::json extra = nlohmann::json::object());

}  // namespace PopUp
