/*
 * Builds the scene in SetUp, lets one frame start all components, and only then sets the status to
 * PLAY. Tests queue requests or change fields after that and call StartPlay when icon release
 * should begin. The pointers kept in the fixture refer to objects in the current scene, and the
 * small query helpers read their state directly without advancing time.
 */
#pragma once
// A small in-game HUD built in code for the HUD tests: a 1080 x 1920 screen (canvas scale 1, so
// canvas units are pixels), a top panel with three counters along its top edge, a two-slot
// booster box, the colour-to-icon list for all eight colours, the flying-icon controller with
// the shipped icon and label templates, and a game manager in PLAY.
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/hud/CubeTypeAndSprite.h"
#include "game/hud/InGamePanel.h"
#include "game/hud/ItemUI.h"
#include "game/hud/TextController.h"
#include "support/GameFixture.h"

namespace br::test {

inline constexpr ColorType kAllColors[] = {ColorType::BLACK,  ColorType::BLUE, ColorType::GREEN,  ColorType::ORANGE,
                                           ColorType::PURPLE, ColorType::RED,  ColorType::YELLOW, ColorType::MULTI};

// The members are filled by SetUp and do not own what they point to. A derived fixture must call
// this SetUp before using any of them.
class HudFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Input state is static, so it is cleared before and after each test to keep touches and
        // screen size from carrying over. The size is set before the canvas is created.
        Input::Reset();
        Input::SetScreenSize({1080, 1920});
        gm = scene().CreateGameObject("GameManager")->AddComponent<GameManager>();

        GameObject* canvasGo = scene().CreateGameObject("Canvas");
        canvas = canvasGo->AddComponent<Canvas>();
        GameObject* hud = Stretch("HUD", canvasGo->transform());
        sprites = hud->AddComponent<CubeTypeAndSprite>();
        for (ColorType c : kAllColors)
            sprites->colorTypeAndSprites.push_back({c, Sprite::Load("Sprites/Cube_" + EnumName(c))});

        GameObject* top = Stretch("TopPanel", hud->transform());
        group = top->AddComponent<PanelGroup>();
        panel = hud->AddComponent<InGamePanel>();
        panel->inGameTopPanel = top;
        panel->inGameTopPanelCanvasGroup = group;
        panel->animationTime = 0.3f;
        panel->itemAnimationTime = 0.15f;
        for (int i = 0; i < 3; ++i) panel->targetItems.emplace_back(MakeCounter(top->transform(), i));
        GameObject* box = scene().CreateGameObject("Boosters", top->transform());
        panel->activeBoosterPanel = box->AddComponent<RectTransform>();
        for (int i = 0; i < 2; ++i) {
            GameObject* slot = scene().CreateGameObject("Slot" + std::to_string(i), box->transform());
            slot->AddComponent<RectTransform>();
            panel->boosterImages.emplace_back(slot->AddComponent<Image>());
        }

        GameObject* icons = Stretch("FlyingIcons", hud->transform());
        // All fields are set before step(), because the pools are made then: ten icons for each of
        // the eight colours.
        tc = hud->AddComponent<TextController>();
        tc->imageTemplate = "UI/FlyingIcon";
        tc->plusOneTemplate = "UI/PlusOne";
        tc->poolCount = 10;
        tc->imageParent = icons;
        // Icons fade in from 0 to 1 over their flight, while the labels' curve runs the other way.
        tc->alphaCurve = AnimationCurve::Linear(0, 0, 1, 1);
        tc->textAlphaCurve = AnimationCurve::Linear(0, 1, 1, 0);
        step();  // Start: pools made
        // The status is assigned directly, without the start event, so queued orders stay put
        // until StartPlay.
        gm->gameStatus = GameManager::GameStatus::PLAY;
    }
    void TearDown() override {
        Input::Reset();
        GameFixture::TearDown();
    }

    GameObject* Stretch(const std::string& name, Transform* parent) {
        GameObject* go = scene().CreateGameObject(name, parent);
        auto* rt = go->AddComponent<RectTransform>();
        // Anchors at opposite corners with a zero size delta give the node exactly its parent's
        // rectangle.
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
        return go;
    }
    // Counter i: 240 x 240 at the panel's top, 300 units apart, label and done mark inside.
    ItemUI* MakeCounter(Transform* parent, int i) {
        GameObject* go = scene().CreateGameObject("Item" + std::to_string(i), parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors({0.5f, 1}, {0.5f, 1});
        rt->SetSizeDelta({240, 240});
        // Offsets are -300, 0 and 300 from the middle of the top edge. On the 1080 wide screen
        // that puts the counters at x 240, 540 and 840, 60 units apart for a width of 240.
        rt->SetAnchoredPosition({-300.0f + 300.0f * static_cast<float>(i), -200});
        auto* item = go->AddComponent<ItemUI>();
        item->image = go->AddComponent<Image>();
        GameObject* label = scene().CreateGameObject("Count", go->transform());
        label->AddComponent<RectTransform>();
        item->countText = label->AddComponent<Text>();
        GameObject* done = scene().CreateGameObject("Done", go->transform());
        done->AddComponent<RectTransform>();
        item->doneImage = done->AddComponent<Image>();
        // The done mark starts hidden, so a new counter shows its number.
        done->SetActive(false);
        return item;
    }
    // The index is not checked and must be 0 to 2.
    ItemUI* Counter(int i) const { return panel->targetItems[static_cast<size_t>(i)].Get(); }
    // True only when the number is on and the done mark is off, so a counter showing both or
    // neither fails. Hidden parents are not taken into account.
    bool ShowsNumber(const ItemUI* item) const {
        return item->countText->gameObject()->activeSelf() && !item->doneImage->gameObject()->activeSelf();
    }
    // Counts over all colour pools of the fixture's own controller; icons of another controller
    // made by a test are not included.
    int ActiveIcons() const {
        int n = 0;
        for (auto& c : tc->imageContainer)
            for (auto& icon : c.images)
                if (icon && icon->activeSelf()) ++n;
        return n;
    }
    // Fires the start event, whose listeners have run by the time this returns.
    void StartPlay() { gm->OnGameStart.Invoke(); }

    GameManager* gm = nullptr;
    Canvas* canvas = nullptr;
    CubeTypeAndSprite* sprites = nullptr;
    PanelGroup* group = nullptr;
    InGamePanel* panel = nullptr;
    TextController* tc = nullptr;
};

}  // namespace br::test
