// The native dialogs of the plug-in: each call wraps its handler in a DialogCallback and
// passes it to the plug-in object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"

namespace OrvPlugin::UI {

class AndroidUI {
public:
    using StringHandler = std::function<void(const std::string&)>;

    explicit AndroidUI(std::shared_ptr<engine::MainThreadQueue> mainThread);

    void showDialog(const std::vector<std::string>& strings, StringHandler handler);
    void showParentalDialog(const std::vector<std::string>& strings, StringHandler handler);
    void showConsentDialog(const std::string& serviceUrl, const std::string& privacyUrl,
                           StringHandler handler);
    void showConsentUpdateDialog(const std::string& url, const std::string& status,
                                 StringHandler handler);

private:
    std::shared_ptr<engine::MainThreadQueue> mainThread_;
};

}  // namespace OrvPlugin::UI
