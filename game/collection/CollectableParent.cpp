/*
 * Runs one breakable object that is drawn as a merged mesh and taken apart into loose cubes. Start
 * lists and counts the cubes and hides them. While the ball's level is too low, Move slides a
 * movable copy of the mesh on a temporary rigid body, which a routine removes again.
 * DisableNonStaticCollider ends the pushing and brings the cubes out in slices; RemoveCollectable
 * then takes them singly until too few are left and DestroyAll lets the rest go. Cubes can also
 * wait unbuilt in a template, with their looks kept in waitingLooks_ so that colours and distance
 * are known before they exist.
 */
#include "game/collection/CollectableParent.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <limits>
#include <optional>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "game/audio/SoundManager.h"
#include "game/collection/CollectableController.h"
#include "game/collection/MaterialHelper.h"
#include "game/collection/TotalMeshCollisionControl.h"
#include "game/core/Maths.h"

// Two of these values do not survive as loaded: Start replaces greyMaterial when the helper has
// one, and DestroyAll sets activateTime anew before it is used.
BR_REGISTER_COMPONENT(CollectableParent) {
    t.Field("activateTime", &CollectableParent::activateTime);
    t.Field("totalMeshTransform", &CollectableParent::totalMeshTransform);
    t.Field("nonStaticTotalMeshTransform", &CollectableParent::nonStaticTotalMeshTransform);
    t.Field("cubesParent", &CollectableParent::cubesParent);
    t.Field("greyMaterial", &CollectableParent::greyMaterial);
    t.Field("level", &CollectableParent::level);
}

namespace {
// Gives null for an unset object as well as for one without a renderer, so callers need a single
// test.
br::MeshRenderer* RendererOf(const br::Ref<br::GameObject>& go) {
    return go ? go->GetComponent<br::MeshRenderer>() : nullptr;
}
}  // namespace

br::MeshRenderer* CollectableParent::totalMeshRenderer() const { return RendererOf(totalMeshTransform); }
br::MeshRenderer* CollectableParent::nonStaticMeshRenderer() const { return RendererOf(nonStaticTotalMeshTransform); }

// The tests run in order and the first word found wins, wherever it stands in the name:
// "BlueGreen" gives BLUE. A name with none of the words, the empty one included, gives BLACK.
ColorType CollectableParent::GetColorTypeByMaterialName(std::string_view materialName) {
    std::string name(materialName);
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("blue")) return ColorType::BLUE;
    if (has("red")) return ColorType::RED;
    if (has("purple")) return ColorType::PURPLE;
    if (has("orange")) return ColorType::ORANGE;
    if (has("yellow")) return ColorType::YELLOW;
    if (has("green")) return ColorType::GREEN;
    return ColorType::BLACK;
}

void CollectableParent::Start() {
    // The helper's grey takes precedence over the one set on the component.
    if (MaterialHelper* helper = MaterialHelper::Instance(); helper && helper->greyMaterial)
        greyMaterial = helper->greyMaterial;
    if (!greyMaterial) greyMaterial = br::Material::Find("Grey");  // a scene without the helper set up
    soundManager = SoundManager::Instance();

    collectables.clear();
    if (cubesParent)
        for (Collectable* c : cubesParent->GetComponentsInChildren<Collectable>(true)) collectables.emplace_back(c);
    startCount = static_cast<int>(cubesLeft());
    // Begins with the colours of the cubes still waiting, then adds those already made.
    // TakeInMadeCube therefore lists a later cube without touching these counts.
    colorCounts_ = waitingColors();
    for (size_t i = 0; i < collectables.size(); ++i) {
        // The place at the start is an upper bound for the cube's place later on, which Unlist
        // relies on.
        collectables[i]->listSlot = static_cast<int32_t>(i);
        ++colorCounts_[static_cast<size_t>(collectables[i]->colorType) & 7u];
    }
    // Set only after the scan above. From here on TakeInMadeCube adds new cubes to the list
    // itself; before, it leaves them for the scan, so none is listed twice.
    started_ = true;

    const int layer = br::Layers::Add("Collectable");
    for (auto& c : collectables) {
        c->gameObject()->SetLayer(layer);
        if (br::MeshRenderer* r = c->renderer()) r->shadowCasting = br::ShadowCastingMode::Off;
    }
    collectableController = CollectableController::Instance();
    // The merged meshes cast the sun's shadow: one draw per object stands the level on the
    // ground. Loose cubes stay unshadowed, they are too many.
    if (br::MeshRenderer* r = totalMeshRenderer()) {
        r->SetEnabled(true);
        r->shadowCasting = br::ShadowCastingMode::On;
    }
    // Stays off until MakeMovable swaps it in for the total mesh.
    if (br::MeshRenderer* r = nonStaticMeshRenderer()) {
        r->shadowCasting = br::ShadowCastingMode::On;
        r->SetEnabled(false);
    }
    // Also switches the total mesh's renderer on, since the two are kept opposite.
    EnableMeshRenderer(false);
    if (cubesParent) cubesParent->SetActive(false);
    if (cubesToMake_ && collectableController) collectableController->AddObjectToMake(this);
}

