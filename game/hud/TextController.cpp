/*
 * Turns collect requests into flights of pooled icons. Start fills the pools and subscribes to the
 * game start, which launches SpawnRoutine; SpawnText queues orders, the routine hands them one per
 * tick to Fly, and the end of the flight's tween calls Finish, which runs the order's action.
 * currentCount ties these together: SpawnText raises it, and Finish, or Fly when no icon is free,
 * lowers it. Pooled objects carry no separate flag: inactive means free, so hiding one returns it
 * to its pool.
 */
#include "game/hud/TextController.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/hud/CubeTypeAndSprite.h"

BR_REGISTER_COMPONENT(TextController) {
    t.Field("imageTemplate", &TextController::imageTemplate)
        .Field("plusOneTemplate", &TextController::plusOneTemplate)
        .Field("poolCount", &TextController::poolCount)
        .Field("imageParent", &TextController::imageParent)
        .Field("alphaCurve", &TextController::alphaCurve)
        .Field("textAlphaCurve", &TextController::textAlphaCurve)
        .Field("ballTransform", &TextController::ballTransform);
}

namespace {
const br::Color kWhite = br::Color::White();
br::Color WhiteWithAlpha(float a) { return {kWhite.r, kWhite.g, kWhite.b, a}; }
}  // namespace

void TextController::Start() {
    gameManager = GameManager::Instance();
    cam = br::Camera::main();
    // A canvas below this node wins over one above it; the search takes in inactive objects too.
    canvasRectTransform = gameObject()->GetComponentInChildren<br::Canvas>(true);
    if (!canvasRectTransform) canvasRectTransform = gameObject()->GetComponentInParent<br::Canvas>(true);

    if (CubeTypeAndSprite* sprites = CubeTypeAndSprite::Instance()) {
        for (const ColorTypeSprite& entry : sprites->colorTypeAndSprites) {
            ImageContainer container;
            container.colorType = entry.colorType;
            for (int i = 0; i < poolCount; ++i) {
                br::GameObject* icon = MakeFromTemplate(imageTemplate);
                // A template that fails to load ends this colour's loop, but its container is
                // still stored. With no icons in it, GetTransform returns null and Fly books the
                // cube directly.
                if (!icon) break;
                if (auto* img = icon->GetComponentInChildren<br::Image>(true))
                    img->SetSprite(sprites->GetColorTypeSprite(entry.colorType));
                container.images.emplace_back(icon);
                icon->SetActive(false);
            }
            imageContainer.push_back(std::move(container));
        }
    }
    for (int i = 0; i < kLabelPool; ++i) {
        br::GameObject* label = MakeFromTemplate(plusOneTemplate);
        if (!label) break;
        plusOneContainer.emplace_back(label);
        label->SetActive(false);
    }
    if (gameManager) gameManager->OnGameStart.Subscribe(this, [this] { StartSpawning(); });
}

br::GameObject* TextController::MakeFromTemplate(const std::string& name) {
    std::string error;
    auto tpl = br::Resources::LoadTemplate(name, &error);
    if (!tpl) {
        br::Log::Error("TextController: cannot load template '" + name + "': " + error);
        return nullptr;
    }
    br::InstantiateOptions opt;
    // Icons and labels share this parent; without one they hang under this node.
    opt.parent = imageParent ? imageParent->transform() : transform();
    opt.position = glm::vec3(0.0f);
    opt.rotation = glm::quat(1, 0, 0, 0);
    return br::Instantiate(*tpl, *scene(), opt);
}

void TextController::SpawnText(br::Transform* target, ColorType colorType, std::function<void()> action) {
    // The test comes before the increment: a request that finds 10 out is taken as the eleventh,
    // and one that finds 11 runs its action below.
    if (currentCount <= kMaxWaiting) {
        ++currentCount;
        spawnOrders.push_back({target ? target->gameObject() : nullptr, colorType, std::move(action)});
        return;
    }
    // The queue is full: book the cube without an icon.
    if (action) action();
}

br::Transform* TextController::GetTransform(ColorType colorType) {
    for (ImageContainer& container : imageContainer) {
        if (container.colorType != colorType) continue;
        for (auto& icon : container.images)
            if (icon && !icon->activeSelf()) {
                // Activating the icon is what claims it: a second call in the same frame then
                // skips it and takes the next one.
                icon->SetActive(true);
                return icon->transform();
            }
        // The first container of the colour decides; an icon of another colour is never lent out.
        return nullptr;
    }
    return nullptr;
}

br::Transform* TextController::GetPlusOneTransform() {
    for (auto& label : plusOneContainer)
        if (label && !label->activeSelf()) {
            label->SetActive(true);
            return label->transform();
        }
    br::GameObject* label = MakeFromTemplate(plusOneTemplate);
    if (!label) return nullptr;
    // The new label joins the pool, so later calls can reuse it once its rise has ended and hidden
    // it.
    plusOneContainer.emplace_back(label);
    return label->transform();
}

void TextController::StartSpawning() {
    // A start signal while the routine runs must not launch a second one, which would double the
    // release rate.
    if (spawning()) return;
    routine_ = StartRoutine(SpawnRoutine());
}

bool TextController::spawning() const { return routine_ && scene()->routines().IsRunning(routine_); }

