/*
 * Keeps the shared list of enabled groups, adding each at most once on enable and erasing it on
 * disable.
 */
#include "engine/render/RenderGroup.h"

#include <algorithm>

#include "engine/scene/Reflection.h"

namespace br {

void RenderGroup::OnEnable() {
    if (std::find(all_.begin(), all_.end(), this) == all_.end()) all_.push_back(this);
}

void RenderGroup::OnDisable() { std::erase(all_, this); }

BR_REGISTER_COMPONENT(RenderGroup) { t.Field("opaqueRadius", &RenderGroup::opaqueRadius); }

}  // namespace br
