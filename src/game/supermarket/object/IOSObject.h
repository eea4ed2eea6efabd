// Base of every supermarket good and tap-operated fixture: the supermarket release filter, the
// start position a trashed good comes back to, two poses (a picture and a body shape each) that
// receivers switch and a pick-up resets, the drawing-order reset on pick-up and a tap sound.
#pragma once

#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "game/supermarket/object/HeldLook.h"
#include "game/world/IOSimple.h"

namespace SuperMarket::Object {

class IOSObject : public Core::Enitites::IOSimple {
public:
    /// Seconds a trashed good stays hidden before it comes back.
    static constexpr float RETURN_DELAY = 5.0f;
    /// Where a trashed good waits: below the visible room, far behind it.
    static constexpr float PARK_Y = -25.0f;
    static constexpr float PARK_Z = 10.0f;

    /// Pose shape holders: children whose box collider's offset and size are the body shape
    /// of pose 1 and pose 2. Set by subclasses with poses.
    engine::Ref<engine::Node> Collider1;
    engine::Ref<engine::Node> Collider2;
    /// Pose pictures; set by subclasses with poses.
    engine::Ref<engine::Sprite> sprite1;
    engine::Ref<engine::Sprite> sprite2;
    /// The good's own sprite renderer, found at start-up (may be absent).
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    /// The body the poses reshape; set by subclasses with poses.
    engine::Ref<engine::BoxCollider2D> boxCollider2D;
    /// World position at start-up: where a trashed good comes back.
    engine::Vector3 initPos;
    /// Parent node at start-up.
    engine::Ref<engine::Node> origParent;
    /// Set: shelves place the good silently.
    bool acceptSound = false;
    /// Set: a good swallowed by the dustbin never comes back.
    bool cannotGoInDustBin = false;
    /// Holds other goods: keeps its drawing order when picked up.
    bool isContainer = false;
    engine::Ref<engine::AudioClip> tapClip;
    /// The good's own sorting group, found at start-up (may be absent).
    engine::Ref<engine::SortingGroup> sortingGroup;

    /// Kind SIMPLE; the supermarket filter; records the start position and parent. Does not
    /// run the plain simple object's start-up.
    void Init() override;

    /// Pose 1 (the free pose) / pose 2 (set by stands): picture and body shape. Nothing
    /// changes without a sprite renderer.
    virtual void SetSprite1();
    virtual void SetSprite2();
    /// What eating or trashing does to the good. Base: hides it.
    virtual void OnConsume();
    /// Swallowed: consumed, and unless `cannotGoInDustBin`, back at the start 5 s later (the
    /// return runs on the room, since a hidden good cannot run routines). True.
    bool OnTrashed() override;
    /// Parks the good below the room at once; 5 s later shows it at `initPos`, detached, and
    /// releases it there so it settles onto what lies below.
    engine::Routine ResetPosition() override;
    /// Fixes or frees the good in place (scene bindings).
    void SetStatic(bool status);

    /// The pose (1 or 2, whichever the good shows) is kept with the place.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;
    /// Not at rest while eaten or trashed and waiting to come back, nor while it grows or
    /// shrinks back from being held.
    bool IsAtRest() const override;
    /// The true scale is back before the release; the held look shrinks back after it.
    Core::Enitites::IObject* OnPointerUp(engine::Vector2 worldPoint, int pointerId) override;
    /// The drag follow, then the held look (growing while held, shrinking back after).
    void IUpdate() override;
    /// Leaving the room or hidden: the held look is over at once.
    void OnUnRegistered() override;
    /// The held look: grown and shadowed while a finger holds the good.
    const HeldLook& Held() const { return held_; }

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// Free pose, the pick-up itself, scale back to 1 and (unless a container) drawing order 0.
    void OnSelected() override;
    /// Copies the holder's shape into `boxCollider2D`, when both exist (and into the touch
    /// area of a good whose touch area follows its poses).
    virtual void SetCollider1();
    virtual void SetCollider2();

    /// Copies the box shape (offset, size) of the collider on `holder` into `target`; false
    /// when either is missing.
    static bool CopyShape(engine::Node* holder, engine::BoxCollider2D* target);
    /// The direct child called `childName`; when missing, logs one line naming this good and
    /// what goes without it.
    engine::Node* RequireChild(const std::string& childName, const std::string& consequence);
    /// One error line naming this good's node: "<path>: <text>".
    void LogSceneProblem(const std::string& text) const;
    /// Start-up of a good with two poses: the renderer and body on its node, the shape holders
    /// found as direct children `holder1` and `holder2`, the pictures given; each missing piece
    /// is reported once (the pose then changes without it). Returns the collider of the child
    /// "TouchCollider", the touch area that follows the pose (null when missing).
    engine::BoxCollider2D* SetUpPoses(engine::Sprite* picture1, const char* picture1Field,
                                      const char* holder1, engine::Sprite* picture2,
                                      const char* picture2Field, const char* holder2);
    /// The touch area that follows the poses' shapes (set by SetUpPoses), or none.
    engine::Ref<engine::BoxCollider2D> poseTouchArea;
    /// Starts the return to the start (`ResetPosition`) on the room; without an active room
    /// the good cannot come back, which is reported.
    void StartReturn();
    /// Makes the good visible again when it comes back. Base: shows its node.
    virtual void OnReturning();

private:
    /// From the parking below the room until the good is back at its start.
    bool returning_ = false;
    HeldLook held_;
};

}  // namespace SuperMarket::Object
