/*
 * Keeps three records of a passenger in step: the shelf's child, the entry in `iObjects` and the
 * parcel of the room switch. `OnHandleInteractee` creates them in that order, and `OnChildRemoved`
 * drops the last two when the child leaves. The inherited placement calls back into
 * `SetPlacementRange` and `PlacementY`, which fit the object to the car.
 */
#include "game/supermarket/entity/IELift.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/supermarket/object/IOSceneSwitch.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IELift, "IELift")

namespace SuperMarket::Entity {

using Core::ID_Supermarket;
using Core::Enitites::IEntity;
using Core::Enitites::IObject;

void IELift::Init() {
    id = ID_Supermarket::LIFT;
    iObjects.clear();
}

bool IELift::OnHandleInteractee(IObject* interactee) {
    if (interactee->Bottom() < Bottom()) return false;
    // `SetPlacementRange` receives only a position, so the width reaches it through this member,
    // set just for the duration of the placement.
    passengerHalfWidth_ = interactee->Width() / 2.0f;
    HandleInteractee(interactee);
    passengerHalfWidth_ = 0.0f;
    const bool known = std::any_of(iObjects.begin(), iObjects.end(),
                                   [&](const auto& o) { return o.get() == interactee; });
    // An object dropped again while still listed gets no second entry, but it is sent to the
    // switch again.
    if (!known) iObjects.emplace_back(interactee);
    if (sceneSwitch) sceneSwitch->SendParcel(interactee);
    return true;
}

void IELift::OnChildRemoved(IEntity* child) {
    auto* o = dynamic_cast<IObject*>(child);
    if (o == nullptr) return;
    // Dead handles go too: a passenger destroyed in the lift is simply forgotten.
    std::erase_if(iObjects, [&](const auto& p) { return !p || p.get() == o; });
    if (sceneSwitch) sceneSwitch->RemoveParcel(o);
}

float IELift::SetPlacementRange(float pos) {
    // The whole passenger inside the car, clear of the floor buttons beside it.
    const float half = std::max(0.0f, Width() / 2.0f * placementRange - passengerHalfWidth_);
    return std::max(-half, std::min(pos, half));
}

float IELift::PlacementY(IObject* interactee) {
    // This distance is in world units while `localY` is local, hence the division: a pivot 1.2
    // above the bottom in a car scaled by 2 adds 0.6.
    const float pivotAboveBottom = interactee->Position().y - interactee->Bottom();
    const float scaleY = node()->lossyScale().y;
    return localY + (scaleY != 0.0f ? pivotAboveBottom / scaleY : pivotAboveBottom);
}

void IELift::SetIObjectCollider(bool flag) {
    SetHeldReachable(flag);
}

void IELift::VisitFields(engine::FieldVisitor& v) {
    IEShelf::VisitFields(v);
    engine::Visit(v, "sceneSwitch", sceneSwitch);
}

void IELift::DumpState(nlohmann::json& out) const {
    IEShelf::DumpState(out);
    auto& list = out["iObjects"] = nlohmann::json::array();
    for (const auto& o : iObjects)
        if (o) list.push_back(o->node()->Path());
}

}  // namespace SuperMarket::Entity
