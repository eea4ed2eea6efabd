/*
 * Shows dialogs in two ways. Native alerts and consent dialogs have their input checked, then go
 * to the native bridge, whose answers wait in the shared queue until the main thread runs it. The
 * rate-us dialog and the parental gate are instantiated from prefabs and given their texts and
 * handler here. A refused native call is logged and its handler is not called, while a gate that
 * cannot be built answers false. The last gate question is kept in the preferences to avoid a
 * repeat.
 */
#include "game/plugin/ui/UIManager.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/scene/Serialization.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/ui/ParentalGate.h"
#include "game/plugin/ui/RateUsDialog.h"

namespace OrvPlugin::UI {

namespace {
// Falls back to `def` while the plug-in object or its localisation does not exist.
std::string Localized(const std::string& id, const std::string& def) {
    PluginManager* pm = PluginManager::Instance();
    return pm != nullptr && pm->localization() != nullptr ? pm->localization()->GetText(id, def)
                                                          : def;
}

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
    auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}
}  // namespace

// The queue is declared before `ui` in the class, so it is built first and `ui` gets a valid
// pointer; swapping the two members would break this.
UIManager::UIManager()
    : mainThread_(std::make_shared<engine::MainThreadQueue>()), ui(mainThread_) {}

void UIManager::showDialog(const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, StringHandler handler) {
    if (buttons.empty()) {
        engine::Log::Error("Alert requires at least 1 button");
        return;
    }
    // The order is fixed: title, message, then the buttons from index 2 on. Two buttons make four
    // strings.
    std::vector<std::string> strings;
    strings.reserve(buttons.size() + 2);
    strings.push_back(title);
    strings.push_back(message);
    strings.insert(strings.end(), buttons.begin(), buttons.end());
    ui.showDialog(strings, std::move(handler));
}

void UIManager::ShowRateUsDialog(BoolHandler handler, bool /*requestNative*/) {
    engine::Prefab* prefab = engine::Prefab::Load("RateUs");
    engine::Node* node = prefab != nullptr ? engine::Instantiate(prefab) : nullptr;
    RateUs::RateUsDialog* dialog =
        node != nullptr ? node->GetComponent<RateUs::RateUsDialog>() : nullptr;
    if (dialog == nullptr) {
        engine::Log::Error("UIManager: the resource 'RateUs' has no RateUsDialog");
        // Removes the useless instance from the scene; the caller's handler is not called in this
        // case.
        if (node != nullptr) engine::Object::Destroy(node);
        return;
    }
    dialog->SetButtonText(Localized("ok", "Ok"), Localized("later", "Later"));
    dialog->handler = std::move(handler);
}

namespace {
std::string Question(int num1, int num2) {
    return std::to_string(num1) + "+" + std::to_string(num2);
}

/// A number of `range` other than `not`, when the range has another.
int RedrawApart(UIManager::GateRange range, int not_) {
    // With fewer than two values there is nothing else to draw, and the caller sees the number
    // unchanged.
    if (range.high - range.low < 2) return not_;
    const int n = engine::Random::Range(range.low, range.high - 1);
    // Draws from one value fewer and closes the gap, so no retry loop is needed. For {2, 20}
    // without 7, the draw is 2 to 18, and 7 to 18 become 8 to 19.
    return n >= not_ ? n + 1 : n;
}
}  // namespace

void UIManager::showParentalDialog(GateRange first, GateRange second, BoolHandler handler) {
    int num1 = engine::Random::Range(first.low, first.high);
    int num2 = engine::Random::Range(second.low, second.high);
    if (engine::PlayerPrefs::GetString(LAST_QUESTION) == Question(num1, num2)) {
        const int was = num2;
        num2 = RedrawApart(second, num2);
        // The first number changes only if the second could not. If both ranges hold a single
        // value, the pair stays the same and the overload below moves it on.
        if (num2 == was) num1 = RedrawApart(first, num1);
    }
    showParentalDialog(num1, num2, std::move(handler));
}

