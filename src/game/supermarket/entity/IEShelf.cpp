/*
 * Places a released object in fixed steps and leaves the details to virtual hooks.
 * `OnHandleInteractee` decides whether to accept, then `HandleInteractee` parents the object, asks
 * `SetPlacementRange`, `PlacementY` and `SetZ` for the target, and starts the move. Derived
 * shelves can replace one hook and keep the rest. Independently of this, `heldReachable_`
 * remembers whether the contents can be grabbed, so that later arrivals are treated like those
 * already there.
 */
#include "game/supermarket/entity/IEShelf.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/library/LerpFunction.h"
#include "game/supermarket/object/IOSObject.h"
#include "game/world/IOSmallTable.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEShelf, "IEShelf")

namespace SuperMarket::Entity {

using Core::ID_Supermarket;
using Core::Enitites::IObject;
using engine::Vector3;
using Library::LerpFunction;

void IEShelf::Init() {
    id = ID_Supermarket::GROUNDSURFACE;
    acceptInterateeSound = engine::AudioClip::Load("Audio/drop");
}

bool IEShelf::OnHandleInteractee(IObject* interactee) {
    // An object level with the bottom edge is still accepted; only one strictly below is refused.
    if (interactee->Bottom() < Bottom()) return false;
    HandleInteractee(interactee);
    return true;
}

void IEShelf::HandleInteractee(IObject* interactee) {
    CheckSortingGroup(interactee);
    if (interactee->id == ID_Supermarket::CHAIR) {
        // Only a small table reaches a shelf: it takes nothing while shelved and drops the
        // characters sitting at it.
        if (auto* body = interactee->MainCollider()) body->SetEnabled(false);
        if (auto* table = dynamic_cast<Core::Enitites::IOSmallTable*>(interactee))
            table->ReleaseObjects();
    }
    interactee->SetParent(this, nullptr);
    // The drop position is in world space and is converted to the shelf's own space, because the
    // target of the move is local.
    const float x = SetPlacementRange(node()->InverseTransformPoint(interactee->Position()).x);
    const Vector3 target(x, PlacementY(interactee), SetZ());
    // The curve depends on whether the object was released with its bottom under the shelf's top
    // edge, measured before the move begins.
    interactee->MoveTo(target, LerpFunction::GetPlacementFunction(interactee->Bottom() < Top()),
                       true);
    // The shelf's sound is only for goods without an `acceptSound` of their own; an object that is
    // no `IOSObject` is placed without it.
    auto* good = dynamic_cast<SuperMarket::Object::IOSObject*>(interactee);
    if (good != nullptr && !good->acceptSound) PlaySound(acceptInterateeSound.get(), true, false);
}

float IEShelf::SetPlacementRange(float pos) {
    // A width of 2 and a range of 0.5 give 0.5, so a drop at 0.8 lands at 0.5. With a range of
    // -0.5 the result is 0.5 for every drop.
    const float half = Width() / 2.0f * placementRange;
    // Not std::clamp: a negative range from the scene must not make the bounds cross.
    return std::max(-half, std::min(pos, half));
}

float IEShelf::SetZ() {
    // Every child node counts, whether or not it is a good: three children with `dz` 0.01 give
    // `localZ` - 0.03.
    return localZ - dz * static_cast<float>(node()->childCount());
}

float IEShelf::PlacementY(IObject*) {
    return localY;
}

void IEShelf::CheckSortingGroup(IObject*) {}

void IEShelf::SetTouchable(IObject* o, bool touchable) {
    for (IObject* held : o->node()->GetComponentsInChildren<IObject>(true))
        if (engine::BoxCollider2D* touch = held->TouchCollider()) touch->SetEnabled(touchable);
}

void IEShelf::SetHeldReachable(bool reachable) {
    heldReachable_ = reachable;
    // Only objects whose parent is this shelf are picked here, since `SetTouchable` itself goes
    // down to whatever they hold.
    for (IObject* o : node()->GetComponentsInChildren<IObject>(true))
        if (o->Parent() == this) SetTouchable(o, reachable);
}

void IEShelf::OnChildAttached(Core::Enitites::IEntity* child) {
    IEntity::OnChildAttached(child);
    // On a reachable shelf the newcomer's touch areas stay as they are; they are not switched on.
    if (heldReachable_) return;
    if (auto* o = dynamic_cast<IObject*>(child)) SetTouchable(o, false);
}

void IEShelf::VisitFields(engine::FieldVisitor& v) {
    IEntity::VisitFields(v);
    engine::Visit(v, "acceptInterateeSound", acceptInterateeSound);
    v.Field("localY", localY);
    v.Field("localZ", localZ);
    v.Field("dz", dz);
    v.Field("placementRange", placementRange);
}

void IEShelf::DumpState(nlohmann::json& out) const {
    IEntity::DumpState(out);
    out["heldReachable"] = heldReachable_;
}

}  // namespace SuperMarket::Entity
