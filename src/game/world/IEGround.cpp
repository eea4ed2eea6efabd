/*
 * Turns an object's height on the floor into a draw depth by linear interpolation. `Init` fixes
 * the front depth and the body's size, `GetZOrder` does the mapping, and the two handlers apply
 * it: a direct release sets the depth at once, while a hit from above animates the object to the
 * hit height.
 */
#include "game/world/IEGround.h"

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/library/LerpFunction.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IEGround, "IEGround")

namespace Core::Enitites {

using engine::Vector3;
using Library::EasingFunction;
using Library::LerpFunction;

void IEGround::Init() {
    id = ID::GROUND;
    // Measured before the resize below: the editor's box gives the depth span.
    if (depth <= 0.0f) depth = Top() - Bottom();
    startZ = node()->position().z - depth;
    MainCollider()->SetSize(engine::Vector2(width, height));
    MainCollider()->SetOffset(engine::Vector2(0.0f, 0.0f));
}

// The height must not be 0, as it is the divisor. With height and depth 50, `startZ` -50 and the
// bottom edge at -25, an object standing at y 0 gets -50 + 50 * 25 / 50 = -25.
float IEGround::GetZOrder(float bottom) {
    return startZ + depth * (bottom - Bottom()) / height;
}

bool IEGround::OnHandleInteractee(IObject* interactee) {
    const float bottom = interactee->Bottom();
    if (bottom < Bottom()) return false;
    Vector3 p = interactee->Position();
    p.z = GetZOrder(bottom);
    interactee->OnPositionUpdate(p);
    return true;
}

bool IEGround::OnHandleInteracteeFromTop(IObject* interactee, Vector3 raycastPoint) {
    Vector3 target = interactee->PositionAfterSettingBottom(raycastPoint.y);
    target.z = GetZOrder(target.y);  // from the pivot, not the bottom
    // An object from under the ground's bottom edge moves up evenly; one from higher up lands with
    // a bounce.
    const auto curve =
        interactee->Bottom() < Bottom() ? EasingFunction::Linear : EasingFunction::EaseOutBounce;
    interactee->MoveTo(target, LerpFunction::GetLerpFunction(curve, engine::Time::deltaTime),
                       false);
    return true;
}

void IEGround::VisitFields(engine::FieldVisitor& v) {
    IEGroundSurface::VisitFields(v);
    v.Field("width", width);
    v.Field("height", height);
    v.Field("depth", depth);
}

void IEGround::DumpState(nlohmann::json& out) const {
    IEGroundSurface::DumpState(out);
    out["depth"] = depth;
    out["startZ"] = startZ;
}

}  // namespace Core::Enitites
