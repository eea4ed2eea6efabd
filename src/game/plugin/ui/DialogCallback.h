// The answer of a native dialog: the plug-in calls onButtonTapped, perhaps on another thread;
// the label is handed to the main thread's queue, which logs it and calls the handler there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/MainThreadQueue.h"
#include "engine/services/NativePlugin.h"

namespace OrvPlugin::UI {

class DialogCallback final : public engine::AlertViewCallback {
public:
    using AlertHandler = std::function<void(const std::string&)>;

    DialogCallback(AlertHandler handler, std::shared_ptr<engine::MainThreadQueue> mainThread);

    /// Any thread.
    void onButtonTapped(const std::string& btn) override;

    AlertHandler alertHandler;

private:
    std::shared_ptr<engine::MainThreadQueue> mainThread_;
};

}  // namespace OrvPlugin::UI
