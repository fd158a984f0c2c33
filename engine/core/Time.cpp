/*
 * Puts every Time field back to its declared starting value; the settings in Application stay as
 * they are.
 */
#include "engine/core/Time.h"

namespace br {

void Time::Reset() {
    time = 0.0;
    deltaTime = 0.0f;
    unscaledDeltaTime = 0.0f;
    realDeltaTime = 0.0f;
    unscaledTime = 0.0;
    realtimeSinceStartup = 0.0;
    timeScale = 1.0f;
    fixedDeltaTime = 0.02f;
    maximumDeltaTime = 1.0f / 3.0f;
    fixedTime = 0.0;
    inFixedStep = false;
    frameCount = 0;
}

}  // namespace br
