#include "engine/core/Object.h"

#include <unordered_map>
#include <vector>

namespace engine {

// Live objects by slot, for the handles' checks, and by instance id, for look-ups by id (loaders,
// the few places that keep a bare id).
struct ObjectRegistry {
    std::vector<int> slotIds;  // the instance id in each slot; 0 when free or its object is dead
    std::vector<int> freeSlots;
    std::unordered_map<int, Object*> byId;
    int nextId = 1;

    int TakeSlot(int id) {
        int slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slot = static_cast<int>(slotIds.size());
            slotIds.push_back(0);
            Object::slotIds_ = slotIds.data();
            Object::slotCount_ = static_cast<unsigned>(slotIds.size());
        }
        slotIds[static_cast<size_t>(slot)] = id;
        return slot;
    }
};

namespace {
// Never destroyed: objects held by other function-local statics (the clip and sprite caches)
// unregister while the program exits, whichever of those statics goes first.
ObjectRegistry& Objects() {
    static ObjectRegistry* registry = new ObjectRegistry;
    return *registry;
}
}  // namespace

Object::Object() : instanceId_(Objects().nextId++) {
    ObjectRegistry& r = Objects();
    slot_ = r.TakeSlot(instanceId_);
    r.byId.emplace(instanceId_, this);
}

Object::~Object() {
    ObjectRegistry& r = Objects();
    r.slotIds[static_cast<size_t>(slot_)] = 0;
    r.freeSlots.push_back(slot_);
    r.byId.erase(instanceId_);
}

void Object::MarkDead() {
    dead_ = true;
    Objects().slotIds[static_cast<size_t>(slot_)] = 0;
}

bool Object::IsAlive(int instanceId) {
    return FindObjectFromInstanceID(instanceId) != nullptr;
}

Object* Object::FindObjectFromInstanceID(int instanceId) {
    const ObjectRegistry& r = Objects();
    auto it = r.byId.find(instanceId);
    return it == r.byId.end() || it->second->dead_ ? nullptr : it->second;
}

size_t Object::LiveCount() {
    return Objects().byId.size();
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
