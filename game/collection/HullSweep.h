#pragma once
// The render sweep's thinning rule, kept apart from the scene so it can be checked on plain
// positions. The sweep hands it one batch of a segment's cubes at a time:
//
//   // given: std::span<const glm::vec3> positions, std::vector<uint32_t>& hidden, void (*Hide)(uint32_t)
//   std::vector<BatchCube> marks(positions.size(), BatchCube::Kept);   // Gone: destroyed since the rebuild
//   hidden.clear();
//   if (ThinBatch(positions, marks, 0.07f, hidden))
//       for (uint32_t i : hidden) Hide(i);   // in the order found; the Hidden marks are dropped after
#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

// One cube of a thinning batch.
enum class BatchCube : uint8_t { Kept, Hidden, Gone };

// Hides each cube closer than `minDistance` to an earlier cube of the batch. A hidden cube still
// counts as an earlier cube for those after it; a Gone cube is never compared. `hidden` receives
// the indexes newly hidden, each once, in the order the rule finds them. True when any was hidden.
bool ThinBatch(std::span<const glm::vec3> positions, std::span<BatchCube> cubes, float minDistance,
               std::vector<uint32_t>& hidden);
