/*
 * Checks how JSON text becomes scene objects: parsing, instantiating, nesting templates, loading
 * scenes by name and building a large template over several steps. Text first becomes a Template,
 * which Instantiate or a TemplateBuild then turns into objects in the fixture's scene. Errors
 * therefore show at two stages: bad syntax, unknown keys and refused nested templates fail the
 * parse, while bad values and dangling references pass it and fail the build, which must then
 * leave no objects behind. The components registered here supply the fields and the method that
 * the JSON names. The resource root is shared static state, so it is set before a test and cleared
 * after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/resources/Resources.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Template.h"
#include "support/EngineFixture.h"

namespace br::test {

enum class Mood { Calm, Angry };

struct Reading {
    Mood mood = Mood::Calm;
    int count = 0;
    // The strings are the JSON keys of one entry in "readings". The visitor is a template
    // parameter, so this struct depends on no particular reader type.
    static void Reflect(auto& r) {
        r("mood", &Reading::mood);
        r("count", &Reading::count);
    }
};

// Holds one field of each kind the reader is tested on. The defaults differ from the values in the
// test JSON, so a field that was skipped shows up as a failed comparison.
struct Spinner : Component {
    float speed = 1;
    int turns = 0;
    bool loud = false;
    std::string label;
    glm::vec3 axis{0, 1, 0};
    Color tint;
    Mood mood = Mood::Calm;
    AnimationCurve curve;
    std::vector<Reading> readings;
    Ref<GameObject> target;
    Ref<Spinner> partner;
    std::vector<Ref<GameObject>> friends;
    int fired = 0;
    // Stays at -1 until Awake runs, which tells "not awake yet" apart from "awoke with turns at
    // its default 0".
    int awokeWithTurns = -1;
    void Fire() { ++fired; }
    void Awake() override { awokeWithTurns = turns; }
};
struct FastSpinner : Spinner {
    float boost = 2;
};

}  // namespace br::test

// The names must stand in the order of the enumerators: "Angry" and the plain number 1 both have
// to read as Mood::Angry, and 2 is past the end.
BR_ENUM_NAMES(br::test::Mood, "Calm", "Angry");

using br::test::FastSpinner;
using br::test::Spinner;
// The using declarations above let the macro take the bare name, which is also the "type" written
// in the JSON. fired and awokeWithTurns are not registered, so a template that names them is
// refused like one with a misspelt field.
BR_REGISTER_COMPONENT(Spinner) {
    t.Field("speed", &Spinner::speed)
        .Field("turns", &Spinner::turns)
        .Field("loud", &Spinner::loud)
        .Field("label", &Spinner::label)
        .Field("axis", &Spinner::axis)
        .Field("tint", &Spinner::tint)
        .Field("mood", &Spinner::mood)
        .Field("curve", &Spinner::curve)
        .Field("readings", &Spinner::readings)
        .Field("target", &Spinner::target)
        .Field("partner", &Spinner::partner)
        .Field("friends", &Spinner::friends)
        .Method("Fire", &Spinner::Fire);
}
// Base<Spinner> brings in the fields and methods registered for Spinner, so only boost is added
// here. Without it "speed" would be an unknown field on a FastSpinner.
BR_REGISTER_COMPONENT(FastSpinner) {
    t.Base<Spinner>().Field("boost", &FastSpinner::boost);
}

namespace br::test {
namespace {

// Gives a test its own resource folder on disk on top of the engine fixture, so templates and
// scenes can be loaded by name as well as parsed from a string.
class TemplateTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The test's name is part of the path, so tests of this fixture with different names do
        // not see each other's files.
        root_ = std::filesystem::temp_directory_path() / ("br-tpl-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "Resources" / "Scenes");
        Resources::SetRoot(root_ / "Resources");
    }
    // Clears the root before the folder it points to is removed, so the static setting does not
    // carry over into a later test.
    void TearDown() override {
        EngineFixture::TearDown();
        Resources::SetRoot({});
        std::filesystem::remove_all(root_);
    }
    // The name is relative to Resources and may hold subfolders, which are created first because
    // ofstream does not create directories. The stream is a temporary, so the file is flushed and
    // closed when the statement ends and can be loaded at once.
    void Write(const std::string& name, const std::string& text) {
        auto p = root_ / "Resources" / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Returns null and fills err on failure. "test.json" is the file name that messages start
    // with. The callback resolves a nested {"template": name} through Resources, so nested names
    // refer to files made with Write.
    std::shared_ptr<Template> Parse(const std::string& text, std::string& err) {
        return Template::Parse(text, "test.json", err,
                               [](const std::string& n, std::string& e) { return Resources::LoadTemplate(n, &e); });
    }
    std::filesystem::path root_;
};

TEST_F(TemplateTest, FieldsOfEveryKindAreRead) {
    std::string err;
    // The parent refers to "@kid" before the child appears in the text, so references can be
    // resolved only once the objects they name exist.
    auto tpl = Parse(R"({
      "name": "Top", "id": "top", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [{ "type": "Spinner", "speed": 2.5, "turns": 3, "loud": true, "label": "hi",
                       "axis": [1, 0, 0], "tint": "#FF000080", "mood": "Angry",
                       "curve": {"keys": [[0, 0], [1, 2, 2, 2]]},
                       "readings": [{"mood": 1, "count": 4}],
                       "target": "@kid", "partner": "@kid", "friends": ["@top", "@kid"] }],
      "children": [{ "name": "Kid", "id": "kid", "active": false,
                     "components": [{ "type": "FastSpinner", "speed": 9, "boost": 3, "enabled": false }] }]
    })", err);
    ASSERT_TRUE(tpl) << err;
    GameObject* go = Instantiate(*tpl, scene());
    ASSERT_TRUE(go);
    auto* s = go->GetComponent<Spinner>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->awokeWithTurns, 3) << "fields are set before Awake";
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_TRUE(s->loud);
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->axis, glm::vec3(1, 0, 0));
    // The last two hex digits are the alpha: 0x80 is 128, so about 0.502 after division by 255.
    EXPECT_NEAR(s->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(s->mood, Mood::Angry);
    // Sampled exactly at the time of the last key, [1, 2, 2, 2], so the result is that key's value
    // 2 whatever the shape between the keys.
    EXPECT_FLOAT_EQ(s->curve.Evaluate(1.0f), 2.0f);
    ASSERT_EQ(s->readings.size(), 1u);
    // Here the enumeration was given as the number 1 rather than by name; both forms are accepted.
    EXPECT_EQ(s->readings[0].mood, Mood::Angry);
    EXPECT_EQ(s->readings[0].count, 4);
    GameObject* kid = go->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(s->target.Get(), kid);
    auto* fast = kid->GetComponent<FastSpinner>();
    ASSERT_TRUE(fast);
    // The field is a Ref<Spinner> and the child carries a FastSpinner, so the lookup must accept a
    // derived component.
    EXPECT_EQ(s->partner.Get(), fast) << "a component reference takes the object's component";
    EXPECT_FALSE(fast->enabled());
    EXPECT_FLOAT_EQ(fast->speed, 9) << "base fields are found through Base<>";
    EXPECT_FALSE(kid->activeSelf());
    EXPECT_EQ(s->friends.size(), 2u);
    EXPECT_EQ(s->friends[0].Get(), go);
    EXPECT_EQ(go->tag(), "Player");
    EXPECT_NEAR(go->transform()->position().y, 2, 1e-5);
    EXPECT_TRUE(s->Invoke("Fire", 0.0f));
    step();
    EXPECT_EQ(s->fired, 1);
    // The result tells whether the name was found. It is true here although the component is
    // disabled and its object inactive.
    EXPECT_TRUE(fast->Invoke("Fire", 0.0f)) << "methods are found through the base";
}

struct BadCase {
    const char* text;
    const char* expect;  // a piece of the message
};

TEST_F(TemplateTest, BadFilesFailWithFileAndPathAndLeaveNothing) {
    const BadCase cases[] = {
        {"{ \"name\": \"A\",\n  \"components\": [ }", "test.json:2:"},
        {R"({"name": "A", "colour": 1})", "/colour: unknown key"},
        {R"({"components": [{"type": "Nope"}]})", "/components/0/type: unknown component type 'Nope'"},
        {R"({"components": [{"type": "Spinner", "sped": 1}]})", "/components/0/sped: component 'Spinner' has no field"},
        {R"({"layer": "NoSuchLayer"})", "unknown layer"},
        {R"({"position": [1, 2]})", "/position: expected an array of 3 numbers"},
        {R"({"children": [{"template": "Missing/Thing"}]})", "/children/0/template: template 'Missing/Thing'"},
        {R"({"children": [{"template": "../escape"}]})", "name refused"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(Parse(c.text, err)) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
    }
    // Errors found only while building (a bad value, a dangling reference) roll the whole build back.
    const BadCase buildCases[] = {
        {R"({"components": [{"type": "Spinner", "speed": "fast"}], "children": [{"name": "x"}]})",
         "/components/0/speed: expected a number"},
        {R"({"components": [{"type": "Spinner", "target": "@ghost"}]})", "no object with id 'ghost'"},
        {R"({"components": [{"type": "Spinner", "mood": "Sleepy"}]})", "unknown enumeration value"},
        {R"({"components": [{"type": "Spinner", "turns": 1.5}]})", "expected an integer"},
    };
    // This parent is the one object expected after each failed build. It stays through the whole
    // loop, so objects left by one case would also upset the counts of the next.
    GameObject* parent = scene().CreateGameObject("parent");
    for (const auto& c : buildCases) {
        std::string err;
        auto tpl = Parse(c.text, err);
        // The text itself must be accepted, otherwise the case would not reach the build stage it
        // is meant to test.
        ASSERT_TRUE(tpl) << err;
        InstantiateOptions opt;
        opt.parent = parent->transform();
        EXPECT_EQ(Instantiate(*tpl, scene(), opt, &err), nullptr);
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
        EXPECT_EQ(scene().ObjectCount(), 1u) << "nothing half-built is left";
        EXPECT_EQ(parent->transform()->childCount(), 0u);
    }
}

// Files a hostile hand could place at any template or scene: each is one error line, never an
// abort, an exception or a stack overflow.
TEST_F(TemplateTest, HostileFilesAreRefusedWithAnError) {
    // Each pass of the first loop opens an array and an object inside it, and the second loop
    // closes them in reverse, so the text is well formed and its depth is the sole reason to
    // refuse it.
    std::string deepChildren = "{\"name\": \"0\"";
    for (int i = 0; i < 3000; ++i) deepChildren += ", \"children\": [{\"name\": \"n\"";
    for (int i = 0; i < 3000; ++i) deepChildren += "}]";
    deepChildren += "}";
    std::string deepArrays = R"({"components": [{"type": "Spinner", "axis": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}]}";
    // Nesting as deep as a file may go (children under children) still reads.
    std::string allowedDepth = "{\"name\": \"0\"";
    // Counts from 1 because the root object is already the first level: with a limit of 3, two
    // children are added below it, giving three nested objects.
    for (int i = 1; i < Template::kMaxChildDepth; ++i) allowedDepth += ", \"children\": [{\"name\": \"n\"";
    for (int i = 1; i < Template::kMaxChildDepth; ++i) allowedDepth += "}]";
    allowedDepth += "}";
    std::string err;
    ASSERT_TRUE(Parse(allowedDepth, err)) << err;

    struct Case {
        // A std::string rather than a char pointer, because some cases contain a NUL byte and a
        // pointer would end the text there.
        std::string text;
        const char* expect;
    };

    // Positions are line and column. In the first case the number 1e400 fills columns 28 to 32 and
    // the error names its last character; in the NUL case the valid object takes 13 characters, so
    // the NUL is at column 14.
    const Case cases[] = {
        {R"({"name": "A", "position": [1e400, 0, 0]})", "test.json:1:32: number overflow"},
        {R"({"components": [{"type": "Spinner", "speed": -1e400}]})", "number overflow"},
        {deepChildren, "nested deeper than"},
        {deepArrays, "nested deeper than"},
        {std::string(R"({"name": "A"})") + '\0' + "garbage", "test.json:1:14: a NUL byte"},
        {std::string(R"({"name": "A)") + '\0' + "\"}", "NUL"},
        {"{\"name\": \"\xff\xfe\"}", "test.json:1:"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Parse(c.text, err)) << c.text.substr(0, 60);
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err.substr(0, 200);
    }
    // Values that do not fit their field are found while building: nothing is left half-built.
    const Case fields[] = {
        {R"({"components": [{"type": "Spinner", "speed": 1e300}]})", "/components/0/speed: number 1e+300 is out of range"},
        {R"({"components": [{"type": "Spinner", "turns": 2147483648}]})", "/components/0/turns: integer 2147483648 is out of range"},
        {R"({"components": [{"type": "Spinner", "mood": 2}]})", "/components/0/mood: no enumeration value 2"},
        {R"({"components": [{"type": "Spinner", "axis": [0, 1e39, 0]}]})", "/components/0/axis: number 1e+39 is out of range"},
    };
    // Each value is valid JSON but just does not fit its field: 1e300 and 1e39 are finite doubles
    // beyond the float range of about 3.4e38, 2147483648 is one more than a 32-bit int holds, and
    // mood 2 has no enumerator.
    for (const auto& c : fields) {
        auto tpl = Parse(c.text, err);
        ASSERT_TRUE(tpl) << err;
        EXPECT_EQ(Instantiate(*tpl, scene(), InstantiateOptions{}, &err), nullptr) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err.substr(0, 200);
        EXPECT_EQ(scene().ObjectCount(), 0u);
    }
}

// Cycles and overlong chains must be caught while loading, since following them would otherwise
// not end or would nest without bound. A and B form a cycle through two files, which a check
// against the direct parent alone would miss.
TEST_F(TemplateTest, TemplatesThatPlaceThemselvesAreRefused) {
    Write("Items/Self.json", R"({"name": "Self", "children": [{"template": "Items/Self"}]})");
    Write("Items/A.json", R"({"name": "A", "children": [{"template": "Items/B"}]})");
    Write("Items/B.json", R"({"name": "B", "children": [{"template": "Items/A"}]})");
    // A chain longer than the limit, without a cycle.
    struct Case {
        std::string text;
        const char* expect;
    };
    // The loop includes the limit itself, and the file after it ends the chain. With a limit of 4,
    // Chain0 to Chain4 each place the next and Chain5 is the end, so loading Chain0 meets 5 nested
    // templates, one too many.
    for (int i = 0; i <= Template::kMaxNestedTemplates; ++i)
        Write("Items/Chain" + std::to_string(i) + ".json",
              R"({"name": "C", "children": [{"template": "Items/Chain)" + std::to_string(i + 1) + R"("}]})");
    Write("Items/Chain" + std::to_string(Template::kMaxNestedTemplates + 1) + ".json", R"({"name": "End"})");
    const Case cases[] = {
        {"Items/Self", "places itself"},
        {"Items/A", "places itself"},
        {"Items/Chain0", "more than"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(Resources::LoadTemplate(c.text, &err)) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.text << " got: " << err.substr(0, 300);
    }
    std::string err;
    // Starting two files further on leaves one nested template fewer than the limit, so the depth
    // is counted from the file being loaded and not from the start of the chain.
    EXPECT_TRUE(Resources::LoadTemplate("Items/Chain2", &err)) << "a chain within the limit reads: " << err.substr(0, 300);
}

TEST_F(TemplateTest, InstantiatePlacementOptions) {
    std::string err;
    auto tpl = Parse(R"({"name": "T", "position": [0, 1, 0]})", err);
    ASSERT_TRUE(tpl);
    GameObject* parent = scene().CreateGameObject("p");
    parent->transform()->SetLocalPosition({10, 0, 0});

    // The template's own position (0, 1, 0) is taken relative to the parent at x = 10, so the
    // world x becomes 10.
    InstantiateOptions local;
    local.parent = parent->transform();
    GameObject* a = Instantiate(*tpl, scene(), local);
    EXPECT_NEAR(a->transform()->position().x, 10, 1e-5) << "local placement kept under the parent";

    InstantiateOptions world = local;
    // Now (0, 1, 0) is the world position: the object is still parented, and its world x stays 0
    // despite the parent's offset of 10.
    world.worldPositionStays = true;
    GameObject* b = Instantiate(*tpl, scene(), world);
    EXPECT_NEAR(b->transform()->position().x, 0, 1e-5) << "world placement kept";
    EXPECT_EQ(b->transform()->parent(), parent->transform());

    // glm's quaternion constructor takes w first, so (1, 0, 0, 0) is the identity rotation.
    GameObject* c = Instantiate(*tpl, scene(), glm::vec3(3, 4, 5), glm::quat(1, 0, 0, 0), parent->transform());
    EXPECT_NEAR(c->transform()->position().z, 5, 1e-5);
}

TEST_F(TemplateTest, NestedTemplatesAndSceneReloadByName) {
    Write("Items/Wheel.json", R"({"name": "Wheel", "id": "w", "components": [{"type": "Spinner", "target": "@w"}]})");
    // The name and position written beside "template" replace those of the nested root, which is
    // why the wheel is found below as "Car/FrontWheel" and not as "Wheel".
    Write("Scenes/Main.json", R"({"objects": [
        {"name": "Car", "children": [{"template": "Items/Wheel", "name": "FrontWheel", "position": [0, 0, 1]}]},
        {"name": "Sun"}
    ]})");
    ASSERT_TRUE(Engine::Get().LoadScene("Main"));
    Scene* first = Engine::Get().ActiveScene();
    GameObject* wheel = first->Find("Car/FrontWheel");
    ASSERT_TRUE(wheel);
    auto* s = wheel->GetComponent<Spinner>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->target.Get(), wheel) << "ids inside the nested template resolve inside it";
    Ref<Spinner> old(s);
    // The component is passed as a parameter and not captured: parameters are copied into the
    // coroutine frame, while captures live in the lambda object, which is a temporary and gone
    // after this statement, long before the routine resumes.
    s->StartRoutine([](Spinner* self) -> Routine {
        for (;;) {
            self->turns++;
            co_await NextFrame{};
        }
    }(s));

    // The reload is carried out during the step. After it first, wheel and s dangle; only the Ref
    // may still be asked, and it reads as empty.
    Engine::Get().RequestReload();
    step();
    EXPECT_FALSE(old) << "the old scene's components are gone after a reload";
    Scene* second = Engine::Get().ActiveScene();
    ASSERT_TRUE(second->Find("Car/FrontWheel"));
    // The routine raised turns on the old component, so 0 shows that this one was built afresh and
    // that no routine was carried over to it.
    EXPECT_EQ(second->FindObjectOfType<Spinner>()->turns, 0);
    EXPECT_EQ(second->routines().Count(), 0u);
    EXPECT_EQ(second->roots().size(), 2u);
}

// A crowd of ten spinners under "Crowd", with a sibling after it and a reference out of the crowd.
std::string CrowdText(const std::string& tenth) {
    // Each of the nine entries ends with a comma, so tenth must be one complete object without a
    // trailing comma. The total is 13 objects (Top, Crowd, After and ten children) plus whatever
    // tenth nests.
    std::string kids;
    for (int i = 0; i < 9; ++i)
        kids += R"({"name": "K)" + std::to_string(i) + R"(", "components": [{"type": "Spinner", "target": "@top"}]},)";
    return R"({"name": "Top", "id": "top", "children": [
        {"name": "Crowd", "children": [)" + kids + tenth + R"(]},
        {"name": "After", "components": [{"type": "Spinner"}]}]})";
}

TEST_F(TemplateTest, BuildInStepsSpreadsCrowdedNodesInTemplateOrder) {
    std::string err;
    auto tpl = Parse(CrowdText(R"({"name": "K9", "children": [{"name": "Leaf"}]})"), err);
    ASSERT_TRUE(tpl) << err;
    EXPECT_EQ(tpl->objectCount(), 14u);

    // With deferOver at 4, the ten children of Crowd are put off to later steps, while Top's two
    // children are built straight away.
    TemplateBuild build(tpl, scene(), {}, /*deferOver=*/4);
    EXPECT_FALSE(build.Step(3));
    GameObject* top = build.root();
    ASSERT_TRUE(top);
    Transform* crowd = top->transform()->Find("Crowd");
    ASSERT_TRUE(crowd);
    EXPECT_EQ(build.built(), 3u) << "Top, Crowd and After; the crowd's children wait";
    EXPECT_EQ(crowd->childCount(), 0u);
    EXPECT_TRUE(top->transform()->Find("After"));
    top->SetActive(false);  // the rest is built hidden

    // The loop records the count after each unfinished step. The finishing step returns true and
    // leaves the loop unrecorded, hence the extra push after it. That last step makes K8, K9 and
    // Leaf.
    std::vector<size_t> children;
    while (!build.Step(4)) children.push_back(crowd->childCount());
    children.push_back(crowd->childCount());
    EXPECT_EQ(children, (std::vector<size_t>{4, 8, 10})) << "four objects a step; K9 brings its leaf";
    EXPECT_TRUE(build.done());
    EXPECT_EQ(build.built(), tpl->objectCount());
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(crowd->GetChild(i)->gameObject()->name(), "K" + std::to_string(i));
    auto* k0 = crowd->GetChild(0)->gameObject()->GetComponent<Spinner>();
    EXPECT_EQ(k0->target.Get(), top) << "a reference out of the crowd resolves";
    // Awake waits for the object to become active in the hierarchy, so hiding the root between
    // steps holds it back for the parts built later, until SetActive(true) below.
    EXPECT_EQ(k0->awokeWithTurns, -1) << "built below a hidden root: no Awake yet";
    top->SetActive(true);
    EXPECT_EQ(k0->awokeWithTurns, 0);

    // Nothing crowded: everything in the first step, like Instantiate.
    TemplateBuild whole(tpl, scene(), {}, /*deferOver=*/64);
    // A budget of 1 still yields all 14 objects: the step count limits the deferred children only,
    // and with the threshold at 64 there are none.
    EXPECT_TRUE(whole.Step(1));
    EXPECT_EQ(whole.built(), 14u);
}