// Moves the object's colours onto the first entries of the list. Made cubes, waiting cubes and
// both merged meshes have to change together, or the object would change colour when it opens.
void CollectableParent::SetColor(const MaterialList& materialList) {
    swapMaterialList.clear();
    br::MeshRenderer* total = totalMeshRenderer();
    MaterialList mats = total ? total->materials : MaterialList{};

    // Cubes grouped by the material they show now, in scene order; a group is used up once
    // re-coloured (its cubes then hold a fresh copy that no list entry can match). A level
    // colours its objects hidden: the cubes are those that show once the object does.
    std::unordered_map<const br::Material*, std::vector<Collectable*>> byMaterial;
    for (Collectable* c : gameObject()->GetComponentsInChildrenOnceShown<Collectable>())
        if (br::MeshRenderer* r = c->renderer()) byMaterial[r->sharedMaterial().get()].push_back(c);

    size_t count = 0;
    for (const auto& m : materialList) {
        auto group = byMaterial.find(m.get());
        const bool waiting = m && std::any_of(waitingLooks_.begin(), waitingLooks_.end(),
                                              [&](const WaitingLook& l) { return l.now == m; });
        if (!m || (group == byMaterial.end() && !waiting)) continue;
        // The target is picked by the number of swaps so far, not by the entry's own position.
        // With a list A, B, C and an object showing only B and C, A is skipped, B becomes A and C
        // becomes B. The count never passes the loop's position, so the index stays in range.
        const std::shared_ptr<br::Material>& selected = materialList[count];
        const ColorType type = GetColorTypeByMaterialName(selected ? selected->name() : std::string());
        std::shared_ptr<br::Material> copy = selected ? selected->Clone() : nullptr;
        if (group != byMaterial.end())
            for (Collectable* c : group->second) {
                c->colorType = type;
                c->renderer()->SetSharedMaterial(copy);
            }
        // Cubes not made yet take the same copy when they are.
        for (WaitingLook& l : waitingLooks_)
            if (l.now == m) {
                // The made look is left alone: TakeInMadeCube needs it to recognise the cube when
                // it comes out of the template.
                l.now = copy;
                l.type = type;
                l.recoloured = true;
            }
        const bool known = std::any_of(swapMaterialList.begin(), swapMaterialList.end(), [&](const SwapMaterial& s) {
            return s.beforeMaterial == m && s.afterMaterial == selected;
        });
        if (!known) {
            swapMaterialList.emplace_back(m, selected);
            ++count;
        }
        std::replace(mats.begin(), mats.end(), m, selected);
        if (group != byMaterial.end()) byMaterial.erase(group);
    }

    if (total) total->materials = mats;
    // Both merged meshes carry the same list, because one replaces the other when the object
    // starts to slide.
    if (br::MeshRenderer* moving = nonStaticMeshRenderer()) moving->materials = mats;
    // SetMaterial goes back to this set when the object is no longer grey.
    originalMaterials = mats;
}

// Keeps one grey copy per symbol value, so equal symbols share a material. Without a positive
// symbol, or without a grey to copy, the plain grey is returned, which may be null. The exact
// float comparison works because the stored value is the one passed in earlier.
std::shared_ptr<br::Material> CollectableParent::GreyWithSymbol(float symbol) {
    if (symbol <= 0.0f || !greyMaterial) return greyMaterial;
    for (auto& m : greySymbolMaterials_)
        if (m->GetFloat("_Symbol") == symbol) return m;
    auto m = greyMaterial->Clone();
    m->SetFloat("_Symbol", symbol);
    greySymbolMaterials_.push_back(m);
    return m;
}

