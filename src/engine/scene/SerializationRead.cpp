// Scene files to detached node trees: values, references, node keys and components.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"
#include "engine/scene/SerializationDetail.h"

namespace engine {

using nlohmann::json;

namespace detail {

namespace {

// Limits recursion when a prefab contains itself. BuildPrefab starts at depth 0 and each nested
// prefab adds 1, so trees are built up to depth 16 and a prefab entry inside that one is refused.
constexpr int kMaxPrefabDepth = 16;

std::string TypeOf(const json& j) {
    return j.type_name();
}

/// A number that a float can hold: 1e39 would not convert (the conversion is undefined).
bool ReadFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Written as a negated <= so that NaN, which fails every such comparison, is refused too.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    out = static_cast<float>(d);
    return true;
}

// Works on a copy, so out is unchanged on failure. The copy starts from out, so a missing z keeps
// its old value: [3, 4] read over (1, 2, 5) gives (3, 4, 5). With allowScalar, 2 gives (2, 2, 2).
bool ReadVector(const json& j, Vector3& out, bool allowScalar) {
    Vector3 v = out;
    if (allowScalar && j.is_number()) {
        float s = 0;
        if (!ReadFloat(j, s)) return false;
        out = {s, s, s};
        return true;
    }
    if (j.is_array() && (j.size() == 2 || j.size() == 3)) {
        if (!ReadFloat(j[0], v.x) || !ReadFloat(j[1], v.y)) return false;
        if (j.size() == 3 && !ReadFloat(j[2], v.z)) return false;
        out = v;
        return true;
    }
    if (j.is_object() && j.contains("x") && j.contains("y")) {
        if (!ReadFloat(j["x"], v.x) || !ReadFloat(j["y"], v.y)) return false;
        if (j.contains("z") && j["z"].is_number() && !ReadFloat(j["z"], v.z)) return false;
        out = v;
        return true;
    }
    return false;
}

bool ReadColor(const json& j, Color& out) {
    if (j.is_string()) return Color::FromHex(j.get<std::string>(), out);
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so a list of three gives an opaque colour: [1, 0, 0] becomes (1, 0,
        // 0, 1).
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i)
            if (!ReadFloat(j[i], c[i])) return false;
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return false;
}

/// The first child of `parent` called `name` that is not being destroyed (as Node::Find
/// walks), through an index of each parent's children built on first use: a file with tens of
/// thousands of references would otherwise scan the siblings once per reference.
Node* ChildNamed(const BuildContext& ctx, const Node* parent, std::string_view name) {
    // The index is not refreshed once built, so nodes must not be added, removed or renamed after
    // the first lookup in a context. This holds because lookups start in ResolvePending, when the
    // tree is complete. With duplicate names try_emplace keeps the first child.
    auto [it, fresh] = ctx.childIndex.try_emplace(parent);
    if (fresh)
        for (Node* ch : parent->children())
            if (!ch->IsDestroyPending()) it->second.try_emplace(ch->name, ch);
    auto found = it->second.find(std::string(name));
    return found == it->second.end() ? nullptr : found->second;
}

/// Node::Find through the index: "a/b/c" below `from`.
Node* FindBelow(const BuildContext& ctx, Node* from, std::string_view path) {
    Node* cur = from;
    while (!path.empty() && cur != nullptr) {
        // Takes one segment per round: "Arm/Hand" looks up "Arm", leaves "Hand", and ends with an
        // empty path. An empty path gives back the starting node, and a missing segment sets cur
        // to null, which ends the loop.
        const size_t slash = path.find('/');
        cur = ChildNamed(ctx, cur, path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return cur;
}

// In a prefab, paths are relative to its single root: "", "." and "./" mean the root, and "./Arm"
// equals "Arm". In a scene the first segment must name a top-level node, so "Canvas/Panel" finds
// the root "Canvas" and then its child "Panel".
Node* ResolvePath(const BuildContext& ctx, const std::string& path) {
    if (ctx.prefab) {
        if (ctx.roots.empty()) return nullptr;
        if (path.empty() || path == ".") return ctx.roots.front();
        std::string_view rel = path;
        if (rel.rfind("./", 0) == 0) rel.remove_prefix(2);
        return FindBelow(ctx, ctx.roots.front(), rel);
    }
    // Filled on first use, when the list of roots is already complete. If two roots share a name,
    // the first one is found.
    if (ctx.rootIndex.empty())
        for (Node* r : ctx.roots)
            ctx.rootIndex.try_emplace(r->name, r);
    const size_t slash = path.find('/');
    auto root = ctx.rootIndex.find(path.substr(0, slash));
    if (root == ctx.rootIndex.end()) return nullptr;
    return slash == std::string::npos
               ? root->second
               : FindBelow(ctx, root->second, std::string_view(path).substr(slash + 1));
}

// Takes the first live component that the slot accepts. A non-empty typeName narrows this to an
// exact type name, which is how a reference chooses between several components that would fit.
Object* PickComponent(Node* node, const RefSlot& slot, const std::string& typeName) {
    for (const auto& c : node->components()) {
        if (c->IsDestroyPending()) continue;
        if (!typeName.empty() && c->TypeName() != typeName) continue;
        if (slot.accepts(c.get())) return c.get();
    }
    return nullptr;
}

// Turns one queued JSON value into a pointer in its slot. Null clears the slot, {"id": n} names a
// live object, and otherwise an asset slot takes a path string while node and component slots take
// a node path or {"ref": path, "component": type}. Errors found before the slot is set leave it as
// it was.
void ResolveRef(const BuildContext& ctx, const PendingRef& p) {
    const json& v = p.value;
    if (v.is_null()) {
        p.slot.set(nullptr);
        return;
    }
    // Tested before the slot's kind, because JsonWriteVisitor also writes an asset without a
    // resource path as an id.
    if (v.is_object() && v.contains("id") && v["id"].is_number_integer()) {
        int id = v["id"].get<int>();
        Object* target = nullptr;
        if (ctx.remap != nullptr) {
            // An id in the map leads to the object it is mapped to. An id outside it still refers
            // to the live object with that instance id.
            auto it = ctx.remap->find(id);
            target = it != ctx.remap->end() ? it->second : Object::FindObjectFromInstanceID(id);
        } else {
            target = Object::FindObjectFromInstanceID(id);
        }
        if (!p.slot.set(target)) ctx.Error(p.where, "reference of the wrong type");
        return;
    }
    if (p.slot.kind == RefSlot::Kind::Asset) {
        if (!v.is_string()) {
            ctx.Error(p.where, "expected an asset path string, got " + TypeOf(v));
            return;
        }
        Object* asset = p.slot.loadAsset ? p.slot.loadAsset(v.get<std::string>()) : nullptr;
        if (asset == nullptr) {
            ctx.Error(p.where, "asset '" + v.get<std::string>() + "' not found");
            return;
        }
        if (!p.slot.set(asset)) ctx.Error(p.where, "asset of the wrong type");
        return;
    }
    std::string path, component;
    if (v.is_string()) {
        path = v.get<std::string>();
    } else if (v.is_object() && v.contains("ref") && v["ref"].is_string()) {
        path = v["ref"].get<std::string>();
        if (v.contains("component") && v["component"].is_string())
            component = v["component"].get<std::string>();
    } else {
        ctx.Error(p.where, "expected a reference {\"ref\": path}, got " + TypeOf(v));
        return;
    }
    Node* node = ResolvePath(ctx, path);
    if (node == nullptr) {
        ctx.Error(p.where, "reference to missing node '" + path + "'");
        return;
    }
    if (p.slot.kind == RefSlot::Kind::Node) {
        p.slot.set(node);
        return;
    }
    Object* c = PickComponent(node, p.slot, component);
    if (c == nullptr) {
        ctx.Error(p.where, "node '" + path + "' has no matching component" +
                               (component.empty() ? "" : " '" + component + "'"));
        return;
    }
    p.slot.set(c);
}

// Reads one component's JSON entry into the fields the component lists in VisitFields. A key that
// is absent leaves its field alone, and a value of the wrong type is reported without stopping the
// others. References are queued, since their targets may not be built yet. The entry and the
// context are held by reference and must outlive the visitor.
class JsonReadVisitor final : public FieldVisitor {
public:
    JsonReadVisitor(const json& fields, BuildContext& ctx, std::string where)
        : fields_(fields), ctx_(ctx), where_(std::move(where)) {}

    void Field(const char* name, bool& v) override {
        if (const json* j = Take(name)) {
            if (j->is_boolean())
                v = j->get<bool>();
            else
                Wrong(name, "a boolean", *j);
        }
    }
    // A float is taken when it is whole and within range: 3.0 gives 3, while 3.5 is reported. The
    // range test comes before the cast, because converting a double that does not fit an int is
    // undefined.
    void Field(const char* name, int& v) override {
        if (const json* j = Take(name)) {
            if (j->is_number_integer())
                v = j->get<int>();
            else if (j->is_number_float() && std::fabs(j->get<double>()) <= INT_MAX &&
                     j->get<double>() == std::trunc(j->get<double>()))
                v = static_cast<int>(j->get<double>());
            else
                Wrong(name, "an integer", *j);
        }
    }
    void Field(const char* name, float& v) override {
        if (const json* j = Take(name))
            if (!ReadFloat(*j, v)) Wrong(name, "a number", *j);
    }
    void Field(const char* name, double& v) override {
        if (const json* j = Take(name)) {
            if (j->is_number())
                v = j->get<double>();
            else
                Wrong(name, "a number", *j);
        }
    }
    void Field(const char* name, std::string& v) override {
        if (const json* j = Take(name)) {
            if (j->is_string())
                v = j->get<std::string>();
            else
                Wrong(name, "a string", *j);
        }
    }
    // Goes through a Vector3, so a list of three is accepted as well and its z is dropped: [1, 2,
    // 9] gives (1, 2).
    void Field(const char* name, Vector2& v) override {
        if (const json* j = Take(name)) {
            Vector3 t(v);
            if (ReadVector(*j, t, false))
                v = t;
            else
                Wrong(name, "[x, y]", *j);
        }
    }
    void Field(const char* name, Vector3& v) override {
        if (const json* j = Take(name))
            if (!ReadVector(*j, v, false)) Wrong(name, "[x, y, z]", *j);
    }
    void Field(const char* name, Color& v) override {
        if (const json* j = Take(name))
            if (!ReadColor(*j, v)) Wrong(name, "a colour \"#RRGGBB(AA)\" or [r, g, b(, a)]", *j);
    }
    void Field(const char* name, Rect& v) override {
        if (const json* j = Take(name)) {
            if (j->is_array() && j->size() == 4 &&
                std::all_of(j->begin(), j->end(), [](auto& e) { return e.is_number(); }))
                v = {(*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>(),
                     (*j)[3].get<float>()};
            else
                Wrong(name, "[x, y, width, height]", *j);
        }
    }
    void Field(const char* name, std::vector<int>& v) override { List(name, v, "integers"); }
    void Field(const char* name, std::vector<float>& v) override { List(name, v, "numbers"); }
    void Field(const char* name, std::vector<std::string>& v) override { List(name, v, "strings"); }
    void Field(const char* name, std::vector<Vector3>& v) override {
        if (const json* j = Take(name)) {
            if (!j->is_array()) return Wrong(name, "a list of vectors", *j);
            // Collected separately and moved in at the end, so one bad element leaves the whole
            // field as it was.
            std::vector<Vector3> out;
            for (const auto& e : *j) {
                Vector3 t;
                if (!ReadVector(e, t, false)) return Wrong(name, "a list of vectors", *j);
                out.push_back(t);
            }
            v = std::move(out);
        }
    }
    void Field(const char* name, json& v) override {
        if (const json* j = Take(name)) v = *j;
    }
    // The value is copied, but the slot writes into the component later, so the component has to
    // stay alive until ResolvePending.
    void Reference(const char* name, RefSlot slot) override {
        if (const json* j = Take(name))
            ctx_.pending.push_back({std::move(slot), *j, where_ + "." + name});
    }
    void ReferenceList(const char* name, size_t, std::function<void(size_t)> resize,
                       std::function<RefSlot(size_t)> element) override {
        const json* j = Take(name);
        if (j == nullptr) return;
        if (!j->is_array()) return Wrong(name, "a list of references", *j);
        // Sized now rather than at resolve time, because a slot is requested for every index right
        // after. An element whose reference fails later keeps its place in the list, so the
        // indices still match the file.
        resize(j->size());
        for (size_t i = 0; i < j->size(); ++i)
            ctx_.pending.push_back(
                {element(i), (*j)[i], where_ + "." + name + "[" + std::to_string(i) + "]"});
    }

    /// Keys of the entry that no field claimed.
    std::vector<std::string> Unclaimed(const std::set<std::string>& reserved) const {
        std::vector<std::string> out;
        // Depends on seen_, so it gives a useful answer after VisitFields has run.
        for (auto it = fields_.begin(); it != fields_.end(); ++it)
            if (!seen_.count(it.key()) && !reserved.count(it.key())) out.push_back(it.key());
        return out;
    }

private:
    const json* Take(const char* name) {
        // Recorded even when the key is absent. The returned pointer leads into the entry, so the
        // entry must not change while it is in use.
        seen_.insert(name);
        auto it = fields_.find(name);
        return it == fields_.end() ? nullptr : &*it;
    }
    void Wrong(const char* name, const char* expected, const json& got) {
        ctx_.Error(where_ + "." + name,
                   std::string("expected ") + expected + ", got " + TypeOf(got) + " " + got.dump());
    }
    template <class T>
    void List(const char* name, std::vector<T>& v, const char* what) {
        const json* j = Take(name);
        if (j == nullptr) return;
        // The conversion throws on an element it cannot convert before anything is assigned, so v
        // keeps its old list.
        try {
            v = j->get<std::vector<T>>();
        } catch (const json::exception&) {
            Wrong(name, (std::string("a list of ") + what).c_str(), *j);
        }
    }

    const json& fields_;
    BuildContext& ctx_;
    std::string where_;
    std::set<std::string> seen_;
};

// Keys that are not component fields: AddComponents reads "type" and ApplyComponentFields reads
// "enabled". Without them here, both would be reported as unknown.
const std::set<std::string> kComponentKeys = {"type", "enabled"};

}  // namespace

// Shared by new components and prefab overrides. Keys left out keep their current values, which is
// what lets an override change a single field of a prefab's component.
void ApplyComponentFields(Component& c, const json& fields, BuildContext& ctx,
                          const std::string& where) {
    JsonReadVisitor reader(fields, ctx, where);
    c.VisitFields(reader);
    // Handled after VisitFields, so the plain fields already hold their new values when SetEnabled
    // runs. References are still waiting in ctx at that point.
    if (fields.contains("enabled")) {
        if (fields["enabled"].is_boolean())
            c.SetEnabled(fields["enabled"].get<bool>());
        else
            ctx.Error(where + ".enabled", "expected a boolean");
    }
    for (const auto& key : reader.Unclaimed(kComponentKeys))
        ctx.Error(where + "." + key, "unknown field of " + c.TypeName());
}

namespace {

bool ReadString(const json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

bool ReadBool(const json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}

/// A layer number 0-31, "Layer_N" or "Default".
bool ReadLayer(const json& l, int& out) {
    // Stays at -1 for anything unreadable, so the range check below refuses it. "Layer_7" gives 7,
    // "Layer_40" is out of range, and "Layer_" makes stoi throw.
    int layer = -1;
    if (l.is_number_integer())
        layer = l.get<int>();
    else if (l.is_string() && l.get<std::string>().rfind("Layer_", 0) == 0) {
        try {
            layer = std::stoi(l.get<std::string>().substr(6));
        } catch (...) {
            layer = -1;
        }
    } else if (l.is_string() && l.get<std::string>() == "Default")
        layer = 0;
    if (layer < 0 || layer > 31) return false;
    out = layer;
    return true;
}

/// One optional node key: absent changes nothing, unreadable is reported with what it expects.
template <class T, class Read, class Apply>
void NodeKey(const json& j, const char* key, T value, Read read, Apply apply, BuildContext& ctx,
             const std::string& where, const char* expected) {
    auto it = j.find(key);
    if (it == j.end()) return;
    // The reader starts from the value the caller passed in. For position and scale that is the
    // node's current one, so a two-element list keeps z.
    if (read(*it, value))
        apply(value);
    else
        ctx.Error(where + "." + key, expected);
}

}  // namespace

// Called with a whole node entry by BuildNode and with a single key by ApplyOverrides. Other keys
// are ignored here; BuildNode reads the structural ones and reports the unknown. A new node key
// needs a line here and an entry in kNodeKeys.
void ApplyNodeKeys(Node& n, const json& j, BuildContext& ctx, const std::string& where) {
    NodeKey(
        j, "name", std::string(), ReadString, [&](const std::string& v) { n.name = v; }, ctx, where,
        "expected a string");
    NodeKey(
        j, "tag", std::string(), ReadString, [&](const std::string& v) { n.tag = v; }, ctx, where,
        "expected a string");
    NodeKey(
        j, "layer", 0, ReadLayer, [&](int v) { n.SetLayer(v); }, ctx, where,
        "expected 0-31 or \"Layer_N\"");
    NodeKey(
        j, "active", false, ReadBool, [&](bool v) { n.SetActive(v); }, ctx, where,
        "expected a boolean");
    NodeKey(
        j, "position", n.localPosition(),
        [](const json& v, Vector3& out) { return ReadVector(v, out, false); },
        [&](Vector3 v) { n.SetLocalPosition(v); }, ctx, where, "expected [x, y] or [x, y, z]");
    NodeKey(
        j, "rotation", 0.0f, ReadFloat, [&](float v) { n.SetLocalRotation(v); }, ctx, where,
        "expected degrees");
    NodeKey(
        j, "scale", n.localScale(),
        [](const json& v, Vector3& out) { return ReadVector(v, out, true); },
        [&](Vector3 v) { n.SetLocalScale(v); }, ctx, where, "expected a number or [x, y(, z)]");
}

namespace {

void AddComponents(Node& n, const json& list, BuildContext& ctx, const std::string& where) {
    if (!list.is_array()) {
        ctx.Error(where + ".components", "expected a list");
        return;
    }
    for (const auto& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            ctx.Error(where + ".components", "a component entry needs a \"type\" name");
            continue;
        }
        std::string type = cj["type"].get<std::string>();
        auto c = ComponentRegistry::Create(type);
        if (!c) {
            ctx.Error(where, "unknown component type '" + type + "'");
            continue;
        }
        // The component joins the node before its fields are read, and the node owns it from here
        // on.
        Component* added = n.AddComponent(std::move(c));
        ApplyComponentFields(*added, cj, ctx, where + ":" + type);
    }
}

void AddChildren(Node& n, const json& list, BuildContext& ctx, const std::string& where) {
    if (!list.is_array()) {
        ctx.Error(where + ".children", "expected a list");
        return;
    }
    for (const auto& cj : list)
        if (auto child = BuildNode(cj, ctx, where)) n.Adopt(std::move(child));
}

}  // namespace

// Builds a node and everything below it, calling itself through AddChildren. An entry that cannot
// be built is reported and gives null, which costs that branch alone. References stay queued in
// ctx, so the tree is not finished until the caller runs ResolvePending.
std::unique_ptr<Node> BuildNode(const json& j, BuildContext& ctx, const std::string& parentPath) {
    if (!j.is_object()) {
        ctx.Error(parentPath.empty() ? "(top)" : parentPath, "a node entry must be an object");
        return nullptr;
    }
    std::string name =
        j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "Node";
    std::unique_ptr<Node> n;
    if (j.contains("prefab")) {
        std::string where = (parentPath.empty() ? "" : parentPath + "/") + name;
        if (!j["prefab"].is_string()) {
            ctx.Error(where, "\"prefab\" must be a resource name");
            return nullptr;
        }
        if (ctx.depth >= kMaxPrefabDepth) {
            ctx.Error(where, "prefabs nested too deep (a prefab that contains itself?)");
            return nullptr;
        }
        // The parsed prefab comes from the cache, while BuildPrefabTree makes a new tree for each
        // use.
        const Prefab* prefab = Prefab::Load(j["prefab"].get<std::string>());
        if (prefab == nullptr) {
            ctx.Error(where, "prefab '" + j["prefab"].get<std::string>() + "' not found");
            return nullptr;
        }
        n = BuildPrefabTree(*prefab, ctx.depth + 1, nullptr);
        if (!n) return nullptr;
    } else {
        n = Node::CreateDetached(name);
    }
    // A prefab instance without a name of its own appears in messages under the name of the
    // prefab's root.
    std::string where = (parentPath.empty() ? "" : parentPath + "/") +
                        (j.contains("name") && j["name"].is_string() ? name : n->name);
    // The order matters: the entry's own keys replace the prefab's, then its components are added,
    // then overrides apply and can reach those components too. The entry's children come last, so
    // override paths see just the children that came with the prefab.
    ApplyNodeKeys(*n, j, ctx, where);
    // Top-level nodes must be findable by path before references resolve.
    if (j.contains("components")) AddComponents(*n, j["components"], ctx, where);
    if (j.contains("overrides")) ApplyOverrides(*n, j["overrides"], ctx, where);
    // Checked once this entry's components are all in place, so their order in the list does not
    // matter. A component that lacks something is noted and destroyed later, because queued
    // references may still hold slots in it.
    for (const auto& c : n->components()) {
        const std::string missing = c->MissingRequirement();
        if (missing.empty() || c->IsDestroyPending()) continue;
        ctx.Error(where + ":" + c->TypeName(), missing + "; the component is skipped");
        ctx.unfit.push_back(c.get());
    }
    if (j.contains("children")) AddChildren(*n, j["children"], ctx, where);
    // Catches misspelt keys, which would otherwise have no effect and no message.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kNodeKeys.count(it.key())) ctx.Error(where + "." + it.key(), "unknown node key");
    return n;
}

// The keys a node entry may have. ApplyOverrides also uses the set to tell node keys from
// component type names.
const std::set<std::string> kNodeKeys = {"name",     "tag",      "layer",    "active",
                                         "position", "rotation", "scale",    "components",
                                         "children", "prefab",   "overrides"};

void BuildContext::Error(const std::string& where, const std::string& what) const {
    Log::Error(file + ": " + where + ": " + what);
}

// Run once per context, after roots is filled and the tree has its final shape, because the name
// indexes are built during this call. The pending list is not cleared, so a second call would
// resolve it again.
void BuildContext::ResolvePending() {
    for (const auto& p : pending)
        ResolveRef(*this, p);
    // Only now: the references just resolved may still have written into these.
    for (Component* c : unfit)
        Object::DestroyImmediate(c);
    unfit.clear();
}

}  // namespace detail

// Accepts {"nodes": [...]} or a bare list. Without a list the result is empty, and a bad entry is
// left out while the others are built.
std::vector<std::unique_ptr<Node>> BuildSceneFromJson(const json& scene, const std::string& file) {
    std::vector<std::unique_ptr<Node>> out;
    detail::BuildContext ctx;
    ctx.file = file;
    const json* nodes = nullptr;
    if (scene.is_object() && scene.contains("nodes"))
        nodes = &scene["nodes"];
    else if (scene.is_array())
        nodes = &scene;
    if (nodes == nullptr || !nodes->is_array()) {
        ctx.Error("(top)", "a scene needs a \"nodes\" list");
        return out;
    }
    for (const auto& j : *nodes)
        if (auto n = detail::BuildNode(j, ctx, "")) {
            // A raw pointer is enough: moving the unique_ptr into out does not move the node
            // itself.
            ctx.roots.push_back(n.get());
            out.push_back(std::move(n));
        }
    // Waits for all top-level nodes, so the first one may refer to the last.
    ctx.ResolvePending();
    return out;
}

}  // namespace engine