TEST_F(TemplateTest, BuildInStepsFailingLateLeavesNothing) {
    std::string err;
    // The dangling reference sits on the tenth child, so the build fails only after most of the
    // crowd exists and has a lot to take back.
    auto tpl = Parse(CrowdText(R"({"name": "K9", "components": [{"type": "Spinner", "target": "@nobody"}]})"), err);
    ASSERT_TRUE(tpl) << err;
    const size_t before = scene().roots().size();
    TemplateBuild build(tpl, scene(), {}, /*deferOver=*/4);
    EXPECT_FALSE(build.Step(3));
    // Held as a Ref because the failing build destroys the root; a raw pointer could not be tested
    // afterwards.
    Ref<GameObject> top(build.root());
    // Step also returns true when the build has failed, so this loop ends either way and failed()
    // must be asked to tell the two outcomes apart.
    while (!build.Step(4)) {
    }
    EXPECT_TRUE(build.failed());
    EXPECT_NE(build.error().find("nobody"), std::string::npos) << build.error();
    EXPECT_FALSE(top) << "what was built is gone";
    EXPECT_EQ(build.root(), nullptr);
    EXPECT_EQ(scene().roots().size(), before);

    // The root destroyed between steps: the build stops with an error.
    TemplateBuild cut(tpl, scene(), {}, /*deferOver=*/4);
    cut.Step(3);
    // DestroyImmediate removes the root at once, so the next step already finds it missing. Its
    // waiting children have no place to go, and the build must fail rather than touch freed
    // objects.
    scene().DestroyImmediate(cut.root());
    EXPECT_TRUE(cut.Step(4));
    EXPECT_TRUE(cut.failed());
}

