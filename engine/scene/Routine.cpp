#include "engine/scene/Routine.h"

#include <algorithm>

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
std::suspend_always Routine::promise_type::await_transform(WaitForSignal) {
    wait = WaitKind::Signal;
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
    Drop(e);
}

void RoutineScheduler::Drop(Entry& e) {
    e.handle.destroy();
    e.handle = {};
    needsCompact_ = true;
    firstDropped_ = std::min(firstDropped_, static_cast<size_t>(&e - entries_.data()));
    if (e.owner.index != 0 && e.owner.index < owned_.size() && owned_[e.owner.index] > 0) --owned_[e.owner.index];
}

RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, uint64_t v) { return e.id < v; });
    return it != entries_.end() && it->id == id ? &*it : nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) const {
    return const_cast<RoutineScheduler*>(this)->Find(id);
}

RoutineId RoutineScheduler::Start(const Object* owner, Routine routine, bool invoke) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    const uint64_t id = nextId_++;
    h.promise().id = id;
    entries_.push_back({h, owner ? owner->Id() : ObjectId{}, id, false, invoke});
    if (const ObjectId o = entries_.back().owner; o.index != 0) {
        if (o.index >= owned_.size()) owned_.resize(o.index + 1, 0);
        ++owned_[o.index];
    }
    // Run at once up to the first wait. The entry may move while it runs (a nested start grows
    // the vector), so resume through a copy and find it again by id.
    Routine::Handle saved = running_;
    running_ = h;
    ++depth_;
    h.resume();
    --depth_;
    running_ = saved;
    bool alive = false;
    if (Entry* e = Find(id); e && e->handle) {
        if (h.done() || e->killAfterResume) {
            Drop(*e);
        } else {
            ParkIfWaiting(*e);
            alive = true;
        }
    }
    if (depth_ == 0) Compact();
    return alive ? RoutineId{id} : RoutineId{};
}

void RoutineScheduler::Stop(RoutineId id) {
    if (Entry* e = Find(id.value)) Kill(*e);
    if (depth_ == 0) Compact();
}

void RoutineScheduler::StopOwnedBy(ObjectId owner) {
    if (owner.index == 0 || owner.index >= owned_.size() || owned_[owner.index] == 0) return;
    // An owner's routines are few and mostly its latest (an object taken from restarts its own at
    // each take, among thousands of others): looked for from the back, until all are found.
    uint32_t left = owned_[owner.index];
    for (auto it = entries_.rbegin(); it != entries_.rend() && left > 0; ++it)
        if (it->handle && it->owner.index == owner.index) {
            --left;
            if (it->owner == owner) Kill(*it);
        }
    if (depth_ == 0) Compact();
}

void RoutineScheduler::StopInvokesOf(ObjectId owner) {
    if (owner.index == 0 || owner.index >= owned_.size() || owned_[owner.index] == 0) return;
    for (auto& e : entries_)
        if (e.owner == owner && e.invoke) Kill(e);
    if (depth_ == 0) Compact();
}

void RoutineScheduler::StopAll() {
    // A routine's frame may own values whose destructors stop other routines: detach first.
    std::vector<Entry> all;
    all.swap(entries_);
    owned_.clear();
    for (auto& e : all) {
        if (!e.handle) continue;
        if (e.handle == running_) {
            // Still on the stack: keep it until its step returns.
            e.killAfterResume = true;
            entries_.push_back(e);
            if (e.owner.index != 0) {
                if (e.owner.index >= owned_.size()) owned_.resize(e.owner.index + 1, 0);
                ++owned_[e.owner.index];
            }
            needsCompact_ = true;
            continue;
        }
        e.handle.destroy();
    }
    // Routines started by the destructors above came in around the kept one: keep the id order.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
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
        case WaitKind::Signal:
            return true;  // passed over while parked
        default:
            return false;
    }
}

void RoutineScheduler::Pass(bool endOfFrame) {
    ++depth_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        if (!entries_[i].handle || entries_[i].parked) continue;
        if (!HandleTable::IsAlive(entries_[i].owner) && entries_[i].owner.index != 0) {
            Drop(entries_[i]);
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
        Entry* e = (i < entries_.size() && entries_[i].id == id) ? &entries_[i] : Find(id);
        if (e && e->handle) {
            if (h.done() || e->killAfterResume) Drop(*e);
            else ParkIfWaiting(*e);
        }
    }
    --depth_;
    if (depth_ == 0) Compact();
}

void RoutineScheduler::ParkIfWaiting(Entry& e) {
    auto& p = e.handle.promise();
    if (p.wait != WaitKind::Signal) return;
    if (p.signalled) p.signalled = false;  // signalled before it waited: it resumes next frame
    else e.parked = true;
}

void RoutineScheduler::Signal(RoutineId id) {
    Entry* e = Find(id.value);
    if (!e || !e->handle) return;
    // Unparked in place: the pass that is running (if any) reaches it in its turn. One that
    // waits still, unparked already, has had its signal.
    auto& p = e->handle.promise();
    if (e->parked) e->parked = false;
    else if (p.wait != WaitKind::Signal) p.signalled = true;
}

RoutineId RoutineScheduler::Running() const { return running_ ? RoutineId{running_.promise().id} : RoutineId{}; }

void RoutineScheduler::RunFrame() { Pass(false); }
void RoutineScheduler::RunEndOfFrame() { Pass(true); }

void RoutineScheduler::Compact() {
    if (!needsCompact_) return;
    // Those before the first dropped one stay where they are: a routine ended at the back of a
    // long list costs no walk through all of it.
    const auto from = entries_.begin() + static_cast<std::ptrdiff_t>(std::min(firstDropped_, entries_.size()));
    entries_.erase(std::remove_if(from, entries_.end(), [](const Entry& e) { return !e.handle; }), entries_.end());
    needsCompact_ = false;
    firstDropped_ = SIZE_MAX;
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (e.handle) ++n;
    return n;
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    const Entry* e = Find(id.value);
    return e && e->handle;
}

}  // namespace br
