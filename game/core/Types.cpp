#include "game/core/Types.h"

// The records above are read through the reflection table; make sure they stay readable.
static_assert(br::IsRecord<TargetItem>);
static_assert(br::IsRecord<Booster>);
