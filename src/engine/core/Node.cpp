/*
 * Keeps a tree of scene nodes consistent while it is built, moved, switched on and off and torn
 * down. A parent owns its children and the engine holds the roots, so a move between them hands
 * over the owning pointer. Transform setters store local values and mark the subtree stale; the
 * next read of a world matrix rebuilds it from the ancestors down. Structural changes link the
 * node first and update activation last, because activation is derived from the parent and runs
 * component callbacks. Two shared epoch counters tell outside caches when anything has changed.
 * Destruction disables, destroys components, marks nodes dead, then detaches.
 */
#include "engine/core/Node.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace engine {

namespace {
// Scratch lists for activation changes, reused so that blinking eyes or a palette that shows and
// hides allocate nothing. Activation may nest (a callback activates other nodes), so each call
// takes lists of its own from the pool and gives them back.
template <class T>
class ScratchPool {
public:
    std::vector<T> Take() {
        if (free_.empty()) return {};
        std::vector<T> v = std::move(free_.back());
        free_.pop_back();
        // Drops the entries of the last use but keeps the capacity, which is what saves the
        // allocation.
        v.clear();
        return v;
    }
    void Give(std::vector<T>&& v) { free_.push_back(std::move(v)); }

private:
    std::vector<std::vector<T>> free_;
};

ScratchPool<Node*>& NodeLists() {
    static ScratchPool<Node*>* pool = new ScratchPool<Node*>();  // outlives static teardown
    return *pool;
}
// UpdateActivation holds two of these lists at a time, one for nodes and one for components.
ScratchPool<int>& IdLists() {
    static ScratchPool<int>* pool = new ScratchPool<int>();
    return *pool;
}
}  // namespace

Node* Node::Create(std::string name, Node* parent) {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Node> node(new Node());
    node->name = std::move(name);
    if (parent != nullptr) {
        Node* raw = node.get();
        raw->parent_ = parent;
        raw->sceneHandle_ = parent->sceneHandle_;
        parent->children_.push_back(std::move(node));
        // Runs once the node is linked, since activation is read from the parent: under an
        // inactive parent the new node stays inactive.
        raw->UpdateActivation();
        return raw;
    }
    Engine& e = Engine::Instance();
    return e.AttachRoot(std::move(node), e.activeSceneHandle());
}

// With no parent and inWorld_ unset, the node counts as inactive whatever its own flag says. The
// caller owns the tree until it is adopted or attached.
std::unique_ptr<Node> Node::CreateDetached(std::string name) {
    std::unique_ptr<Node> node(new Node());
    node->name = std::move(name);
    return node;
}

Node* Node::Adopt(std::unique_ptr<Node> child) {
    Node* raw = child.get();
    raw->parent_ = this;
    raw->inWorld_ = false;
    // The scene handle is stored in each node, so the whole incoming tree has to be relabelled.
    raw->Walk([&](Node* n) { n->sceneHandle_ = sceneHandle_; });
    children_.push_back(std::move(child));
    MarkHierarchyChanged();
    // World matrices cached while the tree was detached did not include this node. They are marked
    // stale before activation so that waking components read their real positions.
    raw->MarkTransformChanged();
    raw->UpdateActivation();
    return raw;
}

Node::~Node() {
    // Children and components go with the node; their destructors unregister them.
    components_.clear();
    children_.clear();
}

void Node::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("Node '" + name + "': layer " + std::to_string(layer) + " is outside 0-31");
        return;
    }
    if (layer == layer_) return;
    // Stored before the watchers are told, so they read the new layer.
    layer_ = layer;
    MarkHierarchyChanged();
    if (watchers_ > 0) NotifyWatchers();  // colliders re-sync their layer
}

// Changes only this node's own flag. Below an inactive parent nothing wakes yet; the flag takes
// effect when the parent becomes active.
void Node::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    UpdateActivation();
}

// Appends nodes whose effective state flips, parents before children. If A is switched off with B
// active and C already off below it, A and B are listed and C is not.
void Node::CollectActivationChanges(bool parentActive, std::vector<Node*>& changed) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        changed.push_back(this);
    } else if (!now) {
        return;  // an inactive subtree that stays inactive has nothing to change
    }
    for (auto& ch : children_)
        ch->CollectActivationChanges(now, changed);
}

