// The desktop's web view, run in a helper program of ours (wobblemart-webview) so that WebKitGTK
// never loads into the game: its memory stays out of the game's process and a page that crashes
// takes only the helper down. The helper starts with the first page and is spoken to over a
// socket pair (PageChannel). A reader thread of the host answers its questions: the redirect hook
// runs there, off the main thread, as the plug-in's callbacks do on a phone. A helper that died is
// started again for the next page.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/services/WebViewHost.h"

namespace platform::desktop {

class PageChannel;

/// What the game's settings and table give the page window (main thread, on each load).
struct PageTexts {
    /// Shown instead of a page that cannot be loaded; empty: WebKit's own error.
    std::string unreachable;
    /// The label of the window's close control.
    std::string closeLabel = "Close";
};

/// Where the page window goes: the game window's place on the screen.
struct PageArea {
    int x = 0, y = 0, width = 1000, height = 720;
    bool fullscreen = false;
};

class PageHelperHost final : public engine::IWebViewHost {
public:
    /// `helper`: the helper program; empty: the one beside the game's own binary.
    explicit PageHelperHost(std::string helper = {});
    ~PageHelperHost() override;
    PageHelperHost(const PageHelperHost&) = delete;
    PageHelperHost& operator=(const PageHelperHost&) = delete;

    /// False (with `why`) when the helper cannot start or show pages (no display).
    bool Load(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback,
              std::string& why) override;
    void Display() override;
    void Close() override;
    void FollowLink(const std::string& url) override;
    bool isShown() const override { return shown_; }

    /// Asked on each display (main thread).
    void SetAreaProvider(std::function<PageArea()> provider) { area_ = std::move(provider); }
    /// Asked on each load (main thread).
    void SetTextsProvider(std::function<PageTexts()> provider) { texts_ = std::move(provider); }
    /// The running helper's process id, 0 when none runs; for tests.
    pid_t helperPid() const;

    /// The helper program beside the running binary (or in ../lib/wobblemart/), empty if none.
    static std::string DefaultHelperPath();

private:
    bool Start(std::string& why);
    /// The reader thread: answers questions and hears closes until the helper is gone.
    void Listen(std::shared_ptr<PageChannel> channel, pid_t pid);
    /// The helper went away: its page counts as closed.
    void Lost(pid_t pid);
    /// Log lines from other threads wait here for the main thread's next frame.
    void Note(std::string line, bool error);
    void InstallLogHook();
    bool Send(const std::vector<std::string>& fields);

    std::string helper_;
    std::function<PageArea()> area_;
    std::function<PageTexts()> texts_;
    std::string closeLabel_ = "Close";  // main thread

    mutable std::mutex mutex_;
    std::mutex sendMutex_;  // one line at a time on the channel
    /// Why the helper cannot show pages (no display, not installed): not tried again.
    std::string failure_;
    std::shared_ptr<PageChannel> channel_;
    pid_t pid_ = 0;
    std::thread reader_;
    std::shared_ptr<engine::WebViewCallback> callback_;
    long page_ = 0;
    std::atomic<bool> shown_{false};

    std::shared_ptr<engine::MainThreadQueue> notes_ = std::make_shared<engine::MainThreadQueue>();
    int hookGeneration_ = -1;
};

}  // namespace platform::desktop
