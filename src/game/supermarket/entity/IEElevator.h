// The escalator: a character released anywhere over it is first brought to its foot, then rides
// slowly to its top with the escalator's sound, handed on the way to the room switch that takes
// riders to the next floor. Each rider moves on its own.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "game/core/IEntity.h"
#include "game/library/LerpFunction.h"

namespace Core::Enitites {
class IOSceneSwitch;
}

namespace SuperMarket::Entity {

class IEElevator : public Core::Enitites::IEntity {
public:
    /// Frames of the glide to the foot and of the ride.
    static constexpr float TO_FOOT_STEP = 0.1f;
    static constexpr float RIDE_STEP = 0.01f;

    /// The foot and the top of the escalator (scene data; world positions).
    engine::Ref<engine::Node> moveFrom;
    engine::Ref<engine::Node> moveTo;
    /// The switch riders are handed to (scene data; may be absent).
    engine::Ref<Core::Enitites::IOSceneSwitch> sceneSwitch;
    /// "Audio/escalator", loaded at start-up.
    engine::Ref<engine::AudioClip> clip;
    /// To the foot: linear in 10 frames, then the ride starts.
    Library::LerpFunction lerpFrom;
    /// The ride: linear in 100 frames.
    Library::LerpFunction lerpTo;

    /// Kind ELEVATOR; the two curves; the sound.
    void Init() override;
    /// Takes every object that reaches it (only characters do) and brings it to the foot.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    /// At the foot: handed to the switch, the sound plays and the ride to the top starts.
    void StartElevator(Core::Enitites::IObject* iObject);
    /// At the top: nothing more happens; the rider waits to be picked up or carried.
    void OnFinish(Core::Enitites::IObject* iObject);
    /// A rider taken off the escalator no longer travels with its switch.
    void OnChildRemoved(Core::Enitites::IEntity* child) override;

    void VisitFields(engine::FieldVisitor& v) override;

private:
    /// World position that puts the object's bottom at `end`'s height, at `end`'s x and z.
    static engine::Vector3 StandingAt(Core::Enitites::IObject* o, const engine::Node& end);
};

}  // namespace SuperMarket::Entity
