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

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/WebViewHost.h"
#include "platform/desktop/GtkWebView.h"
#include "support/LoopbackServer.h"
#include "support/WebViewAddresses.h"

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

/// Lets every address through as asked, as the game's hook does for plain pages.
class PassThrough final : public engine::WebViewCallback {
public:
    std::optional<std::string> redirectURL(const std::string& url) override { return url; }
    void closeBrowserView(int) override {}
};

// The shared table of addresses, each followed from a loopback page: the window shows web pages
// and the pages shipped in the data, and refuses everything else with one line (the headless
// stand-in is held to the same table).
TEST(GtkWebView, ShowsOnlyWebPagesAndShippedPages) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display: this test runs under xvfb-run (Debian package xvfb)";
    const std::filesystem::path data = std::filesystem::path(::testing::TempDir()) / "webview-data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "page.html") << "<html><body>shipped</body></html>";
    engine::Application::SetDataPath(data.string());
    testsupport::LoopbackServer server;
    ASSERT_TRUE(server.running());
    server.Set("/start.html", "<html><body>start</body></html>", "text/html");
    server.Set("/other.html", "<html><body>other</body></html>", "text/html");
    engine::Log::Reset();
    engine::Log::SetConsole(false);
    {
        platform::desktop::GtkWebViewHost host;
        std::string why;
        ASSERT_TRUE(host.Load(server.base() + "/start.html", std::make_shared<PassThrough>(), why))
            << why;
        for (int i = 0; i < 1000 && server.Hits("/start.html") == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(server.Hits("/start.html"), 0);
        for (const auto& a :
             testsupport::WebViewAddresses(server.base(), engine::ShippedPagesPrefix())) {
            SCOPED_TRACE(a.url);
            // WebKit resolves "..", escaped or not, before it asks: the refusal names the
            // address it resolved to, so any refusal after this link counts.
            const std::string refusal = "Web view: refused to open ";
            engine::Log::Reset();
            engine::Log::SetConsole(false);
            host.FollowLink(a.url);
            // Shown: a loopback page is fetched; a shipped one draws no refusal for a while.
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
                engine::Engine::Instance().Step(0.01f);  // the window's log lines arrive here
                if (engine::Log::ContainsError(refusal)) break;
                if (a.shown && a.url.rfind("http", 0) == 0 && server.Hits("/other.html") > 0) break;
                if (a.shown && std::chrono::steady_clock::now() - start > std::chrono::seconds(2))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            EXPECT_EQ(engine::Log::ContainsError(refusal), !a.shown);
        }
    }
    engine::Engine::Reset();
    engine::Application::Reset();
    std::filesystem::remove_all(data);
}

}  // namespace
