// Base of every engine object (nodes, components, assets) and the handle that outlives it.
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <type_traits>

namespace engine {

class Node;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// Unique for the whole run; never reused, so a stale id can never name a new object.
    int GetInstanceID() const { return instanceId_; }

    /// Nodes and components are destroyed at the end of the frame; assets at once.
    static void Destroy(Object* object);
    /// Destroys now. Only for loaders and tests: never call it on an object whose code is running.
    static void DestroyImmediate(Object* object);
    /// Keeps a root node (or the node of a component) alive across scene loads.
    static void DontDestroyOnLoad(Object* object);

    static bool IsAlive(int instanceId);
    static Object* FindObjectFromInstanceID(int instanceId);
    /// Live object count; for leak checks in tests.
    static size_t LiveCount();

    bool IsDestroyPending() const { return destroyPending_; }

    /// The object's place in the table of live objects (reused once it is gone).
    int slot() const { return slot_; }
    /// Whether `slot` still holds the object with `instanceId` and it is not dead: one load from
    /// a dense table. Instance ids are never reused, so a slot's id is its generation number.
    static bool HoldsSlot(int slot, int instanceId) {
        return static_cast<unsigned>(slot) < slotCount_ && slotIds_[slot] == instanceId;
    }

protected:
    virtual void RequestDestroy();
    virtual void DestroyNow();
    /// From here on the object counts as dead for every Ref, though its memory lives until the
    /// end of the frame.
    void MarkDead();
    bool destroyPending_ = false;
    bool dead_ = false;

private:
    friend struct ObjectRegistry;
    int instanceId_;
    int slot_;
    // The live table's ids by slot (0: free or dead), in the registry's storage, which is never
    // freed; read inline by every handle check.
    static inline const int* slotIds_ = nullptr;
    static inline unsigned slotCount_ = 0;
};

/// The object behind a T*: T is an Object type, or an interface that Object types implement
/// (a handle to such an interface reaches its object by a cross-cast).
template <class T>
Object* AsObject(T* p) {
    if constexpr (std::is_base_of_v<Object, T>) {
        return p;
    } else {
        Object* o = dynamic_cast<Object*>(p);
        assert((p == nullptr || o != nullptr) && "an interface handle to a non-object");
        return o;
    }
}

/// A handle that reports a destroyed target as dead: `if (ref)` is false once the target is
/// gone. Store these, never raw pointers, in fields that may outlive their target.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    Ref(T* p)  // NOLINT(google-explicit-constructor)
        : ptr_(p),
          id_(p ? AsObject(p)->GetInstanceID() : 0),
          slot_(p ? AsObject(p)->slot() : -1) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o)
        : Ref(o.get()) {}  // NOLINT(google-explicit-constructor)

    T* get() const { return ptr_ != nullptr && Object::HoldsSlot(slot_, id_) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p != nullptr && "dereferenced a dead Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    /// Instance id of the target it was made from (even when dead); 0 for an empty handle.
    int id() const { return id_; }
    void reset() {
        ptr_ = nullptr;
        id_ = 0;
        slot_ = -1;
    }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    T* ptr_ = nullptr;
    int id_ = 0;
    int slot_ = -1;
};

}  // namespace engine
