// The native plug-in on the desktop: its alert, consent and parental dialogs are drawn by the
// engine from the prefab "NativeDialog" over the game, answered by touch, mouse or keyboard
// (Enter: the first button, 1…9: that button, Escape: away without an answer) or by a script's
// queued answer. The web view calls go to the installed web-view host, or, without one, to the
// system browser.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/services/Application.h"
#include "engine/services/NativePlugin.h"

namespace platform::shared {

/// One open dialog: its button labels and the callback its answer goes to.
class NativeDialogView : public engine::Component {
public:
    std::vector<std::string> buttons;
    std::shared_ptr<engine::AlertViewCallback> callback;

    /// Taps the button with that label: the callback hears it, the dialog goes.
    void Answer(const std::string& label);

    void Update() override;
    void DumpState(nlohmann::json& out) const override;

private:
    engine::ModalToken modal_;
    bool answered_ = false;
};

class DesktopPlugin final : public engine::INativePlugin {
public:
    void showDialog(const std::vector<std::string>& strings,
                    std::shared_ptr<engine::AlertViewCallback> callback) override;
    void showParentalDialog(const std::vector<std::string>& strings,
                            std::shared_ptr<engine::AlertViewCallback> callback) override;
    void showConsentDialog(const std::string& serviceUrl, const std::string& privacyUrl,
                           std::shared_ptr<engine::AlertViewCallback> callback) override;
    void showConsentUpdateDialog(const std::string& url, const std::string& status,
                                 std::shared_ptr<engine::AlertViewCallback> callback) override;
    void showBrowserView(const std::string& url, float pixelScale,
                         std::shared_ptr<engine::WebViewCallback> callback) override;
    void loadWebView(const std::string& url, float pixelShift,
                     std::shared_ptr<engine::WebViewCallback> callback) override;
    void displayWebView() override;
    void closeWebView() override;
    void closeBrowserView(std::shared_ptr<engine::WebViewCallback> callback) override;

    /// Builds a dialog from the prefab; null (one log line) when the prefab is unusable.
    static NativeDialogView* Open(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons,
                                  std::shared_ptr<engine::AlertViewCallback> callback);

private:
    /// A page loaded while no host could take it: opened in the browser when displayed.
    struct Fallback {
        std::string url;
        std::shared_ptr<engine::WebViewCallback> callback;
    };
    Fallback fallback_;
    /// closeWebView may come from the web view's thread (a redirect hook closing it).
    std::mutex fallbackMutex_;
};

/// The plug-in class "com.orv.marlo.OrvPlugin" over any plug-in object.
class PluginClass final : public engine::INativeClass {
public:
    explicit PluginClass(engine::INativePlugin* plugin) : plugin_(plugin) {}
    void SetStatic(const std::string& field, const std::string& value) override;
    engine::INativePlugin* getInstance() override { return plugin_; }
    const std::string& mainActivity() const { return mainActivity_; }

private:
    engine::INativePlugin* plugin_;
    std::string mainActivity_;
};

}  // namespace platform::shared
