#pragma once
// A callable kept inside its owner's storage. Tween slots are pooled and reused, so keeping the
// callback's captures in the slot means starting a tween allocates nothing. Captures larger than
// the buffer still work, from the heap; HeapFallbacks() counts those so a benchmark can see them.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace br {

inline uint64_t& SmallFunctionHeapFallbacks() {
    static uint64_t n = 0;
    return n;
}

template <class Sig, size_t N = 48>
class SmallFunction;

template <class R, class... A, size_t N>
class SmallFunction<R(A...), N> {
public:
    SmallFunction() = default;
    ~SmallFunction() { Reset(); }
    SmallFunction(const SmallFunction&) = delete;
    SmallFunction& operator=(const SmallFunction&) = delete;

    template <class F>
    void Assign(F&& f) {
        using D = std::decay_t<F>;
        static_assert(std::is_invocable_r_v<R, D&, A...>, "callable does not fit the signature");
        Reset();
        if constexpr (sizeof(D) <= N && alignof(D) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<D>) {
            ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
            invoke_ = [](void* p, A... a) -> R { return (*static_cast<D*>(p))(std::forward<A>(a)...); };
            destroy_ = [](void* p) { static_cast<D*>(p)->~D(); };
        } else {
            ++SmallFunctionHeapFallbacks();
            D* heap = new D(std::forward<F>(f));
            ::new (static_cast<void*>(buf_)) D*(heap);
            invoke_ = [](void* p, A... a) -> R { return (**static_cast<D**>(p))(std::forward<A>(a)...); };
            destroy_ = [](void* p) { delete *static_cast<D**>(p); };
        }
    }
    void Reset() {
        if (destroy_) destroy_(buf_);
        invoke_ = nullptr;
        destroy_ = nullptr;
    }
    explicit operator bool() const { return invoke_ != nullptr; }
    R operator()(A... a) { return invoke_(buf_, std::forward<A>(a)...); }

private:
    alignas(std::max_align_t) unsigned char buf_[N];
    R (*invoke_)(void*, A...) = nullptr;
    void (*destroy_)(void*) = nullptr;
};

}  // namespace br
