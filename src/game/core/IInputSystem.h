// Turns one room's pointer events into calls on its draggable objects: finds the object under
// the finger through the touch-area layer, routes each pointer's drags and release to the
// object that took it, recognises taps, drives edge scrolling and releases held pointers on
// pause. The room's scrolling object is always the last candidate.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"

namespace Core::Enitites {
class IObject;
}

namespace Core::Systems {

class InteractiveSystem;

enum class TouchStatus : int { Down = 0, Dragged = 1, Up = 2 };

/// One pointer's slot.
struct PointerEvent {
    /// The latest event record of this pointer.
    engine::PointerEventData eventData;
    /// The object handling this pointer; null after it went up.
    engine::Ref<Enitites::IObject> iObject;
    /// The object that took the pointer's down, kept after the up: a tap can tell whose press it
    /// was (a decoration does not answer a tap on a good lying over it).
    engine::Ref<Enitites::IObject> pressObject;
    TouchStatus status = TouchStatus::Down;
    engine::Vector2 startScreenPos;
    engine::Vector2 startWorldPos;
    engine::Vector2 currentScreenPos;
    engine::Vector2 currentWorldPos;
    long startFrame = 0;
    long lastDragFrame = 0;
};

class IInputSystem {
public:
    using IObject = Enitites::IObject;
    /// Visits candidates in order; return true to stop.
    using ListenerVisitor = std::function<bool(IObject*)>;

    /// Touch ids 0…9 have a slot each (ids above 9 share the last); the mouse (negative ids)
    /// has a slot of its own after them, so a finger and the mouse down together never
    /// overwrite each other's record.
    static constexpr int TOUCH_SLOTS = 10;
    static constexpr int MOUSE_SLOT = TOUCH_SLOTS;
    static constexpr int SLOT_COUNT = TOUCH_SLOTS + 1;
    static constexpr int HIT_COUNT = 10;
    static constexpr float TAP_TIME = 0.25f;
    static constexpr float QUERY_DISTANCE = 500.0f;
    /// A press that moves less than this many pixels before it is let go is a click.
    static constexpr float CLICK_SLOP_PIXELS = 12.0f;

    explicit IInputSystem(InteractiveSystem* owner);
    virtual ~IInputSystem();

    IObject* OnPointerDown(const engine::PointerEventData& event);
    IObject* OnDrag(const engine::PointerEventData& event);
    IObject* OnPointerUp(const engine::PointerEventData& event);
    /// Lets the held object's pointer push the camera near the screen edge.
    void AutoScroll();
    /// The slot's latest record when it belongs to this pointer, else null.
    const engine::PointerEventData* GetPointerEventData(int pointerId) const;
    /// The slot's handling object (null after release).
    IObject* GetPointerEventListener(int pointerId) const;
    /// Releases every pointer still held, in slot order (the mouse last), and what a click
    /// holds.
    void OnApplicationPause();

    /// Click-move-click play (the switch "click-move-click"): a click picks a good or a
    /// character up, it follows the mouse with no button held, and the next click (anywhere)
    /// lets it go there. A press that drags still drags as usual.
    static bool ClickMoveClick();
    /// Each frame, from the room: what a click holds follows the mouse.
    void Update();
    /// What a click holds now, if anything.
    IObject* ClickHeld() const { return clickHeld_.get(); }

    const PointerEvent* Slot(int pointerId) const { return pointerEvents[SlotOf(pointerId)].get(); }

protected:
    /// The objects whose touch colliders contain the point, then the scrolling object.
    virtual void OverlappingListeners(engine::Vector2 p, const ListenerVisitor& visit);

    InteractiveSystem* iSystem;
    std::map<int, engine::Ref<IObject>>& listeners;
    std::array<std::unique_ptr<PointerEvent>, SLOT_COUNT> pointerEvents;
    const engine::PointerEventData* currentEventData = nullptr;
    engine::Ref<engine::Camera> camera;
    engine::Vector2 zeroVector;
    std::vector<engine::RaycastHit2D> raycastHits;

private:
    static int SlotOf(int pointerId);
    engine::Vector2 WorldOf(const engine::PointerEventData& event) const;
    /// A drag or a release: to the object holding the pointer first, then to those under it.
    IObject* Follow(const engine::PointerEventData& event, TouchStatus status,
                    IObject* (IObject::*handle)(engine::Vector2, int));
    void cachePointerEventData(const engine::PointerEventData& event, TouchStatus status,
                               engine::Vector2 p, IObject* handler);
    void OnTap(PointerEvent& slot);
    /// The second click: the held object goes where the pointer is and is let go.
    IObject* ReleaseClickHeld(const engine::PointerEventData& event);

    static constexpr int NO_POINTER = -999;
    engine::Ref<IObject> clickHeld_;
    int clickPointer_ = NO_POINTER;
    /// The pointer whose next up belongs to a second click, already handled at its down.
    int swallowUp_ = NO_POINTER;
    engine::Vector2 lastMouse_;
    bool releasingAll_ = false;
};

}  // namespace Core::Systems
