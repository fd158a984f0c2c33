#pragma once
// Tweens: values animated over time with an ease, and sequences that chain them.
//
//   // at file scope
//   struct Hop : Component {
//       Transform* panel = nullptr;
//       float alpha = 0;
//       bool landed = false, counting = false;
//       void Start() override {
//           Tween::Move(transform(), {0, 2, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete([this] { landed = true; });
//           auto s = Tween::Sequence();
//           s.Append(Tween::To([this] { return alpha; }, [this](float a) { alpha = a; }, 1.0f, 0.3f, this))
//            .Join(Tween::LocalMove(panel, {0, 0, 0}, 0.3f).SetEase(Ease::OutBack))
//            .AppendInterval(0.2f)
//            .AppendCallback([this] { counting = true; });
//       }
//   };
//
// A tween takes its start value when it starts (after its delay, or when its sequence reaches
// it) and lands exactly on its end value. Tweens run in the frame's tween phase (after Update and
// the routines) or, with SetUpdate(TweenUpdate::Late), after LateUpdate; on scaled game time or,
// with unscaled time, on real time. A tween stops, without completing, as soon as its target (the
// node's object, or the optional target / link object) is destroyed; every tween dies with the
// scene. Handles are generational: a handle to a finished tween does nothing, even once its pool
// slot is reused.
//
// Inside a sequence a tween is driven by the sequence: its own update phase, time, pause and kill
// are the sequence's. A sequence stops, without completing, when any of its tweens' targets dies.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Curve.h"
#include "engine/core/Handle.h"
#include "engine/runtime/Engine.h"
#include "engine/tween/Ease.h"
#include "engine/tween/SmallFunction.h"

namespace br {

class Transform;
class TweenManager;
struct TweenSlot;
struct SequenceSlot;

enum class LoopType : uint8_t {
    Restart,  // every loop plays from the start again
    Yoyo,     // every loop plays in reverse of the one before
};

enum class TweenUpdate : uint8_t {
    Normal,  // after Update and the routines
    Late,    // after LateUpdate
};

// A handle to one tween. Copies are cheap; an empty or stale handle ignores every call.
class Tweener {
public:
    Tweener() = default;

    bool IsActive() const;   // alive: not finished, not killed
    bool IsPlaying() const;  // alive and not paused
    explicit operator bool() const { return IsActive(); }

    Tweener SetEase(Ease ease, float overshoot = kBackOvershoot);
    // The eased progress is the curve's value at the linear progress (0 to 1).
    Tweener SetEase(const AnimationCurve& curve);
    Tweener SetDelay(float seconds);
    // loops: how many times it plays; -1 plays forever (not inside a sequence).
    Tweener SetLoops(int loops, LoopType type = LoopType::Restart);
    Tweener SetUpdate(TweenUpdate phase, bool unscaledTime = false);
    Tweener SetUnscaledTime(bool unscaled);
    // One more object whose destruction stops the tween (callbacks may reach into it).
    Tweener SetLink(const Object* object);
    template <class F> Tweener OnUpdate(F&& fn);
    template <class F> Tweener OnComplete(F&& fn);

    // Stops the tween; with complete, it first jumps to its end value and runs its completion.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();

    float Duration() const;  // one loop, without the delay
    float Delay() const;
    int Loops() const;

