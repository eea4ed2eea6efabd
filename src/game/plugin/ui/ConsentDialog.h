// The in-game consent dialog (resource "Consent PrivacyPolicy"): the grown-up agrees to the
// game's terms and privacy policy once, before any advert is requested. The agreement is stored
// for every later run, and agreeing starts advertising in the same frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Toggle.h"

namespace OrvPlugin::UI::ConsentDemo {

class ConsentDialog : public engine::Component {
public:
    static constexpr const char* CONSENT_AGREEMENT = "CONSENT_AGREEMENT";

    /// A privacy-policy page the scene names instead of ours (it opens outside the game);
    /// empty: the game's own policy, shown in the web view.
    std::string policyURL;
    /// What runs when the grown-up agrees (the game manager that shows the dialog adds the start
    /// of advertising).
    std::vector<std::function<void()>> action;
    /// Shows whether the agreement is stored.
    engine::Ref<engine::Toggle> privacyPolicy;

    /// True once the agreement is stored (in any run).
    static bool IsConsentAgreed();
    /// The game's own privacy policy (setting "pages.privacyPolicy").
    static std::string DefaultPolicyURL();

    /// The agree button: stores and saves the agreement, runs `action`, hides the dialog at once
    /// and destroys it a second later.
    void AcceptedTermsAndConditions();
    /// The policy link: the parental check, then the game's own policy over the dialog.
    void OpenPrivacyPolicyLink();
    /// The toggle's own change: nothing (the agree button works whatever it shows).
    void OnToggleChanged(bool newValue);
    /// Words the toggle's state beside it: "Not agreed yet" while nothing is stored.
    void ShowAgreementStatus();

    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    bool agreed_ = false;
};

}  // namespace OrvPlugin::UI::ConsentDemo
