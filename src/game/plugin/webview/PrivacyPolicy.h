// The game's own privacy policy, shipped in its data in every language of the localisation
// table, shown in the web view behind the parental gate. Every privacy link opens it through here
// (the consent dialog, the parents' page, the credits).
#pragma once

#include "game/plugin/ui/UIManager.h"
#include "game/plugin/webview/WebViewCallback.h"

namespace engine {
class Node;
}

namespace OrvPlugin::WebView {

class WebViewManager;

class PrivacyPolicy {
public:
    /// The gate with its numbers drawn from `first` and `second`; when it passes, the policy
    /// over the game, owned by `opener` (it closes with it).
    static void Open(engine::Node* opener, UI::UIManager::GateRange first,
                     UI::UIManager::GateRange second);
    /// The policy's redirect function (any thread): our own pages are followed; a link to an
    /// app store closes the view and opens outside the game after a second gate; any other web
    /// page is followed, except in kiosk mode, where nothing leads out of the game.
    static Redirect PolicyRedirect(WebViewManager* webView);
};

}  // namespace OrvPlugin::WebView
