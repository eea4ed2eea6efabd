// An entity a child can touch and drag: its touch area, the per-frame drag follow, selection
// effects, hovering over possible receivers, the release protocol that hands it to the entity
// under it, taps, and the eased moves and falls that receivers use to place it.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/physics/BoxCollider2D.h"
#include "game/core/IEntity.h"
#include "game/library/LerpFunction.h"

namespace Core::Enitites {

/// Settings of the body overlap query.
struct ContactFilter2D {
    bool useTriggers = false;
};

class IObject : public IEntity {
public:
    /// Visits candidates in order; return true to stop.
    using EntityVisitor = std::function<bool(IEntity*)>;

    static constexpr int COLLIDER_BUFFER = 50;
    /// Two neighbouring colliders closer in z than this are ordered by distance instead.
    static constexpr float Z_RUN = 0.07f;
    /// Progress at which a bounce-out first touches its target (4/11).
    static constexpr float GROUND_HIT_PROGRESS = 0.36363637f;

    IObject();
    ~IObject() override;

    /// Fixed in place: takes pointers and taps, never follows, lifts or detaches; ignores
    /// releases.
    bool isStatic = false;
    /// Released once when the room first runs, so placed objects settle.
    bool onRelease = true;
    engine::Vector2 offset;
    engine::Vector2 speed;
    engine::Vector2 prevPos;
    engine::Vector2 currPos;
    engine::Vector2 touchPoint;
    engine::Vector2 speedMultiplier = {10.0f, 10.0f};
    int draggingPointerId = EMPTY;
    std::vector<engine::BoxCollider2D*> colliders;
    ContactFilter2D contactFilter;
    engine::RoutineHandle moveRoutine;
    engine::Ref<engine::AudioClip> pickClip;
    engine::Ref<engine::AudioClip> groundHitClip;
    engine::Ref<engine::AudioClip> releasedClip;
    engine::Ref<engine::BoxCollider2D> touchCollider;
    engine::Ref<IEntity> hoverInteractor;
    /// Set by the rooms' keeper on an object it put back where the child left it: the room's
    /// first frame then does not release it again.
    bool placeRestored = false;
    /// The node this object was copied from during play (a gift box from its template, a
    /// banknote from the cash machine's); none for an object of the scene file. The rooms'
    /// keeper makes it again from there when play starts again.
    engine::Ref<engine::Node> madeFrom;

    /// 1 when `other` lies farther from the camera (greater z), else −1; never 0.
    virtual int CompareTo(IObject* other);
    /// Per-frame update from the room. Base: the drag follow.
    // NOLINTNEXTLINE(bugprone-virtual-near-miss): IUpdate and IEntity::IEUpdate are two hooks
    virtual void IUpdate();
    /// Moves the node and reports the move (hover); used by the drag follow, the lift to the
    /// drag depth, falls and the floor.
    virtual engine::Vector3 OnPositionUpdate(engine::Vector3 newPosition);
    /// The touch collider's instance id (created when missing): the key in `iObjects`.
    virtual int GetTouchableInstanceID();
    virtual IObject* OnPointerDown(engine::Vector2 worldPoint, int pointerId);
    virtual IObject* OnPointerDrag(engine::Vector2 worldPoint, int pointerId);
    virtual IObject* OnPointerUp(engine::Vector2 worldPoint, int pointerId);
    /// Hands the object to a receiver (the release protocol).
    virtual void OnReleased();
    /// While held over `interactor` (which passes the filter): true claims it.
    virtual bool OnHover(IEntity* interactor);
    virtual bool OnTap(engine::Vector2 worldPoint, int pointerId);
    /// Click-move-click play: a click on this fixed object ends; what should the pointer hold
    /// now? Base: nothing (the click ends as usual). The palette pulls the clicked copy out.
    virtual IObject* PickForClick(engine::Vector2 worldPoint, int pointerId);
    /// Offers this object to a receiver.
    virtual bool OnHandleInteractor(IEntity* intercator);
    virtual void PlayGroundHitSound();
    virtual void PlayPickSound();
    /// What the rooms' keeper stores of this object besides its place (a pose, a state).
    /// Base: nothing.
    virtual void KeepState(nlohmann::json& out) const;
    /// Takes back what `KeepState` stored, after every place has been restored. Base: nothing.
    virtual void RestoreState(const nlohmann::json& in);
    /// True when the object lies where it will stay: not held and not gliding or falling.
    virtual bool IsAtRest() const;

    /// Glide to `newPos` (parent's local space when `isLocal`); no description: linear, about
    /// 0.2 s, one step per frame, no sound.
    void MoveTo(engine::Vector3 newPos, std::optional<Library::LerpFunction> lerpFunction = {},
                bool isLocal = false);
    /// Brings the body's bottom to `worldBotton` at depth `zOrder`: a fall with one bounce when
    /// the drop is longer than 2 units, else the short glide. With `x`, the pivot ends at that x
    /// (the fall drifts there in its first half).
    void DropTo(float worldBotton, float zOrder, std::optional<float> x = std::nullopt);

    /// The registered entities whose bodies overlap this body, nearest first.
    void GetCastedInteractors(const EntityVisitor& visit);

    engine::Vector3 Position() const;
    void Position(engine::Vector3 p) { OnPositionUpdate(p); }
    engine::Vector3 LocalPosition() const;
    void LocalPosition(engine::Vector3 p);
    engine::Vector3 LocalScale() const;
    void LocalScale(engine::Vector3 s);
    bool IsSelected() const { return draggingPointerId != EMPTY; }
    /// The collider of the direct child "TouchCollider"; created on Layer_9 when missing.
    engine::BoxCollider2D* TouchCollider();

    /// The single-bounce curve of a fall: lands at value 0.5, rises one unit away from the
    /// landing direction, lands again at 1.
    static float EaseOutSingleBounce(float start, float end, float value);

    void OnRegistered() override;
    void OnUnRegistered() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
    void Awake() override;

protected:
    virtual void OnSelected();
    virtual void OnMoved(engine::Vector2 move);

private:
    engine::Routine LiftRoutine();
    engine::Routine GlideRoutine(engine::Vector3 newPos, std::optional<Library::LerpFunction> lerp,
                                 bool isLocal);
    engine::Routine FallRoutine(engine::Vector3 target);
};

}  // namespace Core::Enitites
