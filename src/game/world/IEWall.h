// A back wall. An object released in front of it falls straight down: onto a raised surface
// below that accepts it, otherwise onto the floor line at the wall's foot.
#pragma once

#include <vector>

#include "engine/physics/Physics2D.h"
#include "game/core/IEntity.h"

namespace Core::Enitites {

/// Settings of the wall's downward cast: the layers it looks at.
struct RaycastFilter2D {
    int layerMask = engine::Physics2D::AllLayers;
};

class IEWall : public IEntity {
public:
    /// At most this many hits are examined per drop.
    static constexpr int RAYCAST_HITS = 10;

    /// Size the body is given at start-up (offset zero).
    float width = 50.0f;
    float height = 50.0f;
    /// How far in front of the wall a dropped object lands: landing z = wall z − depth.
    float depth = 50.0f;
    /// Restricted at start-up to the interactable layer ("Layer_8").
    RaycastFilter2D filter2D;
    /// Reused by every drop; allocated at start-up.
    std::vector<engine::RaycastHit2D> raycastHits;

    /// Kind, body size, cast filter and hit buffer.
    void Init() override;
    /// Refuses an object whose bottom is below the wall's bottom edge; otherwise drops it.
    bool OnHandleInteractee(IObject* interactee) override;
    bool IsFloorOrWall() const override { return true; }

    void VisitFields(engine::FieldVisitor& v) override;

    /// Casts straight down from the object's pivot on `layerMask` (at most `hits.size()` hits,
    /// nearest first) and offers the object to the raised surfaces of `room` below whose kinds
    /// its filter names, skipping the floor. True when one of them took it.
    static bool OfferToSurfaceBelow(Systems::InteractiveSystem* room, IObject* interactee,
                                    std::vector<engine::RaycastHit2D>& hits, int layerMask);

protected:
    /// Casts down from the object's pivot and offers it, nearest first, to the raised surfaces
    /// that its filter accepts; when none takes it, drops it to the wall's foot. Always true.
    virtual bool HandleGroundBelow(IObject* interactee);
};

}  // namespace Core::Enitites
