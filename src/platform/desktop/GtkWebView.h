// The desktop's web view: a WebKitGTK window of its own, driven by a GTK main loop on a thread of
// its own (started on the first page, kept for the process's run, even past the host). Every GTK
// call happens on that thread; the game's calls are posted to it. Its navigation-policy signal asks
// the redirect hook before each navigation, so links to app stores are caught there; the hook runs
// on the GTK thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/MainThreadQueue.h"
#include "engine/services/WebViewHost.h"

namespace platform::desktop {

class GtkWebViewHost final : public engine::IWebViewHost {
public:
    GtkWebViewHost();
    ~GtkWebViewHost() override;
    GtkWebViewHost(const GtkWebViewHost&) = delete;
    GtkWebViewHost& operator=(const GtkWebViewHost&) = delete;

    /// False (with `why`) when GTK cannot start, for example without a display.
    bool Load(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback,
              std::string& why) override;
    void Display() override;
    void Close() override;
    void FollowLink(const std::string& url) override;
    bool isShown() const override { return shown_; }

    /// Starts the GTK thread once; false (and `why`) when it could not.
    bool Start(std::string& why);
    /// Runs `task` on the GTK thread (dropped when the thread is not running).
    void Post(std::function<void()> task);

    struct Gtk;  // the GTK side, touched only on the GTK thread

private:
    friend struct GtkWebViewSignals;
    /// Makes this host's window and view; on the GTK thread.
    void Build();
    /// Log lines from the GTK thread wait here for the main thread's next frame.
    void Note(std::string line, bool error);
    void InstallLogHook();

    std::mutex startMutex_;
    /// "file://" + the game's data folder + "/": the shipped pages the view may show besides
    /// web pages. Set when the host is made, on the main thread, and only read afterwards.
    std::string dataPages_;
    enum class State { NotStarted, Running, Failed } state_ = State::NotStarted;
    std::string failure_;
    std::unique_ptr<Gtk> gtk_;
    std::atomic<bool> shown_{false};
    std::shared_ptr<engine::MainThreadQueue> notes_ = std::make_shared<engine::MainThreadQueue>();
    int hookGeneration_ = -1;
};

}  // namespace platform::desktop
