/*
 * Gives goods their pick-up, pose and return behaviour on top of IOSimple. A pick-up resets pose,
 * scale and drawing order before the held look begins; IUpdate advances that look, and OnPointerUp
 * wraps the base's release in Land and Resume. Trashing hides the good and starts ResetPosition on
 * the room, which parks it, waits, then shows and releases it at `initPos`. Poses work only once
 * Collider1, Collider2, the pictures and boxCollider2D are set, which SetUpPoses does for
 * subclasses.
 */
#include "game/supermarket/object/IOSObject.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "game/core/ID.h"
#include "game/core/InteractiveSystem.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOSObject, "IOSObject")

namespace SuperMarket::Object {

using Core::ID_Supermarket;
using engine::Vector3;

void IOSObject::Init() {
    id = ID_Supermarket::SIMPLE;
    onReleaseFilter.AddInteractors(
        {ID_Supermarket::GROUND, ID_Supermarket::CHAIR, ID_Supermarket::WALL,
         ID_Supermarket::GROUNDSURFACE, ID_Supermarket::CHARACTER_HAND,
         ID_Supermarket::TROLLY_CONTAINER, ID_Supermarket::BAG_CONTAINER,
         ID_Supermarket::BREADBASKET, ID_Supermarket::CONVEYOR_BELT, ID_Supermarket::DUSTBIN,
         ID_Supermarket::LIFT, ID_Supermarket::TABLE_SHELF, ID_Supermarket::GIFTPAPER});
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
    initPos = node()->position();
    origParent = node()->parent();
    sortingGroup = GetComponent<engine::SortingGroup>();
    // A sorting group alone makes the good a container; without one the value from the scene
    // fields stands.
    if (sortingGroup) isContainer = true;
}

void IOSObject::OnSelected() {
    // The pose is reset first, so the base's pick-up and the held look both start from the free
    // pose's picture and body shape.
    SetSprite1();
    IOSimple::OnSelected();
    node()->SetLocalScale(Vector3(1.0f, 1.0f, 1.0f));
    if (spriteRenderer && !isContainer) spriteRenderer->sortingOrder = 0;
    if (!isStatic) held_.Begin(*node(), MainCollider(), spriteRenderer.get());
}

Core::Enitites::IObject* IOSObject::OnPointerUp(engine::Vector2 worldPoint, int pointerId) {
    // Another finger lifting is ignored, so it neither drops the good nor disturbs its held look.
    if (pointerId != draggingPointerId) return nullptr;
    held_.Land(*node());
    IObject* r = IOSimple::OnPointerUp(worldPoint, pointerId);
    held_.Resume(*node());
    return r;
}

void IOSObject::IUpdate() {
    IOSimple::IUpdate();
    held_.Step(*node(), IsSelected() && !isStatic, engine::Time::deltaTime, spriteRenderer.get());
}

void IOSObject::OnUnRegistered() {
    IOSimple::OnUnRegistered();
    held_.Snap(*node());
}

// A missing picture still lets the shape change, but a missing renderer stops both, so picture and
// body do not drift apart on a good that cannot show its pose.
void IOSObject::SetSprite1() {
    if (!spriteRenderer) return;
    if (sprite1) spriteRenderer->sprite = sprite1;
    SetCollider1();
}

void IOSObject::SetSprite2() {
    if (!spriteRenderer) return;
    if (sprite2) spriteRenderer->sprite = sprite2;
    SetCollider2();
}

void IOSObject::SetCollider1() {
    // Body and touch area are copied separately: CopyShape skips a null target, so a good without
    // a pose touch area still gets its body reshaped.
    CopyShape(Collider1.get(), boxCollider2D.get());
    CopyShape(Collider1.get(), poseTouchArea.get());
}

void IOSObject::SetCollider2() {
    CopyShape(Collider2.get(), boxCollider2D.get());
    CopyShape(Collider2.get(), poseTouchArea.get());
}

bool IOSObject::CopyShape(engine::Node* holder, engine::BoxCollider2D* target) {
    if (holder == nullptr || target == nullptr) return false;
    const auto* shape = holder->GetComponent<engine::BoxCollider2D>();
    if (shape == nullptr) return false;
    target->SetOffset(shape->offset());
    target->SetSize(shape->size());
    return true;
}

void IOSObject::OnConsume() {
    node()->SetActive(false);
}

// Counterpart of OnConsume: a subclass that consumes in another way has to undo it here, since
// ResetPosition calls nothing else to make the good visible.
void IOSObject::OnReturning() {
    node()->SetActive(true);
}

bool IOSObject::OnTrashed() {
    OnConsume();
    if (!cannotGoInDustBin) StartReturn();
    return true;
}

// The routine is started on the room because the good's own node is already inactive by now.
void IOSObject::StartReturn() {
    if (iSystem && iSystem->isActiveAndEnabled())
        iSystem->StartRoutine(ResetPosition());
    else
        LogSceneProblem("consumed outside an active room; it cannot come back");
}

// The pose is written only when two different pictures can tell the poses apart. A picture other
// than sprite2 counts as pose 1.
void IOSObject::KeepState(nlohmann::json& out) const {
    IOSimple::KeepState(out);
    // Either pose is kept, not only the stands' one: the scene may start a good in pose 2 (a
    // crown on its peg, a paper on its stand) that the child then wore or laid flat.
    if (sprite2 && spriteRenderer && sprite1.get() != sprite2.get())
        out["pose"] = spriteRenderer->sprite.get() == sprite2.get() ? 2 : 1;
}

void IOSObject::RestoreState(const nlohmann::json& in) {
    IOSimple::RestoreState(in);
    // A state without "pose" reads as 1, so a good with a second picture goes back to pose 1,
    // while a good without one keeps its look and shape.
    if (in.value("pose", 1) == 2)
        SetSprite2();
    else if (sprite2)
        SetSprite1();
}

bool IOSObject::IsAtRest() const {
    return !returning_ && held_.AtRest() && IOSimple::IsAtRest();
}

engine::Routine IOSObject::ResetPosition() {
    // The good may be destroyed while it waits; the routine belongs to the room.
    engine::Ref<IOSObject> self = this;
    // Keeps IsAtRest false for the whole wait, so the parking place is not taken for a resting
    // place.
    returning_ = true;
    node()->SetPosition(Vector3(node()->localPosition().x, PARK_Y, PARK_Z));
    co_await engine::Seconds{RETURN_DELAY};
    // The reference turns null when the good is destroyed during the wait; going on would use a
    // dead node.
    if (!self) co_return;
    returning_ = false;
    // The good is shown, placed and detached before OnReleased, so the release acts on a visible,
    // free good at its start position.
    OnReturning();
    node()->SetPosition(initPos);
    SetParent(nullptr, nullptr);
    OnReleased();
}

// OnSelected and IUpdate both read this flag: a static good gets no held look, and one fixed while
// held has Step told on the next update that it is no longer held.
void IOSObject::SetStatic(bool status) {
    isStatic = status;
    engine::Log::Info(std::string("static called ") + (status ? "True" : "False"));
}

engine::Node* IOSObject::RequireChild(const std::string& childName,
                                      const std::string& consequence) {
    // Only direct children are searched, and the first match wins; a holder nested deeper is
    // reported as missing.
    for (size_t i = 0; i < node()->childCount(); ++i)
        if (node()->GetChild(i)->name == childName) return node()->GetChild(i);
    LogSceneProblem("no child \"" + childName + "\"; " + consequence);
    return nullptr;
}

// Missing pieces are logged but do not stop the set-up: null pictures and holders are stored as
// they are, and SetSprite1, SetSprite2 and CopyShape skip them later. Call it before the first
// pose change, since it also finds the renderer and body that those need.
engine::BoxCollider2D* IOSObject::SetUpPoses(engine::Sprite* picture1, const char* picture1Field,
                                             const char* holder1, engine::Sprite* picture2,
                                             const char* picture2Field, const char* holder2) {
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
    boxCollider2D = GetComponent<engine::BoxCollider2D>();
    if (!spriteRenderer) LogSceneProblem("no SpriteRenderer; its poses never change");
    if (picture1 == nullptr)
        LogSceneProblem(std::string("no ") + picture1Field + " picture; pose 1 keeps the picture");
    if (picture2 == nullptr)
        LogSceneProblem(std::string("no ") + picture2Field + " picture; pose 2 keeps the picture");
    sprite1 = picture1;
    sprite2 = picture2;
    Collider1 = RequireChild(holder1, "pose 1 keeps the body shape");
    Collider2 = RequireChild(holder2, "pose 2 keeps the body shape");
    engine::Node* touch = RequireChild("TouchCollider", "its touch area does not follow the pose");
    poseTouchArea = touch != nullptr ? touch->GetComponent<engine::BoxCollider2D>() : nullptr;
    return poseTouchArea.get();
}

void IOSObject::LogSceneProblem(const std::string& text) const {
    engine::Log::Error(node()->Path() + " (" + TypeName() + "): " + text);
}

void IOSObject::VisitFields(engine::FieldVisitor& v) {
    IOSimple::VisitFields(v);
    v.Field("acceptSound", acceptSound);
    v.Field("cannotGoInDustBin", cannotGoInDustBin);
    v.Field("isContainer", isContainer);
    engine::Visit(v, "tapClip", tapClip);
}

void IOSObject::DumpState(nlohmann::json& out) const {
    IOSimple::DumpState(out);
    out["initPos"] = {initPos.x, initPos.y, initPos.z};
    out["isContainer"] = isContainer;
    // Progress of the held look, one of the conditions IsAtRest depends on.
    out["lifted"] = held_.Progress();
}

}  // namespace SuperMarket::Object