void Node::UpdateActivation() {
    // A root has no parent to ask, so being held by the engine stands in for an active parent.
    bool parentActive = parent_ != nullptr ? parent_->activeInHierarchy_ : inWorld_;
    std::vector<Node*> changed = NodeLists().Take();
    CollectActivationChanges(parentActive, changed);
    if (changed.empty()) {
        NodeLists().Give(std::move(changed));
        return;
    }
    MarkHierarchyChanged();
    // Lifecycle calls run after all flags are settled, parents before children, so a
    // callback sees a consistent tree. A callback may destroy or move later nodes: check ids.
    std::vector<int> ids = IdLists().Take();
    std::vector<int> compIds = IdLists().Take();
    // Ids are taken before the first callback, because a pointer alone cannot tell whether its
    // node is still alive later.
    for (Node* n : changed)
        ids.push_back(n->GetInstanceID());
    for (size_t i = 0; i < changed.size(); ++i) {
        if (!Object::IsAlive(ids[i])) continue;
        Node* n = changed[i];
        // Component ids are copied as well: RefreshState may add components to this node, which
        // would invalidate an iteration over the live list. Components added meanwhile are
        // refreshed by AddComponent itself.
        compIds.clear();
        for (auto& c : n->components_)
            compIds.push_back(c->GetInstanceID());
        for (int cid : compIds) {
            auto* c = static_cast<Component*>(Object::FindObjectFromInstanceID(cid));
            // The component must still exist and still belong to this node before it is touched.
            if (c != nullptr && c->node_ == n) c->RefreshState();
        }
    }
    IdLists().Give(std::move(compIds));
    IdLists().Give(std::move(ids));
    NodeLists().Give(std::move(changed));
}

std::vector<Node*> Node::children() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (auto& c : children_)
        out.push_back(c.get());
    return out;
}

// A linear search, among the engine's roots or the parent's children. A root that the engine does
// not list reports 0.
int Node::GetSiblingIndex() const {
    if (parent_ == nullptr) {
        auto roots = Engine::Instance().Roots();
        auto it = std::find(roots.begin(), roots.end(), this);
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return 0;
}

// `index` is the place in the finished order, clamped to the list: moving A to 2 in A, B, C, D
// first leaves B, C, D and then gives B, C, A, D. Roots are left as they are.
void Node::SetSiblingIndex(int index) {
    if (parent_ == nullptr) return;
    auto& v = parent_->children_;
    int from = GetSiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(v.size()) - 1);
    if (from == index) return;
    // Ownership is taken out first; erasing a slot that still owned the node would destroy it.
    auto self = std::move(v[from]);
    v.erase(v.begin() + from);
    v.insert(v.begin() + index, std::move(self));
    MarkHierarchyChanged();
}

void Node::SetAsLastSibling() {
    if (parent_ != nullptr) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

// Takes the first child with a matching name on each level and does not go back to try a later
// twin. Children marked for destruction are skipped, and an empty path returns this node.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur != nullptr) {
        size_t slash = path.find('/');
        // Without a slash the length is npos, so the part is the whole remaining path.
        std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name == part && !ch->destroyPending_) {
                next = ch.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(cur);
}

std::string Node::Path() const {
    return parent_ == nullptr ? name : parent_->Path() + "/" + name;
}

// A node counts as a child of itself, which lets SetParent reject both itself and its descendants
// with one test.
bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n != nullptr; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_ != nullptr)
        n = n->parent_;
    return n;
}

int Node::sceneHandle() const {
    return sceneHandle_;
}

void Node::MarkTransformChanged() {
    // Bumped even when the matrix is already stale, because InvalidateWorld then returns early
    // while outside caches still need to know.
    ++transformEpoch_;
    InvalidateWorld();
}

void Node::InvalidateWorld() {
    // Already stale: so is the subtree, and its watchers were told when it went stale.
    if (worldDirty_) return;
    // Set before the watchers run, so one that reads this node's world matrix makes it rebuild
    // from the new local values.
    worldDirty_ = true;
    if (watchers_ > 0) NotifyWatchers();
    for (auto& ch : children_)
        ch->InvalidateWorld();
}

void Node::NotifyWatchers() {
    // With a single known watcher the scan over the components is skipped.
    if (soleWatcher_ != nullptr) {
        soleWatcher_->OnNodeChanged();
        return;
    }
    for (auto& c : components_)
        if (c->watchesNode_) c->OnNodeChanged();
}

