// The desktop web view for real: a WebKitGTK window on its own thread, under a virtual display
// (ctest runs this through xvfb-run), loading a loopback page whose link to an app store is
// followed by the page itself and must be caught by the redirect hook.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop/GtkWebView.h"
#include "support/LoopbackServer.h"

namespace {

constexpr const char* STORE = "https://play.google.com/store/apps/details?id=com.example.game";

/// Remembers every address it is asked about, and where; lets the loopback pages through.
class Recorder final : public engine::WebViewCallback {
public:
    std::optional<std::string> redirectURL(const std::string& url) override {
        std::lock_guard lock(mutex);
        asked.push_back(url);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
        if (url.rfind("http://127.0.0.1:", 0) == 0) return url;
        return std::nullopt;  // the store link stops here
    }
    void closeBrowserView(int) override {}

    bool WaitFor(const std::string& url, std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(
            lock, limit, [&] { return std::find(asked.begin(), asked.end(), url) != asked.end(); });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> asked;
    std::vector<std::thread::id> threads;
};

TEST(GtkWebView, StoreLinkOfALoopbackPageIsCaughtBeforeNavigation) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display: this test runs under xvfb-run (Debian package xvfb)";

    testsupport::LoopbackServer server;
    ASSERT_TRUE(server.running());
    server.Set("/page.html",
               std::string("<html><body><a id='store' href='") + STORE +
                   "'>Get the game</a><script>setTimeout(function () {"
                   " document.getElementById('store').click(); }, 300);</script></body></html>",
               "text/html");
    server.Set("/store", "store", "text/plain");

    {
        platform::desktop::GtkWebViewHost host;
        auto recorder = std::make_shared<Recorder>();
        const std::string page = server.base() + "/page.html";
        std::string why;
        ASSERT_TRUE(host.Load(page, recorder, why)) << why;
        host.Display();
        EXPECT_TRUE(recorder->WaitFor(page, std::chrono::seconds(30)))
            << "the page was never asked";
        EXPECT_TRUE(recorder->WaitFor(STORE, std::chrono::seconds(30)))
            << "the store link was never asked";
        std::lock_guard lock(recorder->mutex);
        ASSERT_GE(recorder->asked.size(), 2u);
        EXPECT_EQ(recorder->asked.front(), page);  // the first navigation is asked too
        for (std::thread::id t : recorder->threads)
            EXPECT_NE(t, std::this_thread::get_id());  // the GTK thread, never the caller's
        EXPECT_TRUE(host.isShown());
    }
    EXPECT_EQ(server.Hits("/store"), 0);
}

}  // namespace
