/*
 * Collects typed digits from keypad buttons and the keyboard, compares them with the expected
 * answer and reports the outcome through the handler. Keys go through ButtonPressed, which calls
 * CheckNow at full length; the Check routine then either ends in Finish or shakes the label and
 * clears it. checking_ blocks typing during a check, and finished_ blocks typing and closing once
 * the outcome is settled. The two label components hand their text to the gate when they start.
 */
#include "game/plugin/ui/ParentalGate.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/input/Keyboard.h"
#include "engine/services/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIActions.h"

namespace OrvPlugin::UI::Parentalgate {

namespace {
// Clamps each channel to 0..1 and rounds it to a step of 1/255: 0.5 becomes 127.5, rounds to 128
// and gives about 0.502.
engine::Color To8Bit(engine::Color c) {
    auto q = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}
}  // namespace

void ParentalGate::Start() {
    ReportMissingParts();
}

void ParentalGate::ReportMissingParts() const {
    std::string missing;
    auto add = [&](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };
    // The labels register themselves when they start, which may be after the gate does.
    if (!answerText && GetComponentInChildren<AnswerText>(true) == nullptr) add("the answer label");
    if (!questionText && GetComponentInChildren<QuestionText>(true) == nullptr)
        add("the question label");
    // The names of all keys are joined into one string, which is then searched for each digit;
    // keys named "1" and "2" give "12", so "3" is reported as missing.
    std::string keys;
    for (PGButton* b : GetComponentsInChildren<PGButton>(true))
        keys += b->node()->name;
    for (char d = '0'; d <= '9'; ++d)
        if (keys.find(d) == std::string::npos) add(std::string("the key ") + d);
    // A button counts as the close button only if one of its click methods is exactly this action
    // name, whatever the button itself is called.
    bool closable = false;
    for (engine::Button* b : GetComponentsInChildren<engine::Button>(true))
        for (const std::string& m : b->onClick.persistentMethods)
            closable = closable || m == "ParentalGate.Exit";
    if (!closable) add("the close button");
    if (!missing.empty())
        engine::Log::Error("ParentalGate '" + node()->name + "' lacks " + missing +
                           "; the keyboard (digits, Backspace, Enter, Escape) still works");
}

void ParentalGate::Update() {
    // Only the topmost modal reacts, so a dialog opened over the gate keeps its keys to itself.
    if (finished_ || !modal_.isTop()) return;
    if (modal_.BackKeyDown()) {
        Exit();
        return;
    }
    for (char d : engine::Keyboard::DigitsDown())
        ButtonPressed(std::string(1, d));
    if (engine::Keyboard::GetKeyDown(engine::KeyCode::Backspace)) Backspace();
    if (engine::Keyboard::GetKeyDown(engine::KeyCode::Return)) CheckNow();
}

void ParentalGate::ButtonPressed(const std::string& num) {
    if (checking_ || finished_) return;
    typed += num;
    ShowTyped();
    // With the answer "12", "1" only shows and "2" starts the check. Further digits from the same
    // frame are then ignored, because checking_ is set.
    if (typed.size() >= answer.size()) CheckNow();
}

void ParentalGate::Backspace() {
    if (checking_ || finished_ || typed.empty()) return;
    typed.pop_back();
    ShowTyped();
}

void ParentalGate::CheckNow() {
    if (checking_ || finished_ || typed.empty()) return;
    checking_ = true;
    checkRoutine = StartRoutine(Check());
}

void ParentalGate::Exit() {
    if (finished_) return;
    // Closing during the first wait or the shake cancels the check, so it cannot go on after the
    // gate has failed. During the green display finished_ is already true and Exit returns above.
    if (checking_) StopRoutine(checkRoutine);
    Finish(false);
}

void ParentalGate::Finish(bool passed) {
    finished_ = true;
    // Moved out first: the handler may open the next gate or destroy things, and it must never
    // run twice for one gate.
    auto h = std::move(handler);
    handler = nullptr;
    if (h) h(passed);
    engine::Object::Destroy(node());
}

// Waits half a second before judging, so the last typed digit can be seen. A right answer stays
// green for another half second; a wrong one leaves the gate open for a new try.
engine::Routine ParentalGate::Check() {
    co_await engine::Seconds{CHECK_DELAY};
    if (typed == answer) {
        // From here on the outcome is fixed: keys and the close button change nothing.
        finished_ = true;
        if (answerText) answerText->color = engine::Color(0, 1, 0, 1);
        co_await engine::Seconds{CHECK_DELAY};
        finished_ = false;
        Finish(true);
        co_return;
    }
    // The colour is remembered before it turns red, so the label gets its own colour back after
    // the shake, in 8-bit steps.
    const engine::Color before = answerText ? To8Bit(answerText->color) : engine::Color::white();
    if (answerText) answerText->color = engine::Color(1, 0, 0, 1);
    co_await Shake();
    if (answerText) answerText->color = before;
    typed.clear();
    ShowTyped();
    // Cleared last, so keys pressed during the red display and the shake are not added to the next
    // try.
    checking_ = false;
    checkRoutine = {};
}

engine::Routine ParentalGate::Shake() {
    // A handle, not a pointer: the shake outlives this frame.
    engine::Ref<engine::RectTransform> rt =
        answerText ? answerText->node()->GetComponent<engine::RectTransform>() : nullptr;
    const engine::Vector2 origin = rt ? rt->anchoredPosition : engine::Vector2{};
    // Two full swings: t runs 0, 0.5, … 12.5, 26 frames in all.
    for (float t = 0.0f; t <= 12.566371f; t += SHAKE_SPEED) {
        // Each offset is taken from the origin, so the steps do not add up: t = 0.5 gives about
        // 4.8 to the right, t = 1.5 about 10.
        if (rt) rt->anchoredPosition = {origin.x + SHAKE_AMOUNT * std::sin(t), origin.y};
        co_await engine::NextFrame{};
    }
    // The last step, t = 12.5, leaves the label about 0.66 left of its place; without this line
    // repeated wrong answers would make it drift.
    if (rt) rt->anchoredPosition = origin;
    co_await engine::Seconds{CHECK_DELAY};
}

void ParentalGate::ShowTyped() {
    if (answerText) answerText->text = typed;
}

void ParentalGate::SetAnswerText(engine::Text* text) {
    answerText = text;
    // Shows at once what was typed before the label registered.
    ShowTyped();
}

void ParentalGate::SetQuestionText(engine::Text* text) {
    questionText = text;
    // The question is copied only here, so it must be set before the label registers; a later
    // change to `question` does not reach the label.
    if (questionText) questionText->text = question;
}

void ParentalGate::SetMessageText(const std::string& msg) {
    if (message) message->text = msg;
}

void ParentalGate::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "answerText", answerText);
    engine::Visit(v, "questionText", questionText);
    engine::Visit(v, "message", message);
}

