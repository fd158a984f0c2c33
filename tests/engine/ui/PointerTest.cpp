/*
 * Drives the UI with simulated presses, drags, taps, keys and typed text, and checks which widget
 * reacts and what it reports. Widgets are placed around the canvas centre, Px turns such canvas
 * offsets into pixels, and the fixture's Press, Drag, Release and Tap feed the pointer. Listeners
 * record into local variables, so counts and values can be compared after each gesture. Together
 * the tests fix the rules for draw order, panel groups, clicks and focus, and for when a control
 * notifies its listeners.
 */
#include "UITestSupport.h"
#include "engine/scene/Template.h"

namespace br::test {
namespace {

// A scene component whose method a button's file calls by name.
struct ClickTarget : Component {
    int hits = 0;
    void Hit() { ++hits; }
};
// Lets a scene file create the component by its type name, and exposes Hit under the string that
// an onClick entry gives as its method.
BR_REGISTER_COMPONENT(ClickTarget) { t.Method("Hit", &ClickTarget::Hit); }

class PointerTest : public UIFixture {
protected:
    // Counts clicks per button.
    Button* CountingButton(const std::string& name, GameObject* parent, glm::vec2 offset, glm::vec2 size, int* clicks) {
        auto* b = Control<Button>(name, parent, offset, size);
        // The listener keeps the raw pointer, so the counter has to outlive any click on the
        // button.
        b->onClick.Subscribe([clicks] { ++*clicks; });
        return b;
    }
};

TEST_F(PointerTest, TopMostWidgetTakesThePress) {
    // A full-screen background image, then A, then B drawn over A's right half.
    Box("Background", nullptr, {0, 0}, {1080, 1920}, Color(0.1f, 0.1f, 0.2f));
    int a = 0, b = 0;
    CountingButton("A", nullptr, {0, 0}, {400, 200}, &a);
    // A covers x -200..200 and B covers 0..400, so a tap at 100 lies in both and one at -150 in A
    // alone. B is added later and therefore draws on top.
    CountingButton("B", nullptr, {200, 0}, {400, 200}, &b);

    Tap(Px({100, 0}));  // inside both: B is on top
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    Tap(Px({-150, 0}));  // A only
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    Tap(Px({0, 600}));  // the background: caught, nobody clicks
    EXPECT_TRUE(ui().IsPointerOverUI());
    EXPECT_EQ(a + b, 2);

    // A graphic that is not a pointer target lets the press through; so does a disabled one.
    auto* cover = Box("Cover", nullptr, {0, 0}, {1080, 1920});
    cover->SetRaycastTarget(false);
    Tap(Px({-150, 0}));
    EXPECT_EQ(a, 2);
    // Pointer targeting goes back on before the component is disabled, so the next tap tests the
    // enabled flag by itself.
    cover->SetRaycastTarget(true);
    cover->SetEnabled(false);
    Tap(Px({-150, 0}));
    EXPECT_EQ(a, 3);
    cover->SetEnabled(true);
    Tap(Px({-150, 0}));
    EXPECT_EQ(a, 3) << "an enabled cover on top takes the press";

    // Children draw over their parent; sibling order decides between siblings.
    cover->gameObject()->SetActive(false);
    int child = 0;
    GameObject* aObj = scene().Find("Canvas/A");
    // The child covers x -50..50, but B still lies above A and its children from 0 onwards, so the
    // tap has to land between -50 and 0.
    CountingButton("Child", aObj, {0, 0}, {100, 100}, &child);
    Tap(Px({-25, 0}));  // the child, centred in A, left of B
    EXPECT_EQ(child, 1);
    EXPECT_EQ(a, 3);
    // The last index makes A draw after its siblings. The tap at 100 is outside the child, so A
    // itself gets the click.
    aObj->transform()->SetSiblingIndex(int(canvasObject->transform()->childCount()) - 1);
    Tap(Px({100, 0}));  // A now draws over B
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 1);
}

TEST_F(PointerTest, PanelGroupsBlockOrPassPressesAsSet) {
    int under = 0, inside = 0;
    CountingButton("Under", nullptr, {-300, 0}, {300, 300}, &under);
    // A pop-up: a full-screen dimmer with a group, and a button in it away from "Under".
    Image* dimmer = Box("Dimmer", nullptr, {0, 0}, {1080, 1920}, Color(0, 0, 0, 0.5f));
    auto* group = dimmer->gameObject()->AddComponent<PanelGroup>();
    // Under covers x -450..-150 and Inside 150..450. They don't overlap, so the tap at -300 shows
    // whether a press gets past the dimmer, and the one at 300 whether the group's own button
    // works.
    CountingButton("Inside", dimmer->gameObject(), {300, 0}, {300, 300}, &inside);

    struct Case {
        bool interactable, blocks;
        int under, inside;  // clicks from one tap on each
        const char* what;
    } cases[] = {
        {true, true, 0, 1, "a normal group: the dimmer catches presses outside its buttons"},
        {false, true, 0, 0, "not interactable: its widgets are deaf and it still blocks what is beneath"},
        {true, false, 1, 0, "not blocking: presses pass through the whole subtree"},
        {false, false, 1, 0, "neither"},
    };
    for (const Case& c : cases) {
        under = inside = 0;
        group->SetInteractable(c.interactable);
        group->SetBlocksRaycasts(c.blocks);
        Tap(Px({-300, 0}));
        Tap(Px({300, 0}));
        EXPECT_EQ(under, c.under) << c.what;
        EXPECT_EQ(inside, c.inside) << c.what;
    }

    // Groups combine down the tree: a deaf outer group silences an inner interactable one.
    group->SetInteractable(false);
    // The last case left blocking off, which by itself keeps the button silent. With blocking on
    // again, a count of zero points to the outer group's interactable flag.
    group->SetBlocksRaycasts(true);
    auto* inner = scene().Find("Canvas/Dimmer/Inside")->AddComponent<PanelGroup>();
    inner->SetInteractable(true);
    inside = 0;
    Tap(Px({300, 0}));
    EXPECT_EQ(inside, 0);
    EXPECT_FALSE(scene().Find("Canvas/Dimmer/Inside")->GetComponent<Button>()->IsInteractable());
}

// A click needs a press and a release on the same button, which must still be interactable at the
// release. Leaving the button and coming back in between does no harm.
TEST_F(PointerTest, ButtonClicksOnReleaseOverItself) {
    int clicks = 0;
    Button* button = CountingButton("Play", nullptr, {0, 0}, {300, 150}, &clicks);
    // The button reaches 75 units up from the centre, so 500 is well clear of it.
    const glm::vec2 on = Px({0, 0}), off = Px({0, 500});

    Press(on);
    EXPECT_EQ(clicks, 0) << "nothing on the press";
    EXPECT_EQ(ui().pressed(), button);
    Release(on);
    EXPECT_EQ(clicks, 1);

    Press(on);
    Drag(off);
    EXPECT_FALSE(button->isPressed()) << "pressed look only while the pointer is over it";
    Release(off);
    EXPECT_EQ(clicks, 1) << "released elsewhere";

    Press(off);
    Drag(on);
    Release(on);
    EXPECT_EQ(clicks, 1) << "the press began elsewhere";

    Press(on);
    Drag(off);
    Drag(on);
    Release(on);
    EXPECT_EQ(clicks, 2) << "back over it before the release";

    Press(on);
    button->SetInteractable(false);
    Release(on);
    EXPECT_EQ(clicks, 2) << "turned deaf while held";
    button->SetInteractable(true);

    // Press and release within one frame (a scripted tap) still clicks.
    Input::BeginFrame();
    Input::PointerDown(on);
    Input::PointerUp(on);
    step();
    EXPECT_EQ(clicks, 3);

    // An inactive button neither clicks nor blocks.
    button->gameObject()->SetActive(false);
    Tap(on);
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(ui().IsPointerOverUI());
}

// The listener stores the hit count it finds when it is called. The file lists Hit twice, so a
// stored 2 shows that both file calls came first; 0 or 1 would mean the listener ran before or
// between them.
TEST_F(PointerTest, SceneFileCallsRunBeforeCodeListeners) {
    const char* text = R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Manager", "id": "manager", "components": [{"type": "ClickTarget"}]},
        {"name": "Play", "components": [
          {"type": "RectTransform", "sizeDelta": [300, 150]}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "@manager", "method": "Hit"},
                                         {"target": "@manager", "method": "Hit"}]}]}]}]})";
    // Takes the fixture's canvas away, so the paths below lead into the tree from the file and no
    // other canvas can catch the tap. Nothing after this may use canvasObject.
    scene().DestroyImmediate(canvasObject);
    std::string error;
    auto tpl = Template::Parse(text, "menu.json", error);
    ASSERT_TRUE(tpl) << error;
    ASSERT_TRUE(InstantiateAll(*tpl, scene(), &error)) << error;
    auto* target = scene().Find("Canvas/Manager")->GetComponent<ClickTarget>();
    auto* button = scene().Find("Canvas/Play")->GetComponent<Button>();
    std::vector<int> seen;
    button->onClick.Subscribe([&] { seen.push_back(target->hits); });
    // Given directly in pixels: the centre of the 540 x 960 screen, where the button sits.
    Tap({270, 480});
    EXPECT_EQ(target->hits, 2);
    EXPECT_EQ(seen, std::vector<int>{2});
}