// Shows the object grey while the ball's level is below its own, and in its colours from that
// level on. A broken object is left as it is.
void CollectableParent::SetMaterial(int ballLevel) {
    if (isDestroyed) return;
    br::MeshRenderer* moving = nonStaticMeshRenderer();
    br::MeshRenderer* total = totalMeshRenderer();
    MaterialList mats;
    if (ballLevel < level) {
        // The movable mesh decides the number of slots, the total mesh only if there is none.
        // Slots past the end of originalMaterials keep the plain grey: with three slots and two
        // originals, the third has no symbol.
        mats.assign(moving ? moving->materials.size() : total ? total->materials.size() : 0, greyMaterial);
        // Grey keeps each colour's symbol, so the colour-blind setting still tells them apart.
        for (size_t i = 0; i < mats.size() && i < originalMaterials.size(); ++i)
            if (originalMaterials[i] && greyMaterial) mats[i] = GreyWithSymbol(originalMaterials[i]->GetFloat("_Symbol"));
    } else {
        mats = originalMaterials;
    }
    if (moving) moving->materials = mats;
    if (total) total->materials = mats;
}

// Shows either the loose cubes or the total mesh. Only listed cubes are switched; one made later
// picks up the remembered state in TakeInMadeCube.
void CollectableParent::EnableMeshRenderer(bool enabled) {
    // The cubes' renderers are switched here only, so a switch to the state they are in already
    // is skipped: every take asks for them on, and a big object has thousands.
    if (cubeRenderersOn_ != static_cast<int8_t>(enabled)) {
        for (auto& c : collectables)
            if (c) c->EnableMeshRenderer(enabled);
        cubeRenderersOn_ = static_cast<int8_t>(enabled);
    }
    // Runs even when the cubes were skipped, so the total mesh is put right if something else has
    // switched its renderer.
    if (br::MeshRenderer* r = totalMeshRenderer()) r->SetEnabled(!enabled);
}

// ---- play ------------------------------------------------------------------------------

namespace {
// The push clean-up: the body goes this long after the last push, or after resting this long.
constexpr float kPushForget = 3.0f;
// Up to this long after a push the body slides without drag; after that it is braked.
constexpr float kPushFresh = 0.25f;
constexpr float kRestSpeed = 0.05f;
constexpr float kRestTime = 0.5f;
// Checked once a frame by the clean-up routine, so a stronger push is cut back there and not in
// Move.
constexpr float kMaxPushSpeed = 2.0f;
// Cubes of a broken object near a black hole are pushed out of this reach.
constexpr float kHoleSearch = 5.0f;

// Height is dropped, so a ball whose centre is higher or lower than the object still pushes along
// the ground.
glm::vec3 FlatDirection(const glm::vec3& from, const glm::vec3& to) {
    return NormalisedOrZero(glm::vec3(to.x - from.x, 0.0f, to.z - from.z));
}
}  // namespace

// Looks the controller up when it is missing, so the level can be asked for before Start has run.
// Without a controller the level counts as 1.
float CollectableParent::BallLevel() {
    if (!collectableController) collectableController = CollectableController::Instance();
    return collectableController ? collectableController->currentLevel : 1.0f;
}

br::Collider* CollectableParent::nonStaticCollider() const {
    return nonStaticTotalMeshTransform ? nonStaticTotalMeshTransform->GetComponent<br::Collider>() : nullptr;
}

