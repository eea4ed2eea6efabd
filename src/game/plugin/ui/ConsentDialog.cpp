/*
 * Keeps the agreement as one stored preference and runs the dialog around it. On start the toggle
 * is set from that preference and the label is worded from the toggle. The agree button stores the
 * agreement, runs the callbacks, hides the node and leaves its destruction to a delayed routine.
 * Buttons reach these methods through names bound at program start.
 */
#include "game/plugin/ui/ConsentDialog.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/services/Application.h"
#include "engine/services/DeviceClock.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIActions.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PlayerInfo.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/ui/UIManager.h"
#include "game/plugin/webview/PrivacyPolicy.h"

namespace OrvPlugin::UI::ConsentDemo {

namespace {

// The node stays until then, hidden; the routine runs on the plug-in front, which outlives it.
engine::Routine DestroyLater(engine::Ref<engine::Node> dialog, float seconds) {
    co_await engine::Seconds{seconds};
    // Tested after the wait, because the node may have been destroyed by something else in the
    // meantime.
    if (dialog) engine::Object::Destroy(dialog.get());
}

}  // namespace

// The key's presence alone counts: the stored time is not looked at, so any value means agreed.
bool ConsentDialog::IsConsentAgreed() {
    return engine::PlayerPrefs::HasKey(CONSENT_AGREEMENT);
}

std::string ConsentDialog::DefaultPolicyURL() {
    return OrvPluginConfig::PRIVACY_POLICY_URL();
}

void ConsentDialog::Start() {
    // Must come before the wording below, which reads the toggle and not the preference when there
    // is a toggle.
    if (privacyPolicy) privacyPolicy->SetIsOnWithoutNotify(IsConsentAgreed());
    ShowAgreementStatus();
}

void ConsentDialog::AcceptedTermsAndConditions() {
    if (agreed_) return;  // the dialog is on its way out
    // Set before the callbacks run, so a callback that leads back here returns at once and nothing
    // runs twice.
    agreed_ = true;
    engine::PlayerPrefs::SetString(CONSENT_AGREEMENT,
                                   PlayerInfo::FormatTime(engine::DeviceClock::Now()));
    // Stored and saved ahead of the callbacks: one that asks IsConsentAgreed() already gets true.
    engine::PlayerPrefs::Save();
    engine::Log::Info("Consent agreed");
    // Empty entries are skipped, as calling one would throw. A callback must not add to or clear
    // this list, which would invalidate the running loop.
    for (const auto& a : action)
        if (a) a();
    node()->SetActive(false);
    PluginManager::Instance()->StartRoutine(DestroyLater(engine::Ref<engine::Node>(node()), 1.0f));
}

void ConsentDialog::OpenPrivacyPolicyLink() {
    // The upper bound is exclusive: each number is 0 to 8, so the sum is at most 16.
    constexpr UI::UIManager::GateRange operand{0, 9};
    if (policyURL.empty()) {
        WebView::PrivacyPolicy::Open(node(), operand, operand);
        return;
    }
    // A page the scene names instead of ours opens outside the game, as a link would.
    const std::string url = policyURL;
    // Captures the copied address and not the dialog, so the answer does not depend on the dialog
    // still existing.
    PluginManager::Instance()->ui()->showParentalDialog(operand, operand, [url](bool passed) {
        if (passed) engine::Application::OpenURL(url);
    });
}

void ConsentDialog::OnToggleChanged(bool) {}

void ConsentDialog::ShowAgreementStatus() {
    // The toggle only tells whether the agreement is stored: it reads as a status line, not
    // as a box to tick (nothing ticks it; "I agree" agrees).
    engine::Node* label = node()->Find("Panel/Agreement/Label");
    auto* text = label != nullptr ? label->GetComponent<engine::Text>() : nullptr;
    if (text == nullptr) return;
    const bool agreed = privacyPolicy ? privacyPolicy->isOn() : IsConsentAgreed();
    const char* id = agreed ? "consent_agreed" : "consent_not_agreed";
    std::string shown = agreed ? "Terms and privacy policy agreed" : "Not agreed yet";
    // The English wording is the fallback text and stands as it is when there is no localisation.
    if (auto* l = PluginManager::Instance()->localization()) shown = l->GetText(id, shown);
    text->text = shown;
}

// The callbacks are not among the visited fields, so they have to be added in code.
void ConsentDialog::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("policyURL", policyURL);
    engine::Visit(v, "privacyPolicy", privacyPolicy);
}

}  // namespace OrvPlugin::UI::ConsentDemo

ENGINE_REGISTER_COMPONENT(OrvPlugin::UI::ConsentDemo::ConsentDialog, "ConsentDialog")

namespace {
// The initialiser runs the bindings as a side effect. The names are plain strings: renaming a
// method here does not rename its action.
[[maybe_unused]] const bool consentBound = [] {
    using OrvPlugin::UI::ConsentDemo::ConsentDialog;
    engine::UIActions::Bind<ConsentDialog>("ConsentDialog", "AcceptedTermsAndConditions",
                                           &ConsentDialog::AcceptedTermsAndConditions);
    engine::UIActions::Bind<ConsentDialog>("ConsentDialog", "OpenPrivacyPolicyLink",
                                           &ConsentDialog::OpenPrivacyPolicyLink);
    // Registered by hand because the argument comes as text: exactly "true" means on, anything
    // else off.
    engine::UIActions::Register("ConsentDialog", "OnToggleChanged",
                                [](engine::Component* c, const std::string& arg) {
                                    if (auto* d = dynamic_cast<ConsentDialog*>(c))
                                        d->OnToggleChanged(arg == "true");
                                });
    return true;
}();
}  // namespace
