// The desktop web view for real: the page helper's WebKitGTK window under a virtual display (ctest
// runs this through xvfb-run), driven by the game's host over its channel, on loopback pages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop/PageHelperHost.h"
#include "support/LoopbackServer.h"

namespace {

constexpr const char* STORE = "https://play.google.com/store/apps/details?id=com.example.game";

/// Remembers every address it is asked about, and where; lets the loopback pages and the close
/// link through, stops anything else.
class Recorder final : public engine::WebViewCallback {
public:
    // Returning the address lets the navigation go on and nullopt stops it. The entry is stored
    // before the answer is given, so a stopped address is still found by WaitFor.
    std::optional<std::string> redirectURL(const std::string& url) override {
        std::lock_guard lock(mutex);
        asked.push_back(url);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
        // rfind with position 0 is a starts-with test, so any loopback port passes; STORE matches
        // neither side and falls through to nullopt.
        if (url.rfind("http://127.0.0.1:", 0) == 0 || url == engine::IWebViewHost::CLOSE_LINK)
            return url;
        return std::nullopt;
    }
    void closeBrowserView(int) override {
        std::lock_guard lock(mutex);
        closes++;
        changed.notify_all();
    }

    // Searches the whole history for an exact match, so an address asked before this call returns
    // true at once; false means 30 seconds passed without it.
    bool WaitFor(const std::string& url) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(asked.begin(), asked.end(), url) != asked.end();
        });
    }
    // closes is never reset, so one earlier close satisfies every later wait on the same recorder.
    bool WaitForClose() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return closes > 0; });
    }

    // Guards the fields below. It is not recursive: a test that locks it to read them must finish
    // its WaitFor calls first.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> asked;
    std::vector<std::thread::id> threads;
    int closes = 0;
};

/// A page whose script follows `link` shortly after it loads, as a tap on it would.
std::string Following(const std::string& link) {
    // The link goes unescaped into a single-quoted attribute, so it must not contain a single
    // quote.
    return "<html><body><a id='go' href='" + link +
           "'>go</a><script>setTimeout(function () { document.getElementById('go').click(); },"
           " 300);</script></body></html>";
}

int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port stays 0 and bind picks an unused port, which getsockname then reads
    // back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    // The port is held in network byte order: 8080 is stored as bytes 1F 90, which a little-endian
    // machine would read as 36895 without ntohs.
    return ntohs(a.sin_port);
}

class PageHelperTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here also keeps the test body from running.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "no X display: this test runs under xvfb-run (Debian package xvfb)";
        ASSERT_TRUE(server.running());
        // The address is built when the provider is called. The server answers 404 for that page
        // until a test sets it.
        host.SetTextsProvider([this] {
            return platform::desktop::PageTexts{server.base() + "/unreachable.html", "Close"};
        });
    }
    // Returns the full address, the form the recorder sees. It uses EXPECT because ASSERT needs a
    // function returning void.
    std::string Load(const std::string& path, const std::shared_ptr<Recorder>& recorder) {
        const std::string page = server.base() + path;
        std::string why;
        EXPECT_TRUE(host.Load(page, recorder, why)) << why;
        host.Display();
        return page;
    }

    // Declared before host so that it is destroyed after it: the texts provider reads server.
    testsupport::LoopbackServer server;
    platform::desktop::PageHelperHost host{WOBBLEMART_WEBVIEW_HELPER};
};

TEST_F(PageHelperTest, AStoreLinkOfAPageIsAskedOffTheCallersThreadAndStopped) {
    server.Set("/page.html", Following(STORE), "text/html");
    auto recorder = std::make_shared<Recorder>();
    const std::string page = Load("/page.html", recorder);
    EXPECT_TRUE(recorder->WaitFor(page)) << "the page was never asked";
    EXPECT_TRUE(recorder->WaitFor(STORE)) << "the store link was never asked";
    std::lock_guard lock(recorder->mutex);
    EXPECT_EQ(recorder->asked.front(), page);  // the first navigation is asked too
    for (std::thread::id t : recorder->threads)
        EXPECT_NE(t, std::this_thread::get_id());
    EXPECT_TRUE(host.isShown());
    EXPECT_GT(host.helperPid(), 0);
}

TEST_F(PageHelperTest, APageThatCannotLoadGivesWayToOurOwnPage) {
    server.Set("/unreachable.html", "<html><body>We can't reach this page</body></html>",
               "text/html");
    auto recorder = std::make_shared<Recorder>();
    // A loopback port that was free a moment ago: nothing listens there (WebKit refuses the
    // low well-known ports before trying them, so those never fail to load).
    std::string why;
    // Calls the host directly because the fixture's Load can only address pages of the test
    // server.
    ASSERT_TRUE(
        host.Load("http://127.0.0.1:" + std::to_string(FreePort()) + "/away.html", recorder, why))
        << why;
    host.Display();
    EXPECT_TRUE(recorder->WaitFor(server.base() + "/unreachable.html"));
}

TEST_F(PageHelperTest, ThePagesCloseLinkClosesTheWindowAndTellsTheGame) {
    // The recorder lets CLOSE_LINK through, so the close is left to the host.
    server.Set("/page.html", Following(engine::IWebViewHost::CLOSE_LINK), "text/html");
    auto recorder = std::make_shared<Recorder>();
    Load("/page.html", recorder);
    ASSERT_TRUE(recorder->WaitForClose());
    EXPECT_FALSE(host.isShown());
}

TEST_F(PageHelperTest, ACrashedHelperClosesThePageAndTheNextPageStartsANewOne) {
    server.Set("/page.html", "<html><body>still here</body></html>", "text/html");
    auto recorder = std::make_shared<Recorder>();
    const std::string page = Load("/page.html", recorder);
    ASSERT_TRUE(recorder->WaitFor(page));
    const pid_t first = host.helperPid();
    // Must stop the test here: kill with pid 0 would signal this test's own process group.
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    ASSERT_TRUE(recorder->WaitForClose()) << "the game hears that its page went";
    EXPECT_FALSE(host.isShown());
    // A fresh recorder is needed, since the first already holds this page's address and a close,
    // and its waits would succeed at once.
    auto again = std::make_shared<Recorder>();
    Load("/page.html", again);
    EXPECT_TRUE(again->WaitFor(page));
    EXPECT_NE(host.helperPid(), first);
    EXPECT_TRUE(host.isShown());
}

}  // namespace
