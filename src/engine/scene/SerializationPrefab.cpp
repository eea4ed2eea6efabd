// Prefabs: loading them by resource name, building their trees, and the overrides a prefab
// instance applies to its copy.
#include "engine/core/Component.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Serialization.h"
#include "engine/scene/SerializationDetail.h"

namespace engine {

using nlohmann::json;

namespace detail {

// Entries look like "Arm/Hand": {"layer": 3, "SomeType": {"speed": 2}}: the outer key is a path
// below root, the inner keys are node keys or component type names. A bad entry is reported and
// skipped, and the remaining ones still apply. References among the fields are queued in ctx, so
// their paths resolve against the caller's file, not the prefab.
void ApplyOverrides(Node& root, const json& overrides, BuildContext& ctx,
                    const std::string& where) {
    if (!overrides.is_object()) {
        ctx.Error(where + ".overrides", "expected an object");
        return;
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        Node* target = it.key().empty() || it.key() == "." ? &root : root.Find(it.key());
        std::string at = where + "/" + it.key();
        if (target == nullptr) {
            ctx.Error(at, "override of a missing child");
            continue;
        }
        if (!it.value().is_object()) {
            ctx.Error(at, "expected {\"Type\": {fields}}");
            continue;
        }
        for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
            // Node keys are tested first, so a component type that shares its name with one of
            // kNodeKeys cannot be reached from here.
            if (kNodeKeys.count(ct.key())) {
                // The inner braces form a single key/value pair, which makes the json an object
                // such as {"layer": 3}, the shape ApplyNodeKeys reads.
                ApplyNodeKeys(*target, json{{ct.key(), ct.value()}}, ctx, at);
                continue;
            }
            Component* c = nullptr;
            // The type name must match exactly and the search stops at the first hit, so a second
            // component of the same type keeps its values.
            for (const auto& comp : target->components())
                if (comp->TypeName() == ct.key()) {
                    c = comp.get();
                    break;
                }
            if (c == nullptr) {
                ctx.Error(at, "no component '" + ct.key() + "' to override");
                continue;
            }
            if (!ct.value().is_object()) {
                ctx.Error(at + ":" + ct.key(), "expected an object of fields");
                continue;
            }
            ApplyComponentFields(*c, ct.value(), ctx, at + ":" + ct.key());
        }
    }
}

// Uses a context of its own, so the prefab's references are resolved and its unfit components
// destroyed before the caller sees the tree. When remap is given, ResolveRef looks up {"id": n}
// references in it first.
std::unique_ptr<Node> BuildPrefabTree(const Prefab& prefab, int depth,
                                      const std::unordered_map<int, Object*>* remap) {
    BuildContext ctx;
    ctx.file = prefab.file.empty() ? prefab.name : prefab.file;
    ctx.prefab = true;
    ctx.depth = depth;
    ctx.remap = remap;
    const json& root = prefab.data->contains("root") ? (*prefab.data)["root"] : *prefab.data;
    auto n = BuildNode(root, ctx, "");
    if (!n) return nullptr;
    // ResolvePath starts from roots in a prefab, so the root has to be set before ResolvePending.
    ctx.roots = {n.get()};
    ctx.ResolvePending();
    return n;
}

}  // namespace detail

// Failures return before Keep, so they are not cached and a later call tries the file again.
Prefab* Prefab::Load(const std::string& resourcePath) {
    std::string key = "prefab:" + resourcePath;
    if (auto* cached = dynamic_cast<Prefab*>(Resources::Find(key))) return cached;
    auto file = Resources::ResolveFile(resourcePath, {".prefab.json"});
    if (!file) return nullptr;
    auto text = ReadFile(*file);
    if (!text) {
        Log::Error(*file + ": cannot be read");
        return nullptr;
    }
    std::string why;
    json data = ParseJsonText(*text, why);
    if (data.is_discarded() || !data.is_object()) {
        Log::Error(*file + ": not a valid prefab (" + (why.empty() ? "not an object" : why) + ")");
        return nullptr;
    }
    auto p = std::make_unique<Prefab>();
    p->name = Resources::BaseName(resourcePath);
    p->resourcePath = resourcePath;
    p->file = *file;
    *p->data = std::move(data);
    return static_cast<Prefab*>(Resources::Keep(key, std::move(p)));
}

// Kept under another key prefix than Load uses, so a prefab made here never answers a Load of the
// same name. The name also serves as the file shown in build errors.
Prefab* Prefab::FromJson(const std::string& name, const nlohmann::json& data) {
    auto p = std::make_unique<Prefab>();
    p->name = name;
    p->file = name;
    p->data = data;
    return static_cast<Prefab*>(Resources::Keep("prefab-made:" + name, std::move(p)));
}

template <>
Prefab* LoadAssetForField<Prefab>(const std::string& path) {
    return Prefab::Load(path);
}

std::unique_ptr<Node> BuildPrefab(const Prefab& prefab) {
    return detail::BuildPrefabTree(prefab, 0, nullptr);
}

}  // namespace engine
