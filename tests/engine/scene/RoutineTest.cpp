#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/scene/Scene.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

struct Waiter : Component {
    std::vector<int64_t> frames;  // frames at which the routine stepped
    bool finished = false;
    Routine WaitSeconds(float s) {
        co_await Seconds{s};
        finished = true;
        frames.push_back(Time::frameCount);
    }
    Routine EveryFrame() {
        for (;;) {
            frames.push_back(Time::frameCount);
            co_await NextFrame{};
        }
    }
    Routine WaitReal(float s) {
        co_await RealSeconds{s};
        finished = true;
    }
    Routine StopsItself() {
        frames.push_back(Time::frameCount);
        co_await NextFrame{};
        StopAllRoutines();
        frames.push_back(-1);  // still runs to the next wait: the frame is on the stack
        co_await NextFrame{};
        frames.push_back(-2);  // never reached
    }
};

using RoutineTest = EngineFixture;

TEST_F(RoutineTest, NextFrameAndSecondsWaits) {
    auto* w = scene().CreateGameObject("w")->AddComponent<Waiter>();
    w->StartRoutine(w->EveryFrame());
    EXPECT_EQ(w->frames, (std::vector<int64_t>{0})) << "runs at once up to its first wait";
    step(3);
    EXPECT_EQ(w->frames, (std::vector<int64_t>{0, 1, 2, 3}));

    auto* s = scene().CreateGameObject("s")->AddComponent<Waiter>();
    s->StartRoutine(s->WaitSeconds(0.5f));
    step(29);
    EXPECT_FALSE(s->finished);
    step(1);
    EXPECT_TRUE(s->finished);
}

TEST_F(RoutineTest, TimeScaleStretchesGameTimeWaitsOnly) {
    auto* game = scene().CreateGameObject("g")->AddComponent<Waiter>();
    auto* real = scene().CreateGameObject("r")->AddComponent<Waiter>();
    Time::timeScale = 0.001f;
    game->StartRoutine(game->WaitSeconds(0.1f));
    real->StartRoutine(real->WaitReal(0.1f));
    simulate(1.0f);
    EXPECT_TRUE(real->finished);
    EXPECT_FALSE(game->finished) << "0.1 s of game time is 100 s of real time at scale 0.001";
    simulate(98.0f);
    EXPECT_FALSE(game->finished);
    simulate(1.1f);
    EXPECT_TRUE(game->finished);
}

TEST_F(RoutineTest, RoutinesStopWithDeactivationDestructionAndReload) {
    auto* a = scene().CreateGameObject("a")->AddComponent<Waiter>();
    auto* b = scene().CreateGameObject("b")->AddComponent<Waiter>();
    a->StartRoutine(a->EveryFrame());
    b->StartRoutine(b->EveryFrame());
    step();
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);  // does not restart it
    scene().Destroy(b->gameObject());
    step(3);
    EXPECT_EQ(a->frames.size(), 2u);
    EXPECT_EQ(scene().routines().Count(), 0u);

    a->StartRoutine(a->EveryFrame());
    Ref<Waiter> ref(a);
    EXPECT_EQ(scene().routines().Count(), 1u);
    Engine::Get().NewEmptyScene("Other");
    EXPECT_FALSE(ref);
    step(2);  // the old routine must not run on freed memory (ASan watches)
}

TEST_F(RoutineTest, StoppingFromInsideTheRoutineIsSafe) {
    auto* w = scene().CreateGameObject("w")->AddComponent<Waiter>();
    w->StartRoutine(w->StopsItself());
    step(3);
    EXPECT_EQ(w->frames, (std::vector<int64_t>{0, -1}));
    EXPECT_EQ(scene().routines().Count(), 0u);
}