    uint32_t Index() const { return index_; }
    uint32_t Generation() const { return generation_; }
    bool operator==(const Tweener&) const = default;

private:
    friend class TweenManager;
    friend class TweenSequence;
    Tweener(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
    TweenSlot* Slot() const;

    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// A handle to a sequence: tweens, intervals and callbacks on one timeline.
class TweenSequence {
public:
    TweenSequence() = default;

    bool IsActive() const;
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    // At the end of the timeline.
    TweenSequence Append(Tweener tween);
    // Together with the element appended or inserted last (same start time).
    TweenSequence Join(Tweener tween);
    // At a time from the start of the timeline.
    TweenSequence Insert(float atSeconds, Tweener tween);
    TweenSequence AppendInterval(float seconds);
    template <class F> TweenSequence AppendCallback(F&& fn);
    template <class F> TweenSequence InsertCallback(float atSeconds, F&& fn);

    TweenSequence SetDelay(float seconds);
    TweenSequence SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenSequence SetUpdate(TweenUpdate phase, bool unscaledTime = false);
    TweenSequence SetUnscaledTime(bool unscaled);
    TweenSequence SetLink(const Object* object);
    // After the sequence's elements have moved, every frame it runs.
    template <class F> TweenSequence OnUpdate(F&& fn);
    template <class F> TweenSequence OnComplete(F&& fn);

    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();

    float Duration() const;  // one loop of the timeline, without the delay

    uint32_t Index() const { return index_; }
    uint32_t Generation() const { return generation_; }
    bool operator==(const TweenSequence&) const = default;

private:
    friend class TweenManager;
    TweenSequence(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
    SequenceSlot* Slot() const;

    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// ---- pool slots (engine-internal; exposed for the template members above) ----------------

enum class TweenKind : uint8_t { Value, Move, LocalMove, Scale, Rotate, LocalRotate, RotateBy, Jump, LocalJump, Callback };
enum class TweenValueType : uint8_t { Float, Int, Vec2, Vec3, Vec4, Quat, Color };
enum class SlotState : uint8_t { Free, Alive, Killed };

struct TweenSlot {
    uint32_t generation = 0;
    SlotState state = SlotState::Free;
    TweenKind kind = TweenKind::Value;
    TweenValueType valueType = TweenValueType::Float;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    TweenUpdate phase = TweenUpdate::Normal;
    bool unscaled = false;
    bool paused = false;
    bool started = false;
    bool fromGiven = false;
    bool useCurve = false;
    int loops = 1;
    int jumps = 1;
    float duration = 0;
    float delay = 0;
    float overshoot = kBackOvershoot;
    float jumpPower = 0;
    double elapsed = 0;
    uint32_t sequence = 0;  // owning sequence's index + 1; 0 when standalone
    glm::vec4 from{0.0f};
    glm::vec4 to{0.0f};
    Transform* node = nullptr;
    Ref<const Object> target;
    Ref<const Object> link;
    AnimationCurve curve;
    SmallFunction<glm::vec4()> getter;
    SmallFunction<void(const glm::vec4&)> setter;
    SmallFunction<void()> onUpdate;
    SmallFunction<void()> onComplete;  // for a sequence callback: the callback itself
};

struct SequenceElement {
    float start = 0;
    float length = 0;
    uint32_t tween = 0;
    uint32_t generation = 0;
    bool callback = false;
    bool done = false;  // finished (or fired) in the current loop and direction
};

struct SequenceSlot {
    uint32_t generation = 0;
    SlotState state = SlotState::Free;
    LoopType loopType = LoopType::Restart;
    TweenUpdate phase = TweenUpdate::Normal;
    bool unscaled = false;
    bool paused = false;
    int loops = 1;
    int loop = 0;         // the loop the playhead is in
    float delay = 0;
    float duration = 0;   // end of the timeline
    float lastStart = 0;  // where Join puts the next element
    double elapsed = 0;
    Ref<const Object> link;
    std::vector<SequenceElement> elements;
    SmallFunction<void()> onUpdate;
    SmallFunction<void()> onComplete;
};

// The module that owns and runs every tween. Reach it through Tween (below) or
// Engine::Get().GetModule<TweenManager>().
class TweenManager : public Module {
public:
    TweenManager();
    ~TweenManager() override;
    // The live manager, created on first use.
    static TweenManager& Get();
    static TweenManager* Find() { return current_; }

    void OnPhase(FramePhase phase) override;
    void OnSceneUnload(Scene& scene) override;

    // Reserves pool room up front so that play never allocates. Never shrinks.
    void SetCapacity(int tweens, int sequences);
    int TweenCapacity() const { return static_cast<int>(tweenChunks_.size() * kChunk); }
    int SequenceCapacity() const { return static_cast<int>(sequenceChunks_.size() * kChunk); }
    int LiveTweens() const { return liveTweens_; }        // slots in use, nested ones included
    int LiveSequences() const { return liveSequences_; }
    // Stops every tween and sequence without completing them.
    void KillAll();

    // ---- used by the handles and by Tween
    Tweener NewTween(TweenKind kind, TweenValueType type, float duration);
    TweenSequence NewSequence();
    TweenSlot* FindTween(uint32_t index, uint32_t generation);
    SequenceSlot* FindSequence(uint32_t index, uint32_t generation);
    void KillTween(uint32_t index, uint32_t generation, bool complete);
    void KillSequence(uint32_t index, uint32_t generation, bool complete);
    void AddToSequence(TweenSequence seq, Tweener tween, float at, bool isCallback);

private:
    static constexpr size_t kChunk = 256;
    struct Entry {
        uint32_t index;
        uint32_t generation;
        bool sequence;
    };
    enum class Eval { Waiting, Running, Finished, Dead };
    // Keeps user callbacks' storage alive while any of them may be on the stack.
    struct Busy {
        TweenManager& m;
        explicit Busy(TweenManager& mm) : m(mm) { ++m.busy_; }
        ~Busy();
    };

    TweenSlot& Tw(uint32_t i) { return tweenChunks_[i / kChunk][i % kChunk]; }
    SequenceSlot& Sq(uint32_t i) { return sequenceChunks_[i / kChunk][i % kChunk]; }
    void GrowTweens();
    void GrowSequences();
    void FreeTween(uint32_t index);
    void FreeSequence(uint32_t index);
    void RunPass(TweenUpdate phase);
    bool StepTween(const Entry& e, TweenUpdate phase, float scaledDt, float unscaledDt);
    bool StepSequence(const Entry& e, TweenUpdate phase, float scaledDt, float unscaledDt);
    Eval Evaluate(TweenSlot& s, double tau);
    void Capture(TweenSlot& s);
    void Apply(TweenSlot& s, float e);
    bool SequenceTargetsAlive(SequenceSlot& s);
    bool SequenceAlive(uint32_t index, uint32_t generation) {
        SequenceSlot& s = Sq(index);
        return s.generation == generation && s.state == SlotState::Alive;
    }
    // Moves the playhead to u seconds past the delay; false when the sequence died on the way.
    bool Advance(uint32_t index, uint32_t generation, double u, bool& finished);
    // forward: the loop's direction (at a yoyo turn the playhead stands still but turns).
    bool MoveHead(uint32_t index, uint32_t generation, double to, bool forward);
    void BeginLoop(SequenceSlot& s);
    void Sweep();

    static inline TweenManager* current_ = nullptr;
    std::vector<std::unique_ptr<TweenSlot[]>> tweenChunks_;
    std::vector<std::unique_ptr<SequenceSlot[]>> sequenceChunks_;
    std::vector<uint32_t> freeTweens_, freeSequences_;
    std::vector<Entry> active_;  // standalone tweens and sequences, in creation order
    int liveTweens_ = 0;
    int liveSequences_ = 0;
    int busy_ = 0;
    bool sweepPending_ = false;
    bool warnedTweens_ = false;
    bool warnedSequences_ = false;
};

namespace tween_detail {
inline glm::vec4 Pack(float v) { return {v, 0, 0, 0}; }
inline glm::vec4 Pack(int v) { return {static_cast<float>(v), 0, 0, 0}; }
inline glm::vec4 Pack(const glm::vec2& v) { return {v, 0, 0}; }
inline glm::vec4 Pack(const glm::vec3& v) { return {v, 0}; }
inline glm::vec4 Pack(const glm::vec4& v) { return v; }
inline glm::vec4 Pack(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec4 Pack(const Color& c) { return c.ToVec4(); }

template <class T> T Unpack(const glm::vec4& v);
template <> inline float Unpack<float>(const glm::vec4& v) { return v.x; }
template <> inline int Unpack<int>(const glm::vec4& v) { return static_cast<int>(std::lround(v.x)); }
template <> inline glm::vec2 Unpack<glm::vec2>(const glm::vec4& v) { return {v.x, v.y}; }
template <> inline glm::vec3 Unpack<glm::vec3>(const glm::vec4& v) { return {v.x, v.y, v.z}; }
template <> inline glm::vec4 Unpack<glm::vec4>(const glm::vec4& v) { return v; }
template <> inline glm::quat Unpack<glm::quat>(const glm::vec4& v) { return {v.w, v.x, v.y, v.z}; }
template <> inline Color Unpack<Color>(const glm::vec4& v) { return Color::FromVec4(v); }

template <class T> constexpr TweenValueType TypeOf();
template <> constexpr TweenValueType TypeOf<float>() { return TweenValueType::Float; }
template <> constexpr TweenValueType TypeOf<int>() { return TweenValueType::Int; }
template <> constexpr TweenValueType TypeOf<glm::vec2>() { return TweenValueType::Vec2; }
template <> constexpr TweenValueType TypeOf<glm::vec3>() { return TweenValueType::Vec3; }
template <> constexpr TweenValueType TypeOf<glm::vec4>() { return TweenValueType::Vec4; }
template <> constexpr TweenValueType TypeOf<glm::quat>() { return TweenValueType::Quat; }
template <> constexpr TweenValueType TypeOf<Color>() { return TweenValueType::Color; }

template <class T, class G, class S>
Tweener To(G&& get, S&& set, const T& end, float duration, const Object* target) {
    TweenManager& m = TweenManager::Get();
    Tweener h = m.NewTween(TweenKind::Value, TypeOf<T>(), duration);
    TweenSlot* s = m.FindTween(h.Index(), h.Generation());
    s->to = Pack(end);
    s->target = target;
    s->getter.Assign([g = std::forward<G>(get)]() mutable -> glm::vec4 { return Pack(static_cast<T>(g())); });
    s->setter.Assign([f = std::forward<S>(set)](const glm::vec4& v) mutable { f(Unpack<T>(v)); });
    return h;
}

template <class T, class S>
Tweener Value(const T& from, const T& end, float duration, S&& set, const Object* target) {
    TweenManager& m = TweenManager::Get();
    Tweener h = m.NewTween(TweenKind::Value, TypeOf<T>(), duration);
    TweenSlot* s = m.FindTween(h.Index(), h.Generation());
    s->from = Pack(from);
    s->fromGiven = true;
    s->to = Pack(end);
    s->target = target;
    s->setter.Assign([f = std::forward<S>(set)](const glm::vec4& v) mutable { f(Unpack<T>(v)); });
    return h;
}
}  // namespace tween_detail

// The tween library's entry points.
struct Tween {
    // A value read through a getter when the tween starts and written through a setter every
    // update. target, when given, is an object whose destruction stops the tween (the widget or
    // component that owns the value).
    template <class G, class S>
    static Tweener To(G&& get, S&& set, float end, float duration, const Object* target = nullptr) {
        return tween_detail::To<float>(std::forward<G>(get), std::forward<S>(set), end, duration, target);
    }
    template <class G, class S>
    static Tweener To(G&& get, S&& set, int end, float duration, const Object* target = nullptr) {
        return tween_detail::To<int>(std::forward<G>(get), std::forward<S>(set), end, duration, target);
    }
    template <class G, class S>
    static Tweener To(G&& get, S&& set, const glm::vec2& end, float duration, const Object* target = nullptr) {
        return tween_detail::To<glm::vec2>(std::forward<G>(get), std::forward<S>(set), end, duration, target);
    }
    template <class G, class S>
    static Tweener To(G&& get, S&& set, const glm::vec3& end, float duration, const Object* target = nullptr) {
        return tween_detail::To<glm::vec3>(std::forward<G>(get), std::forward<S>(set), end, duration, target);
    }
    template <class G, class S>
    static Tweener To(G&& get, S&& set, const glm::vec4& end, float duration, const Object* target = nullptr) {
        return tween_detail::To<glm::vec4>(std::forward<G>(get), std::forward<S>(set), end, duration, target);
    }
    // Quaternions take the shorter arc.
    template <class G, class S>
    static Tweener To(G&& get, S&& set, const glm::quat& end, float duration, const Object* target = nullptr) {
        return tween_detail::To<glm::quat>(std::forward<G>(get), std::forward<S>(set), end, duration, target);
    }
    template <class G, class S>
    static Tweener To(G&& get, S&& set, const Color& end, float duration, const Object* target = nullptr) {
        return tween_detail::To<Color>(std::forward<G>(get), std::forward<S>(set), end, duration, target);
    }
    // A value that lives only in the tween: from and to are fixed, the setter sees each step.
    template <class S>
    static Tweener Value(float from, float to, float duration, S&& set, const Object* target = nullptr) {
        return tween_detail::Value<float>(from, to, duration, std::forward<S>(set), target);
    }
    template <class S>
    static Tweener Value(int from, int to, float duration, S&& set, const Object* target = nullptr) {
        return tween_detail::Value<int>(from, to, duration, std::forward<S>(set), target);
    }

    // Nodes. Each stops when the node's scene object is destroyed.
    static Tweener Move(Transform* node, const glm::vec3& worldPosition, float duration);
    static Tweener LocalMove(Transform* node, const glm::vec3& localPosition, float duration);
    static Tweener Scale(Transform* node, const glm::vec3& localScale, float duration);
    static Tweener Scale(Transform* node, float uniformScale, float duration) {
        return Scale(node, glm::vec3(uniformScale), duration);
    }
    // Absolute: to a world (or local) rotation given in euler degrees, along the shorter arc.
    static Tweener Rotate(Transform* node, const glm::vec3& worldEulerDegrees, float duration);
    static Tweener LocalRotate(Transform* node, const glm::vec3& localEulerDegrees, float duration);
    static Tweener LocalRotate(Transform* node, const glm::quat& localRotation, float duration);
    // Relative: a turn by euler degrees about the node's own axes, added to its current local
    // rotation (turns past 180 degrees go the long way, as asked).
    static Tweener RotateBy(Transform* node, const glm::vec3& eulerDegrees, float duration);
    // Hops to a world (or local) end point: `jumps` arcs that each rise `power` above the
    // straight path at their middle. The ease shapes the progress along the whole path.
    static Tweener Jump(Transform* node, const glm::vec3& worldEnd, float power, int jumps, float duration);
    static Tweener LocalJump(Transform* node, const glm::vec3& localEnd, float power, int jumps, float duration);

    static TweenSequence Sequence() { return TweenManager::Get().NewSequence(); }
    // fn runs once after `delay` seconds (a sequence of one interval and one callback).
    template <class F>
    static TweenSequence DelayedCall(float delay, F&& fn, const Object* link = nullptr) {
        return Sequence().AppendInterval(delay).AppendCallback(std::forward<F>(fn)).SetLink(link);
    }

    static void KillAll() {
        if (TweenManager* m = TweenManager::Find()) m->KillAll();
    }
    static void SetCapacity(int tweens, int sequences) { TweenManager::Get().SetCapacity(tweens, sequences); }
};

// ---- template members ---------------------------------------------------------------------

template <class F>
Tweener Tweener::OnUpdate(F&& fn) {
    if (TweenSlot* s = Slot()) s->onUpdate.Assign(std::forward<F>(fn));
    return *this;
}
template <class F>
Tweener Tweener::OnComplete(F&& fn) {
    if (TweenSlot* s = Slot()) s->onComplete.Assign(std::forward<F>(fn));
    return *this;
}
template <class F>
TweenSequence TweenSequence::OnUpdate(F&& fn) {
    if (SequenceSlot* s = Slot()) s->onUpdate.Assign(std::forward<F>(fn));
    return *this;
}
template <class F>
TweenSequence TweenSequence::OnComplete(F&& fn) {
    if (SequenceSlot* s = Slot()) s->onComplete.Assign(std::forward<F>(fn));
    return *this;
}
template <class F>
TweenSequence TweenSequence::AppendCallback(F&& fn) {
    SequenceSlot* s = Slot();
    if (!s) return *this;
    return InsertCallback(s->duration, std::forward<F>(fn));
}
template <class F>
TweenSequence TweenSequence::InsertCallback(float atSeconds, F&& fn) {
    if (!Slot()) return *this;
    TweenManager& m = TweenManager::Get();
    Tweener cb = m.NewTween(TweenKind::Callback, TweenValueType::Float, 0.0f);
    m.FindTween(cb.Index(), cb.Generation())->onComplete.Assign(std::forward<F>(fn));
    m.AddToSequence(*this, cb, atSeconds, true);
    return *this;
}

}  // namespace br