// Returns false only when the ball's level is too low. Otherwise the take counts as done, even if
// the cube was not in the list.
bool CollectableParent::RemoveCollectable(Collectable* collectable, int ballLevel) {
    if (ballLevel < level) return false;
    MakeCubes(SIZE_MAX);  // a cube of an object not opened (a hand-made list): the rest come too
    // Taken while its cubes still come out: the merged mesh draws the object until they are all
    // out, and only the taken cube shows on its own.
    const bool heldBack = opening();
    if (heldBack) takenWhileOpening_ = true;
    // The list is still full, so this is the first take and the merged mesh gives way to the
    // cubes. During an opening the total mesh stays, and FinishOpening switches it off later.
    if (static_cast<int>(collectables.size()) == startCount) {
        if (totalMeshTransform && !heldBack) totalMeshTransform->SetActive(false);
        if (br::MeshRenderer* r = nonStaticMeshRenderer()) r->SetEnabled(false);
        if (br::Collider* c = nonStaticCollider()) c->SetEnabled(false);
    }
    // The colour count drops only if the cube was really listed, so taking the same cube twice
    // does not count twice.
    if (Unlist(collectable)) --colorCounts_[static_cast<size_t>(collectable->colorType) & 7u];
    // The share of cubes left, for example 7 of 10 gives 0.7. An object that started with none
    // gives 0.
    const float left = startCount > 0 ? static_cast<float>(collectables.size()) / static_cast<float>(startCount) : 0.0f;
    if (left < kBreakRatio && !isDestroyed) {
        // Set before the break so that later takes cannot start it again.
        isDestroyed = true;
        DestroyAll();
        if (!soundManager) soundManager = SoundManager::Instance();
        if (soundManager) soundManager->PlaySound(SoundType::Break);
    }
    // Stops the push clean-up as well as a running break. The break's position is kept in
    // breaking_ and breakNext_, so a new BreakRest carries on from there and only one runs at a
    // time.
    StopAllRoutines();
    if (!breaking_.empty()) StartRoutine(BreakRest());  // the break goes on
    // Asked again instead of reusing heldBack, because DestroyAll may have finished the opening in
    // the meantime.
    if (opening()) collectable->EnableMeshRenderer(true);
    else EnableMeshRenderer(true);
    return true;
}

bool CollectableParent::Unlist(Collectable* collectable) {
    // The list keeps its order (a break lets the cubes go in it): a cube only ever moves towards
    // the front, so its place at the start bounds where it is now, and the search runs back from
    // there past the few taken before it.
    const int32_t slot = collectable->listSlot;
    if (slot >= 0 && !collectables.empty()) {
        // Searches from the old place, or the end of the list if that is nearer, down to 0. A cube
        // with slot 5 that had two earlier cubes taken is at 3 and is found after trying 5 and 4.
        for (size_t k = std::min(static_cast<size_t>(slot), collectables.size() - 1) + 1; k-- > 0;)
            if (collectables[k].Raw() == collectable) {
                // A repeated call now skips this search, finds nothing in the one below and
                // returns false.
                collectable->listSlot = -1;
                collectables.erase(collectables.begin() + static_cast<std::ptrdiff_t>(k));
                return true;
            }
    }
    // Not placed by this object's start (a list set up by hand): searched for.
    return std::erase_if(collectables, [&](const br::Ref<Collectable>& c) { return c.Raw() == collectable && c; }) > 0;
}

// Lets the remaining cubes go, one slice now and the others over the next frames. All that the
// slices need is worked out here once, so late cubes get the same hole, time and lowest height as
// early ones.
void CollectableParent::DestroyAll() {
    if (opening()) {  // every cube falls from where it is
        for (; openNext_ < opening_.size(); ++openNext_)
            if (br::GameObject* go = opening_[openNext_].cube.Get()) go->SetActive(true);
        FinishOpening();
    }
    std::optional<glm::vec3> hole;
    // If several black holes are in reach, the last one reported is used.
    for (br::Collider* c : br::PhysicsWorld::Get().OverlapSphere(transform()->position(), kHoleSearch))
        if (c->gameObject()->CompareTag("BlackHole")) hole = c->transform()->position();

    // The shorter time needs a lead of more than 2 levels: against level 3, a ball at 5.5 gives
    // 0.2 and a ball at exactly 5 gives 0.4.
    activateTime = BallLevel() - static_cast<float>(level) > 2.0f ? 0.2f : 0.4f;
    float minY = std::numeric_limits<float>::max();
    for (auto& c : collectables)
        if (c) minY = std::min(minY, c->transform()->position().y);

    // Copy: a cube can be taken (and leave the list) while the break goes on.
    breaking_ = collectables;
    breakNext_ = 0;
    breakHole_ = hole;
    breakMinY_ = minY;
    BreakSlice();
    if (breakNext_ < breaking_.size()) StartRoutine(BreakRest());
}

void CollectableParent::BreakSlice() {
    const size_t end = std::min(breaking_.size(), breakNext_ + kBreakPerFrame);
    for (; breakNext_ < end; ++breakNext_) {
        Collectable* c = breaking_[breakNext_].Get();
        // A cube may have been destroyed since the list was copied; it still uses up a place in
        // the slice.
        if (!c) continue;
        if (breakHole_) c->Activate(activateTime, *breakHole_, breakMinY_);
        else c->Activate(activateTime, breakMinY_);
    }
    // An empty breaking_ is the sign that the break is over, read by BreakRest and
    // RemoveCollectable.
    if (breakNext_ >= breaking_.size()) {
        breaking_.clear();
        breaking_.shrink_to_fit();
        breakNext_ = 0;
    }
}

