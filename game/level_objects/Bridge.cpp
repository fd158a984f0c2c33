#include "game/level_objects/Bridge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"

BR_REGISTER_COMPONENT(Bridge) {
    t.Field("size", &Bridge::size);
    t.Field("blocker", &Bridge::blocker);
    t.Field("cubeSize", &Bridge::cubeSize);
}

void Bridge::Start() {
    if (started_) return;
    started_ = true;
    multiplier = 2;
    GenerateCubes();
    SetBridgeRatio(0.0f);
    if (cubePoses.empty()) {
        // Nothing could ever be laid here, so the blocker would stand for good: open the way.
        br::Log::Warning("bridge '", gameObject()->name(), "' has no slots (", size.x, " x ", size.y, " with cubes of ",
                         cubeSize, "): it is open from the start");
        Complete();
    }
}

void Bridge::GenerateCubes() {
    cubePoses.clear();
    if (!(cubeSize > 0.0f)) return;
    // A hair over the quotient: 0.9 / 0.3 in floats is just under 3, and a bridge laid out in
    // whole cubes must not lose its last row or column to rounding.
    const int rows = static_cast<int>(size.y / cubeSize + 1e-4f);
    const int columns = static_cast<int>(size.x / cubeSize + 1e-4f);
    if (rows <= 0 || columns <= 0) return;
    cubePoses.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            cubePoses.emplace_back(cubeSize / 2 - size.x / 2 + cubeSize * static_cast<float>(j), 0.0f,
                                   cubeSize / 2 - size.y / 2 + cubeSize * static_cast<float>(i));
}

void Bridge::SetBridgeRatio(float r) {
    bridgeRatio = r;
    if (!blocker) return;
    const glm::vec3 p = transform()->position();
    const glm::vec3 start = p + glm::vec3(0, 0, -size.y / 2), end = p + glm::vec3(0, 0, size.y / 2);
    blocker->transform()->SetPosition(glm::mix(start, end, std::clamp(r, 0.0f, 1.0f)));
}

void Bridge::Complete() {
    complete_ = true;
    if (blocker) blocker->SetActive(false);
}

bool Bridge::AddCube(br::Transform* cube) {
    if (!started_) Start();
    if (complete_ || cubePoses.empty()) {
        // Not called after completion by the ball; a stray cube still ends up hidden.
        if (cube) cube->gameObject()->SetActive(false);
        return true;
    }
    if (!cube) return false;
    const glm::vec3 slot = transform()->position() + cubePoses[static_cast<size_t>(lastIndex)];
    // The second cube of a slot goes into the same slot and is put away there, under the first:
    // a fixed point elsewhere in the world would send it flying across the level.
    const bool putAway = tempLastIndexCount > 0;
    cube->SetRotation(glm::quat(1, 0, 0, 0));
    cube->SetParent(transform(), true);
    cube->SetLocalScale(glm::vec3(cubeSize));
    if (auto* r = cube->gameObject()->GetComponent<br::MeshRenderer>()) r->SetEnabled(true);
    br::Ref<br::GameObject> ref(cube->gameObject());
    const float s = cubeSize;
    br::Tween::Move(cube, slot, kFlightTime)
        .OnComplete([ref, s, putAway] {
            if (!ref) return;
            ref->transform()->SetLocalScale(glm::vec3(s));
            if (putAway) ref->SetActive(false);
        })
        .SetLink(cube->gameObject());

    SetBridgeRatio(static_cast<float>(lastIndex) / static_cast<float>(cubePoses.size()));
    if (++tempLastIndexCount >= multiplier) {
        tempLastIndexCount = 0;
        ++lastIndex;
    }
    if (static_cast<int>(cubePoses.size()) == lastIndex + 1) {
        Complete();
        br::GameEvents::Emit({{"bridge", "complete"}});
        return true;
    }
    return false;
}
