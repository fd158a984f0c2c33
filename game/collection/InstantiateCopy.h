#pragma once
// A copy of a live scene object and its subtree, as a template instance would be: same name, tag,
// layer, active flags, local scale, components with their values and enabled flags, children.
// The bridge hand-over gives a bridge a copy of a hull cube this way.
//
// The cube's kinds (Collectable, box and sphere colliders, mesh filter and renderer) are copied
// field by field, sharing meshes and materials with the original; any other registered component
// through its field table, leaving out references to other objects. References of a Collectable
// to its own collider and renderer point at the copy's. Unregistered components are not copied.
// The copy's Awake and OnEnable run inside the call, its Start before its first frame.
//
//   // given: const br::GameObject& cube
//   br::GameObject* copy = InstantiateCopy(cube, cube.transform()->position(), cube.transform()->rotation());
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace br {
class GameObject;
}  // namespace br

// At the scene root, at this world position and rotation.
br::GameObject* InstantiateCopy(const br::GameObject& original, const glm::vec3& position, const glm::quat& rotation);
