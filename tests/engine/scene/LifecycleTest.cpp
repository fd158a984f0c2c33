/*
 * Drives a scene frame by frame and compares the order of component callbacks with an expected
 * trace. Tracer components write to one log, reached through a global pointer that the fixture
 * sets before each test body; tests clear that log to drop setup noise, step the engine, then
 * compare the joined lines. Other tests use the same scene for refs, lookups, tags and application
 * notices. The last part builds objects from JSON with two registered components, whose static
 * flags report what the first Awake could find.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

// Tracer callbacks dereference this without a check, so it must point to a log before a Tracer is
// added: AddComponent on an active object already calls Awake.
TraceLog* g_log = nullptr;

struct Tracer : Component {
    std::string tag = "t";
    void Awake() override { g_log->Add(tag + ".Awake"); }
    void OnEnable() override { g_log->Add(tag + ".OnEnable"); }
    void Start() override { g_log->Add(tag + ".Start"); }
    // The three per-frame hooks log in frames 1 and 2 only, which keeps traces short; a test
    // stepping further sees no more of these lines.
    void FixedUpdate() override {
        if (Time::frameCount <= 2) g_log->Add(tag + ".Fixed");
    }
    void Update() override {
        if (Time::frameCount <= 2) g_log->Add(tag + ".Update");
    }
    void LateUpdate() override {
        if (Time::frameCount <= 2) g_log->Add(tag + ".Late");
    }
    void OnDisable() override { g_log->Add(tag + ".OnDisable"); }
    void OnDestroy() override { g_log->Add(tag + ".OnDestroy"); }
};

// Overrides nothing per frame: never walked by the frame loop.
struct Quiet : Component {};

class LifecycleTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_log = &log;
        // The expected traces hold one Fixed for a started component in a frame, which depends on
        // this step length.
        Time::fixedDeltaTime = 1.0f / 60.0f;
    }
    // The tag is set after AddComponent returns, so on an active object Awake and OnEnable are
    // logged as "t", and only later callbacks carry the name. Under an inactive parent both come
    // later and use the name.
    Tracer* Make(const std::string& name, GameObject* go = nullptr) {
        if (!go) go = scene().CreateGameObject(name);
        auto* t = go->AddComponent<Tracer>();
        t->tag = name;
        return t;
    }
    TraceLog log;
};

TEST_F(LifecycleTest, CallbacksRunInTheFrameOrder) {
    GameObject* go = scene().CreateGameObject("A");
    auto* t = go->AddComponent<Tracer>();
    t->tag = "a";  // Awake and OnEnable already ran inside AddComponent, with the default tag
    EXPECT_EQ(log.Joined(), "t.Awake t.OnEnable");
    log.lines.clear();
    step(2);
    // Frame 1: the fixed step runs before Start, so a new component's first FixedUpdate is in frame 2.
    EXPECT_EQ(log.Joined(), "a.Start a.Update a.Late a.Fixed a.Update a.Late");
    log.lines.clear();
    scene().Destroy(go);
    EXPECT_TRUE(log.lines.empty()) << "destruction waits for the end of the frame";
    // Both refs are taken after Destroy but before the frame ends, so they start out live and go
    // empty during the next step.
    Ref<GameObject> ref(go);
    Ref<Tracer> cref(t);
    EXPECT_TRUE(ref);
    step();
    EXPECT_EQ(log.Joined(), "a.OnDisable a.OnDestroy");
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    EXPECT_EQ(cref.Get(), nullptr);
}

// Get() is the query that may give null; -> and * on an empty or dead ref are programmer's errors.
TEST_F(LifecycleTest, DereferencingAnEmptyOrDeadRefAsserts) {
    // The hook lambda captures nothing, so it can only write to a static; that outlives a run of
    // the test, hence the clear.
    static std::vector<std::string> failed;
    failed.clear();
    const AssertHook previous =
        SetAssertHook([](const char*, const char*, int, const std::string& message) { failed.push_back(message); });
    GameObject* go = scene().CreateGameObject("G");
    Ref<GameObject> ref(go), empty;
    (void)ref.operator->();
    (void)&*ref;
    EXPECT_TRUE(failed.empty()) << "a live ref dereferences";
    scene().Destroy(go);
    step();
    (void)ref.operator->();  // the hook returns: the pointers are not used
    (void)empty.operator->();
    // The previous hook goes back before the checks, so asserts from here on are no longer
    // collected in the list.
    SetAssertHook(previous);
    EXPECT_EQ(failed, (std::vector<std::string>{"dereferenced a ref whose object is destroyed",
                                                "dereferenced an empty ref"}));
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(LifecycleTest, InactiveObjectsWakeOnFirstActivation) {
    GameObject* parent = scene().CreateGameObject("P");
    parent->SetActive(false);
    GameObject* child = scene().CreateGameObject("C", parent->transform());
    Make("c", child);
    EXPECT_TRUE(log.lines.empty()) << "no Awake under an inactive parent";
    EXPECT_FALSE(child->activeInHierarchy());
    step();
    EXPECT_TRUE(log.lines.empty()) << "no Start or Update while inactive";
    // Activating the parent wakes the child at once, without a step. The second activation adds
    // OnDisable and OnEnable but no second Awake.
    parent->SetActive(true);
    EXPECT_EQ(log.Joined(), "c.Awake c.OnEnable");
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(log.Joined(), "c.Awake c.OnEnable c.OnDisable c.OnEnable") << "Awake runs once";
}

TEST_F(LifecycleTest, DisabledComponentStartsWhenEnabled) {
    Tracer* t = Make("a");
    t->SetEnabled(false);
    // Drops what setup logged, the OnDisable from SetEnabled included, so the next step must add
    // nothing by itself.
    log.lines.clear();
    step();
    EXPECT_TRUE(log.lines.empty());
    t->SetEnabled(true);
    step();
    // No a.Fixed appears although this is the second frame: the component has not started yet when
    // the fixed step runs.
    EXPECT_EQ(log.Joined(), "a.OnEnable a.Start a.Update a.Late");
}

TEST_F(LifecycleTest, DestroyingAParentTakesTheSubtree) {
    Tracer* p = Make("p");
    Tracer* c = Make("c", scene().CreateGameObject("c", p->transform()));
    Ref<Tracer> pr(p), cr(c);
    log.lines.clear();
    scene().Destroy(p->gameObject());
    scene().Destroy(p->gameObject());  // twice is harmless
    step();
    EXPECT_FALSE(pr);
    EXPECT_FALSE(cr);
    // Only the parent was passed to Destroy, so a count of zero shows that the child object went
    // too, not just its component.
    EXPECT_EQ(scene().ObjectCount(), 0u);
    EXPECT_NE(log.Joined().find("c.OnDestroy"), std::string::npos);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            // Without this flag the Spawner would add another Tracer in the second frame, and its
            // Awake and OnEnable would spoil the trace.
            if (done) return;
            done = true;
            auto* t = gameObject()->AddComponent<Tracer>();
            t->tag = "late";
        }
    };
    scene().CreateGameObject("S")->AddComponent<Spawner>();
    step();
    EXPECT_EQ(log.Joined(), "t.Awake t.OnEnable") << "no Update in the frame it was added";
    log.lines.clear();
    step();
    EXPECT_EQ(log.Joined(), "late.Start late.Update late.Late");
}

// Checked at compile time. Tracer also overrides Awake, Start, OnEnable, OnDisable and OnDestroy,
// yet its mask holds just the three per-frame bits.
TEST_F(LifecycleTest, OnlyOverriddenHooksAreWalked) {
    static_assert(CallbacksOf<Quiet>() == 0);
    static_assert(CallbacksOf<Tracer>() == (kWantsUpdate | kWantsLateUpdate | kWantsFixedUpdate));
}

TEST_F(LifecycleTest, FindObjectOfTypeSeesActiveComponentsOnly) {
    Tracer* a = Make("a");
    EXPECT_EQ(scene().FindObjectOfType<Tracer>(), a);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(scene().FindObjectOfType<Tracer>(), nullptr);
    // Passing true includes inactive objects, so the component hidden a line earlier is found
    // again.
    EXPECT_EQ(scene().FindObjectOfType<Tracer>(true), a);
    a->gameObject()->SetActive(true);
    scene().Destroy(a->gameObject());
    step();
    EXPECT_EQ(scene().FindObjectOfType<Tracer>(), nullptr);
}

TEST_F(LifecycleTest, ComponentLookupsFollowTheHierarchy) {
    GameObject* root = scene().CreateGameObject("root");
    GameObject* mid = scene().CreateGameObject("mid", root->transform());
    GameObject* leaf = scene().CreateGameObject("leaf", mid->transform());
    auto* q1 = root->AddComponent<Quiet>();
    auto* q2 = leaf->AddComponent<Quiet>();
    // The search begins at the object itself: leaf returns its own q2, while mid has no Quiet and
    // goes up to q1 on root. The downward search likewise includes root, and lists it first.
    EXPECT_EQ(leaf->GetComponentInParent<Quiet>(), q2);
    EXPECT_EQ(mid->GetComponentInParent<Quiet>(), q1);
    EXPECT_EQ(root->GetComponentsInChildren<Quiet>(), (std::vector<Quiet*>{q1, q2}));
    leaf->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Quiet>(), (std::vector<Quiet*>{q1}));
    EXPECT_EQ(root->GetComponentsInChildren<Quiet>(true).size(), 2u);
    EXPECT_EQ(scene().Find("root/mid"), mid);
    EXPECT_EQ(scene().Find("leaf"), nullptr) << "inactive objects are not found";
}

TEST_F(LifecycleTest, TagsArePerObject) {
    GameObject* a = scene().CreateGameObject("a");
    GameObject* b = scene().CreateGameObject("b");
    EXPECT_EQ(a->tag(), "Untagged");
    a->SetTag("Player");
    // Joined at run time, so this text cannot share storage with the "Player" literal; the equal
    // addresses below must then come from SetTag keeping one copy.
    b->SetTag(std::string("Play") + "er");
    EXPECT_TRUE(a->CompareTag("Player"));
    EXPECT_EQ(&a->tag(), &b->tag()) << "one copy of a tag";
    b->SetTag("Enemy");
    // As the two objects shared one stored tag, this shows that retagging b switches b to another
    // string and leaves the shared text alone.
    EXPECT_TRUE(a->CompareTag("Player"));
    EXPECT_TRUE(b->CompareTag("Enemy"));
    EXPECT_FALSE(b->CompareTag("Player"));
}

TEST_F(LifecycleTest, AppNoticesReachActiveComponents) {
    struct Listener : Component {
        std::vector<std::string>* out = nullptr;
        void OnApplicationPause(bool p) override { out->push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { out->push_back("quit"); }
    };
    std::vector<std::string> seen;
    // The listener writes through this pointer unchecked, so it has to be set before the first
    // notice is sent.
    scene().CreateGameObject("L")->AddComponent<Listener>()->out = &seen;
    GameObject* off = scene().CreateGameObject("Off");
    off->AddComponent<Listener>()->out = &seen;
    off->SetActive(false);
    Engine::Get().NotifyPause(true);
    Engine::Get().NotifyPause(false);
    Engine::Get().NotifyQuit();
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "quit"}));
}

}  // namespace
}  // namespace br::test

namespace br::test {

// The result is static so that the test can read it without a pointer to a component that was
// built from JSON.
struct Seeker : Component {
    static inline bool sawOther = false;
    void Awake() override;
};
struct Sought : Component {
    static inline bool awake = false;
    void Awake() override { awake = true; }
};
// Defined after Sought because the lookup needs that type, which is declared below Seeker.
inline void Seeker::Awake() { sawOther = scene()->FindObjectOfType<Sought>() != nullptr; }

}  // namespace br::test

using br::test::Seeker;
using br::test::Sought;
// The JSON below names its component types as strings; registering them ties those names to the
// classes.
BR_REGISTER_COMPONENT(Seeker) {}
BR_REGISTER_COMPONENT(Sought) {}

namespace br::test {
namespace {

TEST_F(LifecycleTest, EverythingOfABuildIsFoundFromTheFirstAwake) {
    std::string err;
    auto tpl = Template::Parse(R"({"objects": [{"name": "A", "components": [{"type": "Seeker"}]},
                                               {"name": "B", "components": [{"type": "Sought"}]}]})",
                               "scene.json", err);
    ASSERT_TRUE(tpl) << err;
    // Static flags keep their values between runs, so both are reset before the build.
    Seeker::sawOther = false;
    Sought::awake = false;
    // Seeker sits on A, listed before B. Were A woken before B was built and active, its lookup
    // would return null and sawOther would stay false.
    ASSERT_TRUE(InstantiateAll(*tpl, scene()));
    EXPECT_TRUE(Seeker::sawOther) << "a later object of the same file is active before the first Awake";
    EXPECT_TRUE(Sought::awake);
}

}  // namespace
}  // namespace br::test
