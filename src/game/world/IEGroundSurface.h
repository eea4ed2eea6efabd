// A raised flat top (a table top, a platform) on which a released object can be stood: the
// object becomes the surface's child and comes to rest on its top edge.
#pragma once

#include "engine/core/Math.h"
#include "game/core/IEntity.h"

namespace Core::Enitites {

class IEGroundSurface : public IEntity {
public:
    /// Added to the top edge: the height at which a stood object's bottom rests.
    float localY = 0.0f;
    /// The local depth, in the surface's own space, of the objects stood on it.
    float localZ = 0.0f;

    /// Found by a downward cast from above: behaves exactly as a release onto the surface
    /// (through the virtual `OnHandleInteractee`); the hit point is not used.
    virtual bool OnHandleInteracteeFromTop(IObject* interactee, engine::Vector3 raycastPoint);

    void Init() override;
    /// Refuses an object whose bottom is below the surface's bottom edge; otherwise makes the
    /// surface its parent and moves it onto the top edge.
    bool OnHandleInteractee(IObject* interactee) override;

    void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace Core::Enitites
