// The rig driver of a character: swings the two arms in response to the character's movement
// and lets them settle back to a resting angle, blinks the eyes on a rhythm of its own, and
// shows the open or the closed mouth. Runs in the physics step.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
}

namespace Core::Enitites::Character {

class Puppet : public engine::Component {
public:
    enum class EyesState { EyesOpen = 0, EyesClosed = 1 };

    /// The rig's local position in the previous and the current physics step.
    engine::Vector3 prevPosition;
    engine::Vector3 currPosition;
    /// Arm angle at rest: the left arm rests at +IdleRotation, the right at −IdleRotation.
    float IdleRotation = 0.0f;
    /// Swing limits: the left arm is held in [maxRotation, minRotation], the right arm in
    /// [360 − minRotation, 360 − maxRotation].
    float minRotation = 0.0f;
    float maxRotation = 0.0f;
    /// Gain from movement to arm angle, and arm turn rate while moving.
    float movementSpeed = 10.0f;
    /// Arm turn rate at rest.
    float idleSpeed = 3.0f;
    /// Extra arm angle on top of the target while an object hovers near that hand.
    float leftHandOffset = 0.0f;
    float rightHandOffset = 0.0f;
    engine::Ref<engine::Node> eyesOpenGO;
    engine::Ref<engine::Node> eyesClosedGO;
    /// Seconds the eyes stay open / closed per blink; drawn anew at creation.
    float eyesOpenTime = 1.5f;
    float eyesClosedTime = 0.25f;
    /// Per-step movement (local units) below which the rig counts as idle.
    float movementThreshold = 0.01f;
    engine::Ref<engine::Node> mouthOpen;
    engine::Ref<engine::Node> mouthClosed;
    /// The empty-handed arms: the only parts the puppet turns.
    engine::Ref<engine::Node> leftHand;
    engine::Ref<engine::Node> rightHand;
    /// The arm pictures used while holding something (shown and hidden by the hands).
    engine::Ref<engine::Node> leftHandHolding;
    engine::Ref<engine::Node> rightHandHolding;
    float leftTargetRotation = 0.0f;
    float rightTargetRotation = 0.0f;
    bool isCharacterIdle = false;
    bool canBlink = false;
    EyesState eyesState = EyesState::EyesOpen;
    /// The blink clock: time of the next eye change, and the time it has accumulated.
    double nextBlink = 0.0;
    double GameTimeElapsed = 0.0;

    /// Resumes blinking where the blink clock stopped.
    void StartEyesBlinking();
    /// Stops blinking with the eyes closed.
    void Sleep();
    /// Shows the open mouth (or the closed one).
    void OpenMouth(bool open);
    /// Turns both arms at once to the given world angles.
    void SetHandsRotationForcefully(float left, float right);

    static const std::vector<std::string> LEFT_HAND_PATH;
    static const std::vector<std::string> RIGHT_HAND_PATH;
    static const std::vector<std::string> LEFT_HAND_HOLDING_PATH;
    static const std::vector<std::string> RIGHT_HAND_HOLDING_PATH;
    static const std::vector<std::string> EYES_OPEN_PATH;
    static const std::vector<std::string> EYES_CLOSED_PATH;
    static const std::vector<std::string> MOUTH_OPEN_PATH;
    static const std::vector<std::string> MOUTH_CLOSED_PATH;

    void Awake() override;
    void FixedUpdate() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void RandomizeEyeBlinking();
    void UpdateHands(float dt);
    void UpdateBlinking(float dt);
    void OpenEyes();
    void CloseEyes();
};

}  // namespace Core::Enitites::Character
