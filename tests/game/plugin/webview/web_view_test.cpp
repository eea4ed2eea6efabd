/*
 * Drives the web view through PluginManager with a headless page host in place of a real one, and
 * reads the results from the host, the recorded plug-in calls and the log. A page is loaded first
 * and shown by a separate display call; in between, a redirect function may replace the address or
 * stop the navigation. Without a host the same two steps lead to the system browser. The store
 * link check is a static function and needs no fixture, while the panel component is tested on a
 * canvas of its own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.h"
#include "engine/services/WebViewHost.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/webview/WebViewManager.h"
#include "game/plugin/webview/WebViewUI.h"
#include "platform/headless/PageHost.h"

using OrvPlugin::PluginManager;
using OrvPlugin::WebView::WebViewManager;
using platform::shared::RecordingPlugin;

namespace {

class WebViewTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        // The engine is given a pointer to the fixture's member, so TearDown takes it back before
        // the host is destroyed.
        engine::SetWebViewHost(&host);
    }
    void TearDown() override {
        engine::SetWebViewHost(nullptr);
        PluginTest::TearDown();
    }
    WebViewManager* webView() { return PluginManager::Instance()->webView(); }

    platform::headless::PageHost host;
};

TEST_F(WebViewTest, LoadDisplayAndCloseReachThePlugInWithAPixelShiftOfZero) {
    // The two nulls leave out the redirect function and the last callback, so the address must
    // reach the plug-in unchanged.
    webView()->loadWebView("https://www.wobblemart.invalid/page", nullptr, nullptr);
    webView()->displayWebView();
    EXPECT_TRUE(host.isShown());
    webView()->closeWebView();
    EXPECT_FALSE(host.isShown());
    const auto& calls = RecordingPlugin::Calls();
    // Stops the test on a wrong count, since the lines below index the list. The "0" in the first
    // call is the pixel shift, recorded as text.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].call, "loadWebView");
    EXPECT_EQ(calls[0].arguments,
              (std::vector<std::string>{"https://www.wobblemart.invalid/page", "0"}));
    EXPECT_EQ(calls[1].call, "displayWebView");
    EXPECT_EQ(calls[2].call, "closeWebView");
}

TEST_F(WebViewTest, TheRedirectFunctionIsAskedOffTheMainThreadAndDecidesEachNavigation) {
    std::vector<std::thread::id> threads;
    webView()->loadWebView(
        "https://www.wobblemart.invalid/a",
        [&](const std::string& url) -> std::optional<std::string> {
            threads.push_back(std::this_thread::get_id());
            if (url.find("stop") != std::string::npos) return std::nullopt;
            return url;
        },
        nullptr);
    // No frame has run since the load, so the redirect function must have been asked and its
    // answer applied by the time loadWebView returns.
    EXPECT_EQ(host.currentUrl(), "https://www.wobblemart.invalid/a");
    host.Display();
    host.FollowLink("https://www.wobblemart.invalid/stop");
    EXPECT_EQ(host.currentUrl(), "https://www.wobblemart.invalid/a");  // stayed
    host.FollowLink("https://www.wobblemart.invalid/b");
    EXPECT_EQ(host.currentUrl(), "https://www.wobblemart.invalid/b");
    // One call each for the first load, the stopped link and the followed link: a refused
    // navigation is asked about as well.
    ASSERT_EQ(threads.size(), 3u);
    for (auto t : threads)
        EXPECT_NE(t, std::this_thread::get_id());
    // The log lines are the main thread's: they appear with the front object's next frame.
    EXPECT_FALSE(engine::Log::Contains("Redirecting to https://www.wobblemart.invalid/a"));
    Frames(1);
    EXPECT_TRUE(engine::Log::Contains("Redirecting to https://www.wobblemart.invalid/a"));
    EXPECT_TRUE(engine::Log::Contains("Redirecting to https://www.wobblemart.invalid/stop"));
}

TEST_F(WebViewTest, WithoutAHostThePageOpensInTheBrowserWhenDisplayedAfterTheRedirectHook) {
    engine::SetWebViewHost(nullptr);
    std::vector<std::string> opened;
    // The handler notes the address and returns true, so no real browser is started by the test.
    engine::Application::SetOpenURLHandler([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    webView()->loadWebView(
        "https://www.wobblemart.invalid/policy",
        [](const std::string& url) -> std::optional<std::string> { return url + "?from=game"; },
        nullptr);
    EXPECT_TRUE(opened.empty());  // loading shows nothing yet
    webView()->displayWebView();
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.wobblemart.invalid/policy?from=game"});
    EXPECT_TRUE(engine::Log::Contains("opens in the system browser instead"));
    // A hook that stops the navigation opens nothing.
    webView()->loadWebView(
        "https://www.wobblemart.invalid/x",
        [](const std::string&) -> std::optional<std::string> { return std::nullopt; }, nullptr);
    webView()->displayWebView();
    // Still the one address from the first page: displaying after a stopped load must not open the
    // new page, nor the old one again.
    EXPECT_EQ(opened.size(), 1u);
}

TEST(StoreLinks, StoreSchemesAndStoreHostsAreRecognised) {
    // Web addresses are matched against this list by host, ignoring case, port and user name. The
    // itunes host is not on the list, so that row passes by its scheme alone. The refused rows
    // have a store's name only at the start of a longer host or inside the query.
    const std::vector<std::string> stores = {"play.google.com", "apps.apple.com"};
    struct Case {
        const char* url;
        bool store;
    } cases[] = {
        {"https://play.google.com/store/apps/details?id=x", true},
        {"https://PLAY.google.com:443/store", true},
        {"https://user@play.google.com/x", true},
        {"market://details?id=x", true},
        {"ITMS-APPS://itunes.apple.com/app/id1", true},
        {"https://apps.apple.com/app/id1", true},
        {"https://play.google.com.example.org/x", false},
        {"https://www.wobblemart.invalid/?next=https://play.google.com/", false},
        {"not an address", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebViewManager::IsStoreLink(c.url, stores), c.store) << c.url;
}

TEST_F(WebViewTest, WebViewUIStretchesItsPanelOverTheCanvasAndClosesOnceOnTheNextFrame) {
    // The canvas is made before the component, which is expected to hang its panel under it.
    engine::Node* canvas = engine::Node::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* ui = engine::Node::Create("WebUI")->AddComponent<OrvPlugin::WebView::WebViewUI>();
    ASSERT_TRUE(ui->webPanel);
    engine::Node* panel = ui->webPanel.get();
    EXPECT_EQ(panel->parent(), canvas);
    EXPECT_FALSE(panel->activeSelf());
    auto* rt = panel->GetComponent<engine::RectTransform>();
    EXPECT_EQ(rt->anchorMin.x, 0.0f);
    EXPECT_EQ(rt->anchorMax.y, 1.0f);
    // Anchors at 0 and 1 with offsets of zero mean the panel's edges lie on the canvas's edges,
    // whatever size the canvas has.
    EXPECT_EQ(rt->offsetMin().x, 0.0f);
    EXPECT_EQ(rt->offsetMax().y, 0.0f);
    auto* image = panel->GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(image->color.g, 243.0f / 255.0f);
    EXPECT_FLOAT_EQ(image->color.a, 1.0f);

    int raised = 0;
    // A true status adds 1 and a false one 100, so the final value of 1 rules out both a second
    // call and a wrong status.
    ui->webViewClosed.Add([&](bool status) { raised += status ? 1 : 100; });
    ui->OpenWebView();
    EXPECT_TRUE(panel->activeSelf());
    ui->CloseWebView();
    // A second request comes from another thread and is joined before any frame runs, so both are
    // waiting when the next frame handles them and must lead to a single close.
    std::thread([ui] { ui->CloseWebView(); }).join();
    EXPECT_TRUE(panel->activeSelf());  // only asked so far
    Frames(2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(raised, 1);
}

}  // namespace