void ParentalGate::DumpState(nlohmann::json& out) const {
    out["question"] = question;
    out["typed"] = typed;
    out["checking"] = checking_;
}

void PGButton::Start() {
    parentalGate = GetComponentInParent<ParentalGate>(true);
    if (!parentalGate) engine::Log::Error("PGButton '" + node()->name + "' is not inside a gate");
}

void PGButton::Pressed() {
    // The whole node name is typed, so a key's node must be named exactly as its digit.
    if (parentalGate) parentalGate->ButtonPressed(node()->name);
}

void QuestionText::Start() {
    auto* gate = GetComponentInParent<ParentalGate>(true);
    auto* label = GetComponent<engine::Text>();
    if (gate != nullptr && label != nullptr) gate->SetQuestionText(label);
}

void AnswerText::Start() {
    auto* gate = GetComponentInParent<ParentalGate>(true);
    auto* label = GetComponent<engine::Text>();
    if (gate != nullptr && label != nullptr) gate->SetAnswerText(label);
}

}  // namespace OrvPlugin::UI::Parentalgate

namespace PG = OrvPlugin::UI::Parentalgate;
ENGINE_REGISTER_COMPONENT(PG::ParentalGate, "ParentalGate")
ENGINE_REGISTER_COMPONENT(PG::PGButton, "PGButton")
ENGINE_REGISTER_COMPONENT(PG::QuestionText, "QuestionText")
ENGINE_REGISTER_COMPONENT(PG::AnswerText, "AnswerText")

namespace {
// Makes the methods available to buttons by name; ReportMissingParts looks for the Exit action
// among the click methods.
[[maybe_unused]] const bool gateBound = [] {
    engine::UIActions::Bind<PG::PGButton>("PGButton", "Pressed", &PG::PGButton::Pressed);
    engine::UIActions::Bind<PG::ParentalGate>("ParentalGate", "Exit", &PG::ParentalGate::Exit);
    engine::UIActions::Bind<PG::ParentalGate>("ParentalGate", "Backspace",
                                              &PG::ParentalGate::Backspace);
    engine::UIActions::Bind<PG::ParentalGate>("ParentalGate", "CheckNow",
                                              &PG::ParentalGate::CheckNow);
    return true;
}();
}  // namespace
