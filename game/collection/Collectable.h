#pragma once
// One small cube of a collectable object. The object template sets its colour (colorType for
// the targets and tallies, color in 0..255 for the instanced cube renderer) and its own collider
// and renderer; the object (CollectableParent) re-colours it at level load.
//
// In play a cube is in one of three physical states, told by its layer, its body and isTake:
// part of an intact object ("Collectable", no body), loose ("Default" for its settling window,
// then "Collectable", with a body until it rests), or taken by the ball ("TakenCollectable",
// collider off, isTake).
//
//   // given: Collectable* cube, int ballLevel, float minY, std::vector<Collectable*>& flying
//   if (cube->Take(ballLevel)) flying.push_back(cube);   // the ball's attachment step: off to the hull
//   cube->Activate(0.4f, minY);                          // knocked loose: falls, settles, is takeable again
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "game/core/Types.h"

class CollectableParent;

class Collectable : public br::Component {
public:
    ColorType colorType = ColorType::BLACK;
    glm::vec3 color{255.0f, 255.0f, 255.0f};
    bool isTake = false;
    // On the ball's hull and counted; false while a taken cube still flies there, so a blast or
    // a hand-over never takes a cube the count and the tallies have not had yet.
    bool onBall = false;
    br::Ref<br::Collider> col;
    br::Ref<CollectableParent> collectableParent;
    br::Ref<br::MeshRenderer> meshRenderer;
    bool lockMoveInsideOfBall = false;
    float minY = 0.0f;
    bool inBlackHole = false;
    // Its place in its object's list when the object started (it can only have moved nearer
    // the front since): a take finds it without a search through a big object's list.
    int32_t listSlot = -1;

    void Start() override;

    // The cube's own renderer, looked up on first use (the object re-colours cubes before they start).
    br::MeshRenderer* renderer();
    void EnableMeshRenderer(bool enable);

    // The take rule: false for a cube already taken or one whose object refuses the ball's level.
    // A taken cube leaves physics: collider off, body gone, layer "TakenCollectable".
    bool Take(int ballLevel);
    // Turns the cube loose: a body now, collectable again after activateTime, then settles.
    void Activate(float activateTime, float minY);
    // The same near a black hole: the body starts with the push out of the hole's reach.
    void Activate(float activateTime, const glm::vec3& blackHolePos, float minY);
    void RigidbodyEnabled(bool _enabled);
    void RigidbodyEnabled(bool _enabled, const glm::vec3& blackHolePosition);

    br::Rigidbody* body() const;

    // Settling: waits out a black-hole push, then removes the body once the cube rests (or
    // puts it back on minY when it sank below).
    br::Routine DestroyRigidbody();
    // Pushes the loose cube away from the hole (never downward) until it is 2.5 away.
    br::Routine BlackHoleForce(glm::vec3 blackHolePos);

private:
    void StartSettleWindow(float activateTime);
    // The settling routine while it waits for its sleeping body to wake.
    br::RoutineId settleWait_;
    br::Rigidbody* AddBody();
};
