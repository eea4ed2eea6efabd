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

    /// The privacy-policy page the link opens; empty: the maker's page "/privacypolicy.php".
    std::string policyURL;
    /// What runs when the grown-up agrees (the game manager that shows the dialog adds the start
    /// of advertising).
    std::vector<std::function<void()>> action;
    /// Shows whether the agreement is stored.
    engine::Ref<engine::Toggle> privacyPolicy;

    /// True once the agreement is stored (in any run).
    static bool IsConsentAgreed();
    /// The maker's privacy-policy page (setting "plugin.makerSite").
    static std::string DefaultPolicyURL();

    /// The agree button: stores and saves the agreement, runs `action`, hides the dialog at once
    /// and destroys it a second later.
    void AcceptedTermsAndConditions();
    /// The policy link: the parental check, then the page in the browser.
    void OpenPrivacyPolicyLink();
    /// The toggle's own change: nothing (the agree button works whatever it shows).
    void OnToggleChanged(bool newValue);

    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    bool agreed_ = false;
};

}  // namespace OrvPlugin::UI::ConsentDemo
