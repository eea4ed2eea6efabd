// Fixtures fixed in place that switch between two states, each shown by its own child, when
// tapped: the general two-state fixture, the light switch, the sliding fridge door that makes
// the shelves behind it usable, the speaker that plays its tune over faded background music, the
// drinks machine's button that fills the vessel standing in it, and the lift button.
#pragma once

#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Entity {
class IELift;
class IEShelf;
class IETeaMachine;
}  // namespace SuperMarket::Entity

namespace SuperMarket::Object {

class IOTap : public IOSObject {
public:
    /// Shown while open (on); the child "open" when not set.
    engine::Ref<engine::Node> open;
    /// Shown while closed (off); the child "close" when not set.
    engine::Ref<engine::Node> close;
    /// The one of the two shown now.
    engine::Ref<engine::Node> currentState;
    /// The draggable objects attached to the fixture as entity children.
    std::vector<engine::Ref<Core::Enitites::IObject>> children;
    engine::Ref<engine::AudioClip> openClip;
    engine::Ref<engine::AudioClip> closeClip;
    /// False: switching to closed silences the fixture; true: the close sound plays.
    bool flag = false;

    /// The good's start-up; kind SIMPLETAP, static; the state objects; starts closed.
    void Init() override;
    /// A fixture is never picked up or dragged.
    Core::Enitites::IObject* OnPointerDown(engine::Vector2, int) override { return nullptr; }
    Core::Enitites::IObject* OnPointerDrag(engine::Vector2, int) override { return nullptr; }
    /// Toggles, unless an attached object under the finger takes the tap.
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;
    /// Hides the shown state, shows `state`, sounds it.
    virtual void SetCurrentState(engine::Node* state);
    void OnChildAttached(Core::Enitites::IEntity* child) override;
    void OnChildRemoved(Core::Enitites::IEntity* child) override;

    bool IsOpen() const { return currentState && currentState.get() == open.get(); }

    /// Open or closed is kept (a fridge door left open, a light left on).
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// Whether open or closed is kept; fixtures whose state is only ever momentary say no.
    virtual bool KeepsOpen() const { return true; }
    /// Kind SIMPLETAP, static, SIMPLE in the filter (every fixture's start-up).
    void FixInPlace();
    /// True when an attached object covers the point (the tap is then its own).
    bool ChildCovers(engine::Vector2 worldPos);
    /// Hides the shown state and shows `state` (no sound).
    void ShowState(engine::Node* state);
    /// The direct child `childName`, without a report when missing.
    engine::Node* FindChild(const char* childName) const;
    /// A missing state object is reported and replaced by an empty hidden child.
    void StandIn(engine::Ref<engine::Node>& slot, const char* field);
};

/// The light switch: clicks on every tap, and its "LightOn" child lights its corner.
class IOLight : public IOTap {
public:
    engine::Ref<engine::Node> LightOn;
    engine::Ref<engine::Node> LightOff;

    /// Not the fixture's start-up: its own click and state children; starts off.
    void Init() override;
    /// The click, then the fixture's tap.
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;

    void VisitFields(engine::FieldVisitor& v) override;
};

/// The sliding fridge door: open, it slides back and the shelves behind it take goods; closed,
/// the goods behind it cannot be grabbed.
class IOOpenDoor : public IOTap {
public:
    /// Local positions while open / closed.
    engine::Vector3 pos1 = {0.0f, 0.0f, 1.0f};
    engine::Vector3 pos0 = {0.0f, 0.0f, 0.0f};
    /// The shelves behind the door.
    std::vector<engine::Ref<Entity::IEShelf>> iEShelves;

    /// Not the fixture's start-up: closed, then the door's slide sounds.
    void Init() override;
    /// The fixture's switch, then the slide, its sound and (a frame later) the shelves.
    void SetCurrentState(engine::Node* state) override;

    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Routine ShelfRoutine(bool enable);
    void SetShelves(bool enable);
};

/// The speaker: on, it loops its tune and the background music fades out; off, back in.
class IOSpeakerTap : public IOTap {
public:
    /// Seconds each volume step of a fade is held.
    static constexpr float FADE_STEP_TIME = 0.2f;
    static constexpr float FADE_STEP = 0.1f;

    /// The background-music holder (tagged "Player") and its source.
    engine::Ref<engine::Node> backgroundGO;
    engine::Ref<engine::AudioSource> backgroundAudioSource;
    /// The speaker's own source, looping.
    engine::Ref<engine::AudioSource> thisAudioSource;

    /// The fixture's start-up; the background music and its own looping source.
    void Init() override;
    /// Shows the state; on: the tune loops and the background fades out; off: it fades in.
    void SetCurrentState(engine::Node* state) override;

protected:
    /// On or off is not kept: a tune that starts by itself when play begins again would be a
    /// surprise.
    bool KeepsOpen() const override { return false; }

private:
    /// The holder is looked up again until found: it may wake after the speaker.
    void FindBackground();
    engine::Routine Fade(bool out);
};

/// The drinks machine's button: a tap fills the empty vessel standing in the machine, and the
/// button switches itself back off 1.9 s later.
class IOTeaMachineTap : public IOTap {
public:
    static constexpr float SWITCH_BACK_DELAY = 1.9f;

    engine::Ref<Entity::IETeaMachine> teaMachine;

    /// The fixture's start-up; the tap sound "Audio/coffee machine".
    void Init() override;
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;
    /// Shows the state (no sound); open: fills the empty vessel in the machine.
    void SetCurrentState(engine::Node* state) override;
    /// Its state is not kept: the button is only ever on for a moment.
    bool KeepsOpen() const override { return false; }

    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Routine SwitchBack();
};

/// The lift button: each tap flips its own pictures and the lift door with the lift's body.
class IOLiftButton : public IOTap {
public:
    engine::Ref<engine::Node> LiftDoorOpen;
    engine::Ref<engine::Node> LiftDoorClosed;
    /// The lift: its box collider is enabled exactly while the door is open.
    engine::Ref<engine::Node> iELift;
    /// The IELift on `iELift`, found at start-up: its passengers' touch areas follow the door.
    engine::Ref<Entity::IELift> lift;
    /// The door picture shown.
    engine::Ref<engine::Node> currentDoor;
    /// The button's local positions while the door is open / closed.
    engine::Vector3 pos1 = {0.0f, 0.0f, 1.0f};
    engine::Vector3 pos0 = {0.0f, 0.0f, 0.0f};

    /// The fixture's start-up; the door closed; the door sound "Audio/lift sound".
    void Init() override;
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;
    void SetCurrentLiftDoor(engine::Node* door);

    bool IsDoorOpen() const { return currentDoor && currentDoor.get() == LiftDoorOpen.get(); }
    /// The lift door is kept open or closed, with the button's pictures.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// The door, not the button's own pictures, is what is kept.
    bool KeepsOpen() const override { return false; }
};

}  // namespace SuperMarket::Object