// Writing the same value again (parallax, camera apply, following a resting finger) is no
// change: it must not invalidate every cached world transform and collider box.
void Node::SetLocalPosition(Vector3 p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    MarkTransformChanged();
}
void Node::SetLocalRotation(float degrees) {
    // Compares and stores raw degrees: 0 and 360 look alike but count as a change.
    if (degrees == localRotation_) return;
    localRotation_ = degrees;
    MarkTransformChanged();
}
void Node::SetLocalScale(Vector3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    MarkTransformChanged();
}

// Const callers can trigger the rebuild because the cache is mutable. The recursion refreshes
// stale ancestors first. With a parent at (10, 0) turned by 90 degrees, a child at local (2, 0)
// ends up at (10, 2).
const Affine2D& Node::localToWorldMatrix() const {
    if (worldDirty_) {
        Affine2D local = Affine2D::TRS(localPosition_, localRotation_, localScale_);
        worldCache_ = parent_ != nullptr ? parent_->localToWorldMatrix() * local : local;
        worldDirty_ = false;
    }
    return worldCache_;
}

Vector3 Node::position() const {
    const Affine2D& m = localToWorldMatrix();
    return {m.tx, m.ty, m.tz};
}

void Node::SetPosition(Vector3 p) {
    // The world point is converted through the parent's matrix alone, so this node's own rotation
    // and scale play no part.
    SetLocalPosition(parent_ != nullptr ? parent_->InverseTransformPoint(p) : p);
}

// Adds the local angles up the chain and wraps once at the end: 350 under 20 is 370, reported as
// 10.
float Node::rotation() const {
    float r = localRotation_;
    for (const Node* n = parent_; n != nullptr; n = n->parent_)
        r += n->localRotation_;
    return Mathf::Repeat360(r);
}

void Node::SetRotation(float degrees) {
    float parentRotation = parent_ != nullptr ? parent_->rotation() : 0.0f;
    // The stored local value may be negative: asking for 10 under a parent at 350 stores -340,
    // which reads back as 10.
    SetLocalRotation(degrees - parentRotation);
}

// Multiplies local scales axis by axis and ignores rotation, so it is only an approximation when
// turned nodes sit below unevenly scaled ones.
Vector3 Node::lossyScale() const {
    Vector3 s = localScale_;
    for (const Node* n = parent_; n != nullptr; n = n->parent_)
        s = Vector3::Scale(s, n->localScale_);
    return s;
}

// Hands the owning pointer to the caller, who must store it again or the node is destroyed. The
// result is null when no owner gave the node up.
std::unique_ptr<Node> Node::DetachFromParent() {
    std::unique_ptr<Node> self;
    if (parent_ != nullptr) {
        auto& v = parent_->children_;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == this) {
                self = std::move(*it);
                v.erase(it);
                break;
            }
        parent_ = nullptr;
        MarkTransformChanged();
    } else {
        Engine::Instance().RemoveRoot(this, &self);
    }
    MarkHierarchyChanged();
    return self;
}

void Node::SetParent(Node* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent != nullptr && newParent->IsChildOf(this)) {
        Log::Error("SetParent: '" + name + "' cannot become a child of its own descendant '" +
                   newParent->name + "'");
        return;
    }
    // World values are read before detaching, which clears the parent they are derived from.
    Vector3 worldPos = position();
    float worldRot = rotation();
    Vector3 worldScale = lossyScale();
    bool wasInWorld = inWorld_ || (parent_ != nullptr);
    std::unique_ptr<Node> self = DetachFromParent();
    if (!self) return;
    inWorld_ = false;
    if (newParent != nullptr) {
        parent_ = newParent;
        sceneHandle_ = newParent->sceneHandle_;
        newParent->children_.push_back(std::move(self));
    } else if (wasInWorld) {
        Engine::Instance().AttachRoot(std::move(self), sceneHandle_);
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = parent_ != nullptr ? parent_->lossyScale() : Vector3::one();
        // A parent scale of zero cannot be divided out, so the world value is kept as the local
        // one. Otherwise world 6 under a parent at 2 gives local 3.
        auto safeDiv = [](float a, float b) { return b == 0.0f ? a : a / b; };
        SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                       safeDiv(worldScale.z, ps.z)});
    }
    MarkHierarchyChanged();
    // Needed even if the local values are unchanged: under another parent they describe another
    // place in the world.
    MarkTransformChanged();
    UpdateActivation();
}

Component* Node::AddComponent(std::unique_ptr<Component> component) {
    // Looked up before the call below, since the order in which arguments are evaluated is
    // unspecified and the move could empty the pointer first.
    const uint8_t passes =
        component ? ComponentRegistry::Passes(*component) : Component::kAllPasses;
    return AddComponent(std::move(component), passes);
}

