/*
 * Checks single tweens: value types, transform shortcuts, loops, handle control, update timing and
 * pool growth. A test typically starts tweens on local variables or scene transforms, steps the
 * engine at 60 frames per second, and compares against values worked out by hand. Most use linear
 * ease so that progress equals elapsed time over duration. Halfway values are compared with a
 * tolerance, while many end values are compared exactly, because a finished tween must land on its
 * target. Handles are also used after their tween has ended, when they must do nothing.
 */
#include <gtest/gtest.h>

#include <glm/gtx/quaternion.hpp>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

void ExpectVec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
// Same rotation (q and -q are the same turn).
void ExpectRot(const glm::quat& got, const glm::quat& want, float tol = 1e-4f) {
    // The dot product is the cosine of half the angle between the two rotations, so the default
    // tolerance of 1e-4 lets through about 1.6 degrees. Taking the absolute value makes q and -q
    // compare equal.
    EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, tol) << "angle apart: " << glm::degrees(glm::angle(got * glm::inverse(want)));
}

using TweenTest = EngineFixture;

TEST_F(TweenTest, ValuesOfEveryTypeMoveThroughGetterAndSetterAndLandExactly) {
    float f = 2;
    int i = 0;
    std::vector<int> ints;
    glm::vec2 v2{0};
    glm::vec3 v3{1, 1, 1};
    glm::vec4 v4{0};
    Color c = Color::Black();
    // The glm constructor takes w first, so this is the identity rotation.
    glm::quat q{1, 0, 0, 0};
    int completions = 0;
    Tween::To([&] { return f; }, [&](float v) { f = v; }, 4.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    // Each integer written is kept so that the order can be checked afterwards, not just the
    // halfway and end values.
    Tween::To([&] { return i; }, [&](int v) { i = v; ints.push_back(v); }, 10, 1.0f).SetEase(Ease::Linear);
    Tween::To([&] { return v2; }, [&](glm::vec2 v) { v2 = v; }, glm::vec2(2, -2), 1.0f).SetEase(Ease::Linear);
    Tween::To([&] { return v3; }, [&](glm::vec3 v) { v3 = v; }, glm::vec3(3, 5, 1), 1.0f).SetEase(Ease::Linear);
    Tween::To([&] { return v4; }, [&](glm::vec4 v) { v4 = v; }, glm::vec4(4), 1.0f).SetEase(Ease::Linear);
    Tween::To([&] { return c; }, [&](Color v) { c = v; }, Color(1, 0.5f, 0, 0), 1.0f).SetEase(Ease::Linear);
    const glm::quat end = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    Tween::To([&] { return q; }, [&](glm::quat v) { q = v; }, end, 1.0f).SetEase(Ease::Linear);

    step(30);  // halfway
    EXPECT_NEAR(f, 3.0f, 1e-5);
    EXPECT_EQ(i, 5);
    EXPECT_NEAR(v2.x, 1.0f, 1e-5);
    EXPECT_NEAR(v2.y, -1.0f, 1e-5);
    ExpectVec(v3, {2, 3, 1});
    EXPECT_NEAR(v4.w, 2.0f, 1e-5);
    // Green goes from 0 to 0.5 and alpha from 1 down to 0, so the halfway values are 0.25 and 0.5.
    EXPECT_NEAR(c.g, 0.25f, 1e-5);
    EXPECT_NEAR(c.a, 0.5f, 1e-5);
    ExpectRot(q, glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    EXPECT_EQ(completions, 0);

    step(30);
    EXPECT_EQ(f, 4.0f) << "the last step lands on the end value, not near it";
    EXPECT_EQ(i, 10);
    EXPECT_EQ(v3, glm::vec3(3, 5, 1));
    EXPECT_EQ(c, Color(1, 0.5f, 0, 0));
    ExpectRot(q, end);
    EXPECT_EQ(completions, 1);
    // Neighbours may be equal, since 60 frames share the integers from 0 to 10, but a value must
    // not step back.
    for (size_t k = 1; k < ints.size(); ++k) EXPECT_LE(ints[k - 1], ints[k]);
    // Frames after the end must not fire the completion again.
    step(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(TweenManager::Get().LiveTweens(), 0);
}

TEST_F(TweenTest, StartValueIsTakenWhenTheTweenStartsAfterItsDelay) {
    float x = 0;
    Tween::To([&] { return x; }, [&](float v) { x = v; }, 10.0f, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
    step(10);
    EXPECT_EQ(x, 0.0f);
    x = 5;  // changed during the delay: the tween starts from here
    step(5);
    // Frame 15 is the end of the delay: the tween has just read 5 as its start and has made no
    // progress yet.
    EXPECT_NEAR(x, 5.0f, 1e-5);
    step(15);
    // Half of the 0.5 s duration has passed, so x is 5 + (10 - 5) * 0.5 = 7.5.
    EXPECT_NEAR(x, 7.5f, 1e-4);
    step(15);
    EXPECT_EQ(x, 10.0f);
}

TEST_F(TweenTest, ValueTweenRunsBetweenFixedEnds) {
    std::vector<float> seen;
    Tween::Value(1.0f, 0.0f, 0.5f, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    step(30);
    // The setter runs once per frame, with no extra call when the tween is created.
    ASSERT_EQ(seen.size(), 30u);
    // Index 14 is the 15th frame, 0.25 s into 0.5 s.
    EXPECT_NEAR(seen[14], 0.5f, 1e-5);
    EXPECT_EQ(seen.back(), 0.0f);
}

TEST_F(TweenTest, NodeShortcutsMoveScaleAndRotate) {
    GameObject* parent = scene().CreateGameObject("P");
    parent->transform()->SetPosition({10, 0, 0});
    // The turned and shifted parent makes world and local space differ, so a shortcut that mixed
    // them up would miss its target below.
    parent->transform()->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    Transform* world = scene().CreateGameObject("W", parent->transform())->transform();
    Transform* local = scene().CreateGameObject("L", parent->transform())->transform();
    Transform* scaled = scene().CreateGameObject("S")->transform();
    Transform* turned = scene().CreateGameObject("R")->transform();
    Transform* spun = scene().CreateGameObject("T", parent->transform())->transform();
    const glm::quat start = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
    turned->SetLocalRotation(start);

    Tween::Move(world, {10, 4, 2}, 1.0f).SetEase(Ease::Linear);
    Tween::LocalMove(local, {0, 2, 0}, 1.0f).SetEase(Ease::Linear);
    Tween::Scale(scaled, 3.0f, 1.0f).SetEase(Ease::Linear);
    Tween::RotateBy(turned, {0, 0, 90}, 1.0f).SetEase(Ease::Linear);
    Tween::Rotate(spun, {0, 0, 0}, 1.0f).SetEase(Ease::Linear);  // world identity under a turned parent

    step(30);
    // The node starts at its parent's position, (10, 0, 0), so half of the way to (10, 4, 2) is
    // (10, 2, 1).
    ExpectVec(world->position(), {10, 2, 1});
    ExpectVec(local->localPosition(), {0, 1, 0});
    ExpectVec(scaled->localScale(), {2, 2, 2});
    // Relative: about the node's own z axis, after its current rotation.
    ExpectRot(turned->localRotation(), start * glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)));
    ExpectRot(spun->rotation(), glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));

    step(30);
    ExpectVec(world->position(), {10, 4, 2});
    // The world target is taken back through the parent's matrix to get the local position the
    // node must now have.
    ExpectVec(world->localPosition(), glm::vec3(glm::inverse(parent->transform()->localToWorldMatrix()) * glm::vec4(10, 4, 2, 1)));
    // Local moves and scales are compared exactly, while the world position and the rotations are
    // compared with a tolerance.
    EXPECT_EQ(local->localPosition(), glm::vec3(0, 2, 0));
    EXPECT_EQ(scaled->localScale(), glm::vec3(3));
    ExpectRot(turned->localRotation(), start * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    ExpectRot(spun->rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(TweenTest, RelativeTurnsPastHalfARevolutionGoTheLongWay) {
    Transform* t = scene().CreateGameObject("R")->transform();
    // A full turn ends in the orientation it began with, so blending between the two end rotations
    // would show no movement. The checks at a quarter and at half of the time prove that the node
    // really goes round.
    Tween::RotateBy(t, {0, 360, 0}, 1.0f).SetEase(Ease::Linear);
    step(15);
    ExpectRot(t->localRotation(), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    step(15);
    ExpectRot(t->localRotation(), glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    step(30);
    ExpectRot(t->localRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(TweenTest, JumpArcsRisePowerAboveTheStraightPathAtEachHopsMiddle) {
    Transform* one = scene().CreateGameObject("One")->transform();
    Transform* two = scene().CreateGameObject("Two")->transform();
    // The numbers after the target are the power, the hop count and the duration.
    Tween::Jump(one, {4, 1, 0}, 2.0f, 1, 1.0f).SetEase(Ease::Linear);
    Tween::Jump(two, {4, 0, 0}, 1.0f, 2, 1.0f).SetEase(Ease::Linear);
    step(15);  // a quarter: two's first hop at its top
    // The straight path has y at 0.25 here. The arc adds power * 4 * p * (1 - p) = 2 * 4 * 0.25 *
    // 0.75 = 1.5, giving 1.75.
    ExpectVec(one->position(), {1, 0.25f + 2 * 4 * 0.25f * 0.75f, 0});
    // With two hops in one second, a quarter of the time is the middle of the first hop, where the
    // arc adds the full power of 1.
    ExpectVec(two->position(), {1, 1, 0});
    step(15);  // halfway: one at its top, two touching down between hops
    ExpectVec(one->position(), {2, 0.5f + 2, 0});
    ExpectVec(two->position(), {2, 0, 0});
    step(30);
    EXPECT_EQ(one->position(), glm::vec3(4, 1, 0));
    EXPECT_EQ(two->position(), glm::vec3(4, 0, 0));
}

TEST_F(TweenTest, LoopsRestartOrYoyoEachLoopInReverse) {
    float yoyo = 0, restart = 0, forever = 0;
    int yoyoDone = 0;
    std::vector<float> seen;
    Tween::To([&] { return yoyo; }, [&](float v) { yoyo = v; seen.push_back(v); }, 1.0f, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(3, LoopType::Yoyo)
        .OnComplete([&] { ++yoyoDone; });
    // No loop type is given here, which means Restart.
    Tween::To([&] { return restart; }, [&](float v) { restart = v; }, 1.0f, 0.5f).SetEase(Ease::Linear).SetLoops(2);
    Tweener endless = Tween::To([&] { return forever; }, [&](float v) { forever = v; }, 1.0f, 0.5f)
                          .SetEase(Ease::Linear)
                          .SetLoops(-1, LoopType::Yoyo);
    // Three loops of 30 frames. An odd number of yoyo loops finishes on a forward pass, so the
    // value ends at 1.
    step(90);
    // A triangle wave: up over frames 1..30, down over 31..60, up again over 61..90.
    ASSERT_EQ(seen.size(), 90u);
    for (int k = 1; k <= 90; ++k) {
        const float phase = static_cast<float>(k % 60) / 30.0f;
        // The wave repeats every 60 frames. Frame 45 gives phase 1.5 and so 0.5 on the way down;
        // frame 60 wraps to 0, the bottom of the wave.
        const float want = k % 60 == 0 ? 0.0f : (phase <= 1 ? phase : 2 - phase);
        EXPECT_NEAR(seen[k - 1], want, 1e-4) << "frame " << k;
    }
    EXPECT_EQ(yoyo, 1.0f);
    EXPECT_EQ(yoyoDone, 1);
    // These two loops were over at frame 60, and the value has stayed at its end since.
    EXPECT_EQ(restart, 1.0f);
    step(600);
    EXPECT_TRUE(endless.IsActive()) << "-1 loops forever";
    // This reaches frame 705, which is 23.5 loops, so the value is halfway whichever direction the
    // loop runs. The tolerance is wider after so many frames.
    step(15);
    EXPECT_NEAR(forever, 0.5f, 1e-3);
}

TEST_F(TweenTest, RestartLoopBeginsAgainFromTheStart) {
    std::vector<float> seen;
    Tween::Value(0.0f, 1.0f, 0.5f, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear).SetLoops(2);
    step(60);
    ASSERT_EQ(seen.size(), 60u);
    // Index 28 is frame 29, just before the first loop ends, and index 30 is frame 31, the first
    // step of the second loop. The boundary frame between them is not checked.
    EXPECT_NEAR(seen[28], 29.0f / 30.0f, 1e-4);
    EXPECT_NEAR(seen[30], 1.0f / 30.0f, 1e-4) << "second loop starts over";
    EXPECT_EQ(seen.back(), 1.0f);
}

TEST_F(TweenTest, KillLeavesTheValueWhereItStoodAndCompleteJumpsToTheEnd) {
    float a = 0, b = 0;
    int aDone = 0, bDone = 0;
    Tweener ta = Tween::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f).OnComplete([&] { ++aDone; });
    Tweener tb = Tween::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f).OnComplete([&] { ++bDone; });
    step(15);
    const float stood = a;
    // No ease is set, so the exact value is left open. The tween only has to have moved, or the
    // later comparison would prove nothing.
    EXPECT_GT(stood, 0.0f);
    ta.Kill();
    // Passing true completes the tween before ending it: the end value is written and the
    // completion fires inside the call.
    tb.Kill(true);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tb.IsActive());
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(bDone, 1);
    step(60);
    EXPECT_EQ(a, stood);
    EXPECT_EQ(aDone, 0);
    EXPECT_EQ(bDone, 1);
    tb.Kill(true);  // stale: nothing happens
    EXPECT_EQ(bDone, 1);
}

TEST_F(TweenTest, KillAllStopsEverythingWithoutCompleting) {
    float a = 0, b = 0, c = 0;
    int completions = 0;
    Tween::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f).OnComplete([&] { ++completions; });
    // The second argument selects unscaled time. This puts a late, unscaled tween among those that
    // KillAll has to reach.
    Tween::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f).SetUpdate(TweenUpdate::Late, true);
    TweenSequence s = Tween::Sequence()
                          .Append(Tween::To([&] { return c; }, [&](float v) { c = v; }, 1.0f, 1.0f))
                          .AppendCallback([&] { ++completions; })
                          .OnComplete([&] { ++completions; });
    step(15);
    const float sa = a, sb = b, sc = c;
    Tween::KillAll();
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(TweenManager::Get().LiveTweens(), 0);
    EXPECT_EQ(TweenManager::Get().LiveSequences(), 0);
    // The tweens had 45 frames left, so 90 is enough for a survivor to move its value or fire a
    // completion.
    step(90);
    EXPECT_EQ(a, sa);
    EXPECT_EQ(b, sb);
    EXPECT_EQ(c, sc);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, StaleHandleToARecycledSlotDoesNothing) {
    float a = 0, b = 0;
    // Lasts 6 frames, so the 10 steps below finish it and free its slot.
    Tweener old = Tween::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.1f);
    step(10);  // done and recycled
    EXPECT_FALSE(old.IsActive());
    Tweener fresh = Tween::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    // Asserted, because with different slots the calls on the old handle could not touch the new
    // tween and the test would prove nothing.
    ASSERT_EQ(fresh.Index(), old.Index()) << "the pool hands the same slot out again";
    old.Kill();
    old.Pause();
    // If these got through, the new tween would show it: a delay of 3 s, for example, would keep b
    // at 0 at the check below.
    old.SetEase(Ease::InBack).SetLoops(5).SetDelay(3);
    step(30);
    EXPECT_TRUE(fresh.IsPlaying());
    EXPECT_NEAR(b, 0.5f, 1e-4);
}

TEST_F(TweenTest, PauseHoldsTheTweenAndPlayResumesIt) {
    float x = 0;
    Tweener t = Tween::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 0.5f).SetEase(Ease::Linear);
    step(15);
    t.Pause();
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    // Only 15 frames of the tween remain, so it would finish during these 60 if the pause did not
    // hold.
    step(60);
    EXPECT_NEAR(x, 0.5f, 1e-4);
    t.Play();
    step(15);
    EXPECT_EQ(x, 1.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, UnscaledTweensRunAtFullSpeedWhileGameTimeCrawls) {
    Time::timeScale = 0.001f;
    float scaled = 0, unscaled = 0, seqValue = 0;
    Tween::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Tweener u = Tween::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 1.0f)
                    .SetEase(Ease::Linear)
                    .SetUnscaledTime(true);
    // The inner tween is not marked unscaled itself. It runs at full speed because the clock set
    // on the sequence drives what is inside it.
    TweenSequence s = Tween::Sequence()
                          .Append(Tween::To([&] { return seqValue; }, [&](float v) { seqValue = v; }, 1.0f, 1.0f)
                                      .SetEase(Ease::Linear))
                          .SetUpdate(TweenUpdate::Normal, true);
    step(30);
    EXPECT_NEAR(unscaled, 0.5f, 1e-4);
    EXPECT_NEAR(seqValue, 0.5f, 1e-4);
    // Half a real second is 0.5 * 0.001 = 0.0005 s of game time.
    EXPECT_NEAR(scaled, 0.0005f, 1e-5);
    step(30);
    EXPECT_EQ(unscaled, 1.0f);
    EXPECT_FALSE(u.IsActive());
    EXPECT_FALSE(s.IsActive());
    EXPECT_NEAR(scaled, 0.001f, 1e-5);
}

// Writer components are created by AddComponent without arguments, so they reach the test's log
// through this pointer. It must be set before the first frame in which a Writer runs.
TraceLog* g_log = nullptr;

// Writes in Update and in LateUpdate; the tweens report what they see.
struct Writer : Component {
    // These hold the frame number of the latest call, so a reader can tell whether this frame's
    // Update or LateUpdate has already run.
    int64_t updated = 0, lateUpdated = 0;
    void Update() override { updated = Time::frameCount; }
    void LateUpdate() override {
        lateUpdated = Time::frameCount;
        g_log->Add("L" + std::to_string(Time::frameCount));
    }
};

TEST_F(TweenTest, LateTweensSeeTheStateAfterLateUpdate) {
    TraceLog log;
    g_log = &log;
    auto* w = scene().CreateGameObject("W")->AddComponent<Writer>();
    // Builds a callback that logs its tag and both frame numbers as they stand when it runs. The
    // log is captured by reference, the component pointer and the tag by value.
    auto report = [&](const char* who) {
        return [&log, w, who] {
            log.Add(std::string(who) + std::to_string(w->updated) + "/" + std::to_string(w->lateUpdated));
        };
    };
    Tween::Value(0.0f, 1.0f, 1.0f, [](float) {}).OnUpdate(report("n"));
    Tween::Value(0.0f, 1.0f, 1.0f, [](float) {}).SetUpdate(TweenUpdate::Late).OnUpdate(report("l"));
    // On frame 1 the normal tween sees Update done but not LateUpdate, logging n1/0, and the late
    // one logs l1/1 after L1. On frame 2 the normal tween still sees LateUpdate's old frame, hence
    // n2/1.
    step(2);
    // Both run after Update; only the late one comes after LateUpdate.
    EXPECT_EQ(log.Joined(), "n1/0 L1 l1/1 n2/1 L2 l2/2");
}

TEST_F(TweenTest, PoolsGrowPastTheirCapacityWithoutLosingHandles) {
    TweenManager& m = TweenManager::Get();
    m.SetCapacity(256, 256);
    // The real capacity is read back instead of assuming 256, so the 100 extra tweens are certain
    // to exceed it.
    const int before = m.TweenCapacity();
    // Sized once before the tweens start, as their setters write into its elements by index
    // through a reference.
    std::vector<float> values(before + 100, 0.0f);
    std::vector<Tweener> handles;
    for (size_t k = 0; k < values.size(); ++k)
        handles.push_back(Tween::Value(0.0f, 1.0f, 0.5f, [&values, k](float v) { values[k] = v; }));
    EXPECT_GT(m.TweenCapacity(), before);
    // The first handle was made before the pool grew and must still find its tween.
    EXPECT_TRUE(handles.front().IsActive());
    step(30);
    for (float v : values) EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(m.LiveTweens(), 0);
}

TEST_F(TweenTest, SetCapacityReservesUpFront) {
    TweenManager& m = TweenManager::Get();
    m.SetCapacity(4000, 1000);
    // The pool may hold more than was asked for, so these are lower bounds.
    EXPECT_GE(m.TweenCapacity(), 4000);
    EXPECT_GE(m.SequenceCapacity(), 1000);
    // Get and the engine's module lookup must return the same object, or capacity reserved through
    // one would not serve the other.
    EXPECT_EQ(&m, &Engine::Get().GetModule<TweenManager>());
}

}  // namespace
}  // namespace br::test
