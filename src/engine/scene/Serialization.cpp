/*
 * Builds node trees from scene and prefab JSON, writes component fields back to JSON, and copies
 * live nodes by joining the two. Building has two phases: nodes, components and plain fields are
 * made first while references are only queued in a BuildContext, then the queue is resolved once
 * the targets exist. Both directions go through a component's VisitFields, with one visitor that
 * reads and one that writes. Most errors are logged with file and place and cost just the field or
 * entry concerned. Finished trees stay detached and owned by the caller until they are adopted by
 * a parent or attached to the engine.
 */
#include "engine/scene/Serialization.h"

#include <functional>
#include <set>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Resources.h"

namespace engine {

using nlohmann::json;

namespace {

// Stops a prefab that contains itself, directly or through others, before the recursion exhausts
// the stack. A prefab built directly has depth 0 and each nested one adds 1, so an entry inside a
// prefab of depth 16 is refused.
constexpr int kMaxPrefabDepth = 16;

// A reference waiting for its target. The JSON value is held as a copy because its source may be
// gone by then: when a node is copied, the fields of each component live for one loop pass only.
struct PendingRef {
    RefSlot slot;
    json value;
    std::string where;
};

/// Everything one file's build needs: where errors are reported, how paths resolve.
struct BuildContext {
    std::string file;
    std::vector<Node*> roots;  // a scene's top-level nodes, or the prefab root alone
    bool prefab = false;
    std::vector<PendingRef> pending;
    // Null when building from a file. When a live node is copied, it leads from the ids of the
    // original nodes and components to their copies.
    const std::unordered_map<int, Object*>* remap = nullptr;  // Instantiate: old id → copy
    int depth = 0;

