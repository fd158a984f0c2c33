#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   // at file scope
//   struct Blinker : Component {
//       bool lit = false;
//       Routine Blink() {
//           while (true) { lit = !lit; co_await Seconds{0.5f}; }
//       }
//       void Start() override { StartRoutine(Blink()); }
//   };
//
// A routine runs at once up to its first wait. Waits: NextFrame (resumes in the next frame's
// routine phase), Seconds (scaled game time, so a time scale of 0.001 stretches it), RealSeconds
// (unscaled), EndOfFrame (after rendering, before deferred destruction), WaitUntil (a predicate
// checked each frame), WaitForSignal (until RoutineScheduler::Signal names it). A routine dies with
// its owner, when the owner's object is deactivated, by StopAllRoutines, and with the scene.
//
// WaitForSignal is for a routine that would otherwise look at something each frame only to find
// it unchanged (a body at rest): whatever changes the thing signals the routine, which meanwhile
// is passed over without being looked into.
//
//   // at file scope
//   struct Doorbell : Component {
//       int rings = 0;
//       Routine Listen() {  // started with StartRoutine; rung with scene()->routines().Signal(id)
//           while (true) { co_await WaitForSignal{}; ++rings; }
//       }
//   };
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "engine/core/Handle.h"

namespace br {

struct NextFrame {};
struct Seconds {
    float seconds;
};
struct RealSeconds {
    float seconds;
};
struct EndOfFrame {};
struct WaitUntil {
    std::function<bool()> predicate;
};
// Until RoutineScheduler::Signal names the routine, and at least until the next frame. A signal
// that came while the routine was not waiting so is kept for its next such wait.
struct WaitForSignal {};

enum class WaitKind : uint8_t { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until, Signal };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double wakeAt = 0;  // game or real time, by wait kind
        int64_t readyFrame = 0;
        std::function<bool()> until;
        uint64_t id = 0;         // the scheduler's id of the routine
        bool signalled = false;  // a signal not yet used by a WaitForSignal

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(Seconds s);
        std::suspend_always await_transform(RealSeconds s);
        std::suspend_always await_transform(EndOfFrame);
        std::suspend_always await_transform(WaitUntil w);
        std::suspend_always await_transform(WaitForSignal);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_{};
};

// Names one started routine, for StopRoutine.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

// Runs the routines of one scene.
class RoutineScheduler {
public:
    ~RoutineScheduler();
    // `invoke` marks a delayed call (Component::Invoke), which StopInvokesOf stops alone.
    RoutineId Start(const Object* owner, Routine routine, bool invoke = false);
    void Stop(RoutineId id);
    void StopOwnedBy(ObjectId owner);
    void StopInvokesOf(ObjectId owner);
    void StopAll();
    // Resumes routines waiting for a frame, for seconds or for a predicate.
    void RunFrame();
    // Resumes routines waiting for the end of the frame.
    void RunEndOfFrame();
    size_t Count() const;
    bool IsRunning(RoutineId id) const;
    // Ends the routine's WaitForSignal: it resumes in the next routine pass, or later in this one
    // if it has not had its turn yet (as a routine waiting for the next frame would). A routine
    // not waiting so keeps the signal for its next WaitForSignal; an id that is not running is
    // ignored; a second signal before the routine resumes adds nothing. Cheap at any time, from
    // anywhere on the main thread.
    void Signal(RoutineId id);
    // The routine being stepped now (empty outside one), for a routine to hand out its own id.
    RoutineId Running() const;

private:
    struct Entry {
        Routine::Handle handle;
        ObjectId owner;
        uint64_t id;
        bool killAfterResume = false;  // stopped from inside its own step
        bool invoke = false;
        bool parked = false;  // waits for a signal: the passes skip it without a look at its frame
    };
    void Kill(Entry& e);
    void Resume(Entry& e);
    // Destroys a finished or stopped routine's frame and forgets it (the slot goes at Compact).
    void Drop(Entry& e);
    // The entry of a routine by id, or null: ids grow with each start, and the list keeps that order.
    Entry* Find(uint64_t id);
    const Entry* Find(uint64_t id) const;
    void Compact();
    // After a step: a routine that now waits for a signal it has not had is parked.
    static void ParkIfWaiting(Entry& e);
    bool Ready(const Entry& e, bool endOfFrame) const;
    void Pass(bool endOfFrame);

    std::vector<Entry> entries_;
    // Live routines per owner slot: most objects that die never started one, and need no search.
    std::vector<uint32_t> owned_;
    uint64_t nextId_ = 1;
    int depth_ = 0;
    bool needsCompact_ = false;
    size_t firstDropped_ = SIZE_MAX;  // where Compact starts
    Routine::Handle running_{};
};

}  // namespace br
