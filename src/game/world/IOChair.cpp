/*
 * Seats one object at a time on the chair. OnHandleInteractee checks for room and kind, makes the
 * object a child of the chair, then moves it to the seat line in the chair's local space. Being
 * occupied is not stored but read from the child nodes, so the check must come before the new
 * parent is set.
 */
#include "game/world/IOChair.h"

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/world/ChairLine.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IOChair, "IOChair")

namespace Core::Enitites {

using engine::Vector3;

void IOChair::Init() {
    id = ID::CHAIR;
    onReleaseFilter.AddInteractors({ID::GROUND, ID::WALL});
    if (!releasedClip) releasedClip = engine::AudioClip::Load("Audio/drop");
}

bool IOChair::IsOccupied() {
    // Looks at direct children only; those without an IObject, such as plain pictures, do not fill
    // the seat.
    for (size_t i = 0; i < node()->childCount(); ++i)
        if (node()->GetChild(i)->GetComponent<IObject>() != nullptr) return true;
    return false;
}

bool IOChair::OnHandleInteractee(IObject* interactee) {
    if (IsOccupied() || (characterOnly && interactee->id != ID::CHARACTER)) return false;
    const float seatY = node()->TransformPoint(baseLine).y;
    interactee->SetParent(this, nullptr);
    // The seat height goes to world space to find where the object's bottom would touch it, and
    // the resulting y comes back to local space. With a ChairLine instead, baseLine.y 1.0 and
    // restingLine 0.3 give y 0.7.
    Vector3 target(baseLine.x,
                   node()->InverseTransformPoint(interactee->PositionAfterSettingBottom(seatY)).y,
                   baseLine.z);
    // An object with a seat line sits on it, whatever the size of its body.
    if (auto* line = interactee->GetComponent<ChairLine>())
        target.y = baseLine.y - line->restingLine;
    interactee->MoveTo(target, std::nullopt, true);
    PlaySound(releasedClip.get(), true, false);
    return true;
}

IObject* IOChair::OnPointerDown(engine::Vector2 worldPoint, int pointerId) {
    // A fixed chair declines the press before the base class can act on it.
    if (isStatic) return nullptr;
    return IObject::OnPointerDown(worldPoint, pointerId);
}

void IOChair::VisitFields(engine::FieldVisitor& v) {
    IObject::VisitFields(v);
    v.Field("characterOnly", characterOnly);
    v.Field("baseLine", baseLine);
}

void IOChair::DumpState(nlohmann::json& out) const {
    IObject::DumpState(out);
    // IsOccupied is not const; the same rule, read-only.
    bool occupied = false;
    for (size_t i = 0; i < node()->childCount(); ++i)
        occupied = occupied || node()->GetChild(i)->GetComponent<IObject>() != nullptr;
    out["occupied"] = occupied;
}

}  // namespace Core::Enitites