br::Routine TextController::SpawnRoutine() {
    while (true) {
        co_await br::Seconds{kSpawnInterval};
        if (!spawnOrders.empty()) {
            SpawnOrder order = std::move(spawnOrders.front());
            spawnOrders.pop_front();
            Fly(std::move(order));
        }
        // The status is read after the release, so the routine lasts at least one tick. Without a
        // game manager it stops after that tick.
        if (!gameManager || gameManager->gameStatus != GameManager::GameStatus::PLAY) break;
    }
    // An empty id makes spawning() false without asking the scheduler, so the next game start can
    // launch the routine again.
    routine_ = {};
}

void TextController::Fly(SpawnOrder order) {
    // Where the counter was when the order was taken is where the icon lands.
    const glm::vec3 target = order.target ? order.target->transform()->position() : glm::vec3(0.0f);
    // Without a canvas both sizes fall back to 1, which makes the canvas-to-screen ratio 1 and
    // keeps the divisions below off zero.
    const glm::vec2 canvasSize = canvasRectTransform ? canvasRectTransform->size() : glm::vec2(1.0f);
    const glm::vec2 screen = canvasRectTransform ? canvasRectTransform->screenSize() : glm::vec2(1.0f);
    const float scatter = br::Random::Range(kScatterMin, kScatterMax);

    br::Transform* icon = GetTransform(order.colorType);
    if (!icon) {
        // This order was counted in SpawnText but will never reach Finish, so it is counted off
        // here, before its action runs.
        --currentCount;
        if (order.action) order.action();
        return;
    }
    if (br::Random::Value() > 0.5f) RaiseLabel(screen.x, screen.y);

    // Example: a counter at (800, 600) on a 1080 x 1920 screen with a 540 x 960 canvas and scatter
    // 1.5 gives x = 800 * 1.5 * 0.5 = 600 and y = 600 * 0.75 * 0.5 = 225.
    if (auto* rt = icon->gameObject()->GetComponent<br::RectTransform>())
        rt->SetAnchoredPosition({target.x * scatter * canvasSize.x / screen.x,
                                 target.y * kStartHeight * canvasSize.y / screen.y});
    // The last flight left this icon shrunk to zero, so the scale must be restored before reuse.
    // Its alpha starts at 0 so that it does not flash before the fade's first step.
    icon->SetLocalScale(glm::vec3(1.0f));
    br::Image* image = icon->gameObject()->GetComponentInChildren<br::Image>(true);
    if (image) image->SetColor(WhiteWithAlpha(0.0f));

    size_t slot;
    // Slots are indices, so they stay valid when flying_ grows. If slots 0 to 2 are in use and 1
    // finishes, the next order takes 1 and the vector keeps its size.
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        flying_[slot] = std::move(order.action);
    } else {
        slot = flying_.size();
        flying_.push_back(std::move(order.action));
    }
    br::Ref<br::GameObject> iconObject = icon->gameObject();
    auto seq = br::Tween::Sequence();
    seq.Append(br::Tween::Move(icon, target, kFlightTime).SetEase(br::Ease::Linear));
    if (image)
        seq.Join(br::Tween::Value(0.0f, 1.0f, kFlightTime,
                                  [this, image](float p) { image->SetColor(WhiteWithAlpha(alphaCurve.Evaluate(p))); },
                                  image));
    // The shrink is appended, not joined, so it starts on landing and the action runs 0.55 s after
    // take-off.
    seq.Append(br::Tween::Scale(icon, 0.0f, kShrinkTime))
        .OnComplete([this, slot, iconObject] {
            Finish(slot);
            if (iconObject) iconObject->SetActive(false);
        })
        .SetLink(this);
}

void TextController::Finish(size_t slot) {
    --currentCount;
    // The action is moved out and its slot released before it runs, so the bookkeeping is already
    // settled if it calls back into this class. The explicit nullptr matters because a moved-from
    // std::function has an unspecified value.
    std::function<void()> action = std::move(flying_[slot]);
    flying_[slot] = nullptr;
    freeSlots_.push_back(slot);
    if (action) action();
}

void TextController::RaiseLabel(float screenWidth, float screenHeight) {
    br::Transform* label = GetPlusOneTransform();
    if (!label) return;
    // Without a ball to project, the middle of the screen: the camera keeps the ball about there.
    glm::vec3 start(0.5f * screenWidth, 0.5f * screenHeight, 0.0f);
    if (cam && ballTransform) start = cam->WorldToScreenPoint(ballTransform->transform()->position());
    // Screen-space UI lies in the z = 0 plane; the depth of the projection is not needed.
    start.z = 0.0f;
    label->SetPosition(start);
    const float drift = br::Random::Range(-kLabelDrift, kLabelDrift);
    // Drift and rise are shares of the screen: at 1080 x 1920 the label climbs 288 pixels and
    // strays at most 162 to either side.
    const glm::vec3 end = start + glm::vec3(drift * screenWidth, kLabelRise * screenHeight, 0.0f);

    br::Text* text = label->gameObject()->GetComponentInChildren<br::Text>(true);
    if (text) text->SetColor(WhiteWithAlpha(0.0f));
    br::Ref<br::GameObject> labelObject = label->gameObject();
    auto seq = br::Tween::Sequence();
    seq.Append(br::Tween::Move(label, end, kLabelTime).SetEase(br::Ease::Linear));
    if (text)
        seq.Join(br::Tween::Value(0.0f, 1.0f, kLabelTime,
                                  [this, text](float p) { text->SetColor(WhiteWithAlpha(textAlphaCurve.Evaluate(p))); },
                                  text));
    seq.OnComplete([labelObject] {
           if (labelObject) labelObject->SetActive(false);
       })
        .SetLink(this);
}
