/*
 * Forwards four kinds of dialog request to the native plug-in, wrapping each handler in a
 * DialogCallback that brings the answer back through the main thread's queue. The plug-in is
 * looked up afresh on each call; when there is none, the call only logs an error and the handler
 * is dropped without being called.
 */
#include "game/plugin/ui/AndroidUI.h"

#include "engine/core/Log.h"
#include "game/plugin/NativePluginManager.h"
#include "game/plugin/ui/DialogCallback.h"

namespace OrvPlugin::UI {

namespace {
// Returns null after logging, so callers test the result before using it; `call` serves only to
// name the request in the log.
engine::INativePlugin* Plugin(const char* call) {
    engine::INativePlugin* p = NativePluginManager::PluginInstance();
    if (p == nullptr) engine::Log::Error(std::string("No native plug-in for ") + call);
    return p;
}
}  // namespace

AndroidUI::AndroidUI(std::shared_ptr<engine::MainThreadQueue> mainThread)
    : mainThread_(std::move(mainThread)) {}

// The callback holds its own share of the queue, so an answer can still be posted after this
// object is gone.
void AndroidUI::showDialog(const std::vector<std::string>& strings, StringHandler handler) {
    if (auto* p = Plugin("showDialog"))
        p->showDialog(strings, std::make_shared<DialogCallback>(std::move(handler), mainThread_));
}

void AndroidUI::showParentalDialog(const std::vector<std::string>& strings, StringHandler handler) {
    if (auto* p = Plugin("showParentalDialog"))
        p->showParentalDialog(strings,
                              std::make_shared<DialogCallback>(std::move(handler), mainThread_));
}

void AndroidUI::showConsentDialog(const std::string& serviceUrl, const std::string& privacyUrl,
                                  StringHandler handler) {
    if (auto* p = Plugin("showConsentDialog"))
        p->showConsentDialog(serviceUrl, privacyUrl,
                             std::make_shared<DialogCallback>(std::move(handler), mainThread_));
}

void AndroidUI::showConsentUpdateDialog(const std::string& url, const std::string& status,
                                        StringHandler handler) {
    if (auto* p = Plugin("showConsentUpdateDialog"))
        p->showConsentUpdateDialog(
            url, status, std::make_shared<DialogCallback>(std::move(handler), mainThread_));
}

}  // namespace OrvPlugin::UI
