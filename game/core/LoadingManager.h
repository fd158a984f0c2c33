#pragma once
// The boot scene's loading bar: fills over controlTime seconds (or at once when analytics is
// ready), then loads the next scene in build order, the game scene.
#include "engine/scene/Component.h"
#include "engine/ui/Widgets.h"

class LoadingManager : public br::Component {
public:
    br::Ref<br::Slider> loadingSlider;
    float controlTime = 5.0f;
    // Whether the analytics library reports that it has finished initialising. Our sink is ready
    // as soon as it exists; a scene can ask to wait the whole controlTime instead.
    bool waitForAnalytics = true;

    void Start() override;

private:
    br::Routine Load();
};
