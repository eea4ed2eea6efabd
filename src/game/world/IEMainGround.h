// The room's main ground: the floor that also keeps released objects inside the room and above
// the bottom of the view. It takes every object nothing else took and never refuses.
#pragma once

#include "game/world/IEGround.h"

namespace Core::Enitites {

class IEMainGround : public IEGround {
public:
    /// The room's left and right x (its box collider) and the bottom of the camera view; taken
    /// once at start-up.
    float leftLimit = 0.0f;
    float rightLimit = 0.0f;
    float bottomLimit = 0.0f;

    void Init() override;
    /// Sets the depth like the plain ground, then glides the object back inside the limits.
    bool OnHandleInteractee(IObject* interactee) override;
};

}  // namespace Core::Enitites
