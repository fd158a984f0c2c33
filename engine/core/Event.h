#pragma once
// Multicast callbacks. Subscribers run in subscription order; raising with no subscriber does
// nothing. A subscriber may name an owner: once the owner is destroyed it is skipped and dropped.
// Subscribing or unsubscribing while the event is being raised is safe: new subscribers wait for
// the next raise, removed ones are not called again.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Handle.h"

namespace br {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;
    using Token = uint32_t;

    Token Subscribe(Fn fn) { return Add(std::move(fn), ObjectId{}, false); }
    Token Subscribe(const Object* owner, Fn fn) {
        return Add(std::move(fn), owner ? owner->Id() : ObjectId{}, owner != nullptr);
    }
    Token operator+=(Fn fn) { return Subscribe(std::move(fn)); }

    void Unsubscribe(Token token) {
        for (auto& s : subs_)
            if (s.token == token) s.fn = nullptr;
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& s : subs_) s.fn = nullptr;
        if (depth_ == 0) subs_.clear();
    }

    void Invoke(Args... args) {
        ++depth_;
        const size_t n = subs_.size();
        for (size_t i = 0; i < n; ++i) {
            if (!subs_[i].fn) continue;
            if (subs_[i].owned && !HandleTable::IsAlive(subs_[i].owner)) {
                subs_[i].fn = nullptr;
                continue;
            }
            // Copy: the callback may unsubscribe itself or grow the list.
            Fn fn = subs_[i].fn;
            fn(args...);
        }
        if (--depth_ == 0) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

    size_t SubscriberCount() const {
        size_t n = 0;
        for (auto& s : subs_)
            if (s.fn) ++n;
        return n;
    }

private:
    struct Sub {
        Token token;
        Fn fn;
        ObjectId owner;
        bool owned;
    };
    Token Add(Fn fn, ObjectId owner, bool owned) {
        subs_.push_back({next_, std::move(fn), owner, owned});
        return next_++;
    }
    void Compact() {
        std::erase_if(subs_, [](const Sub& s) { return !s.fn; });
    }
    std::vector<Sub> subs_;
    Token next_ = 1;
    int depth_ = 0;
};

}  // namespace br
