// Editor fields and the registry of component types by class name. Scene loading, prefab
// instantiation and the automation dump all go through `Component::VisitFields`.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Node;
class Component;

/// A type-erased reference field: to a node, a component or an asset.
struct RefSlot {
    enum class Kind { Node, Component, Asset };
    Kind kind = Kind::Node;
    /// Registered class name for component refs (may be a base class name: resolution takes
    /// the first component on the node that `accepts`).
    std::function<Object*()> get;
    std::function<bool(Object*)> set;  // false when the object is of the wrong type
    std::function<bool(Object*)> accepts;
    /// Assets: loads by resource path through the matching loader.
    std::function<Object*(const std::string&)> loadAsset;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, double& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vector2& v) = 0;
    virtual void Field(const char* name, Vector3& v) = 0;
    virtual void Field(const char* name, Color& v) = 0;
    virtual void Field(const char* name, Rect& v) = 0;
    virtual void Field(const char* name, std::vector<int>& v) = 0;
    virtual void Field(const char* name, std::vector<float>& v) = 0;
    virtual void Field(const char* name, std::vector<std::string>& v) = 0;
    virtual void Field(const char* name, std::vector<Vector3>& v) = 0;
    /// Free-form structured data (animation tracks, tables) that the component parses itself.
    virtual void Field(const char* name, nlohmann::json& v) = 0;
    virtual void Reference(const char* name, RefSlot slot) = 0;
    /// A list of references; `resize` and `element(i)` give access to the items.
    virtual void ReferenceList(const char* name, size_t size, std::function<void(size_t)> resize,
                               std::function<RefSlot(size_t)> element) = 0;

    /// Enums travel as ints.
    template <class E>
    requires std::is_enum_v<E>
    void Field(const char* name, E& v) {
        int i = static_cast<int>(v);
        Field(name, i);
        v = static_cast<E>(i);
    }
};

/// Loads an asset of type T by resource path (defined by the asset types' own modules).
template <class T>
T* LoadAssetForField(const std::string& path);

/// The slot of a reference to T held in `target` (a T* or a Ref<T>).
template <class T, class Holder>
RefSlot MakeRefSlotFor(Holder& target) {
    RefSlot s;
    if constexpr (std::is_same_v<T, Node>) {
        s.kind = RefSlot::Kind::Node;
    } else if constexpr (std::is_base_of_v<Asset, T>) {
        s.kind = RefSlot::Kind::Asset;
        s.loadAsset = [](const std::string& p) -> Object* { return LoadAssetForField<T>(p); };
    } else {
        s.kind = RefSlot::Kind::Component;
    }
    s.get = [&target]() -> Object* {
        if constexpr (std::is_pointer_v<Holder>)
            return AsObject(target);
        else
            return AsObject(target.get());
    };
    s.accepts = [](Object* o) { return o == nullptr || dynamic_cast<T*>(o) != nullptr; };
    s.set = [&target](Object* o) {
        T* t = o == nullptr ? nullptr : dynamic_cast<T*>(o);
        if (o != nullptr && t == nullptr) return false;
        target = t;
        return true;
    };
    return s;
}
template <class T>
RefSlot MakeRefSlot(T*& target) {
    return MakeRefSlotFor<T>(target);
}
template <class T>
RefSlot MakeRefSlot(Ref<T>& target) {
    return MakeRefSlotFor<T>(target);
}

/// `Visit(v, "target", target)` for a Ref<T> field.
template <class T>
void Visit(FieldVisitor& v, const char* name, Ref<T>& ref) {
    v.Reference(name, MakeRefSlot(ref));
}
/// `Visit(v, "templates", templates)` for a std::vector<Ref<T>> field.
template <class T>
void Visit(FieldVisitor& v, const char* name, std::vector<Ref<T>>& list) {
    v.ReferenceList(
        name, list.size(), [&list](size_t n) { list.resize(n); },
        [&list](size_t i) { return MakeRefSlot(list[i]); });
}

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    /// `passes`: which of FixedUpdate, Update and LateUpdate the type overrides.
    static void Register(const std::string& name, std::type_index type, Factory factory,
                         uint8_t passes);
    template <class T>
    static bool Register(const std::string& name) {
        Register(
            name, std::type_index(typeid(T)), [] { return std::make_unique<T>(); }, PassesOf<T>());
        return true;
    }
    /// The passes of a component's registered dynamic type; every pass when unregistered.
    static uint8_t Passes(const Component& c);
    static std::unique_ptr<Component> Create(const std::string& name);
    static bool Has(const std::string& name);
    /// Registered name of a component's dynamic type, or "" when unregistered.
    static std::string NameOf(const Component& c);
    static std::vector<std::string> Names();
};

}  // namespace engine

/// Registers a component type under its class name, e.g.
/// `ENGINE_REGISTER_COMPONENT(Core::IEShelf, "IEShelf")` in the class's .cpp.
#define ENGINE_REGISTER_COMPONENT(Type, Name)                            \
    namespace {                                                          \
    [[maybe_unused]] const bool ENGINE_CONCAT(wmRegistered_, __LINE__) = \
        ::engine::ComponentRegistry::Register<Type>(Name);               \
    }
#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)