    void Error(const std::string& where, const std::string& what) const {
        Log::Error(file + ": " + where + ": " + what);
    }
};

std::string TypeOf(const json& j) {
    return j.type_name();
}

bool ReadFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    out = j.get<float>();
    return true;
}

// Accepts [x, y], [x, y, z], {"x", "y"} with an optional "z" and, where allowed, a single number
// for all axes: a scale of 2 becomes (2, 2, 2). When z is not given, `out` keeps the z it came
// with, so callers pass in the current value.
bool ReadVector(const json& j, Vector3& out, bool allowScalar) {
    if (allowScalar && j.is_number()) {
        float s = j.get<float>();
        out = {s, s, s};
        return true;
    }
    if (j.is_array() && (j.size() == 2 || j.size() == 3)) {
        // The whole list is checked before anything is written, so a bad element leaves `out` as
        // it was.
        for (const auto& e : j)
            if (!e.is_number()) return false;
        out.x = j[0].get<float>();
        out.y = j[1].get<float>();
        if (j.size() == 3) out.z = j[2].get<float>();
        return true;
    }
    if (j.is_object() && j.contains("x") && j.contains("y")) {
        if (!j["x"].is_number() || !j["y"].is_number()) return false;
        out.x = j["x"].get<float>();
        out.y = j["y"].get<float>();
        if (j.contains("z") && j["z"].is_number()) out.z = j["z"].get<float>();
        return true;
    }
    return false;
}

bool ReadColor(const json& j, Color& out) {
    if (j.is_string()) return Color::FromHex(j.get<std::string>(), out);
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Starts as opaque white, so a list of three numbers gets alpha 1.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            c[i] = j[i].get<float>();
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return false;
}

// Paths in a prefab start below its root, with "" or "." meaning the root itself. In a scene the
// first part names a top-level node: "Canvas/Panel" picks the root "Canvas" and searches it for
// "Panel". Of several roots with the same name the first is used.
Node* ResolvePath(const BuildContext& ctx, const std::string& path) {
    if (ctx.prefab) {
        if (ctx.roots.empty()) return nullptr;
        if (path.empty() || path == ".") return ctx.roots.front();
        std::string rel = path.rfind("./", 0) == 0 ? path.substr(2) : path;
        return ctx.roots.front()->Find(rel);
    }
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (Node* r : ctx.roots)
        if (r->name == first)
            return slash == std::string::npos ? r : r->Find(path.substr(slash + 1));
    return nullptr;
}

// Takes the first component, in the node's order, that the slot accepts. An empty type name leaves
// the choice to the slot's type; a given one decides between several that would fit.
Object* PickComponent(Node* node, const RefSlot& slot, const std::string& typeName) {
    for (const auto& c : node->components()) {
        if (c->IsDestroyPending()) continue;
        if (!typeName.empty() && c->TypeName() != typeName) continue;
        if (slot.accepts(c.get())) return c.get();
    }
    return nullptr;
}

// The order of the cases matters. Null clears the slot, an id names a live object whatever the
// kind of slot, and only then is a string read as an asset path or a node path, depending on the
// slot. In the cases that log an error without reaching `set`, the slot keeps its value.
void ResolveRef(BuildContext& ctx, const PendingRef& p) {
    const json& v = p.value;
    if (v.is_null()) {
        p.slot.set(nullptr);
        return;
    }
    // Must come before the asset case: JsonWriteVisitor writes an id for an asset that has no
    // resource path as well.
    if (v.is_object() && v.contains("id") && v["id"].is_number_integer()) {
        int id = v["id"].get<int>();
        Object* target = nullptr;
        if (ctx.remap != nullptr) {
            auto it = ctx.remap->find(id);
            // A target inside the copied tree is replaced by its copy; one outside is not in the
            // map and is looked up by id, so the copy refers to the same outside object as the
            // original.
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

// Fills a component's fields from one JSON object. A missing key leaves the field's present value,
// which gives defaults for new components and lets an override name just what it changes. A value
// of the wrong type is logged and the field kept.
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
    void Field(const char* name, int& v) override {
        if (const json* j = Take(name)) {
            if (j->is_number_integer())
                v = j->get<int>();
            else if (j->is_number_float() && j->get<double>() == static_cast<int>(j->get<double>()))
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
            // Collected aside, so one bad element leaves the field's old list whole.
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
    void Reference(const char* name, RefSlot slot) override {
        // Only queued: the target may stand later in the file and not exist yet.
        if (const json* j = Take(name))
            ctx_.pending.push_back({std::move(slot), *j, where_ + "." + name});
    }
    void ReferenceList(const char* name, size_t, std::function<void(size_t)> resize,
                       std::function<RefSlot(size_t)> element) override {
        const json* j = Take(name);
        if (j == nullptr) return;
        if (!j->is_array()) return Wrong(name, "a list of references", *j);
        // The list gets its final length before slots are asked for, so element(i) refers to an
        // entry that exists. An empty JSON list therefore empties the field.
        resize(j->size());
        for (size_t i = 0; i < j->size(); ++i)
            ctx_.pending.push_back(
                {element(i), (*j)[i], where_ + "." + name + "[" + std::to_string(i) + "]"});
    }

    /// Keys of the entry that no field claimed.
    std::vector<std::string> Unclaimed(const std::set<std::string>& reserved) const {
        std::vector<std::string> out;
        for (auto it = fields_.begin(); it != fields_.end(); ++it)
            if (!seen_.count(it.key()) && !reserved.count(it.key())) out.push_back(it.key());
        return out;
    }

private:
    const json* Take(const char* name) {
        // Recorded even when the key is absent or its value turns out wrong, so a known field with
        // a bad value is not reported a second time as unknown.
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
        try {
            // The conversion throws on an element of the wrong kind before the assignment takes
            // place, so `v` then keeps its old content.
            v = j->get<std::vector<T>>();
        } catch (const json::exception&) {
            Wrong(name, (std::string("a list of ") + what).c_str(), *j);
        }
    }

    // Held by reference, so the JSON object must outlive the visitor; queued references do not
    // depend on it, as they carry copies.
    const json& fields_;
    BuildContext& ctx_;
    std::string where_;
    std::set<std::string> seen_;
};

// Writes the fields in forms that JsonReadVisitor accepts back, such as [x, y, z] for a vector and
// four numbers for a colour. Copying a live node depends on this match, so a change of form here
// needs the same change there.
class JsonWriteVisitor final : public FieldVisitor {
public:
    json out = json::object();

    void Field(const char* name, bool& v) override { out[name] = v; }
    void Field(const char* name, int& v) override { out[name] = v; }
    void Field(const char* name, float& v) override { out[name] = v; }
    void Field(const char* name, double& v) override { out[name] = v; }
    void Field(const char* name, std::string& v) override { out[name] = v; }
    void Field(const char* name, Vector2& v) override { out[name] = {v.x, v.y}; }
    void Field(const char* name, Vector3& v) override { out[name] = {v.x, v.y, v.z}; }
    void Field(const char* name, Color& v) override { out[name] = {v.r, v.g, v.b, v.a}; }
    void Field(const char* name, Rect& v) override { out[name] = {v.x, v.y, v.width, v.height}; }
    void Field(const char* name, std::vector<int>& v) override { out[name] = v; }
    void Field(const char* name, std::vector<float>& v) override { out[name] = v; }
    void Field(const char* name, std::vector<std::string>& v) override { out[name] = v; }
    void Field(const char* name, std::vector<Vector3>& v) override {
        json a = json::array();
        for (auto& e : v)
            a.push_back({e.x, e.y, e.z});
        out[name] = a;
    }
    void Field(const char* name, json& v) override { out[name] = v; }
    void Reference(const char* name, RefSlot slot) override { out[name] = RefJson(slot); }
    void ReferenceList(const char* name, size_t size, std::function<void(size_t)>,
                       std::function<RefSlot(size_t)> element) override {
        json a = json::array();
        for (size_t i = 0; i < size; ++i)
            a.push_back(RefJson(element(i)));
        out[name] = a;
    }

private:
    static json RefJson(const RefSlot& slot) {
        Object* o = slot.get();
        if (o == nullptr) return nullptr;
        if (slot.kind == RefSlot::Kind::Asset) {
            auto* a = dynamic_cast<Asset*>(o);
            if (a != nullptr && !a->resourcePath.empty()) return a->resourcePath;
        }
        // An id means something only while the object lives in this run, which is enough for
        // copying nodes but not for a file to be read later.
        return json{{"id", o->GetInstanceID()}};
    }
};

// Keys of a component entry that are handled outside VisitFields and so must not be reported as
// unknown fields.
const std::set<std::string> kComponentKeys = {"type", "enabled"};
const std::set<std::string> kNodeKeys = {"name",     "tag",      "layer",    "active",
                                         "position", "rotation", "scale",    "components",
                                         "children", "prefab",   "overrides"};

// Used for new components, for overrides and for copies alike. References are left in
// `ctx.pending`, so whoever owns the context must resolve them afterwards.
void ApplyComponentFields(Component& c, const json& fields, BuildContext& ctx,
                          const std::string& where) {
    JsonReadVisitor reader(fields, ctx, where);
    c.VisitFields(reader);
    if (fields.contains("enabled")) {
        if (fields["enabled"].is_boolean())
            c.SetEnabled(fields["enabled"].get<bool>());
        else
            ctx.Error(where + ".enabled", "expected a boolean");
    }
    for (const auto& key : reader.Unclaimed(kComponentKeys))
        ctx.Error(where + "." + key, "unknown field of " + c.TypeName());
}

// Applies the keys that are present and leaves the rest alone, so a prefab instance keeps the
// prefab's own values except where its entry says otherwise. A bad value is logged and that
// property is left unchanged.
void ApplyNodeKeys(Node& n, const json& j, BuildContext& ctx, const std::string& where) {
    if (j.contains("name")) {
        if (j["name"].is_string())
            n.name = j["name"].get<std::string>();
        else
            ctx.Error(where + ".name", "expected a string");
    }
    if (j.contains("tag")) {
        if (j["tag"].is_string())
            n.tag = j["tag"].get<std::string>();
        else
            ctx.Error(where + ".tag", "expected a string");
    }
    if (j.contains("layer")) {
        const json& l = j["layer"];
        // -1 stands for "not understood" and falls into the range error below. "Layer_7" is cut
        // after its six leading characters and gives 7; "Layer_x" makes stoi throw and stays at
        // -1.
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
        if (layer < 0 || layer > 31)
            ctx.Error(where + ".layer", "expected 0-31 or \"Layer_N\"");
        else
            n.SetLayer(layer);
    }
    if (j.contains("active")) {
        if (j["active"].is_boolean())
            n.SetActive(j["active"].get<bool>());
        else
            ctx.Error(where + ".active", "expected a boolean");
    }
    if (j.contains("position")) {
        // Starts from the present position, so [x, y] moves a prefab instance without changing its
        // z.
        Vector3 p = n.localPosition();
        if (ReadVector(j["position"], p, false))
            n.SetLocalPosition(p);
        else
            ctx.Error(where + ".position", "expected [x, y] or [x, y, z]");
    }
    if (j.contains("rotation")) {
        float r = 0;
        if (ReadFloat(j["rotation"], r))
            n.SetLocalRotation(r);
        else
            ctx.Error(where + ".rotation", "expected degrees");
    }
    if (j.contains("scale")) {
        Vector3 s = n.localScale();
        if (ReadVector(j["scale"], s, true))
            n.SetLocalScale(s);
        else
            ctx.Error(where + ".scale", "expected a number or [x, y(, z)]");
    }
}

std::unique_ptr<Node> BuildNode(const json& j, BuildContext& ctx, const std::string& parentPath);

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
        // The node takes ownership here, so from now on the component is reached through the
        // returned pointer. Its fields are read when it already belongs to the node.
        Component* added = n.AddComponent(std::move(c));
        ApplyComponentFields(*added, cj, ctx, where + ":" + type);
    }
}

void AddChildren(Node& n, const json& list, BuildContext& ctx, const std::string& where) {
    if (!list.is_array()) {
        ctx.Error(where + ".children", "expected a list");
        return;
    }
    // A child that cannot be built has logged its reason and is left out; its siblings are still
    // added.
    for (const auto& cj : list)
        if (auto child = BuildNode(cj, ctx, where)) n.Adopt(std::move(child));
}

std::unique_ptr<Node> BuildPrefabTree(const Prefab& prefab, int depth,
                                      const std::unordered_map<int, Object*>* remap);

// Changes parts of a prefab instance. The outer keys are paths below its root ("" or "." for the
// root), the inner ones node keys or component types: {"Panel": {"active": false}} switches off
// the child "Panel".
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
            // Node keys are tested before component types. The single pair is wrapped in an object
            // of its own so that ApplyNodeKeys can treat it like a node entry.
            if (kNodeKeys.count(ct.key())) {
                ApplyNodeKeys(*target, json{{ct.key(), ct.value()}}, ctx, at);
                continue;
            }
            Component* c = nullptr;
            // The first component of that type is taken, so with two of the same type on a node an
            // override reaches the earlier one.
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

// Builds one node entry with everything below it, recursing through AddChildren and, for a prefab,
// through BuildPrefabTree. Returns null when the entry is no object or its prefab cannot be used;
// the caller then goes on without it.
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
        const Prefab* prefab = Prefab::Load(j["prefab"].get<std::string>());
        if (prefab == nullptr) {
            ctx.Error(where, "prefab '" + j["prefab"].get<std::string>() + "' not found");
            return nullptr;
        }
        // The prefab is built in a context of its own and its references are resolved there,
        // against its own root. References given by this entry's components and overrides join the
        // outer `ctx` instead, so their paths are read from the outer file's point of view.
        n = BuildPrefabTree(*prefab, ctx.depth + 1, nullptr);
        if (!n) return nullptr;
    } else {
        n = Node::CreateDetached(name);
    }
    // An instance without a name of its own is reported under the name that came from its prefab.
    std::string where = (parentPath.empty() ? "" : parentPath + "/") +
                        (j.contains("name") && j["name"].is_string() ? name : n->name);
    ApplyNodeKeys(*n, j, ctx, where);
    // Top-level nodes must be findable by path before references resolve.
    if (j.contains("components")) AddComponents(*n, j["components"], ctx, where);
    // Runs after the entry's own components are added and before its children are, so overrides
    // can reach those components and the prefab's nodes, but not children listed in this same
    // entry.
    if (j.contains("overrides")) ApplyOverrides(*n, j["overrides"], ctx, where);
    if (j.contains("children")) AddChildren(*n, j["children"], ctx, where);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kNodeKeys.count(it.key())) ctx.Error(where + "." + it.key(), "unknown node key");
    return n;
}

