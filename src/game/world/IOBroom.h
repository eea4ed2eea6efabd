// The broom leaning on a wall of a room: held still for a moment it tidies every room up (puts
// each back as its scene file has it), while a ring of dashes around it fills to show the hold
// coming along; a short tap only makes it wiggle with a swish. It is a fixture: never picked up.
#pragma once

#include <functional>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/render/Animator.h"
#include "engine/render/Sprite.h"
#include "game/core/IObject.h"
#include "game/world/Wiggle.h"

namespace Core::Enitites {

class IOBroom : public IObject {
public:
    /// Seconds the broom must be held still before the rooms are tidied.
    static constexpr float HOLD_SECONDS = 1.6f;
    /// How far (world units) the finger may wander while holding; farther ends the hold.
    static constexpr float MOVE_TOLERANCE = 0.35f;
    /// Seconds of the sweep between the full ring and the tidy-up, so the child sees it swept.
    static constexpr float SWEEP_SECONDS = 0.45f;
    static constexpr int RING_DASHES = 12;
    static constexpr float RING_RADIUS = 0.8f;
    /// Degrees the broom sways at most while held (growing with the hold).
    static constexpr float HOLD_SWAY = 4.0f;

    /// The picture of one dash of the ring (scene data).
    engine::Ref<engine::Sprite> ringDash;
    /// The node that carries the broom's picture; the hold's stir and the sweep turn it. The
    /// child "Picture" when not set. A tap plays the `Wiggle` on it or below it (with its sound),
    /// as every decoration answers a tap.
    engine::Ref<engine::Node> picture;
    /// Centre of the ring in the broom's local space.
    engine::Vector2 ringCentre;

    /// Fixed in place, kind SIMPLETAP; the ring (hidden); the whoosh "Audio/tidy whoosh".
    void Init() override;
    /// Never the drag follow: the broom stays where it leans.
    void IUpdate() override {}
    /// Starts a hold (a second finger is ignored); the broom keeps the pointer.
    IObject* OnPointerDown(engine::Vector2 worldPoint, int pointerId) override;
    /// A finger that wanders off the spot ends the hold.
    IObject* OnPointerDrag(engine::Vector2 worldPoint, int pointerId) override;
    /// Let go before the ring is full: the ring goes, the broom wiggles with a swish.
    IObject* OnPointerUp(engine::Vector2 worldPoint, int pointerId) override;
    /// The broom's own: a wiggle and a swish (once per press).
    bool OnTap(engine::Vector2 worldPoint, int pointerId) override;

    /// 0 to 1: how far the present hold has come.
    float HoldProgress() const;
    bool IsSweeping() const { return sweeping_; }

    /// The hold's clock (unscaled time) and the ring.
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    void OnDisable() override;

private:
    void MakeRing();
    void ShowRing(float progress);
    void Wiggle();
    void EndHold();
    /// The whoosh outlives the scene that the tidy-up loads again.
    void PlayWhoosh();
    engine::Routine SweepRoutine();

    engine::Ref<engine::Node> ring_;
    std::vector<engine::Ref<engine::SpriteRenderer>> dashes_;
    engine::Ref<engine::Animator> animator_;
    engine::Ref<::Core::Wiggle> wiggle_;
    engine::Ref<engine::AudioClip> whooshClip_;
    int pointer_ = EMPTY;
    engine::Vector2 start_;
    float held_ = 0.0f;
    bool holding_ = false;
    bool sweeping_ = false;
    long wiggledOn_ = -1;
    static inline engine::Ref<engine::AudioSource> whooshSource;
};

}  // namespace Core::Enitites
