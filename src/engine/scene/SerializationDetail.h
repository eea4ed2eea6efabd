// Pieces of the scene-file reader shared by its parts (reading, prefabs and overrides,
// Instantiate); nothing outside engine/scene includes this.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"

namespace engine {

class Component;
class Node;
class Object;
class Prefab;

namespace detail {

struct PendingRef {
    RefSlot slot;
    nlohmann::json value;
    std::string where;
};

/// Everything one file's build needs: where errors are reported, how paths resolve.
struct BuildContext {
    std::string file;
    std::vector<Node*> roots;  // a scene's top-level nodes, or the prefab root alone
    bool prefab = false;
    std::vector<PendingRef> pending;
    const std::unordered_map<int, Object*>* remap = nullptr;  // Instantiate: old id → copy
    int depth = 0;
    /// Components whose node lacks what they need; removed once references are resolved.
    std::vector<Component*> unfit;
    /// Name lookups of reference paths (see ResolvePath), built on first use.
    mutable std::unordered_map<std::string, Node*> rootIndex;
    mutable std::unordered_map<const Node*, std::unordered_map<std::string, Node*>> childIndex;

    void Error(const std::string& where, const std::string& what) const;
    /// Resolves every reference collected so far, now that all nodes exist.
    void ResolvePending();
};

/// The keys a node entry may hold; anything else is reported.
extern const std::set<std::string> kNodeKeys;

/// Reads an entry's editor fields into a component; unknown or malformed fields are logged.
void ApplyComponentFields(Component& c, const nlohmann::json& fields, BuildContext& ctx,
                          const std::string& where);
/// Applies the node keys of an entry (name, tag, layer, active, transform) that are present.
void ApplyNodeKeys(Node& n, const nlohmann::json& j, BuildContext& ctx, const std::string& where);
/// One node entry (plain or a prefab instance) and its subtree; null when unusable.
std::unique_ptr<Node> BuildNode(const nlohmann::json& j, BuildContext& ctx,
                                const std::string& parentPath);

/// A prefab's tree in a context of its own, `depth` prefabs deep; references resolved.
std::unique_ptr<Node> BuildPrefabTree(const Prefab& prefab, int depth,
                                      const std::unordered_map<int, Object*>* remap);
/// A prefab instance's "overrides": {"Child/Path": {"Type": {fields}} or node keys}.
void ApplyOverrides(Node& root, const nlohmann::json& overrides, BuildContext& ctx,
                    const std::string& where);

}  // namespace detail
}  // namespace engine
