#pragma once
// Haptic pulses. A global switch silences them; where the device has no vibration motor the
// backend does nothing. Pulses are counted so tests (and --events) can see them.
#include <functional>

namespace br {

enum class HapticType { SoftImpact, RigidImpact };

class Haptics {
public:
    static void SetEnabled(bool on) { enabled_ = on; }
    static bool Enabled() { return enabled_; }
    static void Play(HapticType type);
    // Where pulses go (the platform's rumble); none: pulses are only counted.
    static void SetBackend(std::function<void(HapticType)> backend) { backend_ = std::move(backend); }
    static int PlayedCount() { return played_; }
    static void ResetCount() { played_ = 0; }

private:
    static inline bool enabled_ = true;
    static inline int played_ = 0;
    static inline std::function<void(HapticType)> backend_;
};

}  // namespace br