br::Routine CollectableParent::BreakRest() {
    while (!breaking_.empty()) {
        // Waits first, because DestroyAll has already done a slice in the frame that starts the
        // break.
        co_await br::NextFrame{};
        BreakSlice();
    }
}

// Swaps the total mesh for the movable one and gives that a body. Returns true only if the body
// was made now; an existing one keeps its mass, so callers set it themselves.
// nonStaticTotalMeshTransform must be set, which both callers check.
bool CollectableParent::MakeMovable(float mass) {
    if (totalMeshTransform && totalMeshTransform->activeSelf()) {
        totalMeshTransform->SetActive(false);
        if (br::MeshRenderer* r = nonStaticMeshRenderer()) r->SetEnabled(true);
        // The cubes' group hangs below the sliding mesh from now on, so the cubes come out where
        // the object has been pushed to.
        if (cubesParent) cubesParent->transform()->SetParent(nonStaticTotalMeshTransform->transform(), true);
    }
    if (rigidbody) return false;
    // May start before the body exists: the routine waits a frame before it looks for it.
    StartRoutine(WaitAndDestroyRigidbody());
    if (br::Collider* c = nonStaticCollider()) {
        MaterialHelper* helper = MaterialHelper::Instance();
        c->SetMaterial(helper ? helper->nonFrictionPhysicsMaterial : br::PhysicsMaterial::Frictionless());
    }
    nonStaticTotalMeshTransform->AddComponent<TotalMeshCollisionControl>();
    br::Rigidbody* rb = nonStaticTotalMeshTransform->AddComponent<br::Rigidbody>();
    rb->mass = mass;
    // Leaves sliding on the ground and turning about the vertical axis.
    rb->constraints = br::kFreezePositionY | br::kFreezeRotationX | br::kFreezeRotationZ;
    rb->interpolation = br::RigidbodyInterpolation::Interpolate;
    rigidbody = rb;
    return true;
}

// Returns true while the object stands against the ball, and false once it is broken or the ball's
// level has reached its own. Levels are compared as floats, so a ball at 2.9 still pushes an
// object of level 3.
bool CollectableParent::Move(const glm::vec3& ballPos, float forceMaqnite) {
    if (isDestroyed) return false;
    if (BallLevel() >= static_cast<float>(level)) return false;
    // Without a movable mesh the object cannot slide: it holds its ground like a wall.
    if (!nonStaticTotalMeshTransform) return true;
    MakeMovable(kPushMass);
    // The body may come from EnableRigidbody, which gives it the other mass.
    rigidbody->mass = kPushMass;
    const glm::vec3 d = FlatDirection(ballPos, nonStaticTotalMeshTransform->transform()->position());
    // The velocity is replaced, not added to, so pushes in successive frames do not build up.
    rigidbody->SetVelocity(d * forceMaqnite);
    lastTimeForce = static_cast<float>(br::Time::time);
    return true;
}

// Makes the object movable without giving it a velocity or looking at the ball's level.
void CollectableParent::EnableRigidbody() {
    if (isDestroyed || !nonStaticTotalMeshTransform) return;
    if (rigidbody) lastTimeForce = static_cast<float>(br::Time::time);
    MakeMovable(kShoveMass);
    rigidbody->mass = kShoveMass;
    // Without a fresh time the clean-up would see an old push and remove the new body on its first
    // check.
    lastTimeForce = static_cast<float>(br::Time::time);
}

// Ends the pushing and opens the object. The cubes are made first, so that Open finds the whole
// group. Calling it again is harmless to an opened object, as Open runs only while the group is
// off.
void CollectableParent::DisableNonStaticCollider() {
    MakeCubes(SIZE_MAX);  // the ones the ball's approach has not made yet
    if (br::Collider* c = nonStaticCollider()) c->SetEnabled(false);
    // An opened object is no longer pushed: its cubes must not join the push body.
    if (rigidbody) {
        scene()->Destroy(rigidbody.Get());
        if (auto* control = nonStaticTotalMeshTransform->GetComponent<TotalMeshCollisionControl>())
            scene()->Destroy(control);
        // Cleared so that MakeMovable does not take the destroyed body for a live one.
        rigidbody = nullptr;
    }
    if (cubesParent && !cubesParent->activeSelf()) Open();
}

