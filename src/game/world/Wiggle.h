// A short, springy wiggle of a picture that answers a tap: a few damped swings about a pivot
// (a plant about its pot's bottom, a poster about its pin), with a squash that goes with them,
// and a sound fitting the thing. A decoration in a room is tapped through its `IODecoration`;
// on the start screen through `WiggleOnClick`. Also the gentle endless `Sway` of a hanging
// picture (the start screen's bunting). Both pose their node about the pivot and give it back
// exactly as it was when they are done.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerHandlers.h"

namespace Core {

/// A node's local pose: what a wiggle or sway starts from and gives back.
struct RestPose {
    engine::Vector3 position;
    float rotation = 0.0f;
    engine::Vector3 scale = engine::Vector3::one();
};

/// Poses `node` turned by `degrees` and scaled by (sx, sy) relative to `rest`, with the local
/// point `pivot` (node units, before scaling) staying where it is at rest.
void PoseAboutPivot(engine::Node& node, const RestPose& rest, engine::Vector2 pivot, float degrees,
                    float sx, float sy);

class Wiggle : public engine::Component {
public:
    /// The largest swing, in degrees (counter-clockwise first); 0 for a thing that only squashes.
    float amplitude = 6.0f;
    /// The largest squash: the width grows and the height shrinks by this share.
    float squash = 0.05f;
    /// Seconds from the tap until the thing is exactly at rest again.
    float duration = 0.6f;
    /// Swings within `duration`.
    float wobbles = 2.5f;
    /// The point that stays put, in the node's own units from its pivot (a pot's bottom:
    /// (0, −half the height)).
    engine::Vector2 pivot;
    /// The sound of a tap; none is fine.
    engine::Ref<engine::AudioClip> wiggleClip;

    /// Starts the wiggle and its sound; during a wiggle it starts again from where the thing is
    /// now, so nothing jumps.
    void Play();
    bool IsWiggling() const { return wiggling_; }
    /// The swing and squash (unit: `amplitude` and `squash`) `t` seconds after a tap from rest.
    /// For tests and the docs' curve.
    float SwingAt(float t) const;

    void Update() override;
    void OnDisable() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    /// One damped oscillation: where it was and how fast it went at the last tap.
    struct Channel {
        float x0 = 0.0f;
        float v0 = 0.0f;
        float omega = 0.0f;
        float At(float t, float gamma) const;
    };
    void Pose(float t);
    void Rest();
    float Gamma() const;
    /// Fades the swing out over the last part of `duration`, so it ends at rest exactly.
    float Window(float t) const;
    /// The start speed that makes a swing from rest peak at 1.
    float KickSpeed(float omega) const;

    RestPose rest_;
    Channel swing_;
    Channel squash_;
    float elapsed_ = 0.0f;
    bool wiggling_ = false;
    engine::Ref<engine::AudioSource> source_;
};

/// The start screen's way of tapping a wiggle: a click on the node's collider plays the Wiggle on
/// the same node. Not for rooms, whose room collider takes every pointer (use IODecoration).
class WiggleOnClick : public engine::Component, public engine::IPointerClickHandler {
public:
    void OnPointerClick(engine::PointerEventData& eventData) override;
};

/// An endless gentle pendulum about a pivot (the bunting hanging from the top of the view).
class Sway : public engine::Component {
public:
    /// The largest turn each way, in degrees.
    float amplitude = 0.6f;
    /// Seconds of one swing there and back.
    float period = 3.6f;
    /// Where the swing starts in its cycle (0…1), so neighbours do not move in step.
    float phase = 0.0f;
    /// The point it hangs from, in the node's own units from its pivot.
    engine::Vector2 pivot;

    /// The turn `t` seconds after the start, in degrees.
    float AngleAt(float t) const;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    // Position and turn at rest; the scale is read each frame, since a view fill may change it.
    engine::Vector3 restPosition_;
    float restRotation_ = 0.0f;
    float elapsed_ = 0.0f;
    bool posed_ = false;
};

}  // namespace Core
