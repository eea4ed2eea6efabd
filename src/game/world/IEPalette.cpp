/*
 * Runs a sliding strip of character copies that can be scrolled, dragged out into the room and
 * dropped back. `Init` builds the copies under `contents`; the order of `list` is their order in
 * the row, and `UpdatePositions` derives both their places and the scroll limits from it. Pointer
 * handlers only write `targetPosition`, and `IUpdate` moves the carrier towards it.
 * `TogglePalette` slides strip and camera together, each in a routine of its own.
 */
#include "game/world/IEPalette.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/scene/Serialization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIActions.h"
#include "game/core/ID.h"
#include "game/core/InteractiveSystem.h"
#include "game/library/EasingFunction.h"
#include "game/plugin/Stub.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IEPalette, "IEPalette")

namespace {
// The toggle button binds "IEPalette.TogglePalette(true)"; a bare binding slides too.
[[maybe_unused]] const bool togglePaletteBound = [] {
    engine::UIActions::Register("IEPalette", "TogglePalette",
                                [](engine::Component* c, const std::string& argument) {
                                    // A component of another type is ignored. The comparison is
                                    // exact, so an argument such as "0" still slides.
                                    if (auto* palette = dynamic_cast<Core::Enitites::IEPalette*>(c))
                                        palette->TogglePalette(argument != "false");
                                });
    return true;
}();
}  // namespace

