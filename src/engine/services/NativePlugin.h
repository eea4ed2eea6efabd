// The bridge to the maker's native plug-in: a class found by name, its static fields, its one
// plug-in object, and that object's calls (native alerts, consent dialogs, the web view) with
// the callback objects it answers through. On a phone this is the Java bridge; on the desktop
// and headless the platform installs classes of its own. Callbacks may arrive on any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// "com.orv.marlo.AlertViewCallback": told the label of the tapped button, exactly as passed.
class AlertViewCallback {
public:
    virtual ~AlertViewCallback() = default;
    virtual void onButtonTapped(const std::string& btn) = 0;
};

/// "com.orv.marlo.WebViewCallback".
class WebViewCallback {
public:
    virtual ~WebViewCallback() = default;
    /// Asked before the web view goes to `url`: the address to load, or nullopt to stop.
    virtual std::optional<std::string> redirectURL(const std::string& url) = 0;
    virtual void closeBrowserView(int result) = 0;
};

/// The plug-in object the class's "getInstance" returns. All calls return at once; answers
/// come later through the callbacks.
class INativePlugin {
public:
    virtual ~INativePlugin() = default;
    /// strings: title, message, then one label per button (at least one).
    virtual void showDialog(const std::vector<std::string>& strings,
                            std::shared_ptr<AlertViewCallback> callback) = 0;
    virtual void showParentalDialog(const std::vector<std::string>& strings,
                                    std::shared_ptr<AlertViewCallback> callback) = 0;
    virtual void showConsentDialog(const std::string& serviceUrl, const std::string& privacyUrl,
                                   std::shared_ptr<AlertViewCallback> callback) = 0;
    virtual void showConsentUpdateDialog(const std::string& url, const std::string& status,
                                         std::shared_ptr<AlertViewCallback> callback) = 0;
    virtual void showBrowserView(const std::string& url, float pixelScale,
                                 std::shared_ptr<WebViewCallback> callback) = 0;
    virtual void loadWebView(const std::string& url, float pixelShift,
                             std::shared_ptr<WebViewCallback> callback) = 0;
    virtual void displayWebView() = 0;
    virtual void closeWebView() = 0;
    virtual void closeBrowserView(std::shared_ptr<WebViewCallback> callback) = 0;
};

/// A native class reached through the bridge.
class INativeClass {
public:
    virtual ~INativeClass() = default;
    virtual void SetStatic(const std::string& field, const std::string& value) = 0;
    /// The class's static "getInstance"; null when the class has none.
    virtual INativePlugin* getInstance() = 0;
};

class NativeBridge {
public:
    using ClassFinder = std::function<INativeClass*(const std::string& className)>;

    /// Opens a class by its full name; null (and one log line) when the bridge has no such class.
    static INativeClass* FindClass(const std::string& className);
    /// The platform's classes; an empty finder leaves the bridge without any.
    static void SetClassFinder(ClassFinder finder);
    /// The running activity's name, stored in a plug-in class's "mainActivity" field.
    static std::string CurrentActivity();
    /// How many classes were opened since start (or Reset): handles are meant to be cached.
    static int classLookups();
    /// Changes whenever the finder does: handles opened before it are stale.
    static int generation();
    static void Reset();
};

}  // namespace engine
