// Base of every interactive thing in a room: its body (main box collider), kind id, release
// filter, audio source, optional parent entity and the room it is registered with. Its virtual
// operations are the protocol between rooms, objects and receivers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/physics/BoxCollider2D.h"
#include "game/core/IFilter.h"
#include "game/core/SoundHold.h"

namespace Core::Systems {
class InteractiveSystem;
}

namespace Core::Enitites {

class IObject;

class IEntity : public engine::Component {
public:
    /// The no-value marker for pointer ids and instance ids.
    static constexpr int EMPTY = -999;
    /// Reads as the global sound gate: false while any reason holds entity sounds off
    /// (`SoundHold`). Only tokens change it; it cannot be assigned.
    struct SoundGate {
        operator bool() const { return SoundHold::Open(); }  // NOLINT(google-explicit-constructor)
    };
    /// While false, no entity starts a sound. Open when the program starts.
    static constexpr SoundGate soundEnabled{};
    /// Counts the changes the rooms' keeper keeps, in every room: of place (pick-ups, releases,
    /// hand-overs between entities) and of an object's kept state (a fixture switched, a
    /// vessel filled, the palette scrolled); the keeper saves once it has moved on and
    /// everything is at rest.
    static inline long placeChanges = 0;

    IEntity();
    ~IEntity() override;

    /// The kind id, assigned by the subclass's Init.
    int id = 0;
    /// The release filter; exists from construction on.
    IFilter onReleaseFilter;

    /// The body: the box collider on the entity's node, looked up on first use.
    virtual engine::BoxCollider2D* MainCollider();

    /// Per-frame hook for entities that are not draggable objects (driven by their owner).
    virtual void IEUpdate() {}
    /// One-time start-up for a room: kind, filter, parts, clips.
    virtual void Init() = 0;
    /// Right after entering a room's registry, before Init.
    virtual void OnRegistered() {}
    /// Right after leaving a room's registry.
    virtual void OnUnRegistered() {}
    /// A released object is offered; true takes it (the entity then places it).
    virtual bool OnHandleInteractee(IObject* interactee);
    /// True blocks the candidates further away, sending the object to the main ground.
    virtual bool OnObstructInteractee(IObject* interactee);
    /// This entity for its own key, else a child entity indexed in `childrenIE`, else null.
    virtual IEntity* GetIEByInstanceId(int instanceId);
    /// Attach to `parent` (hanging under `parentTransform`, or the parent's node), or detach
    /// (null) to hang directly under the room.
    virtual void SetParent(IEntity* parent, engine::Node* parentTransform);
    virtual void OnChildAttached(IEntity* child);
    virtual void OnChildRemoved(IEntity* child);
    /// Brings the entity back to a home position over frames. Base: one frame, nothing else.
    virtual engine::Routine ResetPosition();
    /// True for the floors and walls things land on by default (grounds and walls), whose
    /// hand-overs are not worth an analytics event. Base: false.
    virtual bool IsFloorOrWall() const { return false; }

    Systems::InteractiveSystem* GetISystem() const;
    /// Moves the entity to another room (unregister from the old, register with the new).
    void SetISystem(Systems::InteractiveSystem* iSys);
    /// The nearest room on this node or its ancestors.
    void SetISystem();
    /// The entity's key: the instance id of its main collider (EMPTY without one). The engine's
    /// own `GetInstanceID` keeps naming the component, so handles stay sound.
    int GetIEInstanceID();
    IEntity* Parent() const { return parent.get(); }

    float Left();
    float Right();
    float Top();
    float Bottom();
    float Width();
    float Height();

    /// Positive-area overlap of the two bodies' world boxes (touching edges do not overlap).
    bool IsOverlapAABB(IEntity* other);
    bool IsOverlapPoint(engine::Vector2 worldPoint);
    /// Where the node must be for the body's bottom edge to lie at `bottomInWorld`.
    engine::Vector3 PositionAfterSettingBottom(float bottomInWorld);

    /// Runs `action` once after one frame.
    engine::RoutineHandle LateExec(std::function<void()> action);
    /// Runs `action` once after the delay.
    engine::RoutineHandle LateExec(std::function<void()> action, engine::Seconds wait);
    /// Runs `action` once on the first frame in which the condition holds.
    engine::RoutineHandle LateExec(std::function<void()> action, engine::Until wait);

    /// "Name (Type)": how diagnostics and analytics describe an entity.
    std::string Describe() const;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
    /// An entity's geometry is its body's: without a box collider on its node it cannot work.
    std::string MissingRequirement() const override;

    // Lifecycle: the creation hook, and re-registration on (de)activation.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    /// Plays a clip through the entity's own source, gated by the global sound flag. Unforced
    /// play does not restart the clip that is still playing.
    void PlaySound(engine::AudioClip* clip, bool force, bool loop);
    void StopSound();
    engine::AudioSource* EnsureAudioSource();

    engine::Ref<Systems::InteractiveSystem> iSystem;
    /// Optional index of child entities by key; only read by GetIEByInstanceId.
    std::unique_ptr<std::map<int, engine::Ref<IEntity>>> childrenIE;
    engine::Ref<engine::AudioSource> audioSource;

private:
    engine::Routine LateExecRoutine(std::function<void()> action);
    engine::Routine LateExecRoutine(std::function<void()> action, engine::Seconds wait);
    engine::Routine LateExecRoutine(std::function<void()> action, engine::Until wait);

    engine::Ref<engine::BoxCollider2D> mainCollider;
    engine::Ref<IEntity> parent;
    engine::Ref<engine::AudioClip> audioSourceClip;
};

}  // namespace Core::Enitites
