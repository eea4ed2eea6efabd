/*
 * Decides what happens when a good is released on a plate or a basket, and sets up the two poses
 * of cutlery. Both carriers test the good's bottom against their own, make the good their child,
 * work out a target in their own space and hand it to MoveTo with an easing chosen by height. A
 * plate checks the good's kind as well. Their localZ and localY come in through VisitFields.
 */
#include "game/supermarket/object/IOTableware.h"

#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/library/LerpFunction.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOPlate, "IOPlate")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOFoodBasket, "IOFoodBasket")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOCutlery, "IOCutlery")

namespace SuperMarket::Object {

using Core::ID_Supermarket;
using Core::Enitites::IObject;
using engine::Vector3;
using Library::LerpFunction;

// --- plate ------------------------------------------------------------------------------------

void IOPlate::Init() {
    IOSObject::Init();
    id = ID_Supermarket::PLATE;
    onReleaseFilter.AddInteractors({ID_Supermarket::PLATE});
}

bool IOPlate::OnHandleInteractee(IObject* interactee) {
    if (interactee->id != ID_Supermarket::FOOD && interactee->id != ID_Supermarket::PLATE)
        return false;
    if (interactee->Bottom() < Bottom()) return false;
    HandleInteractee(interactee);
    return true;
}

// The kind and height tests are in OnHandleInteractee; a direct call here gets neither.
void IOPlate::HandleInteractee(IObject* interactee) {
    interactee->SetParent(this, nullptr);
    // Only x is taken from where the good is; y and z come from the line. With an unscaled,
    // unrotated plate at x 4, a good released at x 4.5 gets local x 0.5.
    const float x = node()->InverseTransformPoint(interactee->Position()).x;
    interactee->MoveTo(Vector3(x, localY, localZ),
                       LerpFunction::GetPlacementFunction(interactee->Bottom() < Top()), true);
}

void IOPlate::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    v.Field("localZ", localZ);
    v.Field("localY", localY);
}

// --- basket -----------------------------------------------------------------------------------

void IOFoodBasket::Init() {
    IOSObject::Init();
    id = ID_Supermarket::BASKET;
    onReleaseFilter.RemoveInteractors({ID_Supermarket::BAG_CONTAINER, ID_Supermarket::BREADBASKET});
}

bool IOFoodBasket::OnHandleInteractee(IObject* interactee) {
    if (interactee->Bottom() < Bottom()) return false;
    interactee->SetParent(this, nullptr);
    // Here localY is added to the top before the conversion, unlike the plate's, which is already
    // a local y. With the top at 2 and localY 0.1 the good's bottom aims for 2.1, whatever the
    // distance from its pivot to its bottom.
    const Vector3 onTop =
        node()->InverseTransformPoint(interactee->PositionAfterSettingBottom(Top() + localY));
    interactee->MoveTo(Vector3(onTop.x, onTop.y, localZ),
                       LerpFunction::GetPlacementFunction(interactee->Bottom() < Top()), true);
    return true;
}

bool IOFoodBasket::OnHandleInteracteeFromTop(IObject* interactee, Vector3) {
    return OnHandleInteractee(interactee);
}

void IOFoodBasket::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    v.Field("localZ", localZ);
    v.Field("localY", localY);
}

// --- cutlery ----------------------------------------------------------------------------------

void IOCutlery::Init() {
    id = ID_Supermarket::CUTLERY;
    onReleaseFilter.AddInteractors({ID_Supermarket::GROUND, ID_Supermarket::CHAIR,
                                    ID_Supermarket::WALL, ID_Supermarket::GROUNDSURFACE,
                                    ID_Supermarket::CHARACTER_HAND,
                                    ID_Supermarket::TROLLY_CONTAINER, ID_Supermarket::BAG_CONTAINER,
                                    ID_Supermarket::BREADBASKET, ID_Supermarket::CUTLERYSTAND});
    // Rested goes first because SetRestedCutlery shows pose 1 and SetStandingCutlery pose 2.
    // Collider1 and Collider2 are read only after this call.
    touchColliderCutlery =
        SetUpPoses(restedCutlery.get(), "restedCutlery", "RestedCutleryCollider",
                   standingCutlery.get(), "standingCutlery", "StandingCutleryCollider");
    RestedCutleryCollider = Collider1;
    StandingCutleryCollider = Collider2;
}

void IOCutlery::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "standingCutlery", standingCutlery);
    engine::Visit(v, "restedCutlery", restedCutlery);
}

}  // namespace SuperMarket::Object
