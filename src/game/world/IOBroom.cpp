/*
 * Runs a press-and-hold control as a small state machine on `holding_` and `sweeping_`. A press
 * starts the hold, Update advances its clock and the ring, and a full hold switches to the sweep,
 * whose routine asks the installed rooms' keeper to tidy up. Lifting the finger early, or
 * wandering too far, goes through EndHold, which puts clock, ring and picture back. `pointer_`
 * ties drag and release to the finger that began the hold.
 */
#include "game/world/IOBroom.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/scene/Serialization.h"
#include "game/core/ID.h"
#include "game/core/RoomKeeping.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IOBroom, "IOBroom")

namespace Core::Enitites {

using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float DEGREES = 3.14159265f / 180.0f;
// How a dash looks before and after the hold reaches it.
constexpr float DIM_ALPHA = 0.45f;
constexpr float DIM_SCALE = 1.0f;
constexpr float LIT_SCALE = 1.35f;

void Problem(const IOBroom& broom, const std::string& text) {
    engine::Log::Error(broom.node()->Path() + " (IOBroom): " + text);
}
}  // namespace

void IOBroom::Init() {
    id = ID_Supermarket::SIMPLETAP;
    isStatic = true;
    onRelease = false;
    if (!picture) picture = node()->Find("Picture");
    // The last resort is the broom's own node, so the Wiggle lookup below has a node to search
    // from.
    if (!picture) picture = node();
    animator_ = GetComponent<engine::Animator>();
    wiggle_ = picture->GetComponentInChildren<::Core::Wiggle>();
    if (!wiggle_) Problem(*this, "no Wiggle on its picture; a tap does nothing");
    whooshClip_ = engine::AudioClip::Load("Audio/tidy whoosh");
    if (!ringDash) Problem(*this, "no ringDash picture; a hold shows no ring");
    MakeRing();
}

void IOBroom::MakeRing() {
    // Does nothing once the ring exists, so a repeated call cannot add a second set of dashes.
    if (ring_ || !ringDash) return;
    ring_ = engine::Node::Create("Tidy Ring", node());
    ring_->SetLocalPosition(Vector3(ringCentre.x, ringCentre.y, -0.3f));
    for (int k = 0; k < RING_DASHES; ++k) {
        // Clockwise from the top, each dash along the circle.
        const float a = (90.0f - 360.0f * static_cast<float>(k) / RING_DASHES) * DEGREES;
        engine::Node* dash = engine::Node::Create("Dash " + std::to_string(k + 1), ring_.get());
        dash->SetLocalPosition(Vector3(RING_RADIUS * std::cos(a), RING_RADIUS * std::sin(a), 0.0f));
        // The quarter turn lays the dash along the circle: the first one sits at 90 degrees and is
        // turned to 180, the fourth sits at 0 degrees and is turned to 90.
        dash->SetLocalRotation(a / DEGREES + 90.0f);
        auto* r = dash->AddComponent<engine::SpriteRenderer>();
        r->sprite = ringDash;
        r->sortingOrder = 45;
        dashes_.emplace_back(r);
    }
    ring_->SetActive(false);
}

void IOBroom::ShowRing(float progress) {
    if (!ring_) return;
    ring_->SetActive(true);
    // Rounds down, so a dash lights only when its whole share is reached: progress 0.25 lights 3
    // of 12. The tiny addition keeps a product that lands just under a whole number from losing a
    // dash.
    const int lit = static_cast<int>(std::floor(progress * RING_DASHES + 1e-4f));
    for (int k = 0; k < static_cast<int>(dashes_.size()); ++k) {
        engine::SpriteRenderer* r = dashes_[k].get();
        if (r == nullptr) continue;
        const bool on = k < lit;
        r->color.a = on ? 1.0f : DIM_ALPHA;
        const float s = on ? LIT_SCALE : DIM_SCALE;
        r->node()->SetLocalScale(Vector3(s, s, 1.0f));
    }
}

float IOBroom::HoldProgress() const {
    // `holding_` is already cleared when the sweep starts, so without this case the progress would
    // fall back to 0 during it.
    if (sweeping_) return 1.0f;
    return holding_ ? std::clamp(held_ / HOLD_SECONDS, 0.0f, 1.0f) : 0.0f;
}

