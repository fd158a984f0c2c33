#pragma once
// Game time, real time and the fixed step. Written only by the frame loop; read by everyone.
#include <cstdint>

namespace br {

struct Time {
    static inline double time = 0.0;                 // scaled game time since the scene set started
    static inline float deltaTime = 0.0f;            // scaled, clamped to maximumDeltaTime
    static inline float unscaledDeltaTime = 0.0f;    // real frame time, clamped
    static inline float realDeltaTime = 0.0f;        // the frame time as handed to the frame, unclamped
    static inline double unscaledTime = 0.0;
    static inline double realtimeSinceStartup = 0.0;
    static inline float timeScale = 1.0f;
    static inline float fixedDeltaTime = 0.02f;
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline double fixedTime = 0.0;
    static inline bool inFixedStep = false;
    static inline int64_t frameCount = 0;

    static void Reset();
};

struct Application {
    static inline int targetFrameRate = -1;  // -1: no cap
    static inline bool isQuitting = false;
};

}  // namespace br