// Needs cubesParent. A small group is switched on in one go, and so is any group without a
// controller, since nothing would then call for the remaining slices.
void CollectableParent::Open() {
    br::Transform* group = cubesParent->transform();
    const size_t n = group->childCount();
    if (!collectableController) collectableController = CollectableController::Instance();
    if (n <= kOpenPerFrame || !collectableController) {
        cubesParent->SetActive(true);
        return;
    }
    // Held back while the group goes on (cheap: the group is off, nothing below it changes).
    opening_.clear();
    opening_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        br::GameObject* go = group->GetChild(i)->gameObject();
        if (!go->activeSelf()) continue;  // off in the template, it stays off
        go->SetActive(false);
        opening_.push_back({br::Ref<br::GameObject>(go), 0.0f, static_cast<uint32_t>(i)});
    }
    openNext_ = 0;
    takenWhileOpening_ = false;
    cubesParent->SetActive(true);
    OpenSlice(collectableController->transform()->position());
    if (opening()) collectableController->AddObjectOpening(this);
}

// Switches on the held cubes nearest to the ball, up to kOpenPerFrame of them. Entries before
// openNext_ are already out; the rest are measured again on each call, so the order follows the
// ball.
void CollectableParent::OpenSlice(const glm::vec3& ballPos) {
    if (!opening()) return;
    const auto first = opening_.begin() + static_cast<std::ptrdiff_t>(openNext_);
    // Measured in the group's space: the cubes' own places, no world matrix each.
    const glm::vec3 ball = cubesParent ? cubesParent->transform()->InverseTransformPoint(ballPos) : ballPos;
    for (auto it = first; it != opening_.end(); ++it) {
        br::GameObject* go = it->cube.Get();
        // A cube destroyed while held gets distance 0, so it leaves the list early instead of
        // lingering.
        const glm::vec3 d = go ? go->transform()->localPosition() - ball : glm::vec3(0.0f);
        // The squared distance sorts the same way and saves the root.
        it->distance = glm::dot(d, d);
    }
    const size_t count = std::min(kOpenPerFrame, opening_.size() - openNext_);
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    // Brings the nearest cubes to the front without sorting them all. With room for two, distances
    // 9, 1, 4, 1 pick both 1s; equal distances go by group order. When the slice covers all that
    // is left there is nothing to choose.
    if (last != opening_.end())
        std::nth_element(first, last, opening_.end(), [](const HeldCube& a, const HeldCube& b) {
            return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
        });
    // A slice goes in in the group's order, as the whole group would.
    std::sort(first, last, [](const HeldCube& a, const HeldCube& b) { return a.order < b.order; });
    for (auto it = first; it != last; ++it)
        if (br::GameObject* go = it->cube.Get()) go->SetActive(true);
    openNext_ += count;
    if (!opening()) FinishOpening();
}

void CollectableParent::FinishOpening() {
    opening_.clear();
    opening_.shrink_to_fit();
    openNext_ = 0;
    if (!takenWhileOpening_) return;  // the first take swaps the meshes, as for a small object
    takenWhileOpening_ = false;
    // The swap that RemoveCollectable put off while cubes were still coming out.
    if (totalMeshTransform) totalMeshTransform->SetActive(false);
    EnableMeshRenderer(true);
}

