// The floor: maps the height at which an object stands on it to a depth, so that objects
// lower on the screen are drawn in front. Every room has one as its main ground.
//
// Only what the room and the release protocol need is here: the fields, start-up, the depth
// mapping and taking a released object. The raised-surface base class (which the ground
// extends) and being found from above by a downward cast come with the surfaces and walls.
#pragma once

#include "game/core/IEntity.h"

namespace Core::Enitites {

class IEGround : public IEntity {
public:
    /// Size the body is given at start-up (offset zero).
    float width = 50.0f;
    float height = 50.0f;
    /// z difference between the front (bottom) edge and the back (top) edge; 0 or less takes
    /// the body's height as placed in the editor.
    float depth = 50.0f;
    /// z at the front edge: the ground's own z minus `depth`.
    float startZ = 0.0f;

    void Init() override;
    /// The depth for an object whose bottom edge is at world y `bottom` (not clamped).
    float GetZOrder(float bottom);
    /// Refuses an object whose bottom is below the ground; otherwise gives it the depth of its
    /// bottom edge, keeping x and y.
    bool OnHandleInteractee(IObject* interactee) override;

    void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace Core::Enitites
