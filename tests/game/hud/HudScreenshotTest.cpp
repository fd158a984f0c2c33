// The in-game panel of the shipped game scene drawn headless on a 540 x 960 phone screen, with
// icons in flight and one target met, kept under build/screenshots/ for people to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/input/Input.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Renderer.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Text.h"
#include "game/core/UIManager.h"
#include "game/hud/InGamePanel.h"
#include "game/hud/TextController.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

constexpr int kW = 540, kH = 960;

class HudScreenshot : public GameFixture {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (!GraphicsDevice::InitHeadless()) GTEST_SKIP() << "no headless OpenGL: " << GraphicsDevice::LastError();
        GameFixture::SetUp();
        Renderer::Get().SetOffscreenTarget(kW, kH);
        Input::SetScreenSize({kW, kH});
    }
    void TearDown() override {
        Input::Reset();
        GameFixture::TearDown();
    }
    // The pixel at a screen point (origin bottom left), from pixels read with rows from the top.
    glm::ivec3 At(glm::vec2 p) const {
        const int x = std::clamp(static_cast<int>(p.x), 0, kW - 1);
        const int y = std::clamp(kH - 1 - static_cast<int>(p.y), 0, kH - 1);
        const uint8_t* c = &px[(static_cast<size_t>(y) * kW + x) * 4];
        return {c[0], c[1], c[2]};
    }
    static glm::vec2 Centre(GameObject* go) { return go->GetComponent<RectTransform>()->screenRect().center(); }

    std::vector<uint8_t> px;
};

TEST_F(HudScreenshot, CountersCountdownAndIconsInFlight) {
    Settings::SetInt("LevelIndex", 14);  // three targets: green, yellow and orange
    LoadGame();
    LevelManager* lm = LevelManager::Instance();
    ASSERT_TRUE(lm && lm->currentLevel) << (lm ? lm->loadError() : "no level manager");
    for (int i = 0; i < 600 && !lm->currentLevel->isLoaded(); ++i) step();
    ASSERT_TRUE(lm->currentLevel->isLoaded());
    lm->OpenLevel();
    UIManager::Instance()->StartGameButton();
    simulate(1.2f);  // the panel has slid in and its counters popped

    InGamePanel* panel = InGamePanel::Instance();
    TextController* tc = TextController::Instance();
    ASSERT_EQ(panel->currentLevel.Get(), lm->currentLevel.Get());
    ItemUI* green = panel->FindItem(ColorType::GREEN);
    ItemUI* orange = panel->FindItem(ColorType::ORANGE);
    ASSERT_TRUE(green && orange && panel->FindItem(ColorType::YELLOW));
    // The countdown label belongs to the level manager's timer; here it shows a time by hand.
    GameObject* time = scene().Find("Canvas/GamePanel/TopPanel/LevelTimePanel/Time");
    ASSERT_TRUE(time);
    time->GetComponent<Text>()->SetText("01:24");
    // The orange target met (a short run of deliveries), and icons on their way to the others.
    orange->Init(orange->image->sprite(), 2, ColorType::ORANGE);
    orange->DecreaseCount();
    orange->DecreaseCount();
    // Both boosters armed (the level manager's list is not read here).
    panel->ShowBoosters({Sprite::Load("Sprites/BoosterTime"), Sprite::Load("Sprites/BoosterSize")});
    simulate(0.6f);  // the orange bounce is over
    for (int i = 0; i < 10; ++i) {
        const ColorType c = i % 2 ? ColorType::YELLOW : ColorType::GREEN;
        tc->SpawnText(panel->GetItemTransform(c), c, [panel, c] { panel->DecreaseCube(c); });
    }
    simulate(0.3f);
    ASSERT_GE(tc->currentCount, 5) << "icons still in flight";

    const auto dir = std::filesystem::path(BR_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Renderer::Get().SaveScreenshot((dir / "hud_in_play.png").string()));
    int w = 0, h = 0;
    ASSERT_TRUE(Renderer::Get().ReadPixels(px, w, h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);

    // The countdown: a dark pill at the top centre with white digits.
    GameObject* pill = scene().Find("Canvas/GamePanel/TopPanel/LevelTimePanel");
    const UIRect pr = pill->GetComponent<RectTransform>()->screenRect();
    EXPECT_GT(pr.min.y, kH * 0.85f) << "at the top of the screen";
    const glm::ivec3 pillEdge = At(pr.min + glm::vec2(pr.size.x * 0.2f, pr.size.y * 0.5f));
    EXPECT_LT(pillEdge.x + pillEdge.y + pillEdge.z, 3 * 110) << "dark behind the digits";
    int white = 0;
    for (float x = pr.min.x; x < pr.max().x; x += 1)
        if (glm::all(glm::greaterThan(At({x, pr.center().y}), glm::ivec3(230)))) ++white;
    EXPECT_GT(white, 12) << "digits across the pill's middle";

    // Each counter: a white tile with its cube icon at the left.
    for (ItemUI* item : {green, orange}) {
        const glm::vec2 icon = Centre(item->image->gameObject());
        const glm::vec2 tile = item->GetComponent<RectTransform>()->screenRect().max() - glm::vec2(10, 10);
        EXPECT_GT(icon.y, kH * 0.8f);
        EXPECT_TRUE(glm::all(glm::greaterThan(At(tile), glm::ivec3(225)))) << "tile corner";
        const glm::ivec3 c = At(icon + glm::vec2(0, -8));  // below the lid: the cube's shaded side
        EXPECT_GT(std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z}), 60) << "a coloured cube, not the tile";
    }
    EXPECT_TRUE(orange->showsDone());
    const UIRect tick = orange->doneImage->GetComponent<RectTransform>()->screenRect();
    int greenPixels = 0, all = 0;
    for (float y = tick.min.y; y < tick.max().y; y += 1)
        for (float x = tick.min.x; x < tick.max().x; x += 1, ++all) {
            const glm::ivec3 c = At({x, y});
            if (c.y > c.x + 40 && c.y > c.z + 40) ++greenPixels;
        }
    EXPECT_GT(greenPixels, all / 3) << "the green done mark";

    // Icons in flight below the counters draw their cube colour.
    int seen = 0;
    for (auto& pool : tc->imageContainer)
        for (auto& icon : pool.images)
            if (icon->activeSelf() && icon->GetComponent<Image>()->alpha() > 0.9f) {
                const glm::ivec3 c = At(glm::vec2(icon->transform()->position()) + glm::vec2(0, -4));
                if (std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z}) > 60) ++seen;
            }
    EXPECT_GE(seen, 3);

    // The booster box at the left under the counters, both slots showing their icons.
    const glm::ivec3 slot = At(Centre(panel->boosterImages[1]->gameObject()));
    EXPECT_GT(std::max({slot.x, slot.y, slot.z}), 150);
}

}  // namespace
}  // namespace br::test
