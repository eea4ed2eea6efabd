/*
 * Builds the room on first need, from Awake or from the first entity that registers, whichever
 * comes sooner. Registration fills maps keyed by instance id, and a separate map remembers whose
 * Init has run. Start lets the keeper restore places and then releases the remaining objects. Each
 * Update refreshes the view, runs input, then the objects, then the scrolling object; LateUpdate
 * writes the camera position gathered meanwhile. Loops that call into objects walk copies of the
 * registry, because those calls may change it.
 */
#include "game/core/InteractiveSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "engine/services/ParentSwitches.h"
#include "game/core/IEntity.h"
#include "game/core/IInputSystem.h"
#include "game/core/IOScrollingObject.h"
#include "game/core/IObject.h"
#include "game/core/RoomKeeping.h"

ENGINE_REGISTER_COMPONENT(Core::Systems::InteractiveSystem, "InteractiveSystem")

namespace Core::Systems {

using engine::Node;
using engine::Vector3;

InteractiveSystem::InteractiveSystem() = default;
InteractiveSystem::~InteractiveSystem() = default;

void InteractiveSystem::Awake() {
    EnsureCreated();
}

void InteractiveSystem::EnsureCreated() {
    if (created_) return;
    // Set before the work below: registering an entity calls back into this method, and the flag
    // makes that call return instead of clearing the maps again.
    created_ = true;
    camera = GetComponentInChildren<engine::Camera>(true);
    iObjects.clear();
    iEntities.clear();
    touchColliders.clear();
    initializedEntities.clear();
    iInputSystem = std::make_unique<IInputSystem>(this);
    // Needs the camera found above; without one the view size stays zero.
    MeasureView();
    if (camera) cameraPosition = camera->node()->localPosition();
    SortOnInitialize();
}

void InteractiveSystem::MeasureView() {
    viewWidth_ = engine::Screen::width;
    viewHeight_ = engine::Screen::height;
    const float size = camera ? camera->orthographicSize : 0.0f;
    const float aspect =
        viewHeight_ > 0 ? static_cast<float>(viewWidth_) / static_cast<float>(viewHeight_) : 1.0f;
    // orthographicSize is half the view height: size 5 on a 1280x720 screen gives a view about
    // 17.78 wide and 10 high.
    cameraSize = {2.0f * size * aspect, 2.0f * size};
}

void InteractiveSystem::RefreshView() {
    if (engine::Screen::width == viewWidth_ && engine::Screen::height == viewHeight_) return;
    // A minimised window reports no size: the view stays as it was until it comes back.
    if (engine::Screen::width <= 0 || engine::Screen::height <= 0) return;
    // The new size is stored before the two listeners are told, so what they read from the room is
    // already current.
    MeasureView();
    if (scrollingListner) scrollingListner->UpdateLimits();
    if (palette) palette->OnViewResized();
}

void InteractiveSystem::SortOnInitialize() {
    RoomGround* ground = mainGround.get();
    if (ground == nullptr) return;  // a room without a main ground is not supported
    ground->GroundEntity()->SetISystem();
    node()->Walk([&](Node* n) {
        if (n->tag != "SortOnInitialize") return;
        // The depth comes from the lowest visible edge: the collider's if there is one, else the
        // sprite's, else the pivot itself.
        float bottom = n->position().y;
        if (auto* box = n->GetComponent<engine::BoxCollider2D>())
            bottom = box->bounds().min().y;
        else if (auto* sprite = n->GetComponent<engine::SpriteRenderer>())
            bottom = sprite->bounds().min().y;
        Vector3 p = n->position();
        p.z = ground->GetZOrder(bottom);
        n->SetPosition(p);
    });
}

void InteractiveSystem::Start() {
    // The rooms' keeper puts back here what the child left (marking it `placeRestored`).
    if (IRoomKeeping* keeping = IRoomKeeping::Installed()) keeping->BeforeFirstFrame(this);
    StartIObjects();
}

void InteractiveSystem::StartIObjects() {
    if (!scrollingListner) {
        Node* n = Node::Create("ScrollingObject", node());
        n->SetLocalPosition(Vector3(0.0f, 0.0f, 100.0f));
        n->AddComponent<engine::BoxCollider2D>();
        auto* scrolling = n->AddComponent<Enitites::IOScrollingObject>();
        scrolling->SetISystem(this);
        scrollingListner = scrolling;
    }
    std::vector<IObject*> objects;
    for (auto& [key, o] : iObjects)
        if (o) objects.push_back(o.get());
    // CompareTo as a strict order: farther (greater z) first; ties keep registry order.
    std::stable_sort(objects.begin(), objects.end(),
                     [](IObject* a, IObject* b) { return b->CompareTo(a) > 0; });
    // A release can register, unregister or destroy objects, so the loop walks this list and tests
    // each reference again just before its turn.
    std::vector<engine::Ref<IObject>> settle(objects.begin(), objects.end());
    for (auto& o : settle)
        if (o && o->onRelease && !o->placeRestored) o->OnReleased();
}

void InteractiveSystem::Update() {
    RefreshView();
    if (iInputSystem) iInputSystem->Update();
    // An object registered during this frame's updates gets its first IUpdate on the next frame.
    updateList_.clear();
    for (auto& [key, o] : iObjects)
        updateList_.push_back(o);
    for (auto& o : updateList_)
        if (o) o->IUpdate();
    if (scrollingListner) scrollingListner->IUpdate();
}

void InteractiveSystem::LateUpdate() {
    // The setters change only x and y, so z is put back here; the comparison then avoids touching
    // the node when the camera has not moved.
    cameraPosition.z = CAMERA_Z;
    if (camera && !(camera->node()->localPosition() == cameraPosition))
        camera->node()->SetLocalPosition(cameraPosition);
}

// --- registries -------------------------------------------------------------------------------

void InteractiveSystem::RegisterIEntity(IEntity* e) {
    EnsureCreated();
    const int key = e->GetIEInstanceID();
    // The first entity under a key stays; a repeated registration triggers neither OnRegistered
    // nor Init.
    if (iEntities.count(key) != 0) return;
    iEntities[key] = e;
    e->OnRegistered();
    InitIEntity(e, key);
}

void InteractiveSystem::UnRegisterIEntity(IEntity* e) {
    const int key = e->GetIEInstanceID();
    auto it = iEntities.find(key);
    if (it == iEntities.end()) return;
    // The entry in initializedEntities stays, so an entity that registers again under the same key
    // gets OnRegistered but not a second Init.
    iEntities.erase(it);
    e->OnUnRegistered();
}

void InteractiveSystem::RegisterIObject(IObject* o) {
    // Asking for the id creates the touch collider when the object has none, so a key is always
    // available.
    const int key = o->GetTouchableInstanceID();
    if (iObjects.count(key) == 0) iObjects[key] = o;
}

void InteractiveSystem::UnRegisterIObject(IObject* o) {
    // Reads the field directly, since GetTouchableInstanceID would create a new collider for an
    // object that is on its way out.
    if (o->touchCollider) {
        iObjects.erase(o->touchCollider->GetInstanceID());
        return;
    }
    // The touch collider is gone already: find the object by value.
    std::erase_if(iObjects, [o](const auto& kv) { return kv.second.get() == o || !kv.second; });
}

namespace {
// With "big-targets", every touch area is at least 48 pixels of a 720-pixel screen on each side
// (at the room camera's size; in the object's own units, so a scaled object gets the same).
void GrowTouchArea(engine::BoxCollider2D* touch, const engine::Camera* camera) {
    if (touch == nullptr || camera == nullptr || !engine::ParentSwitches::bigTargets()) return;
    // The view is twice orthographicSize high, so 48 of 720 pixels at size 5 make about 0.67 world
    // units.
    const float world = engine::ParentSwitches::BIG_TARGET_PIXELS_AT_720P / 720.0f * 2.0f *
                        camera->orthographicSize;
    const Vector3 s = touch->node()->lossyScale();
    // Dividing by the scale turns world units into the object's own: 0.67 at scale 0.5 becomes
    // 1.33. The sign is dropped for mirrored objects, and a scale near zero counts as 1 to avoid a
    // huge result.
    const float sx = std::fabs(s.x) > 1e-6f ? std::fabs(s.x) : 1.0f;
    const float sy = std::fabs(s.y) > 1e-6f ? std::fabs(s.y) : 1.0f;
    touch->SetMinimumSize(engine::Vector2(world / sx, world / sy));
}
}  // namespace

void InteractiveSystem::RegisterTouchCollider(engine::BoxCollider2D* touchCollider, IObject* o) {
    if (touchCollider == nullptr) return;
    const int key = touchCollider->GetInstanceID();
    if (touchColliders.count(key) == 0) touchColliders[key] = o;
    // Runs even when the collider was already listed; the minimum is worked out afresh from the
    // current scale and camera.
    GrowTouchArea(touchCollider, camera.get());
}

void InteractiveSystem::UnRegisterTouchCollider(engine::BoxCollider2D* touchCollider, IObject* o) {
    if (touchCollider != nullptr) {
        touchColliders.erase(touchCollider->GetInstanceID());
        return;
    }
    // With the collider gone its id is unknown, so the owner is searched for by value; entries
    // whose object has died are dropped too.
    std::erase_if(touchColliders,
                  [o](const auto& kv) { return kv.second.get() == o || !kv.second; });
}

// Runs Init once per key and returns false when it has already run. EMPTY means the caller leaves
// the key to be looked up here.
bool InteractiveSystem::InitIEntity(IEntity* e, int instanceID) {
    if (instanceID == IEntity::EMPTY) instanceID = e->GetIEInstanceID();
    if (initializedEntities.count(instanceID) != 0) return false;
    e->Init();
    initializedEntities[instanceID] = e;
    return true;
}

InteractiveSystem::IEntity* InteractiveSystem::GetIEntityByInstanceId(int instanceId) const {
    auto it = iEntities.find(instanceId);
    return it != iEntities.end() ? it->second.get() : nullptr;
}

void InteractiveSystem::SetPalette(RoomPalette* newPalette) {
    IEntity* entity = newPalette->PaletteEntity();
    // Goes through the shared start-up, so handing over the same palette again does not repeat its
    // Init. The palette is not added to iEntities by this call.
    InitIEntity(entity, IEntity::EMPTY);
    if (camera) entity->node()->SetParent(camera->node(), true);
    palette = newPalette;
}

// --- pointer entry points ---------------------------------------------------------------------

void InteractiveSystem::OnPointerDown(engine::PointerEventData& eventData) {
    if (iInputSystem) iInputSystem->OnPointerDown(eventData);
}

void InteractiveSystem::OnDrag(engine::PointerEventData& eventData) {
    if (iInputSystem) iInputSystem->OnDrag(eventData);
}

void InteractiveSystem::OnPointerUp(engine::PointerEventData& eventData) {
    if (iInputSystem) iInputSystem->OnPointerUp(eventData);
}

void InteractiveSystem::OnApplicationPause(bool paused) {
    // Only the pause is passed on; coming back needs nothing from the input system.
    if (paused && iInputSystem) iInputSystem->OnApplicationPause();
}

void InteractiveSystem::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "mainGround", mainGround);
    engine::Visit(v, "scrollingListner", scrollingListner);
}

}  // namespace Core::Systems
