// The shopping trolley: a supermarket object that is a container, so the goods in its basket
// keep their drawing order and travel with it. It goes on the floor, against a wall or into
// the lift, and rattles while it is pushed.
#pragma once

#include <vector>

#include "engine/audio/Audio.h"
#include "engine/physics/Physics2D.h"
#include "game/supermarket/object/IOSObject.h"
#include "game/world/IEWall.h"

namespace SuperMarket::Object {

class IOTrolly : public IOSObject {
public:
    static constexpr int RAYCAST_HITS = 10;
    /// Sideways movement per frame that counts as rolling.
    static constexpr float ROLLING_STEP = 0.01f;
    /// Frames without rolling after which the rattle stops.
    static constexpr int STOP_AFTER_FRAMES = 6;

    /// The downward cast's hit buffer, allocated at start-up.
    std::vector<engine::RaycastHit2D> raycastHits;
    /// The cast looks at the entities' bodies ("Layer_8") only.
    Core::Enitites::RaycastFilter2D filter2D;
    /// "Audio/trolly", loaded at start-up.
    engine::Ref<engine::AudioClip> trollySound;

    /// Not the good's start-up: kind TROLLY, filter floor, wall and lift, the sound, the cast,
    /// a container.
    void Init() override;
    /// The drag follow; while it is pushed along, its rattle (the pushing hook), which stops
    /// a few frames after the trolley stands still.
    void IUpdate() override;
    /// The pushing hook: the rattle, looping on while it is already playing.
    void IEUpdate() override;
    /// An object dropped onto the trolley itself (no filter names the trolley: goods go into
    /// its basket's container): refused below the trolley's bottom, otherwise placed below.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;

protected:
    /// Onto a raised surface below that takes it, else down to the trolley's bottom, just in
    /// front of it.
    bool HandleGroundBelow(Core::Enitites::IObject* interactee);

private:
    float lastPushedX_ = 0.0f;
    bool wasSelected_ = false;
    int stillFrames_ = 0;
};

}  // namespace SuperMarket::Object
