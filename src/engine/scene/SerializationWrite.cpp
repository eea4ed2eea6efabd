// Components' editor fields to JSON (the automation dump, Instantiate).
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"

namespace engine {

using nlohmann::json;

namespace {

// The counterpart of JsonReadVisitor, writing shapes that one accepts: vectors as [x, y, z],
// colours as [r, g, b, a]. The fields arrive by mutable reference because both directions share
// FieldVisitor, but they are only read here.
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
    // The resize callback is left unused, since writing must not change the list. Null elements
    // are written as null, so positions survive.
    void ReferenceList(const char* name, size_t size, std::function<void(size_t)>,
                       std::function<RefSlot(size_t)> element) override {
        json a = json::array();
        for (size_t i = 0; i < size; ++i)
            a.push_back(RefJson(element(i)));
        out[name] = a;
    }

private:
    // An asset with a resource path becomes that path, which still works in another run.
    // Everything else becomes an instance id, which has meaning only while the object lives in
    // this process. Null stays null, and ResolveRef reads all three forms.
    static json RefJson(const RefSlot& slot) {
        Object* o = slot.get();
        if (o == nullptr) return nullptr;
        if (slot.kind == RefSlot::Kind::Asset) {
            auto* a = dynamic_cast<Asset*>(o);
            if (a != nullptr && !a->resourcePath.empty()) return a->resourcePath;
        }
        // The nested braces make an object with one key, for example {"id": 42}, not a list.
        return json{{"id", o->GetInstanceID()}};
    }
};

}  // namespace

json FieldsToJson(Component& component) {
    JsonWriteVisitor writer;
    component.VisitFields(writer);
    // Added after the visit, since VisitFields does not supply it to the reader either;
    // ApplyComponentFields handles the same key separately.
    writer.out["enabled"] = component.enabled();
    return writer.out;
}

}  // namespace engine