// Hit testing has to follow the node's whole transform. Turned by 90 degrees, the 400 x 100 box
// covers x -50..50 and y -200..200, so (150, 0) misses and (0, 150) hits.
TEST_F(PointerTest, TurnedAndScaledNodesAreHitWhereTheyShow) {
    int clicks = 0;
    Button* b = CountingButton("Icon", nullptr, {0, 0}, {400, 100}, &clicks);
    b->transform()->SetLocalEulerAngles({0, 0, 90});  // now tall and thin on screen
    Tap(Px({150, 0}));
    EXPECT_EQ(clicks, 0) << "where the unturned rect would be";
    Tap(Px({0, 150}));
    EXPECT_EQ(clicks, 1);
    // A zero scale leaves no area and a transform that has no inverse, so even a tap right on the
    // pivot must count as a miss.
    b->transform()->SetLocalScale({0, 0, 1});  // popped out by a tween
    Tap(Px({0, 0}));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui().IsPointerOverUI());
}

TEST_F(PointerTest, HeldButtonShrinksAboutItsPivot) {
    Button* button = Control<Button>("Play", nullptr, {0, 0}, {300, 150});
    // Measures what is drawn instead of the layout rect: it lays out, rebuilds the mesh and takes
    // the bounds of its vertices. The bounds start inverted, so the first vertex replaces both
    // corners.
    auto extent = [&] {
        ui().Layout();
        const UIMesh& m = ui().BuildMesh();
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (auto& v : m.vertices()) {
            lo = glm::min(lo, v.pos);
            hi = glm::max(hi, v.pos);
        }
        return std::pair(lo, hi);
    };
    const auto [lo0, hi0] = extent();
    Press(Px({0, 0}));
    step(10);  // the feedback eases in over a few frames
    const auto [lo1, hi1] = extent();
    EXPECT_NEAR((hi1.x - lo1.x) / (hi0.x - lo0.x), button->pressedScale(), 1e-3f);
    EXPECT_NEAR((lo1 + hi1).x * 0.5f, (lo0 + hi0).x * 0.5f, 1e-3f) << "shrinks about its centre pivot";
    EXPECT_EQ(button->transform()->localScale(), glm::vec3(1.0f)) << "the Transform is left to tweens";
    Release(Px({0, 0}));
    step(10);
    const auto [lo2, hi2] = extent();
    EXPECT_NEAR(hi2.x - lo2.x, hi0.x - lo0.x, 1e-3f);
}