Component* Node::AddComponent(std::unique_ptr<Component> component, uint8_t passes) {
    Component* c = component.get();
    c->node_ = this;
    c->passes_ = passes;
    components_.push_back(std::move(component));
    // The owner and passes are already set when the engine gets the component, and RefreshState
    // comes last, once it is fully registered.
    Engine::Instance().RegisterBehaviour(c);
    MarkHierarchyChanged();
    c->RefreshState();
    return c;
}

namespace {
// Depth-first search that drops an inactive or dying node together with everything below it. With
// `firstOnly`, `out` must start empty, because any entry in it ends the search.
template <class Pred>
void CollectNodes(Node* n, Pred&& pred, std::vector<Node*>& out, bool firstOnly) {
    if (!n->activeInHierarchy() || n->IsDestroyPending()) return;
    if (pred(n)) {
        out.push_back(n);
        if (firstOnly) return;
    }
    for (size_t i = 0; i < n->childCount(); ++i) {
        CollectNodes(n->GetChild(i), pred, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}
}  // namespace

// Roots are tried in engine order and each tree in pre-order, so a parent is found before its
// children.
Node* Node::FindWithTag(std::string_view tag) {
    std::vector<Node*> out;
    for (Node* r : Engine::Instance().Roots()) {
        CollectNodes(
            r, [&](Node* n) { return n->tag == tag; }, out, true);
        if (!out.empty()) return out.front();
    }
    return nullptr;
}

std::vector<Node*> Node::FindAllWithTag(std::string_view tag) {
    std::vector<Node*> out;
    for (Node* r : Engine::Instance().Roots())
        CollectNodes(
            r, [&](Node* n) { return n->tag == tag; }, out, false);
    return out;
}

Node* Node::FindByName(std::string_view name) {
    size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = name.substr(0, slash);
        // Several roots may share the first name, so each active one is tried until the rest of
        // the path leads to an active node.
        for (Node* r : Engine::Instance().Roots())
            if (r->name == first && r->activeInHierarchy())
                if (Node* n = r->Find(name.substr(slash + 1)); n && n->activeInHierarchy())
                    return n;
        return nullptr;
    }
    std::vector<Node*> out;
    for (Node* r : Engine::Instance().Roots()) {
        CollectNodes(
            r, [&](Node* n) { return n->name == name; }, out, true);
        if (!out.empty()) return out.front();
    }
    return nullptr;
}

// Only marks and queues: the node stays linked until DestroyNow, but the searches above already
// skip it. The mark is set before the watchers are told so that they can see it.
void Node::RequestDestroy() {
    destroyPending_ = true;
    MarkHierarchyChanged();
    Engine::Instance().QueueDestroy(this);
    // Colliders below are never found from now on: they re-sync their filter.
    Walk([](Node* n) {
        if (n->watchers_ > 0) n->NotifyWatchers();
    });
}

void Node::DestroyTree() {
    // Disable first (OnDisable), then OnDestroy, children before the node goes.
    if (activeInHierarchy_) {
        // Clearing the flag first makes the usual activation path disable the whole subtree.
        activeSelf_ = false;
        UpdateActivation();
    }
    Walk([](Node* n) {
        n->destroyPending_ = true;
        for (auto& c : n->components_)
            c->DestroyNow();
    });
    // A second pass, so every component in the tree has been through DestroyNow before the first
    // node is marked dead.
    Walk([](Node* n) { n->MarkDead(); });
}

void Node::DestroyNow() {
    // The node may already have gone with an ancestor, in which case a second teardown must do
    // nothing.
    if (!Object::IsAlive(GetInstanceID())) return;
    DestroyTree();
    std::unique_ptr<Node> self = DetachFromParent();
    // Freed with the rest of the frame's dead so that callers up the stack stay valid.
    if (self) Engine::Instance().Bury(std::move(self));
}

// Accepts a node or a component on one; null and other objects are ignored. The mark goes to the
// entire tree from its root, so siblings and ancestors of the given object are kept as well.
void Object::DontDestroyOnLoad(Object* object) {
    Node* n = dynamic_cast<Node*>(object);
    if (n == nullptr)
        if (auto* c = dynamic_cast<Component*>(object)) n = c->node();
    if (n == nullptr) return;
    n = n->root();
    n->Walk([](Node* x) { x->sceneHandle_ = Engine::kDontDestroyOnLoad; });
}

}  // namespace engine