// Looks after the push body from the frame after it is made until it is removed: it sets the drag,
// caps the speed and ends when pushes stop or the body rests.
br::Routine CollectableParent::WaitAndDestroyRigidbody() {
    co_await br::NextFrame{};
    br::GameObject* moving = nonStaticTotalMeshTransform.Get();
    if (!moving) co_return;
    br::Ref<br::Rigidbody> rb = moving->GetComponent<br::Rigidbody>();
    if (!rb) rb = moving->AddComponent<br::Rigidbody>();
    float slowTime = 0.0f;
    auto cleanUp = [&] {
        if (auto* control = moving->GetComponent<TotalMeshCollisionControl>()) scene()->Destroy(control);
        if (rb) scene()->Destroy(rb.Get());
        // With this empty, the next push makes a new body and starts a new routine.
        rigidbody = nullptr;
    };
    while (true) {
        const float now = static_cast<float>(br::Time::time);
        if (now - lastTimeForce >= kPushForget) {
            cleanUp();
            co_return;
        }
        if (now - lastTimeForce < kPushFresh) {
            rb->drag = 0.0f;
            rb->angularDrag = 0.05f;
        } else {
            rb->drag = 5.0f;
            rb->angularDrag = 1.0f;
        }
        // Only an unbroken rest counts, as a single faster frame sets the time back to 0. At 0.1 s
        // a frame it takes about half a dozen slow frames.
        if (rb->speed() < kRestSpeed) {
            slowTime += br::Time::deltaTime;
            if (slowTime > kRestTime) {
                cleanUp();
                co_return;
            }
        } else {
            slowTime = 0.0f;
        }
        const glm::vec3 v = rb->velocity();
        // Keeps the direction and shortens the length: (3, 0, 4) has length 5 and becomes (1.2, 0,
        // 1.6).
        if (glm::length(v) > kMaxPushSpeed) rb->SetVelocity(glm::normalize(v) * kMaxPushSpeed);
        co_await br::NextFrame{};
        // DisableNonStaticCollider can destroy the body during the wait.
        if (!rb) co_return;
    }
}

// ---- cubes made when needed ------------------------------------------------------------

size_t CollectableParent::TakeCubesToMake(br::TemplateBuild& build) {
    // Hands each object below the root its own cubes to make later. The result counts only cubes
    // left waiting; an object that had to make its cubes at once adds nothing.
    br::GameObject* root = build.root();
    if (!root) return 0;
    size_t handed = 0;
    for (CollectableParent* p : root->GetComponentsInChildren<CollectableParent>(true)) {
        if (!p->cubesParent) continue;
        std::unique_ptr<br::TemplateBuild> cubes = build.Detach(p->cubesParent.Get());
        if (!cubes) continue;
        const size_t n = cubes->waiting();
        if (p->TakeCubesToMake(std::move(cubes))) handed += n;
    }
    return handed;
}

// Reads the cubes' colours, materials and bounds from their template records, without building
// them. If a record cannot be used that way, all cubes are made at once and the result is false.
bool CollectableParent::TakeCubesToMake(std::unique_ptr<br::TemplateBuild> cubes) {
    if (!cubes) return true;
    const br::TypeInfo* collectableType = br::TypeRegistry::Find(std::type_index(typeid(Collectable)));
    const br::TypeInfo* rendererType = br::TypeRegistry::Find(std::type_index(typeid(br::MeshRenderer)));
    std::vector<WaitingLook> looks;
    bool plain = cubes->waiting() == cubes->waitingNodes().size();
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    float size = 0.0f;
    for (const br::TemplateNode& n : cubes->waitingNodes()) {
        if (!plain) break;
        lo = glm::min(lo, n.position);
        hi = glm::max(hi, n.position);
        size = std::max(size, std::max(n.scale.x, std::max(n.scale.y, n.scale.z)));
        const br::json* collectableFields = nullptr;
        const br::json* rendererFields = nullptr;
        for (const br::TemplateComponent& c : n.components) {
            if (c.type == collectableType && !collectableFields) collectableFields = c.fields.get();
            else if (c.type == rendererType && !rendererFields) rendererFields = c.fields.get();
        }
        if (!collectableFields || !rendererFields) {
            plain = false;
            break;
        }
        // The cubes of an object share a few field records, one a material.
        auto look = std::find_if(looks.rbegin(), looks.rend(), [&](const WaitingLook& l) {
            // Comparing addresses is enough: equal contents in separate records only lead to one
            // more group.
            return l.collectableFields == collectableFields && l.rendererFields == rendererFields;
        });
        if (look != looks.rend()) {
            ++look->count;
            continue;
        }
        WaitingLook l;
        l.collectableFields = collectableFields;
        l.rendererFields = rendererFields;
        l.count = 1;
        br::LoadContext ctx;
        // A record without a colour keeps the default of madeType and still counts as readable.
        if (auto it = collectableFields->find("colorType"); it != collectableFields->end())
            plain = br::FieldCodec<ColorType>::Read(*it, l.madeType, ctx);
        std::vector<std::shared_ptr<br::Material>> materials;
        if (auto it = rendererFields->find("materials"); plain && it != rendererFields->end())
            plain = br::FieldCodec<std::vector<std::shared_ptr<br::Material>>>::Read(*it, materials, ctx);
        l.made = materials.empty() ? nullptr : materials[0];
        // made and madeType stay as the template has them, while now and type follow SetColor.
        l.now = l.made;
        l.type = l.madeType;
        looks.push_back(std::move(l));
    }
    // Has to come before the test below, because MakeCubes works on this member.
    cubesToMake_ = std::move(cubes);
    if (!plain) {
        MakeCubes(SIZE_MAX);
        return false;
    }
    waitingLooks_ = std::move(looks);
    if (!waitingLooks_.empty()) {
        // A sphere round the cubes' positions, widened by the largest scale. Positions from (0, 0,
        // 0) to (6, 0, 8) at scale 1 give centre (3, 0, 4) and reach 5 + 1 = 6.
        waitingCentre_ = (lo + hi) * 0.5f;
        waitingReach_ = glm::length(hi - lo) * 0.5f + size;
    }
    return true;
}

