#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

TraceLog* g_log = nullptr;

struct Tracer : Component {
    std::string tag = "t";
    void Awake() override { g_log->Add(tag + ".Awake"); }
    void OnEnable() override { g_log->Add(tag + ".OnEnable"); }
    void Start() override { g_log->Add(tag + ".Start"); }
    void Update() override {
        if (Time::frameCount <= 2) g_log->Add(tag + ".Update");
    }
    void LateUpdate() override {
        if (Time::frameCount <= 2) g_log->Add(tag + ".LateUpdate");
    }
    void OnDisable() override { g_log->Add(tag + ".OnDisable"); }
    void OnDestroy() override { g_log->Add(tag + ".OnDestroy"); }
};

class LifecycleTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_log = &log;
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
    EXPECT_EQ(log.Joined(), "a.Start a.Update a.LateUpdate a.Update a.LateUpdate");
    log.lines.clear();
    scene().Destroy(go);
    EXPECT_TRUE(log.lines.empty()) << "destruction waits for the end of the frame";
    Ref<GameObject> ref(go);
    EXPECT_TRUE(ref);
    step();
    EXPECT_EQ(log.Joined(), "a.OnDisable a.OnDestroy");
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace br::test
