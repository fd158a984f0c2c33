/*
 * Runs tweens and sequences out of pooled slots that callers reach through handles of index and
 * generation. Each pass walks active_: a lone tween goes through StepTween to Evaluate, which
 * turns absolute time into a value and applies it, while a sequence goes through Advance and
 * MoveHead, which evaluate its elements the same way. User callbacks may kill, start or append in
 * the middle of this, so killing only marks a slot, and the slot is freed once no callback of it
 * is running. After a callback the code therefore checks state or generation again before going
 * on. A tween that joins a sequence is owned, timed and freed by that sequence.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace br {
namespace {

// Frame times add up in floating point; a tween of 0.5 s at 1/60 s frames must end on frame 30,
// not on 31 because the sum came to 0.49999997.
constexpr double kEps = 1e-6;

uint32_t NextGeneration() {
    // Shared by every manager, so a handle kept across an engine reset never matches a new slot.
    static uint32_t next = 0;
    // Zero is skipped on wrap-around because free slots carry generation 0 and the Find methods
    // reject it.
    if (++next == 0) ++next;
    return next;
}

// Exact at both ends for finite values, and it extrapolates when e leaves [0, 1], as the Back
// eases do.
glm::vec4 Lerp(const glm::vec4& a, const glm::vec4& b, float e) { return a * (1.0f - e) + b * e; }

// Under Yoyo, loops 0, 2, 4 run forward and 1, 3, 5 backward; Restart loops all run forward.
bool Forward(const SequenceSlot& s, long long loop) { return s.loopType == LoopType::Restart || loop % 2 == 0; }

}  // namespace

// ---- manager ----------------------------------------------------------------------------------

TweenManager::TweenManager() {
    current_ = this;
    SetCapacity(static_cast<int>(kChunk), static_cast<int>(kChunk));
}

TweenManager::~TweenManager() {
    // A manager built later may have taken over current_, and its pointer must survive this one's
    // end.
    if (current_ == this) current_ = nullptr;
}

TweenManager& TweenManager::Get() { return current_ ? *current_ : Engine::Get().GetModule<TweenManager>(); }

TweenManager::Busy::~Busy() {
    // Guards nest, for example when a callback inside a pass completes another tween. Only the
    // outermost one runs the Sweep that KillAll had to put off.
    if (--m.busy_ == 0 && m.sweepPending_) m.Sweep();
}

// Adds a whole chunk and leaves existing slots where they are, so a TweenSlot reference held
// across a user callback stays valid even if that callback makes the pool grow.
void TweenManager::GrowTweens() {
    auto chunk = std::make_unique<TweenSlot[]>(kChunk);
    // Room for a designer curve of a few keys, so that SetEase(curve) copies without allocating.
    for (size_t i = 0; i < kChunk; ++i) chunk[i].curve = AnimationCurve(std::vector<Keyframe>(4));
    const uint32_t base = static_cast<uint32_t>(tweenChunks_.size() * kChunk);
    tweenChunks_.push_back(std::move(chunk));
    freeTweens_.reserve(tweenChunks_.size() * kChunk);
    // Pushed from high to low, so that popping from the back hands out the lowest index first.
    for (uint32_t i = kChunk; i-- > 0;) freeTweens_.push_back(base + i);
    // Sized for one entry per slot of both kinds. This can move the array, which is why the loops
    // over active_ that run callbacks copy each Entry instead of keeping a reference.
    active_.reserve(static_cast<size_t>(TweenCapacity() + SequenceCapacity()));
}

void TweenManager::GrowSequences() {
    auto chunk = std::make_unique<SequenceSlot[]>(kChunk);
    // Most sequences hold a handful of elements; a slot keeps whatever it grew to.
    for (size_t i = 0; i < kChunk; ++i) chunk[i].elements.reserve(8);
    const uint32_t base = static_cast<uint32_t>(sequenceChunks_.size() * kChunk);
    sequenceChunks_.push_back(std::move(chunk));
    freeSequences_.reserve(sequenceChunks_.size() * kChunk);
    for (uint32_t i = kChunk; i-- > 0;) freeSequences_.push_back(base + i);
    active_.reserve(static_cast<size_t>(TweenCapacity() + SequenceCapacity()));
}

// Grows in whole chunks until both requests are met and never shrinks, so a smaller request
// changes nothing.
void TweenManager::SetCapacity(int tweens, int sequences) {
    while (TweenCapacity() < tweens) GrowTweens();
    while (SequenceCapacity() < sequences) GrowSequences();
}

// Takes a slot from the free list and resets its settings by hand, since the slot still holds
// those of its last user. The callbacks need no reset because FreeTween has emptied them. A new
// per-tween field needs a line here too.
Tweener TweenManager::NewTween(TweenKind kind, TweenValueType type, float duration) {
    if (freeTweens_.empty()) {
        // Logged on the first growth only; later growth is silent.
        if (!warnedTweens_) {
            Log::Warning("tween pool grew past its capacity of ", TweenCapacity(), " tweens");
            warnedTweens_ = true;
        }
        GrowTweens();
    }
    const uint32_t i = freeTweens_.back();
    freeTweens_.pop_back();
    TweenSlot& s = Tw(i);
    s.generation = NextGeneration();
    s.state = SlotState::Alive;
    s.kind = kind;
    s.valueType = type;
    s.ease = kDefaultEase;
    s.loopType = LoopType::Restart;
    s.phase = TweenUpdate::Normal;
    s.unscaled = false;
    s.paused = false;
    s.started = false;
    s.fromGiven = false;
    s.useCurve = false;
    s.loops = 1;
    s.jumps = 1;
    s.duration = std::max(0.0f, duration);
    s.delay = 0;
    s.overshoot = kBackOvershoot;
    s.jumpPower = 0;
    s.elapsed = 0;
    // Zero means the tween stands alone; AddToSequence stores the sequence index plus one.
    s.sequence = 0;
    s.from = glm::vec4(0.0f);
    s.to = glm::vec4(0.0f);
    s.node = nullptr;
    s.target = nullptr;
    s.link = nullptr;
    ++liveTweens_;
    // Sequence callbacks live only inside their sequence.
    if (kind != TweenKind::Callback) active_.push_back({i, s.generation, false});
    return Tweener(i, s.generation);
}

TweenSequence TweenManager::NewSequence() {
    if (freeSequences_.empty()) {
        if (!warnedSequences_) {
            Log::Warning("tween pool grew past its capacity of ", SequenceCapacity(), " sequences");
            warnedSequences_ = true;
        }
        GrowSequences();
    }
    const uint32_t i = freeSequences_.back();
    freeSequences_.pop_back();
    SequenceSlot& s = Sq(i);
    s.generation = NextGeneration();
    s.state = SlotState::Alive;
    s.loopType = LoopType::Restart;
    s.phase = TweenUpdate::Normal;
    s.unscaled = false;
    s.paused = false;
    s.loops = 1;
    s.loop = 0;
    s.delay = 0;
    s.duration = 0;
    s.lastStart = 0;
    // Counts from creation and includes the delay, which StepSequence subtracts.
    s.elapsed = 0;
    s.link = nullptr;
    // Clearing keeps the vector's storage, so a reused slot can usually be refilled without
    // allocating.
    s.elements.clear();
    ++liveSequences_;
    active_.push_back({i, s.generation, true});
    return TweenSequence(i, s.generation);
}

// Destroys the callbacks' captures first and returns the slot to the free list last, so a capture
// whose destructor starts a tween cannot be given this slot half cleared. Generation 0 turns old
// handles and leftover active_ entries stale.
void TweenManager::FreeTween(uint32_t i) {
    TweenSlot& s = Tw(i);
    s.getter.Reset();
    s.setter.Reset();
    s.onUpdate.Reset();
    s.onComplete.Reset();
    s.useCurve = false;  // the curve keeps its key storage for the next user of the slot
    s.node = nullptr;
    s.target = nullptr;
    s.link = nullptr;
    s.state = SlotState::Free;
    s.generation = 0;
    freeTweens_.push_back(i);
    --liveTweens_;
}

// Frees the tweens it owns as well, since their own active_ entries are dropped without freeing
// them. The generation test passes over an element whose slot has been freed or reused.
void TweenManager::FreeSequence(uint32_t i) {
    SequenceSlot& s = Sq(i);
    for (const SequenceElement& el : s.elements)
        if (Tw(el.tween).generation == el.generation) FreeTween(el.tween);
    s.elements.clear();
    s.onUpdate.Reset();
    s.onComplete.Reset();
    s.link = nullptr;
    s.state = SlotState::Free;
    s.generation = 0;
    freeSequences_.push_back(i);
    --liveSequences_;
}

// Turns a handle into a slot, or null when it is stale. A Killed slot also yields null, so a
// handle goes dead at the moment of the kill although the slot is freed later.
TweenSlot* TweenManager::FindTween(uint32_t index, uint32_t generation) {
    if (generation == 0 || index >= static_cast<uint32_t>(TweenCapacity())) return nullptr;
    TweenSlot& s = Tw(index);
    return s.generation == generation && s.state == SlotState::Alive ? &s : nullptr;
}

SequenceSlot* TweenManager::FindSequence(uint32_t index, uint32_t generation) {
    if (generation == 0 || index >= static_cast<uint32_t>(SequenceCapacity())) return nullptr;
    SequenceSlot& s = Sq(index);
    return s.generation == generation && s.state == SlotState::Alive ? &s : nullptr;
}

// Marks everything Killed without running any onComplete. Slots are freed at once when the manager
// is idle; during a pass or a completing kill, the last Busy guard does it, because RunPass is
// still compacting active_.
void TweenManager::KillAll() {
    for (const Entry& e : active_) {
        if (e.sequence) {
            SequenceSlot& s = Sq(e.index);
            if (s.generation == e.generation && s.state == SlotState::Alive) s.state = SlotState::Killed;
        } else {
            TweenSlot& s = Tw(e.index);
            // A tween inside a sequence goes with its sequence.
            if (s.generation == e.generation && s.sequence == 0 && s.state == SlotState::Alive)
                s.state = SlotState::Killed;
        }
    }
    sweepPending_ = true;
    if (busy_ == 0) Sweep();
}

void TweenManager::OnSceneUnload(Scene&) { KillAll(); }

// Compacts active_ in place: w never passes i, so survivors keep their order and no unread entry
// is overwritten.
void TweenManager::Sweep() {
    sweepPending_ = false;
    size_t w = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        const Entry e = active_[i];
        if (e.sequence) {
            SequenceSlot& s = Sq(e.index);
            if (s.generation != e.generation) continue;
            if (s.state == SlotState::Killed) {
                FreeSequence(e.index);
                continue;
            }
        } else {
            TweenSlot& s = Tw(e.index);
            // The sequence frees this tween, so only the entry goes.
            if (s.generation != e.generation || s.sequence != 0) continue;
            if (s.state == SlotState::Killed) {
                FreeTween(e.index);
                continue;
            }
        }
        active_[w++] = e;
    }
    active_.resize(w);
}

// Stops a tween, or with complete set, first jumps it to its final value and runs onUpdate and
// onComplete at once.
void TweenManager::KillTween(uint32_t index, uint32_t generation, bool complete) {
    TweenSlot* s = FindTween(index, generation);
    // A tween inside a sequence is the sequence's to stop.
    if (!s || s->sequence != 0) return;
    if (!complete) {
        s->state = SlotState::Killed;  // freed by the next pass, never under a running callback
        return;
    }
    // Keeps a KillAll made by one of the callbacks below from freeing this slot while it is in
    // use.
    Busy busy(*this);
    if (s->loops < 0) {
        // Forever: complete the loop it is in.
        const double u = std::max(0.0, s->elapsed - s->delay);
        // With a duration of 0.5 and 1.2 s run, 1.2 / 0.5 is 2.4, so loops becomes 3 and the tween
        // ends as if at 1.5 s.
        s->loops = s->duration > 0 ? static_cast<int>(std::floor(u / s->duration)) + 1 : 1;
    }
    // This is the very end of the last loop, delay included. A tween that has not started yet
    // captures its start value inside this call.
    const Eval r = Evaluate(*s, static_cast<double>(s->delay) + static_cast<double>(s->duration) * s->loops);
    // The setter is user code and may have killed the tween itself.
    if (s->generation != generation || s->state != SlotState::Alive) return;
    // Marked before the callbacks, so a Kill(true) from inside them finds no live tween and cannot
    // complete it twice.
    s->state = SlotState::Killed;
    // The target is gone, so callbacks that might use it stay silent.
    if (r == Eval::Dead) return;
    if (s->onUpdate) s->onUpdate();
    if (s->onComplete) s->onComplete();
}

// Completing plays out the rest of the sequence through Advance, so callbacks not yet reached
// still fire. With a destroyed target it is only marked Killed.
void TweenManager::KillSequence(uint32_t index, uint32_t generation, bool complete) {
    SequenceSlot* s = FindSequence(index, generation);
    if (!s) return;
    if (!complete || !SequenceTargetsAlive(*s)) {
        s->state = SlotState::Killed;
        return;
    }
    Busy busy(*this);
    // An endless sequence finishes the loop it is in.
    if (s->loops < 0) s->loops = s->loop + 1;
    s->elapsed = std::max(s->elapsed, static_cast<double>(s->delay));
    bool finished = false;
    // False means the sequence was killed on the way, by a callback or a lost target, so
    // onComplete must not run.
    if (!Advance(index, generation, static_cast<double>(s->duration) * s->loops, finished)) return;
    if (s->onUpdate) {
        s->onUpdate();
        if (!SequenceAlive(index, generation)) return;
    }
    s->state = SlotState::Killed;
    if (s->onComplete) s->onComplete();
}

// Hands a tween that has not started over to a sequence. From here on the sequence drives it, and
// RunPass or Sweep drops its own active_ entry.
void TweenManager::AddToSequence(TweenSequence seq, Tweener tween, float at, bool isCallback) {
    SequenceSlot* s = FindSequence(seq.index_, seq.generation_);
    TweenSlot* t = FindTween(tween.index_, tween.generation_);
    if (!s || !t) return;
    BR_ASSERT(t->sequence == 0 && !t->started && t->elapsed == 0.0,
              "a tween joins one sequence, before it has started");
    BR_ASSERT(t->loops >= 0, "a tween inside a sequence cannot loop forever");
    if (t->sequence != 0 || t->started) return;
    // Every element needs a finite length, or the sequence would have no end.
    if (t->loops < 0) t->loops = 1;
    t->sequence = seq.index_ + 1;
    at = std::max(0.0f, at);
    // The tween's delay counts as part of its length: delay 0.2, duration 0.5 and 2 loops make 1.2
    // s. Later changes to these settings would not reach this number.
    const float length = isCallback ? 0.0f : t->delay + t->duration * static_cast<float>(t->loops);
    s->elements.push_back({at, length, tween.index_, tween.generation_, isCallback, false});
    s->lastStart = at;
    // An element that ends inside the present span leaves the duration alone: one of 0.3 s at 0.4
    // does not stretch a sequence of 1 s.
    s->duration = std::max(s->duration, at + length);
}

// ---- running -------------------------------------------------------------------------------

void TweenManager::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Tweens) RunPass(TweenUpdate::Normal);
    else if (phase == FramePhase::LateTweens) RunPass(TweenUpdate::Late);
}

// Steps the entries present at the start and compacts active_ as it goes. Busy makes a KillAll
// from a callback wait until the array is whole again.
void TweenManager::RunPass(TweenUpdate phase) {
    Busy busy(*this);
    // Read once, so every entry in the pass moves by the same step whatever a callback does to the
    // time scale.
    const float scaledDt = Time::deltaTime;
    const float unscaledDt = Time::unscaledDeltaTime;
    // Tweens started by callbacks during the pass land past n: they first run next pass.
    const size_t n = active_.size();
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        const Entry e = active_[i];
        const bool keep = e.sequence ? StepSequence(e, phase, scaledDt, unscaledDt)
                                     : StepTween(e, phase, scaledDt, unscaledDt);
        if (keep) active_[w++] = e;
    }
    // Entries appended by callbacks slide down behind the survivors: with 5 at the start, 2
    // dropped and 1 added, the new one moves from index 5 to 3 and the size becomes 4.
    const size_t total = active_.size();
    for (size_t i = n; i < total; ++i) active_[w++] = active_[i];
    active_.resize(w);
}

// Advances one lone tween and returns whether its entry stays in active_. Anything that can run
// user code is followed by a state check.
bool TweenManager::StepTween(const Entry& e, TweenUpdate phase, float scaledDt, float unscaledDt) {
    TweenSlot& s = Tw(e.index);
    // Either the slot has moved on to another user or a sequence owns the tween; in both cases
    // only the entry goes.
    if (s.generation != e.generation || s.sequence != 0) return false;
    auto drop = [&] {
        if (s.generation == e.generation) FreeTween(e.index);
        return false;
    };
    if (s.state != SlotState::Alive) return drop();
    // Returning before elapsed changes means a paused tween resumes where it stopped, and a Late
    // tween gains no time in the Normal pass.
    if (s.phase != phase || s.paused) return true;
    s.elapsed += s.unscaled ? unscaledDt : scaledDt;
    const Eval r = Evaluate(s, s.elapsed);
    if (r == Eval::Dead) return drop();
    // Still in its delay, so onUpdate does not run yet.
    if (r == Eval::Waiting) return true;
    if (s.state != SlotState::Alive) return drop();
    if (s.onUpdate) {
        s.onUpdate();
        if (s.state != SlotState::Alive) return drop();
    }
    if (r == Eval::Finished) {
        // The handle reads as inactive inside onComplete, yet the slot is freed only after the
        // callback returns, so its captures outlive the call.
        s.state = SlotState::Killed;
        if (s.onComplete) s.onComplete();
        return drop();
    }
    return true;
}

// Follows the contract of StepTween, but hands the time after the delay to Advance, which may run
// many elements and loops in one step.
bool TweenManager::StepSequence(const Entry& e, TweenUpdate phase, float scaledDt, float unscaledDt) {
    SequenceSlot& s = Sq(e.index);
    if (s.generation != e.generation) return false;
    auto drop = [&] {
        if (s.generation == e.generation) FreeSequence(e.index);
        return false;
    };
    if (s.state != SlotState::Alive) return drop();
    if (s.phase != phase || s.paused) return true;
    // Its callbacks may reach into the objects its tweens move: stop before touching anything.
    if (!SequenceTargetsAlive(s)) return drop();
    s.elapsed += s.unscaled ? unscaledDt : scaledDt;
    // The tolerance starts the sequence on the frame where the delay is due even if the summed
    // time falls a hair short.
    if (s.elapsed < s.delay - kEps) return true;
    bool finished = false;
    if (!Advance(e.index, e.generation, s.elapsed - s.delay, finished)) return drop();
    if (s.onUpdate) {
        s.onUpdate();
        if (!SequenceAlive(e.index, e.generation)) return drop();
    }
    if (finished) {
        s.state = SlotState::Killed;
        if (s.onComplete) s.onComplete();
        return drop();
    }
    return true;
}

// A reference whose Raw() is set but which tests false had an object that is now gone; an empty
// Raw() means none was ever given. One lost object ends the whole sequence.
bool TweenManager::SequenceTargetsAlive(SequenceSlot& s) {
    if (s.link.Raw() && !s.link) return false;
    for (const SequenceElement& el : s.elements) {
        if (el.callback) continue;
        const TweenSlot& t = Tw(el.tween);
        if (t.generation != el.generation) continue;
        if ((t.target.Raw() && !t.target) || (t.link.Raw() && !t.link)) return false;
    }
    return true;
}

// Computes the value for an absolute time tau, delay included, instead of adding a step. That lets
// a sequence evaluate a tween at any time, backwards or at 0 for a rewind.
TweenManager::Eval TweenManager::Evaluate(TweenSlot& s, double tau) {
    // Must come before anything that touches node, which is only usable while target lives.
    if ((s.target.Raw() && !s.target) || (s.link.Raw() && !s.link)) return Eval::Dead;
    if (!s.started) {
        if (tau < s.delay - kEps) return Eval::Waiting;
        // The start value is read once, when the delay has passed, so a move begins where the node
        // stands then and not where it stood at creation. Rewinds and later loops reuse it.
        s.started = true;
        Capture(s);
    }
    if (s.kind == TweenKind::Callback) return Eval::Finished;
    const double u = std::max(0.0, tau - s.delay);
    const double dur = s.duration;
    bool finished = false;
    long long loop = 0;
    double p = 0;
    // Nothing to divide by: jump straight to the end of the last loop, even when loops is
    // negative.
    if (dur <= 0.0) {
        finished = true;
        loop = std::max(s.loops, 1) - 1;
        p = 1.0;
    } else if (s.loops >= 0 && u >= dur * s.loops - kEps) {
        // The end is pinned to p = dur, so t is exactly 1. A Yoyo tween with 2 loops ends in loop
        // 1, which is odd, so t flips to 0 and it rests on its start value.
        finished = true;
        loop = std::max(s.loops, 1) - 1;
        p = dur;
    } else {
        // With dur = 0.5 and u = 0.4999999 the tolerance already counts loop 1. The remainder is
        // then slightly negative, and the clamp makes it 0.
        loop = static_cast<long long>(std::floor((u + kEps) / dur));
        p = std::clamp(u - static_cast<double>(loop) * dur, 0.0, dur);
    }
    float t = dur > 0.0 ? static_cast<float>(p / dur) : 1.0f;
    if (s.loopType == LoopType::Yoyo && (loop % 2) == 1) t = 1.0f - t;
    const float e = s.useCurve ? s.curve.Evaluate(t) : EvaluateEase(s.ease, t, s.overshoot);
    Apply(s, e);
    return finished ? Eval::Finished : Eval::Running;
}

void TweenManager::Capture(TweenSlot& s) {
    using tween_detail::Pack;
    switch (s.kind) {
        case TweenKind::Value:
            // Without a getter, or with a given start, from keeps what the slot already holds.
            if (!s.fromGiven && s.getter) s.from = s.getter();
            break;
        case TweenKind::Move:
        case TweenKind::Jump: s.from = Pack(s.node->position()); break;
        case TweenKind::LocalMove:
        case TweenKind::LocalJump: s.from = Pack(s.node->localPosition()); break;
        case TweenKind::Scale: s.from = Pack(s.node->localScale()); break;
        case TweenKind::Rotate: s.from = Pack(s.node->rotation()); break;
        case TweenKind::LocalRotate:
        case TweenKind::RotateBy: s.from = Pack(s.node->localRotation()); break;
        case TweenKind::Callback: break;
    }
}

// Writes the eased value to the target. e may lie outside [0, 1] with a Back ease or a curve.
void TweenManager::Apply(TweenSlot& s, float e) {
    using tween_detail::Unpack;
    auto slerp = [&] { return glm::slerp(Unpack<glm::quat>(s.from), Unpack<glm::quat>(s.to), e); };
    auto jump = [&] {
        glm::vec3 p = glm::vec3(Lerp(s.from, s.to, e));
        // No arc at or beyond the ends, so the jump lands exactly on its end point.
        if (e > 0.0f && e < 1.0f && s.jumps > 0) {
            // The fraction of the current hop: with 2 jumps, e = 0.25 gives f = 0.5, where 4 * f *
            // (1 - f) is 1 and the node is at full height; at e = 0.5, f is 0 and it touches down
            // between hops.
            float f = e * static_cast<float>(s.jumps);
            f -= std::floor(f);
            p.y += s.jumpPower * 4.0f * f * (1.0f - f);
        }
        return p;
    };
    switch (s.kind) {
        case TweenKind::Value:
            if (!s.setter) return;
            if (s.valueType == TweenValueType::Quat) s.setter(tween_detail::Pack(slerp()));
            else s.setter(Lerp(s.from, s.to, e));
            break;
        case TweenKind::Move: s.node->SetPosition(glm::vec3(Lerp(s.from, s.to, e))); break;
        case TweenKind::LocalMove: s.node->SetLocalPosition(glm::vec3(Lerp(s.from, s.to, e))); break;
        case TweenKind::Scale: s.node->SetLocalScale(glm::vec3(Lerp(s.from, s.to, e))); break;
        case TweenKind::Rotate: s.node->SetRotation(slerp()); break;
        case TweenKind::LocalRotate: s.node->SetLocalRotation(slerp()); break;
        case TweenKind::RotateBy:
            // Scales the angles and not a quaternion, so 720 degrees really makes two turns.
            // Multiplying on the right turns about the node's axes as they stood at the start.
            s.node->SetLocalRotation(
                glm::normalize(Unpack<glm::quat>(s.from) * glm::quat(glm::radians(glm::vec3(s.to) * e))));
            break;
        case TweenKind::Jump: s.node->SetPosition(jump()); break;
        case TweenKind::LocalJump: s.node->SetLocalPosition(jump()); break;
        case TweenKind::Callback: break;
    }
}

// Brings the sequence to time u after its delay, playing each loop it passes. Returns false once
// the sequence is no longer alive; finished is set when u reaches the end of the last loop.
bool TweenManager::Advance(uint32_t index, uint32_t generation, double u, bool& finished) {
    SequenceSlot* s = &Sq(index);
    const double dur = s->duration;
    if (dur <= kEps) {
        // Nothing but callbacks (or nothing): one pass, then done.
        finished = true;
        // The loop count is not consulted, so even an endless sequence ends here, and the
        // divisions below never see a zero duration.
        return MoveHead(index, generation, 0.0, true);
    }
    long long target = 0;
    double p = 0;
    if (s->loops >= 0 && u >= dur * s->loops - kEps) {
        finished = true;
        target = std::max(s->loops, 1) - 1;
        p = dur;
    } else {
        target = static_cast<long long>(std::floor((u + kEps) / dur));
        p = std::clamp(u - static_cast<double>(target) * dur, 0.0, dur);
    }
    // A long frame skips nothing: with dur = 1, u = 2.5 and loop 0, loops 0 and 1 are played to
    // their ends before the head goes to 0.5 in loop 2.
    while (s->loop < target) {
        const bool forward = Forward(*s, s->loop);
        if (!MoveHead(index, generation, forward ? dur : 0.0, forward)) return false;
        // Counted up first, because BeginLoop takes the direction from s.loop.
        ++s->loop;
        BeginLoop(*s);
        if (!SequenceAlive(index, generation)) return false;
    }
    const bool forward = Forward(*s, s->loop);
    // On a backward loop the head runs down from the end: dur = 2 and p = 0.5 put it at 1.5.
    return MoveHead(index, generation, forward ? p : dur - p, forward);
}

// Prepares the elements for the loop s.loop has just reached, clearing done so that each can run
// again.
void TweenManager::BeginLoop(SequenceSlot& s) {
    if (s.loopType == LoopType::Restart) {
        // Rewind: every tween that ran goes back to its start, last first.
        for (size_t k = s.elements.size(); k-- > 0;) {
            const SequenceElement el = s.elements[k];
            TweenSlot& t = Tw(el.tween);
            // Going last to first matters when several tweens move the same node: the earliest one
            // writes last, so its start value stands. A result of Dead is left for MoveHead to
            // find.
            if (!el.callback && t.generation == el.generation && t.started) Evaluate(t, 0.0);
        }
        for (SequenceElement& el : s.elements) el.done = false;
        return;
    }
    // Yoyo: turn around where the playhead stands; a callback right there has just fired.
    const bool backward = !Forward(s, s.loop);
    for (SequenceElement& el : s.elements) {
        el.done = false;
        // In a sequence of 2 s, a callback at 2 fired as the forward loop ended. Without this mark
        // it would fire again at once on the way back; the same holds at 0 for the next forward
        // loop.
        if (el.callback && (backward ? el.start >= s.duration - kEps : el.start <= kEps)) el.done = true;
    }
}

// Moves the playhead to b and brings each element it has reached up to date. Elements are visited
// in the order they were added, or the reverse when going back, not sorted by start time.
bool TweenManager::MoveHead(uint32_t index, uint32_t generation, double b, bool forward) {
    SequenceSlot* s = &Sq(index);
    // Elements are read by index and copied: a callback may append to this very sequence.
    if (forward) {
        for (size_t k = 0; k < s->elements.size(); ++k) {
            const SequenceElement el = s->elements[k];
            // Not reached yet, or already finished in this loop.
            if (el.done || el.start > b + kEps) continue;
            TweenSlot& t = Tw(el.tween);
            if (t.generation != el.generation) continue;
            if (el.callback) {
                // Set before the call, so a callback that completes its own sequence does not fire
                // itself again. It is written to the vector because el is only a copy.
                s->elements[k].done = true;
                if (t.onComplete) {
                    t.onComplete();
                    if (!SequenceAlive(index, generation)) return false;
                }
                continue;
            }
            // An element the head has jumped past is clamped to its own end: start 1, length 0.5
            // and b = 3 give 0.5, so it still lands on its final value.
            const double tau = std::clamp(b - el.start, 0.0, static_cast<double>(el.length));
            const Eval r = Evaluate(t, tau);
            if (r == Eval::Dead) {
                s->state = SlotState::Killed;
                return false;
            }
            // The tween's own delay is still running inside the sequence.
            if (r == Eval::Waiting) continue;
            if (t.onUpdate) {
                t.onUpdate();
                if (!SequenceAlive(index, generation)) return false;
            }
            if (tau >= el.length - kEps) {
                s->elements[k].done = true;
                if (t.onComplete) {
                    t.onComplete();
                    if (!SequenceAlive(index, generation)) return false;
                }
            }
        }
    } else {
        for (size_t k = s->elements.size(); k-- > 0;) {
            const SequenceElement el = s->elements[k];
            // Going back, an element is reached once the head is at or before its end. One from 1
            // to 2 is skipped at b = 2.5 and evaluated at 0.5 when b = 1.5.
            if (el.done || el.start + el.length < b - kEps) continue;
            TweenSlot& t = Tw(el.tween);
            if (t.generation != el.generation) continue;
            if (el.callback) {
                s->elements[k].done = true;
                // Callback elements fire in both directions.
                if (t.onComplete) {
                    t.onComplete();
                    if (!SequenceAlive(index, generation)) return false;
                }
                continue;
            }
            const double tau = std::clamp(b - el.start, 0.0, static_cast<double>(el.length));
            const Eval r = Evaluate(t, tau);
            if (r == Eval::Dead) {
                s->state = SlotState::Killed;
                return false;
            }
            if (r == Eval::Waiting) continue;
            if (t.onUpdate) {
                t.onUpdate();
                if (!SequenceAlive(index, generation)) return false;
            }
            // Back at its start, so the element is finished for this loop. Unlike the forward
            // branch, this one does not run a tween's onComplete.
            if (tau <= kEps) s->elements[k].done = true;
        }
    }
    return true;
}

// ---- handles --------------------------------------------------------------------------------

TweenSlot* Tweener::Slot() const {
    // With no manager, or a stale handle, this gives null, and the handle's methods then do
    // nothing or return a neutral value.
    TweenManager* m = TweenManager::Find();
    return m ? m->FindTween(index_, generation_) : nullptr;
}

// Turns false as soon as the tween is killed, before its slot is freed.
bool Tweener::IsActive() const { return Slot() != nullptr; }
bool Tweener::IsPlaying() const {
    const TweenSlot* s = Slot();
    return s && !s->paused;
}

Tweener Tweener::SetEase(Ease ease, float overshoot) {
    if (TweenSlot* s = Slot()) {
        s->ease = ease;
        s->overshoot = overshoot;
        // The two SetEase forms replace each other; the last call wins.
        s->useCurve = false;
    }
    return *this;
}

Tweener Tweener::SetEase(const AnimationCurve& curve) {
    if (TweenSlot* s = Slot()) {
        s->curve = curve;  // copy-assign keeps the slot's key storage once it is big enough
        s->useCurve = true;
    }
    return *this;
}

Tweener Tweener::SetDelay(float seconds) {
    if (TweenSlot* s = Slot()) {
        // The sequence stored the element's length when the tween joined, so a later delay would
        // no longer fit it.
        BR_ASSERT(s->sequence == 0, "set a tween's delay before it joins a sequence");
        s->delay = std::max(0.0f, seconds);
    }
    return *this;
}

Tweener Tweener::SetLoops(int loops, LoopType type) {
    if (TweenSlot* s = Slot()) {
        BR_ASSERT(s->sequence == 0, "set a tween's loops before it joins a sequence");
        // Any negative count becomes -1, meaning forever, and 0 becomes 1.
        s->loops = loops < 0 ? -1 : std::max(loops, 1);
        s->loopType = type;
    }
    return *this;
}

Tweener Tweener::SetUpdate(TweenUpdate phase, bool unscaledTime) {
    if (TweenSlot* s = Slot()) {
        // Only StepTween reads these two, so inside a sequence the sequence's own phase and clock
        // apply.
        s->phase = phase;
        s->unscaled = unscaledTime;
    }
    return *this;
}

Tweener Tweener::SetUnscaledTime(bool unscaled) {
    if (TweenSlot* s = Slot()) s->unscaled = unscaled;
    return *this;
}

Tweener Tweener::SetLink(const Object* object) {
    // Once this object is gone the tween ends without onComplete, even if its target still lives.
    if (TweenSlot* s = Slot()) s->link = object;
    return *this;
}

void Tweener::Kill(bool complete) {
    if (TweenManager* m = TweenManager::Find()) m->KillTween(index_, generation_, complete);
}

void Tweener::Pause() {
    if (TweenSlot* s = Slot()) s->paused = true;
}

void Tweener::Play() {
    if (TweenSlot* s = Slot()) s->paused = false;
}

float Tweener::Duration() const {
    const TweenSlot* s = Slot();
    // One loop only, without the delay.
    return s ? s->duration : 0.0f;
}

float Tweener::Delay() const {
    const TweenSlot* s = Slot();
    return s ? s->delay : 0.0f;
}

int Tweener::Loops() const {
    const TweenSlot* s = Slot();
    // A live tween has -1 or at least 1, so 0 marks a dead handle.
    return s ? s->loops : 0;
}

SequenceSlot* TweenSequence::Slot() const {
    TweenManager* m = TweenManager::Find();
    return m ? m->FindSequence(index_, generation_) : nullptr;
}

bool TweenSequence::IsActive() const { return Slot() != nullptr; }
bool TweenSequence::IsPlaying() const {
    const SequenceSlot* s = Slot();
    return s && !s->paused;
}

TweenSequence TweenSequence::Append(Tweener tween) {
    // The present end becomes the start, so the tween follows everything added so far.
    if (SequenceSlot* s = Slot()) TweenManager::Get().AddToSequence(*this, tween, s->duration, false);
    return *this;
}

TweenSequence TweenSequence::Join(Tweener tween) {
    // Starts with the element added last: after appending 1 s and then 0.5 s, a joined tween
    // starts at 1.
    if (SequenceSlot* s = Slot()) TweenManager::Get().AddToSequence(*this, tween, s->lastStart, false);
    return *this;
}

TweenSequence TweenSequence::Insert(float atSeconds, Tweener tween) {
    if (Slot()) TweenManager::Get().AddToSequence(*this, tween, atSeconds, false);
    return *this;
}

TweenSequence TweenSequence::AppendInterval(float seconds) {
    if (SequenceSlot* s = Slot()) {
        // Taken before the duration grows, so a Join after the interval starts with the gap, not
        // after it: from 1 s, an interval of 0.5 gives lastStart 1 and duration 1.5.
        s->lastStart = s->duration;
        s->duration += std::max(0.0f, seconds);
    }
    return *this;
}

TweenSequence TweenSequence::SetDelay(float seconds) {
    // Waited once before the first loop, not before each.
    if (SequenceSlot* s = Slot()) s->delay = std::max(0.0f, seconds);
    return *this;
}

TweenSequence TweenSequence::SetLoops(int loops, LoopType type) {
    if (SequenceSlot* s = Slot()) {
        s->loops = loops < 0 ? -1 : std::max(loops, 1);
        s->loopType = type;
    }
    return *this;
}

TweenSequence TweenSequence::SetUpdate(TweenUpdate phase, bool unscaledTime) {
    if (SequenceSlot* s = Slot()) {
        // Applies to every tween inside, whatever phase or clock was set on them.
        s->phase = phase;
        s->unscaled = unscaledTime;
    }
    return *this;
}

TweenSequence TweenSequence::SetUnscaledTime(bool unscaled) {
    if (SequenceSlot* s = Slot()) s->unscaled = unscaled;
    return *this;
}

TweenSequence TweenSequence::SetLink(const Object* object) {
    // Checked before each step, so a lost link stops the sequence before any of its callbacks run.
    if (SequenceSlot* s = Slot()) s->link = object;
    return *this;
}

void TweenSequence::Kill(bool complete) {
    if (TweenManager* m = TweenManager::Find()) m->KillSequence(index_, generation_, complete);
}

void TweenSequence::Pause() {
    if (SequenceSlot* s = Slot()) s->paused = true;
}

void TweenSequence::Play() {
    if (SequenceSlot* s = Slot()) s->paused = false;
}

float TweenSequence::Duration() const {
    const SequenceSlot* s = Slot();
    return s ? s->duration : 0.0f;
}

// ---- node shortcuts --------------------------------------------------------------------------

namespace {
// Common setup for the node tweens. The start value is left to Capture, so only the end is stored
// here.
Tweener NodeTween(TweenKind kind, Transform* node, const glm::vec4& to, float duration) {
    BR_ASSERT(node != nullptr, "a node tween needs a node");
    TweenManager& m = TweenManager::Get();
    Tweener h = m.NewTween(kind, TweenValueType::Vec3, duration);
    TweenSlot* s = m.FindTween(h.Index(), h.Generation());
    if (!node) {
        // The caller still gets a handle, but a dead one: the setters ignore it and the next pass
        // frees the slot.
        s->state = SlotState::Killed;
        return h;
    }
    s->node = node;
    // The game object is what Evaluate tests for life before it touches node.
    s->target = node->gameObject();
    s->to = to;
    return h;
}

Tweener JumpTween(TweenKind kind, Transform* node, const glm::vec3& end, float power, int jumps, float duration) {
    Tweener h = NodeTween(kind, node, tween_detail::Pack(end), duration);
    // Finds nothing when the node was null, because NodeTween has already killed the slot.
    if (TweenSlot* s = TweenManager::Get().FindTween(h.Index(), h.Generation())) {
        s->jumpPower = power;
        s->jumps = std::max(jumps, 1);
    }
    return h;
}
}  // namespace

Tweener Tween::Move(Transform* node, const glm::vec3& p, float duration) {
    return NodeTween(TweenKind::Move, node, tween_detail::Pack(p), duration);
}
Tweener Tween::LocalMove(Transform* node, const glm::vec3& p, float duration) {
    return NodeTween(TweenKind::LocalMove, node, tween_detail::Pack(p), duration);
}
Tweener Tween::Scale(Transform* node, const glm::vec3& s, float duration) {
    return NodeTween(TweenKind::Scale, node, tween_detail::Pack(s), duration);
}
Tweener Tween::Rotate(Transform* node, const glm::vec3& euler, float duration) {
    // As a quaternion the turn takes the short way round: 270 degrees from no rotation runs as
    // -90. Use RotateBy for longer turns.
    return NodeTween(TweenKind::Rotate, node, tween_detail::Pack(glm::quat(glm::radians(euler))), duration);
}
Tweener Tween::LocalRotate(Transform* node, const glm::vec3& euler, float duration) {
    return NodeTween(TweenKind::LocalRotate, node, tween_detail::Pack(glm::quat(glm::radians(euler))), duration);
}
Tweener Tween::LocalRotate(Transform* node, const glm::quat& q, float duration) {
    return NodeTween(TweenKind::LocalRotate, node, tween_detail::Pack(q), duration);
}
Tweener Tween::RotateBy(Transform* node, const glm::vec3& euler, float duration) {
    // Kept as angles in degrees, since a quaternion could not tell 360 from 0; Apply converts them
    // at each step.
    return NodeTween(TweenKind::RotateBy, node, glm::vec4(euler, 0.0f), duration);
}
Tweener Tween::Jump(Transform* node, const glm::vec3& end, float power, int jumps, float duration) {
    // The jumps share the duration evenly, and each rises by power above the straight line to the
    // end.
    return JumpTween(TweenKind::Jump, node, end, power, jumps, duration);
}
Tweener Tween::LocalJump(Transform* node, const glm::vec3& end, float power, int jumps, float duration) {
    return JumpTween(TweenKind::LocalJump, node, end, power, jumps, duration);
}

}  // namespace br
