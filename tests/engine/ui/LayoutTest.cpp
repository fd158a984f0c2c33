/*
 * Checks how UI nodes turn anchors, pivots, offsets and sizes into screen pixels, and how a canvas
 * picks its scale. The tests place nodes, run ui().Layout() and compare screenRect(), measured
 * from the bottom-left pixel, with corners worked out by hand. The layout pass has to come after a
 * change of screen or scale settings and before the rects are read. One test builds its tree from
 * JSON through Template instead of in code, and also checks how a missing sprite is reported.
 */
#include <cmath>

#include "UITestSupport.h"
#include "engine/scene/Template.h"

namespace br::test {
namespace {

class LayoutTest : public UIFixture {};

// Compares both corners to within 0.01 pixel, so an error in position or in size shows up; the
// text in what tells which rect failed.
void ExpectRect(const UIRect& r, glm::vec2 min, glm::vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 0.01f) << what;
    EXPECT_NEAR(r.min.y, min.y, 0.01f) << what;
    EXPECT_NEAR(r.max().x, max.x, 0.01f) << what;
    EXPECT_NEAR(r.max().y, max.y, 0.01f) << what;
}

TEST_F(LayoutTest, CanvasScaleKeepsTheReferenceAreaVisible) {
    struct Case {
        glm::vec2 screen;
        CanvasScaleMode mode;
        float match;
        // Screen pixels per canvas unit. With a 1080 x 1920 reference, a 1536 x 2048 screen offers
        // 1536 / 1080 = 1.42 by width and 2048 / 1920 = 1.07 by height: Expand takes the smaller,
        // Shrink the larger. MatchWidthOrHeight goes from width at 0 to height at 1; halfway it is
        // the geometric mean, sqrt(1 * 1.21875) = 1.104 for 1080 x 2340.
        float scale;
    } cases[] = {
        {{540, 960}, CanvasScaleMode::Expand, 0, 0.5f},                      // same aspect as the reference
        {{1080, 2340}, CanvasScaleMode::Expand, 0, 1.0f},                    // tall phone: width decides
        {{1536, 2048}, CanvasScaleMode::Expand, 0, 2048.0f / 1920.0f},       // tablet: height decides
        {{1536, 2048}, CanvasScaleMode::Shrink, 0, 1536.0f / 1080.0f},
        {{1080, 2340}, CanvasScaleMode::MatchWidthOrHeight, 0, 1.0f},
        {{1080, 2340}, CanvasScaleMode::MatchWidthOrHeight, 1, 2340.0f / 1920.0f},
        {{1080, 2340}, CanvasScaleMode::MatchWidthOrHeight, 0.5f, std::sqrt(2340.0f / 1920.0f)},
    };
    for (const Case& c : cases) {
        Input::SetScreenSize(c.screen);
        canvas->SetScaleMode(c.mode);
        canvas->SetMatchWidthOrHeight(c.match);
        ui().Layout();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
        const glm::vec2 size = canvas->size();
        // The size is in canvas units, so the expected scale must turn it back into the screen: on
        // the tablet with Expand, 1440 x 1920 times 1.0667 is 1536 x 2048.
        EXPECT_NEAR(size.x * c.scale, c.screen.x, 0.01f);
        EXPECT_NEAR(size.y * c.scale, c.screen.y, 0.01f);
        // The canvas's own rect covers the screen exactly.
        ExpectRect(canvasObject->GetComponent<RectTransform>()->screenRect(), {0, 0}, c.screen, "canvas");
    }
}

TEST_F(LayoutTest, AnchorsPivotAndSizeGiveScreenRectsAtTwoScreenSizes) {
    // Top-centre panel, a child on its right edge, a stretched frame with 50-unit margins and a
    // box pinned to the bottom-left corner.
    GameObject* top = Node("Top", nullptr, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -40}, {600, 200});
    // A child's anchors refer to its parent's rect. On the 1080 x 1920 canvas Top spans 240..840
    // by 1680..1880, so the anchor is (840, 1780); the pivot on the right edge puts Side at
    // 780..830 by 1755..1805, which halves to the pixels of the first case.
    GameObject* side = Node("Side", top, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {50, 50});
    // With anchors spread over the parent, the size is a difference from the parent's: 1080 - 100
    // = 980 units wide.
    GameObject* frame = Node("Frame", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100});
    GameObject* corner = Node("Corner", nullptr, {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 50});
    auto rectOf = [](GameObject* go) { return go->GetComponent<RectTransform>()->screenRect(); };

    struct Case {
        glm::vec2 screen;
        glm::vec2 top[2], side[2], frame[2], corner[2];
    } cases[] = {
        // 540 x 960: scale 0.5, canvas 1080 x 1920.
        {{540, 960},
         {{120, 840}, {420, 940}},
         {{390, 877.5f}, {415, 902.5f}},
         {{25, 25}, {515, 935}},
         {{10, 15}, {60, 40}}},
        // 1080 x 2340: scale 1, canvas 1080 x 2340; the top panel follows the top edge.
        {{1080, 2340},
         {{240, 2100}, {840, 2300}},
         {{780, 2175}, {830, 2225}},
         {{50, 50}, {1030, 2290}},
         {{20, 30}, {120, 80}}},
    };
    // The same nodes are laid out for both screens without being rebuilt, so a value left over
    // from the first pass would fail the second.
    for (const Case& c : cases) {
        Input::SetScreenSize(c.screen);
        ui().Layout();
        const std::string at = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y)) + " ";
        ExpectRect(rectOf(top), c.top[0], c.top[1], at + "top");
        ExpectRect(rectOf(side), c.side[0], c.side[1], at + "side");
        ExpectRect(rectOf(frame), c.frame[0], c.frame[1], at + "frame");
        ExpectRect(rectOf(corner), c.corner[0], c.corner[1], at + "corner");
        // The anchored positions survive the change of screen.
        EXPECT_EQ(top->GetComponent<RectTransform>()->anchoredPosition(), glm::vec2(0, -40));
        EXPECT_EQ(corner->GetComponent<RectTransform>()->anchoredPosition(), glm::vec2(20, 30));
    }
}

