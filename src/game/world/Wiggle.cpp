#include "game/world/Wiggle.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "game/core/IEntity.h"

ENGINE_REGISTER_COMPONENT(Core::Wiggle, "Wiggle")
ENGINE_REGISTER_COMPONENT(Core::WiggleOnClick, "WiggleOnClick")
ENGINE_REGISTER_COMPONENT(Core::Sway, "Sway")

namespace Core {

using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float PI = 3.14159265f;
constexpr float DEG = PI / 180.0f;
// What is left of a swing when its time is up (before the closing fade): 2 %.
constexpr float LEFT_AT_END = 0.02f;
// The closing fade takes this last share of the wiggle.
constexpr float FADE_SHARE = 0.25f;
// The squash swings this much faster than the turn, so the two do not look like one motion.
constexpr float SQUASH_RATE = 1.5f;

Vector2 Turned(Vector2 p, float degrees) {
    const float c = std::cos(degrees * DEG);
    const float s = std::sin(degrees * DEG);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}
}  // namespace

void PoseAboutPivot(engine::Node& node, const RestPose& rest, Vector2 pivot, float degrees,
                    float sx, float sy) {
    const Vector3 scale(rest.scale.x * sx, rest.scale.y * sy, rest.scale.z);
    // Where the pivot lies in the parent at rest, and where the new pose would put it.
    const Vector2 atRest = Turned({pivot.x * rest.scale.x, pivot.y * rest.scale.y}, rest.rotation);
    const Vector2 posed = Turned({pivot.x * scale.x, pivot.y * scale.y}, rest.rotation + degrees);
    node.SetLocalScale(scale);
    node.SetLocalRotation(rest.rotation + degrees);
    node.SetLocalPosition(Vector3(rest.position.x + atRest.x - posed.x,
                                  rest.position.y + atRest.y - posed.y, rest.position.z));
}

// --- Wiggle -----------------------------------------------------------------------------------

float Wiggle::Gamma() const {
    return duration > 0.0f ? -std::log(LEFT_AT_END) / duration : 0.0f;
}

float Wiggle::Window(float t) const {
    const float fadeStart = duration * (1.0f - FADE_SHARE);
    if (t <= fadeStart) return 1.0f;
    if (t >= duration) return 0.0f;
    const float u = (t - fadeStart) / (duration - fadeStart);
    return 0.5f + 0.5f * std::cos(u * PI);
}

float Wiggle::KickSpeed(float omega) const {
    // From rest, x(t) = v/omega e^(−γt) sin(omega t) peaks where tan(omega t) = omega/γ.
    const float gamma = Gamma();
    if (omega <= 0.0f) return 0.0f;
    const float tPeak = std::atan2(omega, gamma) / omega;
    const float peak = std::exp(-gamma * tPeak) * std::sin(omega * tPeak) / omega;
    return peak > 0.0f ? 1.0f / peak : 0.0f;
}

float Wiggle::Channel::At(float t, float gamma) const {
    if (omega <= 0.0f) return 0.0f;
    return std::exp(-gamma * t) *
           (x0 * std::cos(omega * t) + (v0 + gamma * x0) / omega * std::sin(omega * t));
}

float Wiggle::SwingAt(float t) const {
    Channel c;
    c.omega = duration > 0.0f ? 2.0f * PI * wobbles / duration : 0.0f;
    c.v0 = KickSpeed(c.omega);
    return c.At(t, Gamma()) * Window(t);
}

