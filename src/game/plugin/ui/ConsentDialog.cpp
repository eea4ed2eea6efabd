#include "game/plugin/ui/ConsentDialog.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/DeviceClock.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "engine/ui/UIActions.h"
#include "game/plugin/PlayerInfo.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/ui/UIManager.h"

namespace OrvPlugin::UI::ConsentDemo {

namespace {

// The node stays until then, hidden; the routine runs on the plug-in front, which outlives it.
engine::Routine DestroyLater(engine::Ref<engine::Node> dialog, float seconds) {
    co_await engine::Seconds{seconds};
    if (dialog) engine::Object::Destroy(dialog.get());
}

}  // namespace

bool ConsentDialog::IsConsentAgreed() {
    return engine::PlayerPrefs::HasKey(CONSENT_AGREEMENT);
}

std::string ConsentDialog::DefaultPolicyURL() {
    return engine::Config::GetString("plugin.makerSite") + "/privacypolicy.php";
}

void ConsentDialog::Start() {
    if (privacyPolicy) privacyPolicy->SetIsOnWithoutNotify(IsConsentAgreed());
}

void ConsentDialog::AcceptedTermsAndConditions() {
    if (agreed_) return;  // the dialog is on its way out
    agreed_ = true;
    engine::PlayerPrefs::SetString(CONSENT_AGREEMENT,
                                   PlayerInfo::FormatTime(engine::DeviceClock::Now()));
    engine::PlayerPrefs::Save();
    engine::Log::Info("Consent agreed");
    for (const auto& a : action)
        if (a) a();
    node()->SetActive(false);
    PluginManager::Instance()->StartRoutine(DestroyLater(engine::Ref<engine::Node>(node()), 1.0f));
}

void ConsentDialog::OpenPrivacyPolicyLink() {
    const int num1 = engine::Random::Range(0, 9);
    const int num2 = engine::Random::Range(0, 9);
    const std::string url = policyURL.empty() ? DefaultPolicyURL() : policyURL;
    PluginManager::Instance()->ui()->showParentalDialog(num1, num2, [url](bool passed) {
        if (passed) engine::Application::OpenURL(url);
    });
}

void ConsentDialog::OnToggleChanged(bool) {}

void ConsentDialog::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("policyURL", policyURL);
    engine::Visit(v, "privacyPolicy", privacyPolicy);
}

}  // namespace OrvPlugin::UI::ConsentDemo

ENGINE_REGISTER_COMPONENT(OrvPlugin::UI::ConsentDemo::ConsentDialog, "ConsentDialog")

namespace {
[[maybe_unused]] const bool consentBound = [] {
    using OrvPlugin::UI::ConsentDemo::ConsentDialog;
    engine::UIActions::Bind<ConsentDialog>("ConsentDialog", "AcceptedTermsAndConditions",
                                           &ConsentDialog::AcceptedTermsAndConditions);
    engine::UIActions::Bind<ConsentDialog>("ConsentDialog", "OpenPrivacyPolicyLink",
                                           &ConsentDialog::OpenPrivacyPolicyLink);
    engine::UIActions::Register("ConsentDialog", "OnToggleChanged",
                                [](engine::Component* c, const std::string& arg) {
                                    if (auto* d = dynamic_cast<ConsentDialog*>(c))
                                        d->OnToggleChanged(arg == "true");
                                });
    return true;
}();
}  // namespace
