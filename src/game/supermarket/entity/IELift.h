// The lift car: a shelf whose passengers (the characters and goods standing in it) are exactly
// its draggable children and travel with its room switch. While its door is closed the
// passengers cannot be grabbed and, its body being off, nothing can be put in.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "game/supermarket/entity/IEShelf.h"

namespace Core::Enitites {
class IOSceneSwitch;
}

namespace SuperMarket::Entity {

class IELift : public IEShelf {
public:
    /// The switch whose parcels are the passengers (scene data).
    engine::Ref<Core::Enitites::IOSceneSwitch> sceneSwitch;
    /// The objects standing in the lift.
    std::vector<engine::Ref<Core::Enitites::IObject>> iObjects;

    /// Kind LIFT; no passengers. Not the shelf's start-up: the accept sound is the scene's.
    void Init() override;
    /// Refuses an object whose bottom is below the lift's floor; otherwise stands it on the
    /// lift's line, keeps it as a passenger and hands it to the switch.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    /// A passenger that leaves stops being one, and stops being a parcel.
    void OnChildRemoved(Core::Enitites::IEntity* child) override;
    /// Turns the touch areas of all passengers, and of what they carry, on or off (the door
    /// opens or closes).
    void SetIObjectCollider(bool flag);

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// Characters and goods alike stand on the car's floor: `localY` is the floor line their
    /// bottoms rest on, not the height of their pivots.
    float PlacementY(Core::Enitites::IObject* interactee) override;
    /// A passenger stands wholly inside the car: its middle is kept half its width in from the
    /// car's sides.
    float SetPlacementRange(float pos) override;

private:
    float passengerHalfWidth_ = 0.0f;
};

}  // namespace SuperMarket::Entity
