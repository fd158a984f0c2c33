/*
 * Steps tween sequences frame by frame and checks that elements and callbacks take effect on the
 * right frame. Tests build tweens over local Track floats, append, join or insert them into a
 * sequence, then step the engine at 60 frames per second and compare values. Callbacks write
 * name@frame marks into a shared log, so one joined string proves both their order and their
 * timing. Times in seconds map to frames by multiplying by 60, so 0.75 s is frame 45.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

class SequenceTest : public EngineFixture {
protected:
    // A float with a getter and setter, logged by frame.
    struct Track {
        float v = 0;
    };
    // The getter and setter hold a reference to the Track, so it must outlive the steps that run
    // the tween. Linear is the default ease so that expected values are plain fractions of elapsed
    // time.
    Tweener To(Track& t, float end, float duration, Ease ease = Ease::Linear) {
        return Tween::To([&t] { return t.v; }, [&t](float x) { t.v = x; }, end, duration).SetEase(ease);
    }
    TraceLog log;
    // The frame number is appended when the callback runs, so a callback that is a frame early or
    // late changes the joined string.
    void Mark(const std::string& what) { log.Add(what + "@" + std::to_string(Time::frameCount)); }
};

TEST_F(SequenceTest, AppendJoinIntervalAndCallbackReachEachValueOnTheirFrame) {
    Track x, y, z;
    int updates = 0;
    // x: 0 -> 1 over [0, 0.5]; y joins it: 0 -> 2 over [0, 0.25]; wait to 0.75; callback;
    // then x: 1 -> 0 over [0.75, 1.25] (OutQuad), and z inserted at 1.0 for 0.25.
    TweenSequence s = Tween::Sequence()
                          .Append(To(x, 1, 0.5f).OnComplete([&] { Mark("x1"); }))
                          .Join(To(y, 2, 0.25f).OnComplete([&] { Mark("y"); }))
                          .AppendInterval(0.25f)
                          .AppendCallback([&] {
                              Mark("cb");
                              EXPECT_EQ(x.v, 1.0f);
                          })
                          .Append(To(x, 0, 0.5f, Ease::OutQuad).OnComplete([&] { Mark("x0"); }))
                          .Insert(1.0f, To(z, 5, 0.25f))
                          .OnUpdate([&] { ++updates; })
                          .OnComplete([&] { Mark("done"); });
    // The last x tween runs from 0.75 to 1.25. The inserted z also ends at 1.0 + 0.25 = 1.25, so
    // it adds no length.
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);

    step(6);  // 0.1 s
    // x has run 0.1 of 0.5 s, a fifth of the way to 1; y has run 0.1 of 0.25 s, so 0.4 of the way
    // to 2.
    EXPECT_NEAR(x.v, 0.2f, 1e-5);
    EXPECT_NEAR(y.v, 0.8f, 1e-5);
    step(9);  // 0.25 s: y done
    EXPECT_EQ(y.v, 2.0f);
    EXPECT_NEAR(x.v, 0.5f, 1e-5);
    step(15);  // 0.5 s: x at the top
    EXPECT_EQ(x.v, 1.0f);
    step(15);  // 0.75 s: the callback; the last x tween takes its start value now
    EXPECT_EQ(log.Joined(), "y@15 x1@30 cb@45");
    step(15);  // 1.0 s: second x tween halfway through OutQuad, z just starting
    // OutQuad at half time has covered 1 - 0.5 * 0.5 = 0.75 of the way, so x has fallen from 1 to
    // 0.25.
    EXPECT_NEAR(x.v, 1.0f - 0.75f, 1e-4);
    EXPECT_NEAR(z.v, 0.0f, 1e-4);
    step(15);  // 1.25 s
    EXPECT_EQ(x.v, 0.0f);
    EXPECT_EQ(z.v, 5.0f);
    EXPECT_EQ(log.Joined(), "y@15 x1@30 cb@45 x0@75 done@75");
    EXPECT_EQ(updates, 75);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(TweenManager::Get().LiveTweens(), 0);
}

TEST_F(SequenceTest, LaterElementsStartFromTheValueAtTheirStart) {
    // "After both, tween the time from its value at that moment": a later element reads its
    // start when reached, so a change made meanwhile is where it begins.
    Track t;
    Tween::Sequence().AppendInterval(0.25f).Append(To(t, 10, 0.25f));
    step(10);
    // Frame 10 is about 0.17 s, still inside the interval, so the tween has not read its start
    // yet.
    t.v = 4;
    step(5);
    EXPECT_NEAR(t.v, 4.0f, 1e-5);
    step(15);
    EXPECT_EQ(t.v, 10.0f);
}

TEST_F(SequenceTest, ANestedTweensDelayAndLoopsTakeRoomOnTheTimeline) {
    Track x;
    TweenSequence s = Tween::Sequence()
                          .Append(To(x, 1, 0.25f).SetDelay(0.25f).SetLoops(2, LoopType::Yoyo))
                          .AppendCallback([&] { Mark("after"); });
    // The delay counts once and the loops twice: 0.25 + 2 * 0.25 = 0.75.
    EXPECT_FLOAT_EQ(s.Duration(), 0.75f);
    step(15);
    EXPECT_NEAR(x.v, 0.0f, 1e-5);
    step(9);  // 0.4 s
    EXPECT_NEAR(x.v, 0.6f, 1e-4);
    step(15);  // 0.65 s: on its way back
    EXPECT_NEAR(x.v, 0.4f, 1e-4);
    step(6);
    EXPECT_EQ(x.v, 0.0f);
    EXPECT_EQ(log.Joined(), "after@45");
}

TEST_F(SequenceTest, DelayAndCallbacksAtTimeZero) {
    Track x;
    Tween::Sequence()
        .AppendCallback([&] { Mark("start"); })
        .Append(To(x, 1, 0.25f))
        .InsertCallback(0.1f, [&] { Mark("mid"); })
        .SetDelay(0.5f)
        .OnComplete([&] { Mark("done"); });
    step(29);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(x.v, 0.0f);
    step(1);  // 0.5 s: the delay is over
    step(6);
    step(9);
    // The delay shifts the whole timeline by 30 frames: the callback at 0.1 s lands on 30 + 6 =
    // 36, and the end at 0.25 s on 30 + 15 = 45.
    EXPECT_EQ(log.Joined(), "start@30 mid@36 done@45");
    EXPECT_EQ(x.v, 1.0f);
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
    Track x, y;
    int callbacks = 0;
    Tween::Sequence()
        .Append(To(x, 1, 0.5f))
        .AppendCallback([&] { ++callbacks; })
        .Append(To(y, 1, 0.5f))
        .SetLoops(2, LoopType::Yoyo)
        .OnComplete([&] { Mark("done"); });
    step(60);
    EXPECT_EQ(x.v, 1.0f);
    EXPECT_EQ(y.v, 1.0f);
    step(15);  // backwards: y unwinds first
    EXPECT_NEAR(y.v, 0.5f, 1e-4);
    EXPECT_EQ(x.v, 1.0f);
    step(30);
    EXPECT_EQ(y.v, 0.0f);
    EXPECT_NEAR(x.v, 0.5f, 1e-4);
    step(15);
    EXPECT_EQ(x.v, 0.0f);
    EXPECT_EQ(log.Joined(), "done@120");
    // The callback sits at 0.5 s, so it is passed at 0.5 s going forward and again at 1.5 s going
    // back.
    EXPECT_EQ(callbacks, 2) << "crossed once each way";
}

TEST_F(SequenceTest, RestartLoopsRewindEveryTween) {
    Track x, y;
    int loopsDone = 0;
    Tween::Sequence()
        .Append(To(x, 1, 0.5f))
        .Append(To(y, 1, 0.5f))
        .AppendCallback([&] { ++loopsDone; })
        .SetLoops(3, LoopType::Restart);
    // One frame into the second loop: x is at (1/60) / 0.5 = 1/30.
    step(61);
    EXPECT_EQ(loopsDone, 1);
    EXPECT_NEAR(x.v, 1.0f / 30.0f, 1e-4);
    EXPECT_EQ(y.v, 0.0f) << "y went back to its start when the loop began again";
    step(119);
    EXPECT_EQ(loopsDone, 3);
    EXPECT_EQ(x.v, 1.0f);
    EXPECT_EQ(y.v, 1.0f);
}

TEST_F(SequenceTest, KillAndCompleteASequence) {
    Track a, b, c;
    int aDone = 0, bDone = 0, bCallback = 0;
    TweenSequence sa = Tween::Sequence().Append(To(a, 1, 1.0f)).OnComplete([&] { ++aDone; });
    TweenSequence sb = Tween::Sequence()
                           .Append(To(b, 1, 0.5f))
                           .AppendCallback([&] { ++bCallback; })
                           .Append(To(c, 3, 0.5f))
                           .OnComplete([&] { ++bDone; });
    step(15);
    const float stood = a.v;
    sa.Kill();
    // Complete takes effect inside the call: the checks below run before another step, although
    // c's tween had not been reached at 0.25 s.
    sb.Complete();
    EXPECT_EQ(b.v, 1.0f);
    EXPECT_EQ(c.v, 3.0f) << "the rest of the timeline ran to its end";
    EXPECT_EQ(bCallback, 1);
    EXPECT_EQ(bDone, 1);
    step(60);
    EXPECT_EQ(a.v, stood);
    EXPECT_EQ(aDone, 0);
    EXPECT_EQ(bDone, 1);
    EXPECT_EQ(TweenManager::Get().LiveTweens(), 0);
}

TEST_F(SequenceTest, ControlsOfATweenInsideASequenceBelongToTheSequence) {
    Track x;
    Tweener inner = To(x, 1, 1.0f);
    TweenSequence s = Tween::Sequence().Append(inner);
    step(30);
    // Killing the nested handle has no effect; x still arrives at 1 on frame 60.
    inner.Kill();
    EXPECT_TRUE(s.IsActive());
    step(30);
    EXPECT_EQ(x.v, 1.0f);
    EXPECT_FALSE(inner.IsActive()) << "freed with its sequence";
}

TEST_F(SequenceTest, DelayedCallRunsOnceAfterItsDelay) {
    Tween::DelayedCall(0.5f, [&] { Mark("call"); });
    // Twice the delay is stepped, so a second call would show up in the log.
    step(60);
    EXPECT_EQ(log.Joined(), "call@30");
}

}  // namespace
}  // namespace br::test
