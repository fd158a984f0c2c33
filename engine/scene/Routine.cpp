#include "engine/scene/Routine.h"

#include "engine/core/Time.h"

namespace br {

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = WaitKind::NextFrame;
    readyFrame = Time::frameCount + 1;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(Seconds s) {
    wait = WaitKind::Seconds;
    wakeAt = Time::time + s.seconds;
    readyFrame = Time::frameCount + 1;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(RealSeconds s) {
    wait = WaitKind::RealSeconds;
    wakeAt = Time::realtimeSinceStartup + s.seconds;
    readyFrame = Time::frameCount + 1;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(EndOfFrame) {
    wait = WaitKind::EndOfFrame;
    readyFrame = Time::frameCount;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Until;
    until = std::move(w.predicate);
    readyFrame = Time::frameCount + 1;
    return {};
}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

// A routine can stop itself (or its owner can, from inside its step): its frame is still on the
// stack then, so it is destroyed once the step returns.
void RoutineScheduler::Kill(Entry& e) {
    if (!e.handle) return;
    if (e.handle == running_) {
        e.killAfterResume = true;
        return;
    }
    e.handle.destroy();
    e.handle = {};
    needsCompact_ = true;
}

RoutineId RoutineScheduler::Start(const Object* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    const uint64_t id = nextId_++;
    entries_.push_back({h, owner ? owner->Id() : ObjectId{}, id});
    // Run at once up to the first wait. The entry may move while it runs (a nested start grows
    // the vector), so resume through a copy and find it again by id.
    Routine::Handle saved = running_;
    running_ = h;
    ++depth_;
    h.resume();
    --depth_;
    running_ = saved;
    bool alive = false;
    for (auto& e : entries_)
        if (e.id == id && e.handle) {
            if (h.done() || e.killAfterResume) {
                e.handle.destroy();
                e.handle = {};
                needsCompact_ = true;
            } else {
                alive = true;
            }
        }
    if (depth_ == 0) Compact();
    return alive ? RoutineId{id} : RoutineId{};
}

void RoutineScheduler::Stop(RoutineId id) {
    for (auto& e : entries_)
        if (e.id == id.value) Kill(e);
    if (depth_ == 0) Compact();
}

void RoutineScheduler::StopOwnedBy(ObjectId owner) {
    for (auto& e : entries_)
        if (e.owner == owner) Kill(e);
    if (depth_ == 0) Compact();
}

void RoutineScheduler::StopAll() {
    // A routine's frame may own values whose destructors stop other routines: detach first.
    std::vector<Entry> all;
    all.swap(entries_);
    for (auto& e : all) {
        if (!e.handle) continue;
        if (e.handle == running_) {
            // Still on the stack: keep it until its step returns.
            e.killAfterResume = true;
            entries_.push_back(e);
            needsCompact_ = true;
            continue;
        }
        e.handle.destroy();
    }
}

bool RoutineScheduler::Ready(const Entry& e, bool endOfFrame) const {
    const auto& p = e.handle.promise();
    if (endOfFrame) return p.wait == WaitKind::EndOfFrame && Time::frameCount >= p.readyFrame;
    if (Time::frameCount < p.readyFrame) return false;
    switch (p.wait) {
        case WaitKind::NextFrame:
            return true;
        case WaitKind::Seconds:
            return Time::time >= p.wakeAt;
        case WaitKind::RealSeconds:
            return Time::realtimeSinceStartup >= p.wakeAt;
        case WaitKind::Until:
            return !p.until || p.until();
        default:
            return false;
    }
}

void RoutineScheduler::Pass(bool endOfFrame) {
    ++depth_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        if (!entries_[i].handle) continue;
        if (!HandleTable::IsAlive(entries_[i].owner) && entries_[i].owner.index != 0) {
            entries_[i].handle.destroy();
            entries_[i].handle = {};
            needsCompact_ = true;
            continue;
        }
        if (!Ready(entries_[i], endOfFrame)) continue;
        Routine::Handle h = entries_[i].handle;
        const uint64_t id = entries_[i].id;
        h.promise().wait = WaitKind::None;
        Routine::Handle saved = running_;
        running_ = h;
        h.resume();
        running_ = saved;
        // The step may have grown the list or asked to stop this routine; find it again by id.
        for (size_t j = (i < entries_.size() && entries_[i].id == id) ? i : 0; j < entries_.size(); ++j) {
            Entry& e = entries_[j];
            if (e.id != id) continue;
            if (e.handle && (h.done() || e.killAfterResume)) {
                e.handle.destroy();
                e.handle = {};
                needsCompact_ = true;
            }
            break;
        }
    }
    --depth_;
    if (depth_ == 0) Compact();
}

void RoutineScheduler::RunFrame() { Pass(false); }
void RoutineScheduler::RunEndOfFrame() { Pass(true); }

void RoutineScheduler::Compact() {
    if (!needsCompact_) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
    needsCompact_ = false;
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (e.handle) ++n;
    return n;
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    for (auto& e : entries_)
        if (e.id == id.value && e.handle) return true;
    return false;
}

}  // namespace br