TEST_F(TemplateTest, DetachedChildrenAreBuiltByTheirOwnBuildWhileTheFirstKeepsItsPace) {
    std::string err;
    auto tpl = Parse(CrowdText(R"({"name": "K9"})"), err);
    ASSERT_TRUE(tpl) << err;
    // Records the progress before each step and once more after the last. Children handed to
    // another build count like built ones, so both kinds of build can be compared. For these 13
    // objects the sequence is 3, 7, 11, 13.
    auto paces = [&](TemplateBuild& build) {
        std::vector<size_t> out;
        do out.push_back(build.built() + build.handed());
        while (!build.Step(4));
        out.push_back(build.built() + build.handed());
        return out;
    };
    TemplateBuild plain(tpl, scene(), {}, /*deferOver=*/4);
    plain.Step(3);
    const std::vector<size_t> plainPace = paces(plain);

    TemplateBuild build(tpl, scene(), {}, /*deferOver=*/4);
    std::unique_ptr<TemplateBuild> part;
    // Must be set before the first Step, since it is called within that step, once the uncrowded
    // objects exist and before the crowd's children are started.
    build.OnFirstPart([&](TemplateBuild& b) {
        EXPECT_EQ(b.built(), 3u) << "the callback comes before any waiting child";
        // Detach gives the caller a build of its own for the children waiting under that object,
        // or null if it refuses. The caller owns it and has to step it; the first build will not
        // make those children.
        part = b.Detach(b.root()->transform()->Find("Crowd")->gameObject());
    });
    build.Step(3);
    ASSERT_TRUE(part);
    EXPECT_EQ(paces(build), plainPace) << "passed over at the pace building them took";
    EXPECT_TRUE(build.done());
    EXPECT_EQ(build.built(), 3u);
    EXPECT_EQ(build.handed(), 10u);
    Transform* crowd = build.root()->transform()->Find("Crowd");
    // The first build is done and yet the crowd is empty: done() covers its own share, not the
    // part it handed out.
    EXPECT_EQ(crowd->childCount(), 0u);

    EXPECT_EQ(part->waiting(), 10u);
    ASSERT_EQ(part->waitingNodes().size(), 10u);
    EXPECT_EQ(part->waitingNodes()[0].name, "K0");
    // The part runs on after the build it came from has finished. Four of the ten are made, so six
    // wait and K4 becomes the first of them.
    EXPECT_FALSE(part->Step(4));
    EXPECT_EQ(crowd->childCount(), 4u);
    EXPECT_EQ(part->waiting(), 6u);
    EXPECT_EQ(part->waitingNodes()[0].name, "K4");
    // A budget larger than what is left simply finishes the build.
    EXPECT_TRUE(part->Step(100));
    ASSERT_EQ(crowd->childCount(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(crowd->GetChild(i)->gameObject()->name(), "K" + std::to_string(i));
    EXPECT_EQ(crowd->GetChild(0)->gameObject()->GetComponent<Spinner>()->target.Get(), build.root())
        << "a reference out of the crowd still resolves";

    // Children with children of their own are not handed out: the build makes them as before.
    auto deep = Parse(CrowdText(R"({"name": "K9", "children": [{"name": "Leaf"}]})"), err);
    ASSERT_TRUE(deep) << err;
    TemplateBuild kept(deep, scene(), {}, /*deferOver=*/4);
    bool refused = false;
    kept.OnFirstPart([&](TemplateBuild& b) {
        // One child with a child of its own is enough to refuse the whole crowd. The refusal
        // changes nothing in the build, which goes on to make all 14 objects itself.
        refused = !b.Detach(b.root()->transform()->Find("Crowd")->gameObject());
    });
    while (!kept.Step(4)) {
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(kept.built(), deep->objectCount());
}

// A failed load reports false but still leaves an active scene, so code that asks for ActiveScene
// afterwards gets an empty scene rather than null.
TEST_F(TemplateTest, MissingSceneLeavesAnEmptyScene) {
    EXPECT_FALSE(Engine::Get().LoadScene("Nowhere"));
    ASSERT_TRUE(Engine::Get().ActiveScene());
    EXPECT_EQ(Engine::Get().ActiveScene()->ObjectCount(), 0u);
}

}  // namespace
}  // namespace br::test
