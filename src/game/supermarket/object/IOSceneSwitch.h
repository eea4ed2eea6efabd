// Room switches: a fixed object that makes another room the active one and carries along the
// objects travelling with it (its parcels: what stands in the lift, who rides the escalator).
// The lift's switch also closes the lift first, silences the speakers, restores the music and
// keeps the camera's horizontal view. The lift's floor buttons choose where it goes.
#pragma once

#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/core/IObject.h"
#include "game/supermarket/object/IOTap.h"

namespace Core::Systems {
class InteractiveSystem;
}

namespace Core::Enitites {

class IOSceneSwitch : public IObject {
public:
    /// The room to switch to (scene data).
    engine::Ref<Systems::InteractiveSystem> targetScene;
    /// Where parcels are put in the target room (scene data).
    engine::Ref<engine::Node> spawnPoint;
    /// The objects carried on the next switch, in the order they were sent.
    std::vector<engine::Ref<IObject>> parcels;
    /// Scene binding: a tap on the switch operates it (the escalator's sign).
    bool switchOnTap = false;
    /// Scene binding: the target room opens looking at the spawn point (one frame after the
    /// switch), so that the child sees the parcels arrive.
    bool showSpawnPoint = false;

    /// Fixed in place; no parcels. No kind, no filter.
    void Init() override;
    /// Adds an object to the next trip (once).
    void SendParcel(IObject* parcel);
    /// Takes an object off the next trip (it left the lift or the escalator).
    void RemoveParcel(IObject* parcel);
    bool OnTap(engine::Vector2 worldPoint, int pointerId) override;
    /// Opens the target room and brings the parcels to its spawn point, where they settle.
    virtual void Switch();
    /// Every entity on `iEntity`'s node and below finds its room again from its new parents.
    virtual void SetISystemRecursisvely(IEntity* iEntity);

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// True when the target room and the spawn point are there; otherwise one line naming the
    /// switch and what it misses.
    bool CanSwitch() const;
    /// Steps 2–4 of a switch: the target room becomes active and each live parcel leaves its
    /// carrier, moves into that room at the spawn point (depth 0) and is released there.
    /// `liftWay`: touch areas back on and positions set directly (the lift's way).
    void CarryParcels(bool liftWay);
};

}  // namespace Core::Enitites

namespace SuperMarket::Object {

class IOSceneSwitch_D : public Core::Enitites::IOSceneSwitch {
public:
    /// Seconds the lift waits with its door closed before it goes.
    static constexpr float CLOSING_WAIT = 1.0f;

    /// The camera x handed to the target room; overwritten by each switch.
    float x = 0.0f;
    /// The lift's door button (scene data).
    engine::Ref<IOLiftButton> liftButton;
    /// The room the switch stands in.
    engine::Ref<Core::Systems::InteractiveSystem> currentScene;
    /// The background-music holder (tagged "Player") and its source.
    engine::Ref<engine::Node> backgroundGO;
    engine::Ref<engine::AudioSource> backgroundAudioSource;
    /// Every speaker of the scene, in every room, active or not.
    std::vector<engine::Ref<IOSpeakerTap>> speakerTaps;

    /// The switch's start-up; the music, the speakers and its own room.
    void Init() override;
    /// Sends the lift: an open door is closed first and the lift goes 1 s later.
    void CheckBeforeSceneSwitch();
    /// The switch with the lift's extras: music at full volume, speakers off, camera x kept.
    void SwitchDownRight();
    /// As the general switch, without the analytics event, touch areas back on.
    void Switch() override;
    /// As the general version; the carried objects are not released again by the new room.
    void SetISystemRecursisvely(Core::Enitites::IEntity* iEntity) override;
    /// True from the moment the lift is sent until it has gone.
    bool IsSending() const { return sending_; }
    /// Its room left while the door was closing (the escalator, say): the trip is off, and the
    /// lift can be sent again when the child comes back.
    void OnDisable() override;

    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Routine Closing();
    void FindSpeakers();
    bool sending_ = false;
};

/// A floor button inside the lift: a tap lights it and sends the lift to its floor.
class IOLiftFloorButton : public IOTap {
public:
    /// The lift's switch this button sends (scene data).
    engine::Ref<IOSceneSwitch_D> sceneSwitch;
    /// The floor it sends the lift to, and where the lift's load arrives there (scene data).
    engine::Ref<Core::Systems::InteractiveSystem> targetScene;
    engine::Ref<engine::Node> spawnPoint;

    /// The fixture's start-up; its press sound "Audio/button".
    void Init() override;
    /// Back in its room the button is unlit again.
    void OnRegistered() override;
    /// Lights up and sends the lift, unless the lift is already on its way.
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;

    void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace SuperMarket::Object
