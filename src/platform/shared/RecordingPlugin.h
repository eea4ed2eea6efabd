// The native plug-in for headless runs and tests: every call (and every answer) is recorded for
// the dump, then passed on to the desktop plug-in, so dialogs look and answer the same. Answers
// reach the game from a worker thread, as a phone's plug-in may deliver them; the worker is
// joined at once, so a run stays reproducible.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/services/NativePlugin.h"

namespace platform::shared {

struct NativeCall {
    long frame = 0;
    std::string call;
    std::vector<std::string> arguments;
};

class RecordingPlugin final : public engine::INativePlugin {
public:
    explicit RecordingPlugin(engine::INativePlugin& inner) : inner_(inner) {}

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

    /// Every call since start (or ClearCalls), in order; "onButtonTapped" entries are answers.
    static const std::vector<NativeCall>& Calls();
    static void ClearCalls();
    static void Record(const std::string& call, std::vector<std::string> arguments);

private:
    std::shared_ptr<engine::AlertViewCallback> Wrap(std::shared_ptr<engine::AlertViewCallback> cb);
    engine::INativePlugin& inner_;
};

}  // namespace platform::shared
