/*
 * Carries an object in two chained moves. Accepting it makes it a child and sends it to moveFrom
 * on lerpFrom; that curve's finish callback calls StartElevator, which hands it to the switch and
 * sends it on to moveTo. Init builds both curves, so it has to run before the first object is
 * accepted. The class keeps no record of its riders: the callback's argument tells which one has
 * arrived.
 */
#include "game/supermarket/entity/IEElevator.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/supermarket/object/IOSceneSwitch.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEElevator, "IEElevator")

namespace SuperMarket::Entity {

using Core::ID_Supermarket;
using Core::Enitites::IEntity;
using Core::Enitites::IObject;
using Library::EasingFunction;
using Library::LerpFunction;

void IEElevator::Init() {
    id = ID_Supermarket::ELEVATOR;
    // The curves are shared by every rider; their actions receive the object they moved.
    engine::Ref<IEElevator> self(this);
    lerpFrom = LerpFunction::GetLerpFunction(EasingFunction::Linear, TO_FOOT_STEP);
    lerpFrom.OnFinish = [self](IObject* o) {
        if (self) self->StartElevator(o);
    };
    lerpTo = LerpFunction::GetLerpFunction(EasingFunction::Linear, RIDE_STEP);
    lerpTo.OnFinish = [self](IObject* o) {
        if (self) self->OnFinish(o);
    };
    clip = engine::AudioClip::Load("Audio/escalator");
    if (!moveFrom || !moveTo)
        engine::Log::Error(node()->Path() + ": no moveFrom or moveTo; the escalator takes nobody");
}

engine::Vector3 IEElevator::StandingAt(IObject* o, const engine::Node& end) {
    const engine::Vector3 at = end.position();
    // Only the y of this result is used: it is the pivot height that puts the object's bottom at
    // the end's height, so tall and short riders both stand on the same line.
    engine::Vector3 p = o->PositionAfterSettingBottom(at.y);
    return {at.x, p.y, at.z};
}

bool IEElevator::OnHandleInteractee(IObject* interactee) {
    // Without its two ends there is no ride: the object goes on to the floor or the wall.
    if (!moveFrom || !moveTo) return false;
    interactee->SetParent(this, nullptr);
    // The last argument is false because StandingAt returns a world position; the shelves pass
    // true with a target in their own local space.
    interactee->MoveTo(StandingAt(interactee, *moveFrom), lerpFrom, false);
    return true;
}

void IEElevator::StartElevator(IObject* iObject) {
    // Called by the curve some frames after the object was accepted, so moveTo is tested again
    // here.
    if (iObject == nullptr || !moveTo) return;
    // Worked out before the hand-over, so nothing the switch does to the rider can change where
    // this ride ends.
    const engine::Vector3 target = StandingAt(iObject, *moveTo);
    if (sceneSwitch) sceneSwitch->SendParcel(iObject);
    iObject->MoveTo(target, lerpTo, false);
    if (clip) PlaySound(clip.get(), true, false);
}

void IEElevator::OnFinish(IObject*) {}

void IEElevator::OnChildRemoved(IEntity* child) {
    if (auto* o = dynamic_cast<IObject*>(child); o != nullptr && sceneSwitch)
        sceneSwitch->RemoveParcel(o);
}

void IEElevator::VisitFields(engine::FieldVisitor& v) {
    IEntity::VisitFields(v);
    engine::Visit(v, "moveFrom", moveFrom);
    engine::Visit(v, "moveTo", moveTo);
    engine::Visit(v, "sceneSwitch", sceneSwitch);
}

}  // namespace SuperMarket::Entity