std::unique_ptr<Node> BuildPrefabTree(const Prefab& prefab, int depth,
                                      const std::unordered_map<int, Object*>* remap) {
    BuildContext ctx;
    ctx.file = prefab.file.empty() ? prefab.name : prefab.file;
    ctx.prefab = true;
    ctx.depth = depth;
    ctx.remap = remap;
    // The node may stand under "root" or be the whole document.
    const json& root = prefab.data.contains("root") ? prefab.data["root"] : prefab.data;
    auto n = BuildNode(root, ctx, "");
    if (!n) return nullptr;
    // Must be set before the queue is worked off, since ResolvePath starts from this root. Nested
    // prefabs have already resolved theirs by now.
    ctx.roots = {n.get()};
    for (const auto& p : ctx.pending)
        ResolveRef(ctx, p);
    return n;
}

}  // namespace

Prefab* Prefab::Load(const std::string& resourcePath) {
    // The prefix keeps prefabs apart from other kinds of asset cached under the same path.
    // Failures are not cached, so a missing prefab is looked for again at the next call.
    std::string key = "prefab:" + resourcePath;
    if (auto* cached = dynamic_cast<Prefab*>(Resources::Find(key))) return cached;
    auto file = Resources::ResolveFile(resourcePath, {".prefab.json"});
    if (!file) return nullptr;
    auto text = ReadFile(*file);
    if (!text) {
        Log::Error(*file + ": cannot be read");
        return nullptr;
    }
    // With exceptions turned off, malformed text gives a discarded value, which the next test
    // catches.
    json data = json::parse(*text, nullptr, false);
    if (data.is_discarded() || !data.is_object()) {
        Log::Error(*file + ": not a valid prefab (malformed JSON or not an object)");
        return nullptr;
    }
    auto p = std::make_unique<Prefab>();
    p->name = Resources::BaseName(resourcePath);
    p->resourcePath = resourcePath;
    p->file = *file;
    p->data = std::move(data);
    return static_cast<Prefab*>(Resources::Keep(key, std::move(p)));
}