TEST_F(PointerTest, SliderFollowsThePointerAndReportsChanges) {
    // A 600-unit track with a fill and a handle.
    auto* slider = Control<Slider>("Volume", nullptr, {0, 0}, {600, 60});
    // The size delta is zero, so the fill's width comes from its anchors alone; the slider sets
    // anchorMax.x to its value.
    GameObject* fill = Node("Fill", slider->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    GameObject* handle = Node("Handle", slider->gameObject(), {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60});
    slider->SetFillRect(fill->GetComponent<RectTransform>());
    slider->SetHandleRect(handle->GetComponent<RectTransform>());
    std::vector<float> changes;
    slider->onValueChanged.Subscribe([&](float v) { changes.push_back(v); });

    // The track runs from -300 to 300, so -150 gives (-150 + 300) / 600 = 0.25. The drag to 900
    // would give 2 and is clamped to 1.
    Press(Px({-150, 0}));  // a quarter along
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
    Drag(Px({900, 0}));  // far past the end
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    Drag(Px({950, 0}));  // still clamped: no change to report
    Release(Px({950, 0}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[0], 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(changes[1], 1.0f);

    slider->SetValue(0.3f);
    ui().Layout();
    EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax().x, 0.3f);
    // 600 * 0.3 = 180 units, or 90 pixels at scale 0.5. The handle's centre sits the same 180
    // units from the left end.
    EXPECT_NEAR(fill->GetComponent<RectTransform>()->screenRect().size.x, 600 * 0.3f * 0.5f, 0.01f);
    EXPECT_NEAR(handle->GetComponent<RectTransform>()->screenRect().center().x, Px({-300 + 180, 0}).x, 0.01f);
    slider->SetValue(0.3f);
    slider->SetValueWithoutNotify(0.6f);
    // The three reports are 0.25, 1 and 0.3.
    EXPECT_EQ(changes.size(), 3u) << "same value and WithoutNotify report nothing";
    slider->SetValue(-2.0f);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);

    slider->SetDirection(SliderDirection::RightToLeft);
    // With the direction reversed, the spot that gave 0.25 before reads 1 - 0.25 = 0.75.
    Tap(Px({-150, 0}));
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
    slider->SetInteractable(false);
    // A responsive slider would go to 0.25 here, so an unchanged 0.75 shows that the tap was
    // ignored.
    Tap(Px({150, 0}));
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
}

TEST_F(PointerTest, ToggleFlipsOnClickAndShowsItsTick) {
    auto* toggle = Control<Toggle>("Vibration", nullptr, {0, 0}, {120, 120});
    Image* tick = Box("Tick", toggle->gameObject(), {0, 0}, {80, 80});
    // The tick lies over the middle of the toggle; as it is no pointer target, the taps there land
    // on the toggle itself.
    tick->SetRaycastTarget(false);
    toggle->SetGraphic(tick);
    std::vector<bool> changes;
    toggle->onValueChanged.Subscribe([&](bool v) { changes.push_back(v); });

    EXPECT_TRUE(toggle->isOn());
    Tap(Px({0, 0}));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(tick->enabled());
    Tap(Px({0, 0}));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(tick->enabled());
    toggle->SetIsOn(true);  // unchanged: no report
    // Turns the toggle off silently, which makes the next SetIsOn a real change and gives the
    // third entry in the list.
    toggle->SetIsOnWithoutNotify(false);
    toggle->SetIsOn(true);  // set by code reports like a click
    EXPECT_EQ(changes, (std::vector<bool>{false, true, true}));
    toggle->SetInteractable(false);
    Tap(Px({0, 0}));
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(PointerTest, TextInputTakesTypedTextWhileFocused) {
    auto* field = Control<TextInput>("Name", nullptr, {0, 0}, {600, 100});
    GameObject* labelObj = Node("Label", field->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* label = labelObj->AddComponent<Text>();
    field->SetTextComponent(label);
    // The limit counts characters, not bytes: the text kept below has 5 characters in 6 bytes.
    field->SetCharacterLimit(5);
    std::vector<std::string> ended;
    field->onEndEdit.Subscribe([&](const std::string& s) { ended.push_back(s); });

    ui().TypeText("ignored");  // nothing is focused
    EXPECT_EQ(field->text(), "");
    Tap(Px({0, 0}));
    ASSERT_EQ(ui().focused(), field);
    // Eight characters go in; after the newline is dropped, the limit cuts off the two exclamation
    // marks. A hex escape takes in any hex digits that follow it, so the character after the
    // escaped bytes must not be 0-9 or a-f.
    ui().TypeText("h\xC3\xA9\nllo!!");  // é is one character; the newline is dropped
    EXPECT_EQ(field->text(), "h\xC3\xA9llo");
    ui().Backspace();
    ui().Backspace();
    EXPECT_EQ(field->text(), "h\xC3\xA9l");
    ui().Backspace();
    EXPECT_EQ(field->text(), "h\xC3\xA9");
    // This has to remove both bytes of the é; taking one would leave broken UTF-8 behind.
    ui().Backspace();
    EXPECT_EQ(field->text(), "h");
    Tap(Px({0, 600}));  // a press elsewhere ends editing
    EXPECT_EQ(ui().focused(), nullptr);
    // The whole edit gives one report with the final text; typing and Backspace add none.
    EXPECT_EQ(ended, std::vector<std::string>{"h"});
    EXPECT_EQ(label->text(), "h");

    Tap(Px({0, 0}));
    // Focusing the field again keeps its old text, and the new letter goes to the end, which makes
    // "hi".
    ui().TypeText("i");
    Input::BeginFrame();
    // Return ends editing just as a press elsewhere does: the focus is dropped and the text is
    // reported.
    Input::KeyDown(Key::Return);
    step();
    EXPECT_EQ(ui().focused(), nullptr);
    EXPECT_EQ(ended.back(), "hi");
}

}  // namespace
}  // namespace br::test