// The gap between the ball's surface and the sphere round the waiting cubes, 0 once they touch.
// With the centre 20 away, reach 6 and radius 2 it is 12. The largest axis scale is used, so a
// stretched group counts as nearer rather than farther.
float CollectableParent::WaitingCubesDistance(const glm::vec3& ballPos, float ballRadius) const {
    if (!cubesParent) return 0.0f;
    const br::Transform* group = cubesParent->transform();
    const glm::vec3 s = group->lossyScale();
    const float reach = waitingReach_ * std::max(std::abs(s.x), std::max(std::abs(s.y), std::abs(s.z)));
    return std::max(0.0f, glm::distance(group->TransformPoint(waitingCentre_), ballPos) - reach - ballRadius);
}

size_t CollectableParent::waitingCubes() const { return cubesToMake_ ? cubesToMake_->waiting() : 0; }

std::array<int, 8> CollectableParent::waitingColors() const {
    std::array<int, 8> counts{};
    if (!cubesToMake_) return counts;
    for (const WaitingLook& l : waitingLooks_) counts[static_cast<size_t>(l.type) & 7u] += l.count;
    return counts;
}

// Makes cubes within the given budget, SIZE_MAX meaning all of them, and returns true when none
// are left to make.
bool CollectableParent::MakeCubes(size_t budget) {
    if (!cubesToMake_) return true;
    br::Transform* group = cubesParent ? cubesParent->transform() : nullptr;
    const size_t before = cubesToMake_->built();
    const bool finished = cubesToMake_->Step(budget);
    const size_t made = cubesToMake_->built() - before;
    if (group && made > 0) {
        const int layer = br::Layers::Add("Collectable");
        const size_t children = group->childCount();
        // Takes the last children of the group as the new ones: with 10 children and 3 just made,
        // these are 7, 8 and 9.
        for (size_t i = children - std::min(made, children); i < children; ++i)
            if (Collectable* c = group->GetChild(i)->gameObject()->GetComponent<Collectable>()) TakeInMadeCube(*c, layer);
    }
    if (finished) {
        cubesToMake_.reset();
        // Dropped only after the new cubes were taken in, as that step still reads the looks.
        waitingLooks_.clear();
        waitingLooks_.shrink_to_fit();
    }
    return finished;
}

void CollectableParent::TakeInMadeCube(Collectable& c, int layer) {
    br::MeshRenderer* r = c.renderer();
    // What its start step would look up, while the making is spread over frames.
    c.col = c.GetComponent<br::Collider>();
    c.collectableParent = this;
    const br::Material* made = r ? r->sharedMaterial().get() : nullptr;
    // Finds the cube's look by the material and colour it was made with, then gives it the colour
    // SetColor chose meanwhile. Looks that were not recoloured need no change.
    for (const WaitingLook& l : waitingLooks_)
        if (l.recoloured && l.made.get() == made && l.madeType == c.colorType) {
            c.colorType = l.type;
            if (r) r->SetSharedMaterial(l.now);
            break;
        }
    if (!started_) return;  // the start step finds it under the group
    c.gameObject()->SetLayer(layer);
    if (r) {
        r->shadowCasting = br::ShadowCastingMode::Off;
        // A negative state means that EnableMeshRenderer has not run yet, so there is nothing to
        // copy.
        if (cubeRenderersOn_ >= 0) c.EnableMeshRenderer(cubeRenderersOn_ != 0);
    }
    // The end of the list is a valid slot even after earlier cubes were taken, because a cube only
    // moves forward from there.
    c.listSlot = static_cast<int32_t>(collectables.size());
    collectables.emplace_back(&c);
}
