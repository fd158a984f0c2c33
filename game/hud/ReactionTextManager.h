#pragma once
// Short reaction texts: a cheer when the ball grows a size, a warning when it is too small for
// something. One label serves every reaction: it shows at the start node in the given colour,
// waits 0.4 s, then glides to the end node over 0.4 s while it fades out, and hides.
//
// A new reaction while one runs takes the label over at once (text, place, colour); both glides
// then drive it until the older one ends, which hides the label and runs its own callback.
//
//   ReactionTextManager::Instance()->CreateReactionText("NICE!", br::Color{1, 0.92f, 0.02f, 1});
//   ReactionTextManager::Instance()->ShowTooSmall();   // "Too Small!" in white
#include <functional>
#include <string>

#include "engine/core/Color.h"
#include "engine/ui/Text.h"
#include "game/collection/ReactionTexts.h"
#include "game/core/Singleton.h"

class ReactionTextManager : public Singleton<ReactionTextManager>, public ReactionTexts {
public:
    static constexpr float kWait = 0.4f;
    static constexpr float kGlide = 0.4f;
    static constexpr const char* kTooSmall = "Too Small!";

    // Scene-set.
    br::Ref<br::Text> reactionText;
    br::Ref<br::GameObject> startTransform;
    br::Ref<br::GameObject> endTransform;

    void Start() override;

    // Shows `reaction` in `color` (alpha included); `action`, when given, runs as it ends (0.8 s on).
    void CreateReactionText(const std::string& reaction, const br::Color& color, std::function<void()> action = {}) override;
    // The warning for a ball too small for what it stands on or touches.
    void ShowTooSmall() { CreateReactionText(kTooSmall, br::Color::White()); }
};
