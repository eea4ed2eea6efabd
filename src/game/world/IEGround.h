// The floor: maps the height at which an object stands on it to a depth, so that objects
// lower on the screen are drawn in front. Every room has one as its main ground.
#pragma once

#include "game/core/RoomNeighbours.h"
#include "game/world/IEGroundSurface.h"

namespace Core::Enitites {

class IEGround : public IEGroundSurface, public Systems::RoomGround {
public:
    /// Size the body is given at start-up (offset zero).
    float width = 50.0f;
    float height = 50.0f;
    /// z difference between the front (bottom) edge and the back (top) edge; 0 or less takes
    /// the body's height as placed in the editor.
    float depth = 50.0f;
    /// z at the front edge: the ground's own z minus `depth`.
    float startZ = 0.0f;

    /// Kind, depth span and front depth, then the body's size (the surface's start-up is not
    /// run).
    void Init() override;
    /// The depth for an object whose bottom edge is at world y `bottom` (not clamped).
    float GetZOrder(float bottom) override;
    IEntity* GroundEntity() override { return this; }
    bool IsFloorOrWall() const override { return true; }
    /// Refuses an object whose bottom is below the ground; otherwise gives it the depth of its
    /// bottom edge, keeping x and y and its parent.
    bool OnHandleInteractee(IObject* interactee) override;
    /// Moves the object in about a second onto the hit height, at the depth of its pivot.
    bool OnHandleInteracteeFromTop(IObject* interactee, engine::Vector3 raycastPoint) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
};

}  // namespace Core::Enitites