// Registers a prefab made in code. It has its own key prefix, so Load does not find it by name.
// Using a name again replaces the earlier prefab and destroys it, so old pointers to that one must
// be dropped.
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
    return BuildPrefabTree(prefab, 0, nullptr);
}

// Accepts an object with a "nodes" list or a bare list. When there is neither, the error is logged
// and the result is empty, which the caller cannot tell from a scene without nodes.
std::vector<std::unique_ptr<Node>> BuildSceneFromJson(const json& scene, const std::string& file) {
    std::vector<std::unique_ptr<Node>> out;
    BuildContext ctx;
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
        if (auto n = BuildNode(j, ctx, "")) {
            // The context keeps a plain pointer while `out` owns the node; moving the unique_ptr
            // does not move the node, so the pointer stays good.
            ctx.roots.push_back(n.get());
            out.push_back(std::move(n));
        }
    // Done after the last top-level node, so a node may refer to one that stands further down the
    // list.
    for (const auto& p : ctx.pending)
        ResolveRef(ctx, p);
    return out;
}

// The new tree becomes a child of `parent`, or without one a root of the active scene. The
// returned pointer does not own it.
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

json FieldsToJson(Component& component) {
    JsonWriteVisitor writer;
    component.VisitFields(writer);
    // Written separately because "enabled" is no visited field; ApplyComponentFields reads it back
    // in the same separate way.
    writer.out["enabled"] = component.enabled();
    return writer.out;
}

