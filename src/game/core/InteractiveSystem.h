// One room: registries of its entities and draggable objects keyed by engine instance ids, the
// start-up of entities, the per-frame loop, the camera position, and the pointer entry points
// that feed the room's input system.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerHandlers.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "game/core/RoomNeighbours.h"

namespace Core::Enitites {
class IEntity;
class IObject;
class IOScrollingObject;
}  // namespace Core::Enitites

namespace Core::Systems {

class IInputSystem;

class InteractiveSystem : public engine::Component,
                          public engine::IPointerDownHandler,
                          public engine::IDragHandler,
                          public engine::IPointerUpHandler {
public:
    using IEntity = Enitites::IEntity;
    using IObject = Enitites::IObject;

    /// The z of an object while it is dragged: in front of everything on the floor.
    static constexpr float DRAG_Z_ORDER = -45.0f;
    /// The camera's z, forced every frame.
    static constexpr float CAMERA_Z = -50.0f;

    InteractiveSystem();
    ~InteractiveSystem() override;

    /// The registered draggable objects, by touch collider instance id; updated every frame.
    std::map<int, engine::Ref<IObject>> iObjects;
    /// Every registered entity (objects included), by its key.
    std::map<int, engine::Ref<IEntity>> iEntities;
    /// Touch collider instance id → owning object; the input system's listener table.
    std::map<int, engine::Ref<IObject>> touchColliders;
    std::unique_ptr<IInputSystem> iInputSystem;
    engine::Ref<engine::Camera> camera;
    /// View size in world units, from the screen's shape: taken at creation and again on the
    /// first frame after the screen changed size (a resized window, a new --size).
    engine::Vector2 cameraSize;
    /// The room's floor (scene data): an IEGround.
    engine::Ref<RoomGround> mainGround;
    /// The scrolling camera object (scene data, or created on the first frame).
    engine::Ref<Enitites::IOScrollingObject> scrollingListner;
    /// The palette last handed to this room: the IEPalette.
    engine::Ref<RoomPalette> palette;

    engine::Camera* Camera() const { return camera.get(); }
    engine::Vector2 CameraPosition() const { return {cameraPosition.x, cameraPosition.y}; }
    void CameraPositionX(float x) { cameraPosition.x = x; }
    void CameraPositionY(float y) { cameraPosition.y = y; }
    Enitites::IOScrollingObject* ScrollingListner() const { return scrollingListner.get(); }

    void RegisterIEntity(IEntity* e);
    void UnRegisterIEntity(IEntity* e);
    void RegisterIObject(IObject* o);
    void UnRegisterIObject(IObject* o);
    void RegisterTouchCollider(engine::BoxCollider2D* touchCollider, IObject* o);
    void UnRegisterTouchCollider(engine::BoxCollider2D* touchCollider, IObject* o);
    IEntity* GetIEntityByInstanceId(int instanceId) const;
    /// Starts the palette up for this room and hangs it under the room's camera.
    void SetPalette(RoomPalette* newPalette);

    /// The creation step; runs once, before any entity of the room registers.
    void EnsureCreated();
    /// Recomputes the view size when the screen changed shape, then the scrolling object's
    /// limits and the palette's layout; called every frame before the room's updates.
    void RefreshView();

    // Pointer entry points: forwarded to the input system.
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;

private:
    bool InitIEntity(IEntity* e, int instanceID);
    /// Registers the main ground, then gives every node tagged "SortOnInitialize" the depth of
    /// its bottom edge on the floor.
    void SortOnInitialize();
    /// Creates the scrolling object when missing, then releases the placed objects far first
    /// (except those the keeper put back where they were left).
    void StartIObjects();

    std::map<int, engine::Ref<IEntity>> initializedEntities;
    engine::Vector3 cameraPosition;
    bool created_ = false;
    int viewWidth_ = 0, viewHeight_ = 0;  // the screen size cameraSize was made for
    void MeasureView();
    // Reused by the per-frame loop so that a registry change during an update cannot
    // invalidate the walk.
    std::vector<engine::Ref<IObject>> updateList_;
};

}  // namespace Core::Systems
