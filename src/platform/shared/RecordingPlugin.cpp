/*
 * Each method appends its name and arguments, stamped with Time::frameCount, to one log and only
 * then calls the inner plug-in, so a request stands before its answer even if the inner one
 * answers at once. Alert callbacks go in wrapped in OffThreadAnswer, which logs the tapped button
 * before passing it on. Web view callbacks go through unwrapped, so their answers are not logged
 * here. All instances share the log, and it has no lock: calls must not overlap on two threads.
 */
#include "platform/shared/RecordingPlugin.h"

#include <cstdio>
#include <thread>

#include "engine/core/Time.h"

namespace platform::shared {

namespace {
// Built on first use, so a call recorded during static initialisation still finds the log ready.
std::vector<NativeCall>& Log() {
    static std::vector<NativeCall> calls;
    return calls;
}

// %g keeps six significant digits and drops trailing zeros: 2.0f is logged as "2", a third as
// "0.333333".
std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

class OffThreadAnswer final : public engine::AlertViewCallback {
public:
    explicit OffThreadAnswer(std::shared_ptr<engine::AlertViewCallback> inner)
        : inner_(std::move(inner)) {}
    void onButtonTapped(const std::string& btn) override {
        RecordingPlugin::Record("onButtonTapped", {btn});
        // Without a callback the tap is still logged, and nothing more happens.
        if (!inner_) return;
#if defined(__EMSCRIPTEN__)
        inner_->onButtonTapped(btn);  // the browser build has no threads
#else
        // The lambda holds its own copies of the callback and the button. While it runs, this
        // thread waits in join, so the callback may record further calls without two threads
        // writing the log, but it must not wait for this thread.
        std::thread worker([inner = inner_, btn] { inner->onButtonTapped(btn); });
        worker.join();
#endif
    }

private:
    std::shared_ptr<engine::AlertViewCallback> inner_;
};
}  // namespace

void RecordingPlugin::Record(const std::string& call, std::vector<std::string> arguments) {
    Log().push_back({engine::Time::frameCount, call, std::move(arguments)});
}

// This is the live log, not a copy: a later Record may move its entries, and ClearCalls empties
// it.
const std::vector<NativeCall>& RecordingPlugin::Calls() {
    return Log();
}

void RecordingPlugin::ClearCalls() {
    Log().clear();
}

// A null callback is wrapped as well, so its answer is logged like any other.
std::shared_ptr<engine::AlertViewCallback> RecordingPlugin::Wrap(
    std::shared_ptr<engine::AlertViewCallback> cb) {
    return std::make_shared<OffThreadAnswer>(std::move(cb));
}

void RecordingPlugin::showDialog(const std::vector<std::string>& strings,
                                 std::shared_ptr<engine::AlertViewCallback> callback) {
    Record("showDialog", strings);
    inner_.showDialog(strings, Wrap(std::move(callback)));
}

void RecordingPlugin::showParentalDialog(const std::vector<std::string>& strings,
                                         std::shared_ptr<engine::AlertViewCallback> callback) {
    Record("showParentalDialog", strings);
    inner_.showParentalDialog(strings, Wrap(std::move(callback)));
}

void RecordingPlugin::showConsentDialog(const std::string& serviceUrl,
                                        const std::string& privacyUrl,
                                        std::shared_ptr<engine::AlertViewCallback> callback) {
    Record("showConsentDialog", {serviceUrl, privacyUrl});
    inner_.showConsentDialog(serviceUrl, privacyUrl, Wrap(std::move(callback)));
}

void RecordingPlugin::showConsentUpdateDialog(const std::string& url, const std::string& status,
                                              std::shared_ptr<engine::AlertViewCallback> callback) {
    Record("showConsentUpdateDialog", {url, status});
    inner_.showConsentUpdateDialog(url, status, Wrap(std::move(callback)));
}

void RecordingPlugin::showBrowserView(const std::string& url, float pixelScale,
                                      std::shared_ptr<engine::WebViewCallback> callback) {
    Record("showBrowserView", {url, Number(pixelScale)});
    inner_.showBrowserView(url, pixelScale, std::move(callback));
}

void RecordingPlugin::loadWebView(const std::string& url, float pixelShift,
                                  std::shared_ptr<engine::WebViewCallback> callback) {
    Record("loadWebView", {url, Number(pixelShift)});
    inner_.loadWebView(url, pixelShift, std::move(callback));
}

void RecordingPlugin::displayWebView() {
    Record("displayWebView", {});
    inner_.displayWebView();
}

void RecordingPlugin::closeWebView() {
    Record("closeWebView", {});
    inner_.closeWebView();
}

void RecordingPlugin::closeBrowserView(std::shared_ptr<engine::WebViewCallback> callback) {
    Record("closeBrowserView", {});
    inner_.closeBrowserView(std::move(callback));
}

}  // namespace platform::shared
