// The room's main ground: the floor that also keeps released objects inside the room and above
// the bottom of the view. It takes every object nothing else took and never refuses.
#pragma once

#include "game/world/IEGround.h"

namespace Core::Enitites {

class IEMainGround : public IEGround {
public:
    /// The room's left and right x (the box collider on the room's own node) and the bottom of
    /// the camera view; taken once at start-up.
    float leftLimit = 0.0f;
    float rightLimit = 0.0f;
    float bottomLimit = 0.0f;
    /// The top of the camera view, taken with the bottom.
    float topLimit = 0.0f;

    /// The ground's start-up, then the three limits.
    void Init() override;
    /// Sets the depth like the plain ground, then glides an object that lies below the view or
    /// beyond the room's sides back inside (one move for both corrections). An object let go
    /// above the top of the view is first brought down inside it and released again there, so
    /// it falls to a receiver or the floor instead of staying out of sight. Always true.
    bool OnHandleInteractee(IObject* interactee) override;

    /// The x an object's pivot must have for the object to lie within the room's sides: its own
    /// when it does already; an object wider than the room goes to the left side.
    float InsideX(IObject* interactee) const;

    void DumpState(nlohmann::json& out) const override;

private:
    /// Set while an object brought down from above the view is released again.
    bool releasingFromAbove = false;
};

}  // namespace Core::Enitites
