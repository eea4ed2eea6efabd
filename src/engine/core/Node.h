// A scene node: name, tag, layer, activation, parent and ordered children, a transform with
// rotation about the screen axis, and the components on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Node final : public Object {
public:
    /// Creates a node under `parent`, or as a root of the running scene when `parent` is null.
    static Node* Create(std::string name = "Node", Node* parent = nullptr);
    /// Creates a root that is not yet part of the world: nothing on it wakes until
    /// `Engine::AttachRoot`. Used by loaders to build a whole tree first.
    static std::unique_ptr<Node> CreateDetached(std::string name = "Node");
    /// Hangs a detached tree below this node as its last child; it wakes if active.
    Node* Adopt(std::unique_ptr<Node> child);
    ~Node() override;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    void SetLayer(int layer);

    // Activation.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    // Hierarchy.
    Node* parent() const { return parent_; }
    /// Re-parents (null: to the scene root). Keeps the world position, rotation and scale when
    /// `worldPositionStays`, otherwise keeps the local values.
    void SetParent(Node* newParent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Node* GetChild(size_t index) const { return children_[index].get(); }
    std::vector<Node*> children() const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    /// Follows a child path "A/B/C" below this node, inactive children included.
    Node* Find(std::string_view path) const;
    /// "Root/Child/Leaf".
    std::string Path() const;
    bool IsChildOf(const Node* ancestor) const;
    Node* root();

    // Transform (local values; world values are derived).
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    /// Degrees about the screen axis.
    float localRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);

    Vector3 position() const;
    void SetPosition(Vector3 p);
    /// World rotation in [0, 360).
    float rotation() const;
    void SetRotation(float degrees);
    Vector3 lossyScale() const;
    void Translate(Vector3 delta) { SetPosition(position() + delta); }

    const Affine2D& localToWorldMatrix() const;
    Affine2D worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const {
        return worldToLocalMatrix().MultiplyVector(v);
    }

    /// Bumped on every transform or hierarchy change anywhere; lets caches of the whole world
    /// know they are stale. A node's own world matrix is kept by a dirty flag of its own, so a
    /// move elsewhere does not make it recompute.
    static uint64_t TransformEpoch() { return transformEpoch_; }
    /// Bumped on every change of the tree's shape or state that is not a move: parents, order,
    /// activation, layers, components, destruction marks. Caches of what the tree holds (the
    /// canvas gather) key on it.
    static uint64_t HierarchyEpoch() { return hierarchyEpoch_; }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(
            AddComponent(std::make_unique<T>(std::forward<Args>(args)...), PassesOf<T>()));
    }
    /// Takes the passes of the component's registered type (every pass for an unregistered one).
    Component* AddComponent(std::unique_ptr<Component> component);
    /// `passes`: which of FixedUpdate, Update and LateUpdate the engine calls on it.
    Component* AddComponent(std::unique_ptr<Component> component, uint8_t passes);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    /// This node first, then descendants depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& ch : children_)
            if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    /// This node first, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Node* n = this; n != nullptr; n = n->parent_) {
            if (!includeInactive && !n->activeInHierarchy_) continue;
            if (T* t = n->GetComponent<T>()) return t;
        }
        return nullptr;
    }

    /// First active node in the world with this tag, or null.
    static Node* FindWithTag(std::string_view tag);
    static std::vector<Node*> FindAllWithTag(std::string_view tag);
    /// First active node with this name; a name with '/' is a path from a root.
    static Node* FindByName(std::string_view name);

    /// Visits this node and its descendants in pre-order.
    template <class F>
    void Walk(F&& f) {
        f(this);
        for (size_t i = 0; i < children_.size(); ++i)
            children_[i]->Walk(f);
    }

    /// Which scene the node belongs to (0 for "don't destroy on load").
    int sceneHandle() const;

protected:
    void RequestDestroy() override;
    void DestroyNow() override;

private:
    friend class Engine;
    friend class Component;
    friend class Object;
    Node() = default;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        for (const auto& ch : children_)
            ch->CollectInChildren(out, includeInactive);
    }
    /// A change to what the world's caches may depend on (activation, draw order, components).
    static void MarkHierarchyChanged() {
        ++transformEpoch_;
        ++hierarchyEpoch_;
    }
    /// This node's world transform changed, and with it its whole subtree's.
    void MarkTransformChanged();
    void InvalidateWorld();
    /// Tells the components that watch the node (colliders) that it moved, changed layer or is
    /// marked for destruction.
    void NotifyWatchers();
    /// Recomputes activeInHierarchy below this node and runs the lifecycle calls that follow.
    void UpdateActivation();
    void CollectActivationChanges(bool parentActive, std::vector<Node*>& changed);
    std::unique_ptr<Node> DetachFromParent();
    void DestroyTree();

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool inWorld_ = false;  // set on roots the engine holds
    int sceneHandle_ = 0;

    Vector3 localPosition_;
    float localRotation_ = 0.0f;
    Vector3 localScale_ = Vector3::one();

    mutable Affine2D worldCache_;
    // Stale world matrix. A cache is rebuilt only after its parent's, so a stale node always has
    // a stale subtree.
    mutable bool worldDirty_ = true;
    int watchers_ = 0;  // components with watchesNode_ set
    // The watcher, while it has been the only one since the count was last 0; else null.
    Component* soleWatcher_ = nullptr;
    static inline uint64_t transformEpoch_ = 1;
    static inline uint64_t hierarchyEpoch_ = 1;
};

template <class T>
T* Component::GetComponent() const {
    return node_ ? node_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return node_ ? node_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return node_ ? node_->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return node_ ? node_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}

}  // namespace engine