IObject* IOBroom::OnPointerDown(Vector2 worldPoint, int pointerId) {
    if (sweeping_) return this;  // the tidy-up is on its way; nothing more to start
    if (holding_) return nullptr;
    holding_ = true;
    pointer_ = pointerId;
    start_ = worldPoint;
    held_ = 0.0f;
    ShowRing(0.0f);
    return this;
}

IObject* IOBroom::OnPointerDrag(Vector2 worldPoint, int pointerId) {
    if (pointerId != pointer_) return sweeping_ ? this : nullptr;
    // `pointer_` is kept when the hold ends here, so the same finger still belongs to the broom
    // until it lifts, and its release does not wiggle.
    if (holding_ && Vector2::Distance(worldPoint, start_) > MOVE_TOLERANCE) EndHold();
    return this;
}

IObject* IOBroom::OnPointerUp(Vector2, int pointerId) {
    if (pointerId != pointer_) return sweeping_ ? this : nullptr;
    pointer_ = EMPTY;
    if (!holding_) return this;  // wandered off, or swept
    EndHold();
    Wiggle();
    return this;
}

bool IOBroom::OnTap(Vector2, int) {
    // The press that ended as this tap has wiggled the broom already.
    if (!sweeping_ && wiggledOn_ != engine::Time::frameCount) Wiggle();
    return true;
}

void IOBroom::EndHold() {
    holding_ = false;
    held_ = 0.0f;
    if (ring_) ring_->SetActive(false);
    // Straightens the sway left by the hold, but leaves the rotation alone while an animation is
    // playing.
    if (picture && !(animator_ && animator_->isPlaying())) picture->SetLocalRotation(0.0f);
}

void IOBroom::Wiggle() {
    wiggledOn_ = engine::Time::frameCount;
    if (wiggle_) wiggle_->Play();
}

void IOBroom::Update() {
    if (!holding_ || sweeping_) return;
    held_ += engine::Time::unscaledDeltaTime;
    const float progress = HoldProgress();
    ShowRing(progress);
    // The broom stirs more and more as the hold comes along.
    if (picture) picture->SetLocalRotation(HOLD_SWAY * progress * std::sin(held_ * 14.0f));
    if (held_ < HOLD_SECONDS) return;
    // The hold is closed before the sweep begins, so Update stops counting and a finger lifted now
    // takes the early return in OnPointerUp instead of wiggling.
    holding_ = false;
    sweeping_ = true;
    if (picture) picture->SetLocalRotation(0.0f);
    if (animator_ && animator_->HasState("sweep")) animator_->Play("sweep");
    PlayWhoosh();
    StartRoutine(SweepRoutine());
}

engine::Routine IOBroom::SweepRoutine() {
    co_await engine::Seconds{SWEEP_SECONDS};
    engine::Log::Info("IOBroom: " + node()->name + " held: every room is tidied up");
    if (IRoomKeeping* keeping = IRoomKeeping::Installed()) {
        keeping->TidyUp();
    } else {
        Problem(*this, "no rooms' keeper; nothing to tidy up");
        // With no tidy-up to follow, the sweep is ended here; otherwise OnPointerDown would go on
        // refusing to start a new hold.
        sweeping_ = false;
        if (ring_) ring_->SetActive(false);
    }
}

void IOBroom::PlayWhoosh() {
    if (!whooshClip_) return;
    // The source is static and shared by all brooms; it is created at the first whoosh, on a node
    // kept across scene loads, and reused while it exists.
    if (!whooshSource) {
        engine::Node* holder = engine::Node::Create("Tidy Whoosh");
        engine::Object::DontDestroyOnLoad(holder);
        whooshSource = holder->AddComponent<engine::AudioSource>();
    }
    whooshSource->PlayOneShot(whooshClip_.get());
}

void IOBroom::OnDisable() {
    // A hold cut short by the room going away (or a pause) starts again from nothing; so does
    // a sweep whose routine the switch has ended (the rooms stay as they are).
    if (holding_ || sweeping_) EndHold();
    sweeping_ = false;
    pointer_ = EMPTY;
    IObject::OnDisable();
}

void IOBroom::VisitFields(engine::FieldVisitor& v) {
    IObject::VisitFields(v);
    engine::Visit(v, "ringDash", ringDash);
    engine::Visit(v, "picture", picture);
    v.Field("ringCentre", ringCentre);
}

void IOBroom::DumpState(nlohmann::json& out) const {
    IObject::DumpState(out);
    out["holding"] = holding_;
    out["progress"] = HoldProgress();
    out["sweeping"] = sweeping_;
}

}  // namespace Core::Enitites
