#pragma once
// The reaction texts (game/hud/ReactionTextManager) as the growth controller sees them: a cheer
// when the ball grows a size. ReactionTextManager implements it and provides it through `Service`
// (game/core/Services.h), so game/collection includes nothing from game/hud.
//
//   #include "game/core/Services.h"
//   if (ReactionTexts* texts = Service<ReactionTexts>::Instance())
//       texts->CreateReactionText("NICE!", br::Color{1, 0.92f, 0.02f, 1}, {});
#include <functional>
#include <string>

#include "engine/core/Color.h"

class ReactionTexts {
public:
    // Shows `reaction` in `color`; `action`, when given, runs as it ends.
    virtual void CreateReactionText(const std::string& reaction, const br::Color& color,
                                    std::function<void()> action) = 0;

protected:
    ~ReactionTexts() = default;
};