namespace {

// Copies nodes and their own properties but creates the components with default fields. It records
// each original id with its copy in `map`, and each component with its copy in `pairs`, for the
// field copy that follows. Nodes and components about to be destroyed are left out.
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

// Copies a live node in three passes: the structure, then the fields of each component by way of
// JSON, then the references. The map must be complete before the last pass, or a reference to a
// part of the tree not yet copied would end up at the original.
Node* Instantiate(const Node* original, Node* parent) {
    if (original == nullptr) {
        Log::Error("Instantiate: no original");
        return nullptr;
    }
    std::unordered_map<int, Object*> map;
    std::vector<std::pair<Component*, Component*>> pairs;
    auto n = CloneStructure(*original, map, pairs);
    BuildContext ctx;
    ctx.file = "Instantiate(" + original->Path() + ")";
    ctx.prefab = true;
    ctx.roots = {n.get()};
    ctx.remap = &map;
    for (auto& [from, to] : pairs) {
        json fields = FieldsToJson(*from);
        ApplyComponentFields(*to, fields, ctx, to->node()->Path() + ":" + to->TypeName());
    }
    for (const auto& p : ctx.pending)
        ResolveRef(ctx, p);
    if (parent != nullptr) return parent->Adopt(std::move(n));
    // Without a parent, local and world values are the same, so the original's world values are
    // written as local ones to keep the copy in place. For example, a node at x = 1 under an
    // unrotated, unscaled parent at x = 10 gives a copy at x = 11. With a parent, the copied local
    // values are kept instead.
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
        // Set after the copy has its parent, because these are not the local setters: the local
        // values that result depend on where it hangs.
        n->SetPosition(position);
        n->SetRotation(rotation);
    }
    return n;
}

}  // namespace engine
