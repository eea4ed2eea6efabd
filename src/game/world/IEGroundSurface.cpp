/*
 * Stands released objects on the top edge of a raised body. Both handlers end in
 * `OnHandleInteractee`, which refuses objects that are too low, adopts the others as children and
 * animates them to their resting place.
 */
#include "game/world/IEGroundSurface.h"

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/library/LerpFunction.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IEGroundSurface, "IEGroundSurface")

namespace Core::Enitites {

using engine::Vector3;
using Library::EasingFunction;
using Library::LerpFunction;

void IEGroundSurface::Init() {
    id = ID::GROUNDSURFACE;
}

bool IEGroundSurface::OnHandleInteracteeFromTop(IObject* interactee, Vector3) {
    return OnHandleInteractee(interactee);
}

bool IEGroundSurface::OnHandleInteractee(IObject* interactee) {
    if (interactee->Bottom() < Bottom()) return false;
    // The parent is set before the move because the target below is expressed in this surface's
    // local space.
    interactee->SetParent(this, nullptr);
    // With the top at 3 and `localY` 0.5, the object's bottom comes to rest at world y 3.5.
    Vector3 target =
        node()->InverseTransformPoint(interactee->PositionAfterSettingBottom(Top() + localY));
    // Overwritten after the transform, so `localZ` is a local depth and the object's former z is
    // dropped.
    target.z = localZ;
    // Released low, overlapping the top: a short slide up; from above: a landing bounce.
    const LerpFunction curve =
        interactee->Bottom() < Top()
            ? LerpFunction::GetLerpFunction(EasingFunction::Linear, 5.0f * engine::Time::deltaTime)
            : LerpFunction::GetGroundHitFunction();
    interactee->MoveTo(target, curve, true);
    return true;
}

void IEGroundSurface::VisitFields(engine::FieldVisitor& v) {
    IEntity::VisitFields(v);
    v.Field("localY", localY);
    v.Field("localZ", localZ);
}

}  // namespace Core::Enitites
