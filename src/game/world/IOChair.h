// A chair: a draggable piece of furniture that seats one object on its seat line. A character
// put on it sits down by itself.
#pragma once

#include "engine/core/Math.h"
#include "game/core/IObject.h"

namespace Core::Enitites {

class IOChair : public IObject {
public:
    /// Seats characters (kind CHARACTER) only.
    bool characterOnly = false;
    /// The seat line in the chair's local space: y where the seated object's bottom (or its
    /// ChairLine) rests, x the seat position, z the seated object's local depth.
    engine::Vector3 baseLine;

    /// Kind CHAIR; filter GROUND, WALL; the released sound defaults to "Audio/drop".
    void Init() override;
    /// Seats the object on the seat line; refuses when occupied, or when `characterOnly` and
    /// the object is not a character.
    bool OnHandleInteractee(IObject* interactee) override;
    /// A static chair cannot be picked up (no object); otherwise as any object.
    IObject* OnPointerDown(engine::Vector2 worldPoint, int pointerId) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// True while any direct child of the chair carries an IObject.
    virtual bool IsOccupied();
};

}  // namespace Core::Enitites
