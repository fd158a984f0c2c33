#pragma once
// The ball's hull drawn as one render group (br::RenderGroup on the hull's node): its cubes'
// records stay relative to the hull while the ball rolls, and the cubes that the ball's core, or
// a hull packed full, hides from the eye and the sun are dropped on the GPU.
//
//   // given: br::Ref<br::RenderGroup>& group
//   KeepHullGroup(group);   // each frame before drawing (DrawCubeController::LateUpdate)
#include "engine/core/Handle.h"
#include "engine/render/RenderGroup.h"

// The radius around the hull's middle that nothing can be seen through, in world units: the
// ball's own opaque sphere (`coreRadius`), or with `cubes` carried on a ball of `diameter` enough
// to pack the outer shells solid, a sphere a little inside them.
float HullOpaqueRadius(int cubes, float diameter, float coreRadius);

// Puts the group on the hull of the ball (CollectableController) and sets its opaque radius; with
// no ball, changes nothing.
void KeepHullGroup(br::Ref<br::RenderGroup>& group);
