/*
 * Keeps one record per pointer slot and dispatches each down, drag and up to the room's objects. A
 * down is offered to the candidates under it and the object it returns is stored as handler; drags
 * and ups go through Follow, which asks that handler first. Each dispatch ends by updating the
 * record, and a short press is turned into a tap there. In click-move-click play a press let go in
 * place leaves its object held: Update moves it, the next down releases it and that pointer's up
 * is swallowed. currentEventData is set during a dispatch and null between them, which is what
 * lets AutoScroll act.
 */
#include "game/core/IInputSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/services/ParentSwitches.h"
#include "game/core/IOScrollingObject.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/core/Layer.h"
#include "game/plugin/Stub.h"

namespace Core::Systems {

using engine::PointerEventData;
using engine::Vector2;
using engine::Vector3;

// listeners is a reference to the owner's own map, so objects registered later are found without
// further wiring, and the owner must outlive this system. The hit buffer has the same size as the
// id array that copies it.
IInputSystem::IInputSystem(InteractiveSystem* owner)
    : iSystem(owner),
      listeners(owner->touchColliders),
      camera(owner->camera),
      zeroVector(0.0f, 0.0f),
      raycastHits(HIT_COUNT) {}

IInputSystem::~IInputSystem() = default;

// Pointer 3 uses slot 3, pointer 14 is capped to slot 9, and the mouse as -1 uses slot 10. Because
// slots can be shared, the pointer id inside the record tells whose it is.
int IInputSystem::SlotOf(int pointerId) {
    return pointerId < 0 ? MOUSE_SLOT : std::min(pointerId, TOUCH_SLOTS - 1);
}

// Without a camera the screen position itself serves as the world point.
Vector2 IInputSystem::WorldOf(const PointerEventData& event) const {
    engine::Camera* cam = camera.get();
    if (cam == nullptr) return event.position;
    const Vector3 w = cam->ScreenToWorldPoint(Vector3(event.position.x, event.position.y, 0.0f));
    return {w.x, w.y};
}

// The zero direction makes the ray a test of the single point p. The scrolling object lies outside
// the hit walk, so it is visited last, and not at all once a candidate has stopped the walk.
void IInputSystem::OverlappingListeners(Vector2 p, const ListenerVisitor& visit) {
    const int n = engine::Physics2D::Raycast(p, zeroVector, raycastHits, QUERY_DISTANCE,
                                             engine::Physics2D::GetMask(Layer::TOUCHABLE_9));
    // The hits are copied before any candidate runs: a candidate may move objects or start
    // another query, and the buffer must not change under this walk.
    std::array<int, HIT_COUNT> ids{};
    for (int i = 0; i < n; ++i)
        ids[i] = raycastHits[i].collider->GetInstanceID();
    for (int i = 0; i < n; ++i) {
        // The map is searched anew for each hit because an earlier candidate may have changed it;
        // colliders that are not in this room's map are passed over.
        auto it = listeners.find(ids[i]);
        if (it == listeners.end()) continue;
        if (IObject* o = it->second.get())
            if (visit(o)) return;
    }
    if (IObject* scrolling = iSystem->scrollingListner.get()) visit(scrolling);
}

// While a click holds an object, the down belongs to that object and no candidate sees it.
// Otherwise the handler stored is the object the candidate returned, which need not be the
// candidate itself.
IInputSystem::IObject* IInputSystem::OnPointerDown(const PointerEventData& e) {
    if (clickHeld_) return ReleaseClickHeld(e);
    currentEventData = &e;
    const Vector2 p = WorldOf(e);
    IObject* r = nullptr;
    OverlappingListeners(p, [&](IObject* candidate) {
        r = candidate->OnPointerDown(p, e.pointerId);
        return r != nullptr;
    });
    // Recorded even when nothing took the down, so that the up still has a start frame and
    // position to measure a tap from.
    cachePointerEventData(e, TouchStatus::Down, p, r);
    currentEventData = nullptr;
    return r;
}

IInputSystem::IObject* IInputSystem::OnDrag(const PointerEventData& e) {
    return Follow(e, TouchStatus::Dragged, &IObject::OnPointerDrag);
}

// The order matters: first the up of a second click is dropped, then a press without movement may
// become a hold, and what remains is an ordinary release.
IInputSystem::IObject* IInputSystem::OnPointerUp(const PointerEventData& e) {
    if (swallowUp_ != NO_POINTER && e.pointerId == swallowUp_) {
        swallowUp_ = NO_POINTER;
        return nullptr;
    }
    PointerEvent* slot = pointerEvents[SlotOf(e.pointerId)].get();
    IObject* h = slot != nullptr ? slot->iObject.get() : nullptr;
    // A press from (100, 100) to (106, 108) moved 10 pixels and counts as a click; one to (109,
    // 112) moved 15 and is released normally. The scrolling object is excluded so that clicks on
    // empty space still end its drag and can become taps.
    if (!releasingAll_ && h != nullptr && h != iSystem->scrollingListner.get() &&
        (e.position - slot->startScreenPos).magnitude() <= CLICK_SLOP_PIXELS && ClickMoveClick()) {
        // A click: what it took stays held (a copy in the palette is pulled out first).
        const Vector2 p = WorldOf(e);
        IObject* keep = h->isStatic ? h->PickForClick(p, e.pointerId) : h;
        // If nothing was picked, or it is not selected, the up falls through to the normal
        // release.
        if (keep != nullptr && keep->IsSelected()) {
            clickHeld_ = keep;
            clickPointer_ = e.pointerId;
            lastMouse_ = e.position;
            // Recorded as a drag, not an up, so the slot keeps its handler and no tap is raised.
            cachePointerEventData(e, TouchStatus::Dragged, p, keep);
            return keep;
        }
    }
    return Follow(e, TouchStatus::Up, &IObject::OnPointerUp);
}

bool IInputSystem::ClickMoveClick() {
    return engine::ParentSwitches::clickMoveClick();
}

IInputSystem::IObject* IInputSystem::ReleaseClickHeld(const PointerEventData& e) {
    IObject* held = clickHeld_.get();
    // The hold ends and the coming up is marked for swallowing before the early return, so a
    // second click is consumed even when the object has been taken away meanwhile.
    clickHeld_.reset();
    swallowUp_ = e.pointerId;
    if (held == nullptr || !held->IsSelected()) return nullptr;
    currentEventData = &e;
    const Vector2 p = WorldOf(e);
    // The object is addressed by the pointer that picked it up, which may differ from the one
    // clicking now.
    held->OnPointerDrag(p, clickPointer_);
    // It is let go where the click is, not where the trailing good has got to.
    const Vector3 at = held->Position();
    // With the click at x = 3 and an offset of -0.5 the object is placed at 2.5; its depth is
    // unchanged.
    held->OnPositionUpdate(Vector3(p.x + held->offset.x, p.y + held->offset.y, at.z));
    held->OnPointerUp(p, clickPointer_);
    // This release bypasses the usual record update, so the handler is cleared here; left in
    // place, a later pause would release the object a second time.
    if (PointerEvent* slot = pointerEvents[SlotOf(clickPointer_)].get()) slot->iObject.reset();
    clickPointer_ = NO_POINTER;
    currentEventData = nullptr;
    return held;
}

void IInputSystem::Update() {
    IObject* held = clickHeld_.get();
    if (held == nullptr) return;
    if (!held->IsSelected()) {  // taken away meanwhile (a pause, another room)
        clickHeld_.reset();
        return;
    }
    if (clickPointer_ >= 0) return;  // a finger does not hover: the good waits for the next tap
    const Vector2 screen = engine::Engine::Instance().mousePosition();
    // A resting mouse sends no repeated drags.
    if (screen == lastMouse_) return;
    lastMouse_ = screen;
    PointerEventData moved;
    moved.pointerId = clickPointer_;
    moved.position = screen;
    // The record is a local, so the pointer to it must be cleared before this method returns.
    currentEventData = &moved;
    const Vector2 p = WorldOf(moved);
    held->OnPointerDrag(p, clickPointer_);
    cachePointerEventData(moved, TouchStatus::Dragged, p, held);
    currentEventData = nullptr;
}

// Shared path of drags and ups, with the handler method passed in. If the stored handler returns
// null, the objects under the pointer are asked, and whichever object is returned becomes the
// handler for the next drag.
IInputSystem::IObject* IInputSystem::Follow(const PointerEventData& e, TouchStatus status,
                                            IObject* (IObject::*handle)(Vector2, int)) {
    currentEventData = &e;
    const Vector2 p = WorldOf(e);
    IObject* r = nullptr;
    PointerEvent* slot = pointerEvents[SlotOf(e.pointerId)].get();
    IObject* h = slot != nullptr ? slot->iObject.get() : nullptr;
    if (h != nullptr) r = (h->*handle)(p, e.pointerId);
    if (r == nullptr) {
        OverlappingListeners(p, [&](IObject* candidate) {
            r = (candidate->*handle)(p, e.pointerId);
            return r != nullptr;
        });
    }
    // A released pointer keeps no handler.
    cachePointerEventData(e, status, p, status == TouchStatus::Up ? nullptr : r);
    currentEventData = nullptr;
    return r;
}

// Handlers run before this, so during their call the slot still shows the previous event.
void IInputSystem::cachePointerEventData(const PointerEventData& event, TouchStatus status,
                                         Vector2 p, IObject* handler) {
    std::unique_ptr<PointerEvent>& slot = pointerEvents[SlotOf(event.pointerId)];
    // An up or drag without a recorded down (the down went elsewhere) still gets a slot.
    const bool fresh = !slot;
    // A down discards the whole earlier record, while later events update it and keep its start
    // values and press object.
    if (status == TouchStatus::Down || fresh) slot = std::make_unique<PointerEvent>();
    slot->eventData = event;
    slot->iObject = handler;
    slot->status = status;
    switch (status) {
        case TouchStatus::Down:
            slot->pressObject = handler;
            slot->startScreenPos = event.position;
            slot->startWorldPos = p;
            slot->startFrame = engine::Time::frameCount;
            break;
        case TouchStatus::Dragged:
            slot->currentScreenPos = event.position;
            slot->currentWorldPos = p;
            slot->lastDragFrame = engine::Time::frameCount;
            break;
        // Elapsed time is estimated as frames since the down times the current frame's length: at
        // 0.02 s per frame, 12 frames give 0.24 s and count as a tap, 13 give 0.26 s and do not.
        case TouchStatus::Up:
            // Without a recorded down there is no press to measure.
            if (!fresh && static_cast<double>(engine::Time::frameCount - slot->startFrame) *
                                  static_cast<double>(engine::Time::deltaTime) <
                              TAP_TIME)
                OnTap(*slot);
            break;
    }
}

// The query uses the point where the press began, not where it ended. By now the slot's handler is
// already null, so a candidate that needs to know whose press it was has to read pressObject.
void IInputSystem::OnTap(PointerEvent& slot) {
    const Vector2 start = slot.startWorldPos;
    const int pointerId = slot.eventData.pointerId;
    IObject* accepted = nullptr;
    OverlappingListeners(start, [&](IObject* candidate) {
        if (!candidate->OnTap(start, pointerId)) return false;
        accepted = candidate;
        return true;
    });
    // Taps that reach the scrolling object are left out of the log.
    if (accepted != nullptr && accepted != iSystem->scrollingListner.get())
        OrvPlugin::Stub::LogEvent("Tapped " + accepted->node()->name);
}

// The view centre is shifted to zero, so a pointer at viewport x 0.95 is passed on as 0.45.
void IInputSystem::AutoScroll() {
    if (currentEventData == nullptr) return;
    engine::Camera* cam = camera.get();
    Enitites::IOScrollingObject* scrolling = iSystem->scrollingListner.get();
    if (cam == nullptr || scrolling == nullptr) return;
    const Vector3 vp = cam->ScreenToViewportPoint(
        Vector3(currentEventData->position.x, currentEventData->position.y, 0.0f));
    scrolling->AutoScroll(Vector2(vp.x - 0.5f, vp.y - 0.5f), currentEventData->pointerId);
}

// The id comparison matters for slots shared by several pointers, where the record may be another
// finger's.
const PointerEventData* IInputSystem::GetPointerEventData(int pointerId) const {
    const PointerEvent* slot = pointerEvents[SlotOf(pointerId)].get();
    if (slot == nullptr || slot->eventData.pointerId != pointerId) return nullptr;
    return &slot->eventData;
}

// The pointer id is not compared here; a caller that must tell shared slots apart also asks
// GetPointerEventData.
IInputSystem::IObject* IInputSystem::GetPointerEventListener(int pointerId) const {
    const PointerEvent* slot = pointerEvents[SlotOf(pointerId)].get();
    return slot != nullptr ? slot->iObject.get() : nullptr;
}

// Click state is cleared first so that none of the ups below is swallowed. An object held by a
// click is still its slot's handler, so the loop releases it too.
void IInputSystem::OnApplicationPause() {
    clickHeld_.reset();
    clickPointer_ = NO_POINTER;
    swallowUp_ = NO_POINTER;
    // Without this flag a press that has not moved would turn into a click hold instead of being
    // released.
    releasingAll_ = true;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        PointerEvent* slot = pointerEvents[i].get();
        if (slot == nullptr || !slot->iObject) continue;
        const PointerEventData last = slot->eventData;  // the up rewrites the slot
        OnPointerUp(last);
    }
    releasingAll_ = false;
}

}  // namespace Core::Systems
