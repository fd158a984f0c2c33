/*
 * Drops a pulse uncounted while disabled; otherwise counts it before the backend runs.
 */
#include "engine/services/Haptics.h"

namespace br {

void Haptics::Play(HapticType type) {
    if (!enabled_) return;
    ++played_;
    if (backend_) backend_(type);
}

}  // namespace br