void Wiggle::Play() {
    if (!(duration > 0.0f) || !std::isfinite(duration)) return;
    const float omega = 2.0f * PI * std::max(wobbles, 0.0f) / duration;
    if (wiggling_) {
        // Again from where it is now: the displacement carries on, the tap gives a fresh push.
        const float gamma = Gamma();
        const float w = Window(elapsed_);
        swing_.x0 = swing_.At(elapsed_, gamma) * w;
        squash_.x0 = squash_.At(elapsed_, gamma) * w;
    } else {
        engine::Node* n = node();
        rest_ = {n->localPosition(), n->localRotation(), n->localScale()};
        swing_.x0 = squash_.x0 = 0.0f;
    }
    swing_.omega = omega;
    squash_.omega = omega * SQUASH_RATE;
    swing_.v0 = KickSpeed(swing_.omega);
    squash_.v0 = KickSpeed(squash_.omega);
    elapsed_ = 0.0f;
    wiggling_ = true;
    if (wiggleClip && Enitites::IEntity::soundEnabled) {
        if (!source_) {
            source_ = GetComponent<engine::AudioSource>();
            if (!source_) source_ = node()->AddComponent<engine::AudioSource>();
        }
        source_->PlayOneShot(wiggleClip.get());
    }
    Pose(0.0f);
}

void Wiggle::Update() {
    if (!wiggling_) return;
    elapsed_ += engine::Time::deltaTime;
    if (elapsed_ >= duration) {
        Rest();
        return;
    }
    Pose(elapsed_);
}

void Wiggle::Pose(float t) {
    const float gamma = Gamma();
    const float w = Window(t);
    const float turn = amplitude * swing_.At(t, gamma) * w;
    // The squash starts by pressing the thing down onto its pivot.
    const float q = squash * squash_.At(t, gamma) * w;
    PoseAboutPivot(*node(), rest_, pivot, turn, 1.0f + q, 1.0f - q);
}

void Wiggle::Rest() {
    wiggling_ = false;
    elapsed_ = 0.0f;
    engine::Node* n = node();
    n->SetLocalPosition(rest_.position);
    n->SetLocalRotation(rest_.rotation);
    n->SetLocalScale(rest_.scale);
}

void Wiggle::OnDisable() {
    // A room left mid-wiggle must not keep the thing tilted.
    if (wiggling_) Rest();
}

void Wiggle::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("amplitude", amplitude);
    v.Field("squash", squash);
    v.Field("duration", duration);
    v.Field("wobbles", wobbles);
    v.Field("pivot", pivot);
    engine::Visit(v, "wiggleClip", wiggleClip);
}

void Wiggle::DumpState(nlohmann::json& out) const {
    out["wiggling"] = wiggling_;
}

// --- WiggleOnClick ----------------------------------------------------------------------------

void WiggleOnClick::OnPointerClick(engine::PointerEventData&) {
    if (Wiggle* w = GetComponent<Wiggle>()) w->Play();
}

// --- Sway -------------------------------------------------------------------------------------

float Sway::AngleAt(float t) const {
    if (!(period > 0.0f)) return 0.0f;
    return amplitude * std::sin(2.0f * PI * (t / period + phase));
}

void Sway::OnEnable() {
    engine::Node* n = node();
    restPosition_ = n->localPosition();
    restRotation_ = n->localRotation();
    elapsed_ = 0.0f;
    posed_ = true;
}

void Sway::Update() {
    if (!posed_) return;
    elapsed_ += engine::Time::deltaTime;
    // Long runs stay precise: the angle repeats every period.
    if (period > 0.0f && elapsed_ >= period) elapsed_ = std::fmod(elapsed_, period);
    engine::Node* n = node();
    const RestPose rest{restPosition_, restRotation_, n->localScale()};
    PoseAboutPivot(*n, rest, pivot, AngleAt(elapsed_), 1.0f, 1.0f);
}

void Sway::OnDisable() {
    if (!posed_) return;
    posed_ = false;
    node()->SetLocalPosition(restPosition_);
    node()->SetLocalRotation(restRotation_);
}

void Sway::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("amplitude", amplitude);
    v.Field("period", period);
    v.Field("phase", phase);
    v.Field("pivot", pivot);
}

void Sway::DumpState(nlohmann::json& out) const {
    out["angle"] = AngleAt(elapsed_);
}

}  // namespace Core
