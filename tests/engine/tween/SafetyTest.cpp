// Targets dying under running tweens, scene changes and callbacks that reach back into the
// library. Run under AddressSanitizer: a touch of freed memory fails the test binary.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

struct Fader : Component {
    float alpha = 0;
    int writes = 0;
};

using TweenSafetyTest = EngineFixture;

TEST_F(TweenSafetyTest, DestroyedTargetStopsItsTweenWithoutCompleting) {
    GameObject* go = scene().CreateGameObject("Moved");
    GameObject* now = scene().CreateGameObject("GoneNow");
    auto* fader = scene().CreateGameObject("Faded")->AddComponent<Fader>();
    int completions = 0;
    Tweener move = Tween::Move(go->transform(), {5, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    Tweener moveNow = Tween::Jump(now->transform(), {5, 0, 0}, 1, 2, 1.0f).OnComplete([&] { ++completions; });
    // The setter reaches into the component: it must never run once the component is gone.
    Tweener fade = Tween::To([fader] { return fader->alpha; },
                             [fader](float a) {
                                 fader->alpha = a;
                                 ++fader->writes;
                             },
                             1.0f, 1.0f, fader)
                       .OnComplete([&] { ++completions; });
    step(10);
    scene().Destroy(go);
    scene().Destroy(fader);
    scene().DestroyImmediate(now);
    step(1);   // end of this frame frees the objects
    step(60);  // the tweens notice and stop
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(moveNow.IsActive());
    EXPECT_FALSE(fade.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(TweenManager::Get().LiveTweens(), 0);
}

TEST_F(TweenSafetyTest, SequenceStopsWhenOneOfItsTargetsDies) {
    GameObject* panel = scene().CreateGameObject("Panel");
    GameObject* other = scene().CreateGameObject("Other");
    int touched = 0;
    // The callbacks touch the panel, as a close animation that deactivates it would.
    TweenSequence s = Tween::Sequence()
                          .Append(Tween::LocalMove(other->transform(), {0, 1, 0}, 0.5f))
                          .Append(Tween::LocalMove(panel->transform(), {0, -1000, 0}, 0.5f))
                          .AppendCallback([&touched, panel] {
                              panel->SetActive(false);
                              ++touched;
                          })
                          .OnComplete([&touched, panel] {
                              panel->SetName("closed");
                              ++touched;
                          });
    step(10);
    scene().Destroy(panel);  // before the panel's own tween has even started
    step(100);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(touched, 0);
    EXPECT_EQ(TweenManager::Get().LiveTweens(), 0);
}

TEST_F(TweenSafetyTest, LinkedCallbackDiesWithItsObject) {
    auto* owner = scene().CreateGameObject("Cube")->AddComponent<Fader>();
    Tween::DelayedCall(0.5f, [owner] { owner->alpha = 1; }, owner);
    step(5);
    scene().Destroy(owner->gameObject());
    step(60);
    EXPECT_EQ(TweenManager::Get().LiveSequences(), 0);
}

TEST_F(TweenSafetyTest, EveryTweenDiesWithTheSceneAndWithAnEngineReset) {
    int completions = 0;
    float value = 0;
    Transform* node = scene().CreateGameObject("N")->transform();
    Tweener t = Tween::Move(node, {1, 1, 1}, 1.0f).OnComplete([&] { ++completions; });
    Tweener v = Tween::Value(0.0f, 1.0f, 1.0f, [&](float x) { value = x; }).SetLoops(-1);
    TweenSequence s = Tween::Sequence().AppendInterval(1).AppendCallback([&] { ++completions; });
    step(5);
    Engine::Get().NewEmptyScene("Next");
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(v.IsActive());
    EXPECT_FALSE(s.IsActive());
    const float stood = value;
    step(120);
    EXPECT_EQ(value, stood);
    EXPECT_EQ(completions, 0);

    Tweener later = Tween::Value(0.0f, 1.0f, 1.0f, [&](float x) { value = x; });
    step(1);
    Engine::Reset();
    EXPECT_FALSE(later.IsActive());
    later.Kill(true);  // no manager: nothing to do, nothing touched
    scene_ = &Engine::Get().NewEmptyScene("Again");
    Tweener fresh = Tween::Value(0.0f, 1.0f, 1.0f, [](float) {});
    EXPECT_FALSE(later.IsActive()) << "an old handle never matches a new manager's slot";
    EXPECT_TRUE(fresh.IsActive());
}

TEST_F(TweenSafetyTest, CallbacksMayStartKillAndReloadFromInside) {
    float x = 0;
    int chained = 0;
    // Completion that starts the next tween.
    Tween::Value(0.0f, 1.0f, 0.1f, [&](float v) { x = v; }).OnComplete([&] {
        Tween::Value(1.0f, 2.0f, 0.1f, [&](float v) { x = v; }).OnComplete([&] { ++chained; });
    });
    // An update that kills its own tween, and one that completes it.
    Tweener self;
    self = Tween::Value(0.0f, 1.0f, 1.0f, [](float) {}).OnUpdate([&] { self.Kill(); });
    Tweener selfComplete;
    int selfCompletions = 0;
    selfComplete = Tween::Value(0.0f, 1.0f, 1.0f, [](float) {})
                       .OnUpdate([&] { selfComplete.Complete(); })
                       .OnComplete([&] { ++selfCompletions; });
    step(20);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(chained, 1);
    EXPECT_FALSE(self.IsActive());
    EXPECT_EQ(selfCompletions, 1);

    // A sequence callback that stops everything, its own sequence included.
    float y = 0;
    int after = 0;
    Tween::Value(0.0f, 1.0f, 1.0f, [&](float v) { y = v; });
    Tween::Sequence().AppendInterval(0.1f).AppendCallback([] { Tween::KillAll(); }).AppendCallback([&] { ++after; });
    step(30);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(TweenManager::Get().LiveTweens(), 0);
    const float stood = y;
    step(10);
    EXPECT_EQ(y, stood);
}

}  // namespace
}  // namespace br::test
