#pragma once
// Generational handles. Every scene object and component owns a slot; a Ref<T> remembers the
// slot and its generation, so once the target is destroyed the ref reads as empty instead of
// pointing at freed memory. `if (ref)` is the liveness test and Get() the pointer or null;
// dereferencing an empty or dead ref (-> or *) is a programmer's error and asserts.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"

namespace br {

struct ObjectId {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

class HandleTable {
public:
    static ObjectId Allocate();
    static void Release(ObjectId id);
    static bool IsAlive(ObjectId id) {
        const auto& g = Generations();
        return id.index != 0 && id.index < g.size() && g[id.index] == id.generation;
    }
    static size_t LiveCount();

private:
    static std::vector<uint32_t>& Generations();
};

// Base of everything a handle may point at.
class Object {
public:
    Object() : id_(HandleTable::Allocate()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { HandleTable::Release(id_); }
    ObjectId Id() const { return id_; }

private:
    ObjectId id_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), id_(p ? static_cast<const Object*>(p)->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.Raw()), id_(other.RawId()) {}

    explicit operator bool() const { return ptr_ && HandleTable::IsAlive(id_); }
    T* Get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return !*this; }
    bool operator==(const T* p) const { return Get() == p; }

    // For conversions only: the pointer as stored, alive or not.
    T* Raw() const { return ptr_; }
    ObjectId RawId() const { return id_; }

private:
    T* Checked() const {
        BR_ASSERT(*this, ptr_ ? "dereferenced a ref whose object is destroyed" : "dereferenced an empty ref");
        return ptr_;
    }

    T* ptr_ = nullptr;
    ObjectId id_{};
};

}  // namespace br
