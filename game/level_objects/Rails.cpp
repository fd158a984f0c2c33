/*
 * Spaces two rails from the ball diameter of one size level and keeps a hidden floor at the height
 * where the current ball rests on them. Start takes the shared diameter table, derives the gap,
 * and fits floor, helpers and rails to it. After that the collectable controller's level-up event
 * drives LevelUp, which switches the floor on and moves it.
 */
#include "game/level_objects/Rails.h"

#include <cmath>

#include "engine/scene/Layers.h"
#include "engine/scene/Reflection.h"
#include "game/collection/CollectableController.h"

BR_REGISTER_COMPONENT(Rails) {
    t.Field("level", &Rails::level);
    t.Field("railTransforms", &Rails::railTransforms);
    t.Field("groundTransform", &Rails::groundTransform);
    t.Field("helperTransforms", &Rails::helperTransforms);
}

// Gives 0 when there is no table or no entry for the level.
float Rails::Diameter(int k) const {
    if (!levelRadius) return 0.0f;
    auto it = levelRadius->find(k);
    return it != levelRadius->end() ? it->second : 0.0f;
}

void Rails::Start() {
    if (groundTransform) {
        groundTransform->SetActive(false);
        groundTransform->SetLayer(br::Layers::Add("RailGround"));
    }
    CollectableController* cc = CollectableController::Instance();
    // Must come before the first Diameter call, which reads this table.
    if (cc) levelRadius = cc->levelRadius;
    absdistance = Diameter(level) - 0.1f;
    const float railWidth = railTransforms.empty() || !railTransforms[0] ? 0.0f : railTransforms[0]->transform()->localScale().x;
    // Half a rail lies inside the centre distance on each side: diameter 1.0 and rail width 0.2
    // give a gap of 0.9 and centres 1.1 apart.
    betweenDistance = absdistance + railWidth;
    if (groundTransform) {
        br::Transform* g = groundTransform->transform();
        g->SetLocalScale({betweenDistance, 0.1f, g->localScale().z});
    }
    for (auto& h : helperTransforms)
        if (h) {
            glm::vec3 s = h->transform()->localScale();
            s.x = betweenDistance;
            h->transform()->SetLocalScale(s);
        }
    for (size_t i = 0; i < railTransforms.size() && i < 2; ++i)
        if (railTransforms[i]) {
            glm::vec3 p = railTransforms[i]->transform()->localPosition();
            // The first rail goes to the negative side and the second to the positive, so the list
            // order decides which is which.
            p.x = (i == 0 ? -0.5f : 0.5f) * betweenDistance;
            railTransforms[i]->transform()->SetLocalPosition(p);
        }
    if (cc) cc->LevelUp.Subscribe(this, [this](float l, bool natural) { LevelUp(l, natural); });
}

float Rails::GetCircleValue(float d) const {
    if (d < absdistance) return -1.0f;
    // Pythagoras on doubled lengths: diameter as hypotenuse, gap as one leg. For 1.0 and 0.9 the
    // result is about 0.436.
    return std::sqrt(d * d - absdistance * absdistance);
}

void Rails::LevelUp(float ballLevel, bool /*isNatural*/) {
    // The fraction is dropped, so a ball level of 3.7 uses the diameter of level 3.
    const int k = static_cast<int>(ballLevel);
    if (k >= level && groundTransform) groundTransform->SetActive(true);
    const float d = Diameter(k);
    const float circle = GetCircleValue(d);
    if (circle < 0.0f || !groundTransform || railTransforms.empty() || !railTransforms[0]) return;
    br::Transform* g = groundTransform->transform();
    glm::vec3 p = g->position();
    // The ball's bottom is its radius minus the centre's height below the contact line: (1.0 -
    // 0.436) / 2 puts the floor about 0.28 under the first rail's position.
    p.y = railTransforms[0]->transform()->position().y - (d - circle) * 0.5f;
    g->SetPosition(p);
}
