#include "engine/core/Object.h"

#include <unordered_map>

namespace engine {

namespace {
struct Registry {
    std::unordered_map<int, Object*> live;
    int nextId = 1;
};
// Never destroyed: objects held by other function-local statics (the clip and sprite caches)
// unregister while the program exits, whichever of those statics goes first.
Registry& Objects() {
    static Registry* registry = new Registry;
    return *registry;
}
}  // namespace

Object::Object() : instanceId_(Objects().nextId++) {
    Objects().live.emplace(instanceId_, this);
}

Object::~Object() {
    Objects().live.erase(instanceId_);
}

bool Object::IsAlive(int instanceId) {
    auto it = Objects().live.find(instanceId);
    return it != Objects().live.end() && !it->second->dead_;
}

Object* Object::FindObjectFromInstanceID(int instanceId) {
    auto it = Objects().live.find(instanceId);
    return it == Objects().live.end() || it->second->dead_ ? nullptr : it->second;
}

size_t Object::LiveCount() {
    return Objects().live.size();
}

void Object::Destroy(Object* object) {
    if (object != nullptr && !object->destroyPending_) object->RequestDestroy();
}

void Object::DestroyImmediate(Object* object) {
    if (object != nullptr) object->DestroyNow();
}

// Assets are owned by whoever loaded them (the resource cache, a sprite); destroying one only
// marks it, and its owner releases it.
void Object::RequestDestroy() {
    destroyPending_ = true;
}
void Object::DestroyNow() {
    destroyPending_ = true;
}

}  // namespace engine
