// Base of all behaviour on a node, with the engine's lifecycle.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Node;
class FieldVisitor;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Node* node() const { return node_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    /// Enabled and on a node that is active in the hierarchy (and OnEnable has run).
    bool isActiveAndEnabled() const { return enabledState_; }

    /// Class name under which the type is registered (empty for unregistered types).
    virtual std::string TypeName() const;

    /// Visits the fields a scene file or `Instantiate` sets. Subclasses call their base first.
    virtual void VisitFields(FieldVisitor& visitor);

    /// Adds run-time state (not editor fields) to the automation dump: held, kind, parent….
    virtual void DumpState(nlohmann::json& out) const { (void)out; }
    /// Why this component cannot work on its node (another component it needs is missing), or
    /// "" when it can. Scene and prefab loading skip a component that says why, with the reason.
    virtual std::string MissingRequirement() const { return {}; }

    /// Starts a routine owned by this component. Refused (logged, empty handle) when the
    /// component is not active and enabled.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Lookups relative to this component's node.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Lifecycle, called by the engine.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

    /// Which of FixedUpdate, Update and LateUpdate a type overrides (`PassesOf<T>()`); the
    /// engine calls only those.
    static constexpr uint8_t kFixedUpdatePass = 1, kUpdatePass = 2, kLateUpdatePass = 4,
                             kAllPasses = 7;

protected:
    void RequestDestroy() override;
    void DestroyNow() override;
    /// While on, the node calls OnNodeChanged when it or an ancestor moves, when its layer
    /// changes and when it or an ancestor is marked for destruction.
    void WatchNode(bool on);
    virtual void OnNodeChanged() {}

private:
    friend class Node;
    friend class Engine;
    /// Brings Awake/OnEnable/OnDisable in line with the node's activation and `enabled`.
    void RefreshState();
    void RunStart();

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool enabledState_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    bool watchesNode_ = false;
    uint8_t passes_ = kAllPasses;
    // Slots in the engine's lists: every behaviour, then one list per pass.
    int slots_[4] = {-1, -1, -1, -1};
};

/// The per-frame passes a component type takes part in. A pass counts as overridden unless
/// `&T::F` names Component's own empty function; a name that cannot be taken (hidden,
/// overloaded) counts as overridden too.
#define ENGINE_OVERRIDES(F) \
    (!requires { requires std::is_same_v<decltype(&T::F), void (Component::*)()>; })
template <class T>
constexpr uint8_t PassesOf() {
    return static_cast<uint8_t>((ENGINE_OVERRIDES(FixedUpdate) ? Component::kFixedUpdatePass : 0) |
                                (ENGINE_OVERRIDES(Update) ? Component::kUpdatePass : 0) |
                                (ENGINE_OVERRIDES(LateUpdate) ? Component::kLateUpdatePass : 0));
}
#undef ENGINE_OVERRIDES

}  // namespace engine