TEST_F(RoutineTest, InvokeAfterAndInvokeByName) {
    struct Caller : Component {
        int calls = 0, ticks = 0;
        void Fire() { ++calls; }
        Routine Tick() {
            for (;;) {
                ++ticks;
                co_await NextFrame{};
            }
        }
    };
    auto* c = scene().CreateGameObject("c")->AddComponent<Caller>();
    int later = 0;
    c->InvokeAfter(0.25f, [&] { ++later; });
    step(14);
    EXPECT_EQ(later, 0);
    step(1);
    EXPECT_EQ(later, 1);
    EXPECT_FALSE(c->Invoke("Fire", 0.1f)) << "not a registered method";
    // CancelInvoke stops the delayed calls only, never the component's own routines.
    c->StartRoutine(c->Tick());
    c->InvokeAfter(0.1f, [&] { ++later; });
    c->InvokeAfter(0.2f, [&] { ++later; });
    c->CancelInvoke();
    const int ticks = c->ticks;
    step(20);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(c->ticks, ticks + 20);
    c->InvokeAfter(0.1f, [&] { ++later; });
    step(10);
    EXPECT_EQ(later, 2) << "a cancel does not outlive its call";
}

// A routine waiting for a signal is not stepped until signalled; then it resumes in its turn: in
// the same pass when the signal comes from a routine before it, in the next one otherwise. A
// signal that comes while it waits for something else is kept for its next wait.
TEST_F(RoutineTest, ASignalEndsAWaitInTheRoutinesTurn) {
    struct Listener : Component {
        std::vector<std::string>* log = nullptr;
        RoutineId other;  // signalled when this one steps, if set
        Routine Listen() {
            while (true) {
                co_await WaitForSignal{};
                log->push_back(gameObject()->name() + std::to_string(Time::frameCount));
                if (other) scene()->routines().Signal(other);
            }
        }
        Routine NextFrameThenListen() {
            co_await NextFrame{};
            co_await WaitForSignal{};
            log->push_back(gameObject()->name() + std::to_string(Time::frameCount));
        }
    };
    std::vector<std::string> log;
    const auto make = [&](const char* name) {
        auto* l = scene().CreateGameObject(name)->AddComponent<Listener>();
        l->log = &log;
        return l;
    };
    Listener* a = make("a");
    Listener* b = make("b");
    Listener* c = make("c");
    const RoutineId ida = a->StartRoutine(a->Listen());
    const RoutineId idb = b->StartRoutine(b->Listen());
    const RoutineId idc = c->StartRoutine(c->Listen());
    step(3);
    EXPECT_TRUE(log.empty()) << "nobody signalled";
    EXPECT_EQ(scene().routines().Count(), 3u);

    a->other = idc;  // a, before c, signals c: c steps in the same pass
    c->other = ida;  // c, after a, signals a: a steps in the next one
    auto& routines = scene().routines();
    routines.Signal(ida);
    routines.Signal(ida);  // a second signal before the pass changes nothing
    step();            // frame 4
    step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a4", "c4", "a5", "c5", "a6", "c6"}));

    a->other = c->other = {};  // c's last signal stands: a steps once more in frame 7
    log.clear();
    Listener* d = make("d");
    const RoutineId idd = d->StartRoutine(d->NextFrameThenListen());
    routines.Signal(idd);  // it waits for the next frame: the signal is kept
    step();                // frame 7: it waits for the signal, has it, and steps in the next frame
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a7", "d8"}));
    EXPECT_FALSE(routines.IsRunning(idd));

    scene().Destroy(b->gameObject());  // a waiting routine dies with its owner
    step();
    EXPECT_FALSE(routines.IsRunning(idb));
    EXPECT_TRUE(routines.IsRunning(ida));
    routines.Signal(idb);  // not running: ignored
    step();
    EXPECT_EQ(log.size(), 2u);
}

TEST(EventTest, OrderUnsubscribeOwnersAndReentrancy) {
    Event<int> ev;
    std::vector<std::string> seen;
    ev.Invoke(1);  // nobody listening: nothing happens
    auto t1 = ev.Subscribe([&](int v) { seen.push_back("a" + std::to_string(v)); });
    ev.Subscribe([&](int v) {
        seen.push_back("b" + std::to_string(v));
        ev.Subscribe([&](int) { seen.push_back("late"); });  // joins for the next raise
    });
    ev.Invoke(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1"}));
    ev.Unsubscribe(t1);
    seen.clear();
    ev.Invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"b2", "late"}));

    Event<> owned;
    int calls = 0;
    {
        struct Dummy : Object {};
        Dummy d;
        owned.Subscribe(&d, [&] { ++calls; });
        owned.Invoke();
    }
    owned.Invoke();  // its owner is gone: skipped and dropped
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owned.SubscriberCount(), 0u);
}

}  // namespace
}  // namespace br::test
