#include "game/plugin/ui/DialogCallback.h"

#include "engine/core/Log.h"

namespace OrvPlugin::UI {

DialogCallback::DialogCallback(AlertHandler handler,
                               std::shared_ptr<engine::MainThreadQueue> mainThread)
    : alertHandler(std::move(handler)), mainThread_(std::move(mainThread)) {}

void DialogCallback::onButtonTapped(const std::string& btn) {
    // Copies only: the callback object may be gone by the time the main thread runs this.
    mainThread_->Post([handler = alertHandler, btn] {
        engine::Log::Info("Button tapped: " + btn);
        if (handler) handler(btn);
    });
}

}  // namespace OrvPlugin::UI
