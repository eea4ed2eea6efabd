// The grown-ups' corner of the start screen: its small control opens the parental gate, and
// behind it the parents' page (what the game stores, that nothing personal leaves the device,
// the sound switch, tidying up the rooms, quitting, and the store and web links, each behind
// the gate again).
#pragma once

#include "engine/core/Component.h"
#include "engine/services/Application.h"
#include "engine/ui/Toggle.h"
#include "game/plugin/webview/WebViewCallback.h"

namespace OrvPlugin::WebView {
class WebViewManager;
}

namespace Core {

class ParentsCorner : public engine::Component {
public:
    /// The control: the gate, then the page.
    void Open();
    void Awake() override;
};

class ParentsPage : public engine::Component {
public:
    static constexpr const char* KEY_SOUND_ON = "SOUND_ON";

    engine::Ref<engine::Toggle> soundToggle;

    void SetSound(bool on);
    /// The game manager's rate-us dialog; choosing to rate counts it, then the store page opens
    /// after the gate.
    void RateGame();
    /// The game manager's promotion: the sibling game's store page after the gate.
    void OtherGame();
    /// The privacy policy in the web view, after the gate. A link to an app store closes the
    /// view and opens outside the game after a second gate.
    void OpenPrivacyPolicy();
    /// The policy page's redirect function (any thread): store links caught, the rest followed.
    static OrvPlugin::WebView::Redirect PolicyRedirect(OrvPlugin::WebView::WebViewManager* webView);
    /// Puts every room back as the scene has it; the control then says so.
    void TidyUp();
    /// Ends the game, in kiosk mode too: the page is behind the parental gate. (Not offered
    /// in the browser, where the tab is closed instead.)
    void QuitGame();
    void Close();

    /// The stored sound switch (on unless a grown-up switched it off), applied to the listener.
    static void ApplyStoredSound();

    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::ModalToken modal_;
};

}  // namespace Core