namespace Core::Enitites {

using engine::Node;
using engine::Vector2;
using engine::Vector3;
using Library::EasingFunction;
using Library::LerpFunction;

// One set of hooks shared by all palettes, created on first use and so independent of static
// initialisation order. Either hook may be unset; callers test before calling.
IEPalette::LockHooks& IEPalette::Locks() {
    static LockHooks hooks;
    return hooks;
}

// Without a room the width is 0, which makes the soft scroll limits equal to the hard ones.
float IEPalette::ViewWidth() const {
    return iSystem ? iSystem->cameraSize.x : 0.0f;
}

// --- set-up -----------------------------------------------------------------------------------

void IEPalette::Init() {
    // A second run would instantiate another set of copies.
    if (isInitialized) return;
    id = ID::PALETTE;
    isStatic = true;
    list.clear();
    // The copies need a carrier; a palette set up without one scrolls a child of its own.
    if (!contents) contents = Node::Create("Contents", node());
    // The strip as drawn, found before the copies (with pictures of their own) are added.
    for (size_t i = 0; i < node()->childCount() && !stripPicture; ++i)
        if (Node* child = node()->GetChild(i); child != contents.get())
            stripPicture = child->GetComponent<engine::SpriteRenderer>();

    for (const auto& templ : characterTemplates) {
        if (!templ) continue;
        Node* copyNode = engine::Instantiate(templ->node());
        if (copyNode == nullptr) continue;
        // `KeepState` and `RestoreState` identify copies by name, so each copy carries exactly its
        // template's name.
        copyNode->name = templ->node()->name;
        // A template may be kept hidden in the scene; its copy is always shown.
        copyNode->SetActive(true);
        copyNode->SetPosition(Vector3(0.0f, 999.0f, 0.0f));
        // The index -1 is clamped to 0, so each copy goes to the front: templates A, B, C stand as
        // C, B, A from left to right.
        if (auto* copy = copyNode->GetComponent<IObject>()) AddIObject(copy, -1);
    }

    const Vector2 strip = isShowing ? showPosition : hidePosition;
    node()->SetLocalPosition(Vector3(strip.x, strip.y, 0.0f));

    // Both curves have to exist before the first layout, which passes `direct` on to each copy's
    // move.
    direct = LerpFunction::GetLerpFunction(EasingFunction::Linear, 1.0f);
    bounceBack = LerpFunction::GetLerpFunction(EasingFunction::EaseOutCubic, 0.05f);
    UpdatePositions(direct);

    // Touches and drops match what is drawn: the body is as high as the strip's picture and
    // sits where it does.
    Vector2 bodyOffset(0.0f, 0.0f);
    if (stripPicture && stripPicture->sprite) {
        // The drawn picture overrides the `height` field; without a picture the field's value
        // stands.
        height = stripPicture->bounds().size().y;
        bodyOffset.y = stripPicture->node()->localPosition().y;
    }
    const Vector2 size(ViewWidth(), height);
    if (engine::BoxCollider2D* body = MainCollider()) {
        body->SetSize(size);
        body->SetOffset(bodyOffset);
    }
    TouchCollider()->SetSize(size);
    TouchCollider()->SetOffset(bodyOffset);
    // A hidden strip catches no touches, from the start on.
    TouchCollider()->SetEnabled(isShowing);

    // Taken before any toggle moves the camera, since hiding the strip returns the camera to this
    // height.
    if (iSystem && iSystem->Camera()) origCamPos = iSystem->Camera()->node()->localPosition().y;
    isInitialized = true;
    // Starting from the carrier's present place keeps the first `IUpdate` from pulling it
    // elsewhere or losing its y and z.
    targetPosition = newContentPosition = contents->localPosition();

    // Looked up before `LayOutForView`, which places the button only if it is known.
    if (auto* canvas = GetComponentInChildren<engine::Canvas>(true)) toggleButton = canvas->node();
    LayOutForView();

    tapPalleteButtonSound = engine::AudioClip::Load("Audio/pallete");
}

void IEPalette::LayOutForView() {
    const float width = ViewWidth();
    if (engine::BoxCollider2D* body = MainCollider()) body->SetSize(Vector2(width, height));
    TouchCollider()->SetSize(Vector2(width, height));
    if (toggleButton) {
        Vector3 p = toggleButton->localPosition();
        // Keeps the button 2.5 units inside the view's left edge: a view 20 wide puts it at -7.5.
        p.x = -width / 2.0f + 2.5f;
        toggleButton->SetLocalPosition(p);
    }
}

void IEPalette::OnViewResized() {
    if (!isInitialized) return;
    LayOutForView();
    UpdateSoftLimits();
}

void IEPalette::UpdateSoftLimits() {
    // Four copies spaced 3 apart have hard limits -6 and 6; a view 8 wide gives soft limits -2 and
    // 2. A view 20 wide gives 0 and 0, so a row that fits rests centred.
    const float half = ViewWidth() / 2.0f;
    leftLimitSoft = std::min(leftLimit + half, 0.0f);
    rightLimitSoft = std::max(rightLimit - half, 0.0f);
}

void IEPalette::SwitchISystem(Systems::InteractiveSystem* room) {
    SetISystem(room);
    if (room == nullptr) return;
    room->SetPalette(this);
    node()->SetLocalPosition(Vector3(hidePosition.x, hidePosition.y, STRIP_Z));
    // The new room may have a view of another width.
    OnViewResized();
    // Each copy is set up by the room but stays out of its updates and touch handling.
    const std::vector<engine::Ref<IObject>> copies = list;
    for (const auto& copy : copies) {
        if (!copy) continue;
        copy->SetISystem(room);
        copy->SetISystem(nullptr);
    }
}

// --- the copies -------------------------------------------------------------------------------

void IEPalette::AddIObject(IObject* iObject, int i) {
    // In the list first, so the attachment below is not taken for one from outside.
    const int at = std::clamp(i, 0, static_cast<int>(list.size()));
    // An index past either end is clamped to that end. Only the order changes here; the caller has
    // to run `UpdatePositions` to place the row.
    list.insert(list.begin() + at, engine::Ref<IObject>(iObject));
    iObject->SetParent(this, contents.get());
}

void IEPalette::OnChildAttached(IEntity* child) {
    auto* copy = dynamic_cast<IObject*>(child);
    if (copy == nullptr ||
        std::any_of(list.begin(), list.end(), [copy](const auto& r) { return r.get() == copy; }))
        return;
    // As when a character is dropped back: out of the room's updates and touch handling.
    copy->SetISystem(nullptr);
    // Goes to the end of the row, but gets its place and widens the limits only at the next
    // `UpdatePositions`.
    list.emplace_back(copy);
}

void IEPalette::OnChildRemoved(IEntity* child) {
    // The gap stays open until the next `UpdatePositions`.
    std::erase_if(list, [child](const engine::Ref<IObject>& r) { return r.get() == child; });
}

void IEPalette::KeepState(nlohmann::json& out) const {
    IObject::KeepState(out);
    std::vector<std::string> names;
    for (const auto& copy : list)
        if (copy) names.push_back(copy->node()->name);
    out["list"] = names;
    // Where the strip comes to rest, not where it is on its way through.
    out["scroll"] = std::clamp(targetPosition.x, leftLimitSoft, rightLimitSoft);
}

void IEPalette::RestoreState(const nlohmann::json& in) {
    IObject::RestoreState(in);
    const auto it = in.find("list");
    // Without a kept list the scroll position is not restored either.
    if (it == in.end() || !it->is_array()) return;
    // The kept order first; copies it does not name keep theirs after them.
    std::vector<engine::Ref<IObject>> ordered;
    // Each name claims at most one copy. The claimed entry is emptied, so a repeated name takes
    // the next copy of that name, and a name without a copy is skipped.
    for (const auto& name : *it) {
        if (!name.is_string()) continue;
        for (auto& copy : list)
            if (copy && copy->node()->name == name.get<std::string>()) {
                ordered.push_back(copy);
                copy.reset();
                break;
            }
    }
    for (const auto& copy : list)
        if (copy) ordered.push_back(copy);
    list = std::move(ordered);
    // Has to run before the scroll is restored, as it refreshes the soft limits used for the clamp
    // below.
    UpdatePositions(direct);
    const auto scroll = in.find("scroll");
    if (!contents || scroll == in.end() || !scroll->is_number()) return;
    const float x = scroll->get<float>();
    // `std::clamp` lets NaN through, and it would then end up in the carrier's position.
    if (!std::isfinite(x)) return;
    targetPosition.x = std::clamp(x, leftLimitSoft, rightLimitSoft);
    // The carrier is placed at once instead of gliding there over the next updates.
    newContentPosition = contents->localPosition();
    newContentPosition.x = targetPosition.x;
    contents->SetLocalPosition(newContentPosition);
}

// Unparents the copy, stops its routines and drops it from the list. The erase finds nothing if
// `OnChildRemoved` has already taken it out. The caller closes the gap with `UpdatePositions`.
void IEPalette::RemoveIObject(IObject* iObject) {
    iObject->SetParent(nullptr, nullptr);
    iObject->StopAllRoutines();
    std::erase_if(list, [iObject](const engine::Ref<IObject>& r) { return r.get() == iObject; });
}

void IEPalette::UpdatePositions(const LerpFunction& lerp) {
    // Dead references go first: they would take up a slot, and the loop below dereferences each
    // entry.
    std::erase_if(list, [](const engine::Ref<IObject>& r) { return !r; });
    const float n = static_cast<float>(list.size());
    const float s = offsetBetweenObjects;
    leftLimit = -s * n / 2.0f;
    rightLimit = s * n / 2.0f;
    UpdateSoftLimits();
    for (size_t k = 0; k < list.size(); ++k) {
        // Centres the row on the carrier's origin: three copies spaced 2 apart stand at -2, 0 and
        // 2, within hard limits of -3 and 3.
        const float x = -s * n / 2.0f + s / 2.0f + static_cast<float>(k) * s;
        list[k]->MoveTo(Vector3(x, 0.0f, 0.0f), lerp, true);
    }
}

IObject* IEPalette::GetDragObject(Vector2 worldPoint) {
    // Where copies overlap, the one earlier in the list wins.
    for (const auto& copy : list)
        if (copy && copy->TouchCollider()->OverlapPoint(worldPoint)) return copy.get();
    return nullptr;
}

engine::Component* IEPalette::LockOf(IObject* copy) {
    // Null means not locked, which is also the answer while no `find` hook is set.
    return copy != nullptr && Locks().find ? Locks().find(copy) : nullptr;
}

// --- scrolling --------------------------------------------------------------------------------

void IEPalette::IUpdate() {
    if (!contents) return;
    const bool scrolling = dragPointerId != EMPTY;
    // The soft limits apply only when no finger holds the strip, so it can be pulled past them and
    // glides back after release.
    if (!scrolling) targetPosition.x = std::clamp(targetPosition.x, leftLimitSoft, rightLimitSoft);
    const float current = contents->localPosition().x;
    // A held strip follows the finger exactly. A free one covers a tenth of the remaining way per
    // update: from 0 towards 5 it goes to 0.5, then 0.95.
    float x = engine::Mathf::LerpUnclamped(current, targetPosition.x, scrolling ? 1.0f : 0.1f);
    // The hard limits hold even during a drag.
    x = std::clamp(x, leftLimit, rightLimit);
    newContentPosition = Vector3(x, newContentPosition.y, newContentPosition.z);
    contents->SetLocalPosition(newContentPosition);
}

IObject* IEPalette::OnPointerDown(Vector2 worldPoint, int pointerId) {
    // One pointer owns the strip at a time; further touches are turned away until it is released.
    if (dragPointerId != EMPTY || !contents) return nullptr;
    dragObject = GetDragObject(worldPoint);
    // Chosen afresh on every touch, so a later tap elsewhere never re-runs an earlier unlock.
    charSelected =
        dragObject && dragObject->id == ID::CHARACTER ? LockOf(dragObject.get()) : nullptr;
    dragStart = worldPoint;
    const Vector3 c = contents->position();
    // Keeps the grabbed point under the finger: a carrier at x 1 touched at 4 gives -3, so a drag
    // to 6 puts it at 3.
    offset = Vector2(c.x, c.y) - worldPoint;
    dragPointerId = pointerId;
    // Stops a glide still under way, since the target becomes the present place.
    targetPosition = contents->localPosition();
    // Equal values mean that a touch without any drag adds no fling on release.
    currentTouchX = lastTouchX = worldPoint.x;
    return this;
}

IObject* IEPalette::OnPointerDrag(Vector2 worldPoint, int pointerId) {
    if (pointerId != dragPointerId) return nullptr;
    // Kept as a raw pointer because `dragObject` is cleared before the copy is used for the last
    // time. A copy leaves the strip only if it is unlocked and the finger has risen by
    // `DRAG_THRESHOLD` since touch-down; other movement scrolls.
    IObject* copy = dragObject.get();
    // A locked character stays in the strip even after the drag has cancelled its tap.
    if (!charSelected && copy != nullptr && LockOf(copy) == nullptr &&
        worldPoint.y - dragStart.y >= DRAG_THRESHOLD) {
        // The strip lets go of the pointer before the copy takes over the same one, so it is free
        // for another touch.
        dragPointerId = EMPTY;
        OrvPlugin::Stub::LogEvent("Picked From Palette", {"Name", copy->node()->name});
        RemoveIObject(copy);
        UpdatePositions(bounceBack);
        dragObject.reset();
        return copy->OnPointerDown(worldPoint, pointerId);
    }
    // A drag that reaches this point cancels the pending unlock, so only a touch without one can
    // trigger it in `OnPointerUp`.
    charSelected.reset();
    lastTouchX = currentTouchX;
    currentTouchX = worldPoint.x;
    const Vector3 c = contents->position();
    const Vector3 world(worldPoint.x + offset.x, c.y, c.z);
    // `IUpdate` works with the carrier's local position, so the world point is converted into its
    // parent's space.
    Node* parent = contents->parent();
    targetPosition = parent != nullptr ? parent->InverseTransformPoint(world) : world;
    return this;
}

IObject* IEPalette::OnPointerUp(Vector2, int pointerId) {
    if (pointerId != dragPointerId) return nullptr;
    if (engine::Component* lock = charSelected.get(); lock != nullptr && Locks().tryRemoveLock)
        Locks().tryRemoveLock(lock);
    charSelected.reset();
    dragPointerId = EMPTY;
    // The fling is five times the last step: a final movement of 0.3 shifts the target by 1.5.
    // With the pointer released above, `IUpdate` clamps the result and glides to it.
    targetPosition.x += (currentTouchX - lastTouchX) * 5.0f;
    dragObject.reset();
    ++placeChanges;  // the strip rests scrolled elsewhere
    return this;
}

IObject* IEPalette::PickForClick(Vector2, int pointerId) {
    if (pointerId != dragPointerId || !dragObject || charSelected || LockOf(dragObject.get()))
        return nullptr;
    // Passes a point `DRAG_THRESHOLD` above the touch-down, so a click uses the same pick-up code
    // as a drag.
    return OnPointerDrag({dragStart.x, dragStart.y + DRAG_THRESHOLD}, pointerId);
}

// Does no work of its own; the unlock of a tapped character is tried in `OnPointerUp`.
bool IEPalette::OnTap(Vector2, int) {
    return true;
}

// --- drop-back --------------------------------------------------------------------------------

bool IEPalette::OverStrip(Vector2 worldPoint) {
    // The drawn picture decides if there is one, otherwise the body; with neither, no point counts
    // as over the strip. Points on the edge are inside.
    engine::Bounds strip;
    if (stripPicture && stripPicture->sprite)
        strip = stripPicture->bounds();
    else if (engine::BoxCollider2D* body = MainCollider())
        strip = body->bounds();
    else
        return false;
    return worldPoint.x >= strip.min().x && worldPoint.x <= strip.max().x &&
           worldPoint.y >= strip.min().y && worldPoint.y <= strip.max().y;
}

bool IEPalette::OnHandleInteractee(IObject* interactee) {
    if (!isShowing) return false;
    // Overlapping the strip is not enough: a tall monster let go on a chair just above it would
    // slide back in. It goes back only when its middle is over the strip the child sees.
    engine::BoxCollider2D* body = interactee->MainCollider();
    const Vector3 middle = body != nullptr ? body->bounds().center : interactee->Position();
    if (!OverStrip({middle.x, middle.y})) return false;
    interactee->SetISystem(nullptr);
    // An object already in the list is taken out first, so it is neither entered twice nor counted
    // in the search for its new index.
    std::erase_if(list,
                  [interactee](const engine::Ref<IObject>& r) { return r.get() == interactee; });
    // It goes in before the first copy standing further right: with copies at -2, 0 and 2, a drop
    // at 1 gives index 2. With none further right it goes to the end.
    const float x = interactee->node()->position().x;
    int index = static_cast<int>(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->node()->position().x > x) {
            index = static_cast<int>(i);
            break;
        }
    AddIObject(interactee, index);
    UpdatePositions(bounceBack);
    return true;
}

// --- show and hide ----------------------------------------------------------------------------

void IEPalette::TogglePalette(bool lerp) {
    isShowing = !isShowing;
    // No routine runs on an inactive palette: it is then placed at once.
    const bool slide = lerp && isActiveAndEnabled();

    const Vector2 strip = isShowing ? showPosition : hidePosition;
    const Vector3 target(strip.x, strip.y, STRIP_Z);
    // A slide still running is stopped first, or two routines would pull the strip towards
    // different targets.
    if (slidePaletteRoutine) StopRoutine(slidePaletteRoutine);
    slidePaletteRoutine = {};
    if (slide)
        slidePaletteRoutine = StartRoutine(SlidePalette(target));
    else
        node()->SetLocalPosition(target);

    // The camera moves with the strip: to its showing height, or back to the one recorded in
    // `Init`.
    const float cameraY = isShowing ? showPositionCamera : origCamPos;
    if (slideCameraRoutine) StopRoutine(slideCameraRoutine);
    slideCameraRoutine = {};
    if (slide)
        slideCameraRoutine = StartRoutine(SlideCamera(cameraY));
    else if (iSystem)
        iSystem->CameraPositionY(cameraY);

    // Switched as soon as the toggle starts, so a strip sliding out of view no longer takes
    // touches.
    TouchCollider()->SetEnabled(isShowing);
    PlaySound(tapPalleteButtonSound.get(), true, false);
}

engine::Routine IEPalette::SlidePalette(Vector3 targetLocalPos) {
    // The exact comparison can end the loop because `MoveTowards` lands on the target instead of
    // overshooting it.
    while (!(node()->localPosition() == targetLocalPos)) {
        node()->SetLocalPosition(engine::Vector3::MoveTowards(
            node()->localPosition(), targetLocalPos, SLIDE_SPEED * engine::Time::deltaTime));
        co_await engine::NextFrame{};
    }
    // Cleared on completion, so `TogglePalette` does not try to stop a finished routine.
    slidePaletteRoutine = {};
}

engine::Routine IEPalette::SlideCamera(float targetY) {
    // The room is tested again on each frame, as it may be gone after a wait.
    while (iSystem && iSystem->CameraPosition().y != targetY) {
        iSystem->CameraPositionY(engine::Mathf::MoveTowards(iSystem->CameraPosition().y, targetY,
                                                            SLIDE_SPEED * engine::Time::deltaTime));
        co_await engine::NextFrame{};
    }
    slideCameraRoutine = {};
}

// --- editor fields and dump -------------------------------------------------------------------

void IEPalette::VisitFields(engine::FieldVisitor& v) {
    IObject::VisitFields(v);
    engine::Visit(v, "characterTemplates", characterTemplates);
    engine::Visit(v, "contents", contents);
    v.Field("isShowing", isShowing);
    v.Field("offsetBetweenObjects", offsetBetweenObjects);
    v.Field("height", height);
    v.Field("showPosition", showPosition);
    v.Field("hidePosition", hidePosition);
    v.Field("showPositionCamera", showPositionCamera);
}

void IEPalette::DumpState(nlohmann::json& out) const {
    IObject::DumpState(out);
    out["isShowing"] = isShowing;
    std::vector<std::string> names;
    for (const auto& copy : list)
        if (copy) names.push_back(copy->node()->name);
    out["list"] = names;
    // The carrier's momentary place, unlike the resting place that `KeepState` stores.
    out["contentsX"] = contents ? contents->localPosition().x : 0.0f;
}

}  // namespace Core::Enitites
