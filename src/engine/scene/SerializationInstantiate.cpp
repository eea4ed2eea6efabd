// Instantiate: a prefab's tree, or a copy of a live node with its components' fields and
// the references inside the copy remapped.
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"
#include "engine/scene/SerializationDetail.h"

namespace engine {

using nlohmann::json;

// Makes live copies from either a prefab's data or an existing node. Both routes build a detached
// tree first, then hand ownership to the parent or, without one, to the active scene. Copying a
// live node takes two passes: the structure is cloned while old ids are mapped to new objects,
// then component fields travel through JSON and references are resolved against that map.
Node* Instantiate(const Prefab* prefab, Node* parent) {
    if (prefab == nullptr) {
        Log::Error("Instantiate: no prefab");
        return nullptr;
    }
    auto n = BuildPrefab(*prefab);
    if (!n) return nullptr;
    if (parent != nullptr) return parent->Adopt(std::move(n));
    Engine& e = Engine::Instance();
    return e.AttachRoot(std::move(n), e.activeSceneHandle());
}

namespace {

// Recurses depth first, filling one map and one pair list shared by the whole tree. Nodes and
// components share the map's key space: a node with id 10, its component 11 and a child node 12
// give three entries, each leading to its copy.
std::unique_ptr<Node> CloneStructure(const Node& src, std::unordered_map<int, Object*>& map,
                                     std::vector<std::pair<Component*, Component*>>& pairs) {
    auto n = Node::CreateDetached(src.name);
    n->tag = src.tag;
    n->SetLayer(src.layer());
    n->SetActive(src.activeSelf());
    n->SetLocalPosition(src.localPosition());
    n->SetLocalRotation(src.localRotation());
    n->SetLocalScale(src.localScale());
    map[src.GetInstanceID()] = n.get();
    for (const auto& c : src.components()) {
        // Skipped components get no map entry either, so no reference can be remapped to a copy of
        // them.
        if (c->IsDestroyPending()) continue;
        std::string type = c->TypeName();
        auto copy = type.empty() ? nullptr : ComponentRegistry::Create(type);
        if (!copy) {
            Log::Error("Instantiate: '" + src.Path() +
                       "' has a component of an unregistered type; "
                       "it is not copied");
            continue;
        }
        Component* added = n->AddComponent(std::move(copy));
        map[c->GetInstanceID()] = added;
        pairs.emplace_back(c.get(), added);
    }
    for (Node* ch : src.children())
        if (!ch->IsDestroyPending()) n->Adopt(CloneStructure(*ch, map, pairs));
    return n;
}

}  // namespace

Node* Instantiate(const Node* original, Node* parent) {
    if (original == nullptr) {
        Log::Error("Instantiate: no original");
        return nullptr;
    }
    std::unordered_map<int, Object*> map;
    std::vector<std::pair<Component*, Component*>> pairs;
    auto n = CloneStructure(*original, map, pairs);
    detail::BuildContext ctx;
    ctx.file = "Instantiate(" + original->Path() + ")";
    ctx.prefab = true;
    ctx.roots = {n.get()};
    ctx.remap = &map;
    // Runs after the whole tree is cloned, so a field may refer to a node or component that comes
    // later in the tree.
    for (auto& [from, to] : pairs) {
        json fields = FieldsToJson(*from);
        detail::ApplyComponentFields(*to, fields, ctx, to->node()->Path() + ":" + to->TypeName());
    }
    ctx.ResolvePending();
    if (parent != nullptr) return parent->Adopt(std::move(n));
    // A root has no parent transform, so world values become its local ones: a child at local
    // (2,0) under an unrotated, unscaled parent at (10,0) yields a root at (12,0).
    Vector3 worldPos = original->position();
    float worldRot = original->rotation();
    n->SetLocalPosition(worldPos);
    n->SetLocalRotation(worldRot);
    n->SetLocalScale(original->lossyScale());
    Engine& e = Engine::Instance();
    return e.AttachRoot(std::move(n), e.activeSceneHandle());
}

Node* Instantiate(const Node* original, Vector3 position, float rotation, Node* parent) {
    Node* n = Instantiate(original, parent);
    if (n != nullptr) {
        // Set once the copy is under its parent, since a world placement depends on the parent's
        // transform.
        n->SetPosition(position);
        n->SetRotation(rotation);
    }
    return n;
}

}  // namespace engine
