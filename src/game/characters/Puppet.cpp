/*
 * Drives a character's arms, eyes and mouth by turning or switching nodes found once in Awake.
 * Each physics step compares the rig's local position with that of the step before, derives a
 * target angle for each arm and blends towards it, then advances the blink clock if blinking is
 * on. The mouth has no timing here and changes only when OpenMouth is called. A node that was not
 * found is skipped, so an incomplete rig still runs.
 */
#include "game/characters/Puppet.h"

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/services/Random.h"
#include "game/library/TransformExtension.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::Puppet, "Puppet")

namespace Core::Enitites::Character {

using engine::Node;
using Library::Extensions::TransformExtension;

const std::vector<std::string> Puppet::LEFT_HAND_PATH = {"Body", "Hands", "Left", "Empty State"};
const std::vector<std::string> Puppet::RIGHT_HAND_PATH = {"Body", "Hands", "Right", "Empty State"};
const std::vector<std::string> Puppet::LEFT_HAND_HOLDING_PATH = {"Body", "Hands", "Left",
                                                                 "Holding State"};
const std::vector<std::string> Puppet::RIGHT_HAND_HOLDING_PATH = {"Body", "Hands", "Right",
                                                                  "Holding State"};
const std::vector<std::string> Puppet::EYES_OPEN_PATH = {"Body", "Head", "Face", "Eyes",
                                                         "Open State"};
const std::vector<std::string> Puppet::EYES_CLOSED_PATH = {"Body", "Head", "Face", "Eyes",
                                                           "Closed State"};
const std::vector<std::string> Puppet::MOUTH_OPEN_PATH = {"Body", "Head", "Face", "Mouth",
                                                          "Open State"};
const std::vector<std::string> Puppet::MOUTH_CLOSED_PATH = {"Body", "Head", "Face", "Mouth",
                                                            "Closed State"};

namespace {
void Show(const engine::Ref<Node>& n, bool visible) {
    if (n) n->SetActive(visible);
}
}  // namespace

// The lookups come first because SetHandsRotationForcefully ignores an arm that has no reference
// yet. IdleRotation must already hold its final value here, or the arms start at the wrong angle
// and drift to rest.
void Puppet::Awake() {
    Node* self = node();
    leftHand = TransformExtension::FindByHierarchy(self, LEFT_HAND_PATH);
    rightHand = TransformExtension::FindByHierarchy(self, RIGHT_HAND_PATH);
    leftHandHolding = TransformExtension::FindByHierarchy(self, LEFT_HAND_HOLDING_PATH);
    rightHandHolding = TransformExtension::FindByHierarchy(self, RIGHT_HAND_HOLDING_PATH);
    eyesOpenGO = TransformExtension::FindByHierarchy(self, EYES_OPEN_PATH);
    eyesClosedGO = TransformExtension::FindByHierarchy(self, EYES_CLOSED_PATH);
    mouthOpen = TransformExtension::FindByHierarchy(self, MOUTH_OPEN_PATH);
    mouthClosed = TransformExtension::FindByHierarchy(self, MOUTH_CLOSED_PATH);
    SetHandsRotationForcefully(IdleRotation, -IdleRotation);
    RandomizeEyeBlinking();
    canBlink = true;
}

void Puppet::RandomizeEyeBlinking() {
    // Each character draws its own rhythm, so characters made together do not blink in step.
    eyesOpenTime = engine::Random::Range(1.5f, 2.5f);
    eyesClosedTime = engine::Random::Range(0.15f, 0.25f);
}

void Puppet::SetHandsRotationForcefully(float left, float right) {
    if (leftHand) leftHand->SetRotation(left);
    if (rightHand) rightHand->SetRotation(right);
}

void Puppet::FixedUpdate() {
    const float dt = engine::Time::deltaTime;
    UpdateHands(dt);
    if (canBlink) UpdateBlinking(dt);
}

// Works in local space, so movement of the rig's parent does not swing the arms.
void Puppet::UpdateHands(float dt) {
    const engine::Vector3 local = node()->localPosition();
    const float dx = local.x - prevPosition.x;
    const float dy = local.y - prevPosition.y;
    currPosition = local;

    // Both axes must stay strictly inside the threshold: at 0.01, a step of 0.005 is idle, but one
    // of 0.02 on either axis is movement.
    isCharacterIdle = -movementThreshold < dy && dy < movementThreshold &&
                      -movementThreshold < dx && dx < movementThreshold;
    if (isCharacterIdle) {
        leftTargetRotation = IdleRotation;
        rightTargetRotation = -IdleRotation;
    } else {
        // Sideways movement turns both arms the same way, vertical movement turns them in opposite
        // ways. With a speed of 10, dx = 0.1 adds -1 degree to both; dy = 0.1 adds +1 to the left
        // and -1 to the right.
        const float dX = -dx * movementSpeed;
        const float dY = dy * movementSpeed;
        if (leftHand) {
            // The swing starts from the arm's present angle, not from rest, so steady movement
            // pushes it on until it meets a limit. Despite the names, maxRotation is the lower
            // bound: with maxRotation 10 and minRotation 80, the left arm stays in 10 to 80 and
            // the right in 280 to 350.
            float left = leftHand->rotation() + dX + dY;
            if (left < maxRotation)
                left = maxRotation;
            else if (left > minRotation)
                left = minRotation;
            leftTargetRotation = left;
        }
        if (rightHand) {
            float right = rightHand->rotation() + dX - dY;
            if (right > 360.0f - maxRotation)
                right = 360.0f - maxRotation;
            else if (right < 360.0f - minRotation)
                right = 360.0f - minRotation;
            rightTargetRotation = right;
        }
    }
    prevPosition = local;

    // A blend between two turns about the screen axis follows the shorter arc, linearly.
    const float t = dt * (isCharacterIdle ? idleSpeed : movementSpeed);
    // The hover offset is added after the limits, so it can carry an arm beyond them. The blend
    // covers a share of the remaining angle: a step of 0.02 s at speed 10 gives t = 0.2, a fifth
    // of the way.
    if (leftHand)
        leftHand->SetRotation(
            engine::Mathf::LerpAngle(leftHand->rotation(), leftTargetRotation + leftHandOffset, t));
    if (rightHand)
        rightHand->SetRotation(engine::Mathf::LerpAngle(rightHand->rotation(),
                                                        rightTargetRotation + rightHandOffset, t));
}

// nextBlink starts at 0, so the first step closes the eyes. With 0.2 s closed and 2 s open, they
// open once the clock passes 0.2 and close again after 2.2. Adding to nextBlink, rather than
// counting from the current time, keeps step overshoot from piling up.
void Puppet::UpdateBlinking(float dt) {
    GameTimeElapsed += dt;
    if (eyesState == EyesState::EyesOpen && GameTimeElapsed > nextBlink) {
        CloseEyes();
        nextBlink += eyesClosedTime;
    }
    if (eyesState == EyesState::EyesClosed && GameTimeElapsed > nextBlink) {
        OpenEyes();
        nextBlink += eyesOpenTime;
    }
}

void Puppet::StartEyesBlinking() {
    canBlink = true;
}

// The clock and nextBlink are left alone, so after StartEyesBlinking the eyes stay closed until
// the clock passes the pending time.
void Puppet::Sleep() {
    canBlink = false;
    CloseEyes();
}

void Puppet::OpenMouth(bool open) {
    Show(mouthOpen, open);
    Show(mouthClosed, !open);
}

// eyesState changes even when the pictures are missing, because UpdateBlinking chooses its next
// action by it.
void Puppet::OpenEyes() {
    Show(eyesOpenGO, true);
    Show(eyesClosedGO, false);
    eyesState = EyesState::EyesOpen;
}

void Puppet::CloseEyes() {
    Show(eyesOpenGO, false);
    Show(eyesClosedGO, true);
    eyesState = EyesState::EyesClosed;
}

void Puppet::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("IdleRotation", IdleRotation);
    v.Field("minRotation", minRotation);
    v.Field("maxRotation", maxRotation);
}

// A missing arm is written as 0, the same as an arm standing at angle 0.
void Puppet::DumpState(nlohmann::json& out) const {
    out["eyesState"] = eyesState == EyesState::EyesOpen ? "EyesOpen" : "EyesClosed";
    out["canBlink"] = canBlink;
    out["isCharacterIdle"] = isCharacterIdle;
    out["leftHandRotation"] = leftHand ? leftHand->rotation() : 0.0f;
    out["rightHandRotation"] = rightHand ? rightHand->rotation() : 0.0f;
    out["leftHandOffset"] = leftHandOffset;
    out["rightHandOffset"] = rightHandOffset;
}

}  // namespace Core::Enitites::Character