void UIManager::showParentalDialog(int num1, int num2, BoolHandler handler) {
    engine::Prefab* prefab = engine::Prefab::Load("ParentalGate");
    engine::Node* node = prefab != nullptr ? engine::Instantiate(prefab) : nullptr;
    Parentalgate::ParentalGate* gate =
        node != nullptr ? node->GetComponentInChildren<Parentalgate::ParentalGate>(true) : nullptr;
    if (gate == nullptr) {
        // Nothing can be checked, so nothing is let through.
        engine::Log::Error("UIManager: the resource 'ParentalGate' has no ParentalGate");
        if (node != nullptr) engine::Object::Destroy(node);
        // The caller may be waiting for an answer, so failure is reported as a closed gate.
        if (handler) handler(false);
        return;
    }
    // The same question twice in a row (even across runs) could be learnt: the second number
    // moves on by one.
    std::string asked = Question(num1, num2);
    // Increments num2 itself, so the stored question, the wording and the answer agree: after
    // "13+19", the same numbers ask 13+20 and expect "33".
    if (engine::PlayerPrefs::GetString(LAST_QUESTION) == asked) asked = Question(num1, ++num2);
    // Stored when the gate is shown, not when it is answered, so closing and reopening it also
    // changes the question.
    engine::PlayerPrefs::SetString(LAST_QUESTION, asked);
    engine::PlayerPrefs::Save();
    gate->question = ParentalQuestion(num1, num2);
    gate->answer = std::to_string(num1 + num2);
    // Wrapped so that the outcome is logged and an empty handler is allowed.
    gate->handler = [handler = std::move(handler)](bool passed) {
        engine::Log::Info(passed ? "Parental check passed" : "Parental check closed");
        if (handler) handler(passed);
    };
    gate->SetMessageText(Localized("gate_message", "Ask a grown-up to type the answer."));
}

void UIManager::showConsentDialog(const std::string& serviceUrl, const std::string& privacyUrl,
                                  StringHandler handler) {
    // Both addresses are required; the first empty one ends the call with a log line and no
    // answer.
    if (serviceUrl.empty()) {
        engine::Log::Error("Consent alert requires a service url string!");
        return;
    }
    if (privacyUrl.empty()) {
        engine::Log::Error("Consent alert requires a privacy url string!");
        return;
    }
    ui.showConsentDialog(serviceUrl, privacyUrl, std::move(handler));
}

void UIManager::showConsentUpdateDialog(const std::string& url, const std::string& status,
                                        StringHandler handler) {
    if (url.empty()) {
        engine::Log::Error("Consent alert requires a url string!");
        return;
    }
    if (status.empty()) {
        engine::Log::Error("Consent alert requires a status string!");
        return;
    }
    ui.showConsentUpdateDialog(url, status, std::move(handler));
}

std::string UIManager::ParentalQuestion(int num1, int num2) {
    // Each number has its own text id, such as "number_12", with the English word as fallback.
    auto word = [](int n) { return Localized("number_" + std::to_string(n), NumberInWords(n)); };
    std::string q = Localized("gate_question", "What is {0} plus {1}?");
    // A translation without one of the marks would hide a number and leave the question
    // unanswerable.
    if (q.find("{0}") == std::string::npos || q.find("{1}") == std::string::npos) {
        engine::Log::Error("UIManager: the text 'gate_question' lacks {0} or {1}; English is used");
        q = "What is {0} plus {1}?";
    }
    // Each mark is found by its own name, so a translation may put {1} before {0}.
    return ReplaceFirst(ReplaceFirst(q, "{0}", word(num1)), "{1}", word(num2));
}

std::string UIManager::NumberInWords(int n) {
    static const char* kSmall[] = {"zero",    "one",     "two",       "three",    "four",
                                   "five",    "six",     "seven",     "eight",    "nine",
                                   "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                   "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                  "fifty", "sixty", "seventy", "eighty", "ninety"};
    // The bounds keep the table lookups below valid: n / 100 is at most 9.
    if (n < 0 || n > 999) return std::to_string(n);
    if (n < 20) return kSmall[n];
    // 42 gives "forty" and "-two", 40 just "forty". The two empty entries of the tens table are
    // not reached, since numbers below 20 have already returned.
    if (n < 100)
        return std::string(kTens[n / 10]) + (n % 10 ? std::string("-") + kSmall[n % 10] : "");
    // Recurses once, with a remainder below 100: 342 becomes "three hundred and forty-two", 300
    // stays "three hundred".
    return std::string(kSmall[n / 100]) + " hundred" +
           (n % 100 ? " and " + NumberInWords(n % 100) : "");
}

}  // namespace OrvPlugin::UI
