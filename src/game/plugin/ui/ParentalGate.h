// The parental gate: a question a young child cannot read or solve, a keypad to type the
// answer, and a close button. The right answer turns green and ends the gate with success; a
// wrong one turns red, shakes and is cleared for another try; closing ends it with failure.
// The handler is called exactly once per gate.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/services/Application.h"
#include "engine/ui/Text.h"

namespace OrvPlugin::UI::Parentalgate {

class ParentalGate : public engine::Component {
public:
    engine::Ref<engine::Text> answerText;
    engine::Ref<engine::Text> questionText;
    /// The expected answer, compared as an exact string.
    std::string answer;
    std::string question;
    engine::Ref<engine::Text> message;
    std::string typed;
    std::function<void(bool)> handler;
    engine::RoutineHandle checkRoutine;

    /// A key: appends `num` and starts the check once the answer's length is reached.
    void ButtonPressed(const std::string& num);
    /// Takes back the last typed character (keyboard Backspace, the keypad's back key).
    void Backspace();
    /// Checks what is typed so far at once (Enter); nothing when nothing is typed.
    void CheckNow();
    /// The close button: handler(false), then the gate goes.
    void Exit();
    void SetAnswerText(engine::Text* text);
    void SetQuestionText(engine::Text* text);
    void SetMessageText(const std::string& msg);

    bool isChecking() const { return checking_; }
    /// True once the handler has been called.
    bool isFinished() const { return finished_; }

    static constexpr float CHECK_DELAY = 0.5f;
    static constexpr float SHAKE_SPEED = 0.5f;
    static constexpr float SHAKE_AMOUNT = 10.0f;

    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    engine::Routine Check();
    engine::Routine Shake();
    void ShowTyped();
    void Finish(bool passed);
    void ReportMissingParts() const;

    bool checking_ = false;
    bool finished_ = false;
    engine::ModalToken modal_;
};

/// A keypad key: types the name of its node.
class PGButton : public engine::Component {
public:
    engine::Ref<ParentalGate> parentalGate;
    void Pressed();
    void Start() override;
};

/// Registers its label as the gate's question and shows the question.
class QuestionText : public engine::Component {
public:
    void Start() override;
};

/// Registers its label as the gate's answer and shows what is typed.
class AnswerText : public engine::Component {
public:
    void Start() override;
};

}  // namespace OrvPlugin::UI::Parentalgate
