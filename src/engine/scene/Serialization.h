// Scene and prefab files (JSON) to node trees and back; Instantiate of prefabs and live nodes.
//
// A node entry: {"name", "tag", "layer" (number or "Layer_8"), "active", "position" [x,y(,z)],
// "rotation" degrees, "scale" (number or [x,y(,z)]), "components": [{"type": "Name",
// "enabled": bool, <field>: value…}], "children": […]} or {"prefab": "Resource/Name", plus
// node keys that override the prefab root, "overrides": {"Child/Path": {"Type": {fields}}},
// "children": [… appended]}. References: an asset path string for asset fields, or
// {"ref": "Root/Child", "component": "Type"} (paths from the file's top: a scene's root
// names, or a prefab's root as ".").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"

namespace engine {

class Node;
class Component;

/// A prefab: a node tree kept as data, loaded by resource name ("RateUs" →
/// data/Resources/RateUs.prefab.json).
class Prefab : public Asset {
public:
    JsonValue data;
    std::string file;
    static Prefab* Load(const std::string& resourcePath);
    /// Makes a prefab from JSON text (tests, generated content); errors are logged.
    static Prefab* FromJson(const std::string& name, const nlohmann::json& data);
};

/// Builds the top-level nodes of a scene file, detached (nothing wakes yet). Returns an empty
/// list and logs one error per problem when the file is unusable; problems inside single
/// nodes or fields are logged and skipped.
std::vector<std::unique_ptr<Node>> BuildSceneFromJson(const nlohmann::json& scene,
                                                      const std::string& file);

/// A prefab's tree, detached.
std::unique_ptr<Node> BuildPrefab(const Prefab& prefab);

/// Instantiates a prefab under `parent` (or as a root of the active scene); wakes it.
Node* Instantiate(const Prefab* prefab, Node* parent = nullptr);
/// Copies a live node: same tree, components re-created by type with their editor fields
/// copied; references that point inside the copied tree are remapped to the copies.
/// With a parent the copy keeps the original's local transform under it; without, it becomes
/// a root at the original's world position.
Node* Instantiate(const Node* original, Node* parent = nullptr);
Node* Instantiate(const Node* original, Vector3 position, float rotation, Node* parent = nullptr);
template <class T>
T* Instantiate(const T* component, Node* parent = nullptr) {
    Node* copy = Instantiate(component->node(), parent);
    return copy != nullptr ? copy->template GetComponent<T>() : nullptr;
}

/// A component's editor fields as JSON (references as {"id": N} or asset paths). Used by the
/// automation dump and by Instantiate.
nlohmann::json FieldsToJson(Component& component);

}  // namespace engine