TEST_F(LayoutTest, MovingTheTransformMovesTheAnchoredPosition) {
    // Tweens may drive either: the node's local position (pop-ups) or its anchored position.
    GameObject* go = Node("PopUp", nullptr, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -100}, {400, 300});
    auto* rt = go->GetComponent<RectTransform>();
    ui().Layout();
    const glm::vec3 rest = go->transform()->localPosition();
    go->transform()->SetLocalPosition(rest + glm::vec3(0, -1000, 0));
    // The shift carries over one to one: -100 - 1000 = -1100. Setting the anchored position back
    // must then restore the local position exactly, so the two describe one placement and have to
    // stay in step.
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, -1100));
    rt->SetAnchoredPosition({0, -100});
    EXPECT_EQ(go->transform()->localPosition(), rest);

    // World position is screen pixels: put the node's pivot at a pixel.
    go->transform()->SetPosition({100, 200, 0});
    ui().Layout();
    const UIRect r = rt->screenRect();
    EXPECT_NEAR(r.center().x, 100, 0.01f);
    EXPECT_NEAR(r.max().y, 200, 0.01f);  // pivot at the top edge
    EXPECT_NEAR(r.size.x, 200, 0.01f);   // 400 canvas units at scale 0.5

    // A size set with stretched anchors becomes the matching sizeDelta.
    GameObject* bar = Node("Bar", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100});
    // In x the anchors span the 1080-unit canvas, so 980 is stored as 980 - 1080 = -100; in y they
    // coincide and 120 stays as it is.
    bar->GetComponent<RectTransform>()->SetSize({980, 120});
    EXPECT_EQ(bar->GetComponent<RectTransform>()->sizeDelta(), glm::vec2(-100, 120));
}

TEST_F(LayoutTest, SceneFilesBuildUiTrees) {
    const char* text = R"({"objects": [
      {"name": "Canvas", "id": "canvas", "components": [{"type": "Canvas", "sortingOrder": 2}],
       "children": [
         {"name": "Panel", "id": "panel", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
             "sizeDelta": [0, 300], "anchoredPosition": [0, 40]},
            {"type": "PanelGroup", "alpha": 0.5, "interactable": false},
            {"type": "Image", "color": "#FF8000", "imageType": "Sliced"}],
          "children": [
            {"name": "Label", "components": [
               {"type": "RectTransform", "sizeDelta": [400, 100]},
               {"type": "Text", "text": "Hello", "fontSize": 60, "alignment": "UpperLeft"}]},
            {"name": "Play", "components": [
               {"type": "RectTransform", "sizeDelta": [200, 200]},
               {"type": "Image"},
               {"type": "Button", "pressedScale": 0.9, "onClick": [{"target": "@panel", "method": "Nope"}]}]}]}]}]})";
    std::string error;
    auto tpl = Template::Parse(text, "ui.json", error);
    ASSERT_TRUE(tpl) << error;
    // The onClick entry calls a method named Nope, and instantiation still has to succeed.
    ASSERT_TRUE(InstantiateAll(*tpl, scene(), &error)) << error;
    GameObject* panel = scene().Find("Canvas/Panel");
    ASSERT_TRUE(panel);
    ui().Layout();
    const UIRect r = panel->GetComponent<RectTransform>()->screenRect();
    // At scale 0.5 the offset 40 becomes 20 pixels and the height 300 becomes 150. The width comes
    // from the anchors alone, as sizeDelta.x is 0.
    EXPECT_NEAR(r.min.y, 20, 0.01f);
    EXPECT_NEAR(r.size.y, 150, 0.01f);
    EXPECT_NEAR(r.size.x, 540, 0.01f);
    EXPECT_FLOAT_EQ(panel->GetComponent<PanelGroup>()->alpha(), 0.5f);
    EXPECT_FALSE(panel->GetComponent<PanelGroup>()->interactable());
    EXPECT_EQ(panel->GetComponent<Image>()->type(), ImageType::Sliced);
    // Hex channels are divided by 255, so 80 gives 128 / 255 and not 0.5; without alpha digits the
    // colour is opaque.
    EXPECT_EQ(panel->GetComponent<Image>()->color(), Color(1, 128.0f / 255.0f, 0, 1));
    EXPECT_EQ(scene().Find("Canvas/Panel/Label")->GetComponent<Text>()->alignment(), TextAlign::UpperLeft);
    EXPECT_FLOAT_EQ(scene().Find("Canvas/Panel/Play")->GetComponent<Button>()->pressedScale(), 0.9f);

    // A sprite that does not exist is an error naming the file and the field.
    const char* bad = R"({"name": "X", "components": [{"type": "Image", "sprite": "Sprites/NoSuchSprite"}]})";
    auto badTpl = Template::Parse(bad, "bad.json", error);
    ASSERT_TRUE(badTpl) << error;
    // Parsing accepts the missing sprite, and the failure comes on instantiation. Clearing the
    // string first ensures that the text checked below was written by Instantiate.
    error.clear();
    EXPECT_FALSE(Instantiate(*badTpl, scene(), {}, &error));
    EXPECT_NE(error.find("NoSuchSprite"), std::string::npos) << error;
}

}  // namespace
}  // namespace br::test
