// The headless web view shows exactly what the desktop's window shows: the shared table of
// addresses, each followed from a loaded page.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/WebViewHost.h"
#include "platform/headless/PageHost.h"
#include "support/WebViewAddresses.h"

namespace {

/// Lets every address through as asked, as the game's hook does for plain pages.
class PassThrough final : public engine::WebViewCallback {
public:
    std::optional<std::string> redirectURL(const std::string& url) override { return url; }
    void closeBrowserView(int) override {}
};

TEST(PageHostTest, ShowsWhatTheWindowShowsAndNothingElse) {
    engine::Application::SetDataPath(WOBBLEMART_SOURCE_DIR "/data");
    const std::string shipped = engine::ShippedPagesPrefix();
    ASSERT_FALSE(shipped.empty());
    const std::string web = "http://127.0.0.1:9";
    for (const auto& a : testsupport::WebViewAddresses(web, shipped)) {
        SCOPED_TRACE(a.url);
        engine::Log::Reset();
        engine::Log::SetConsole(false);
        platform::headless::PageHost host;
        std::string why;
        ASSERT_TRUE(host.Load(web + "/start.html", std::make_shared<PassThrough>(), why));
        ASSERT_EQ(host.currentUrl(), web + "/start.html");
        host.FollowLink(a.url);
        EXPECT_EQ(host.currentUrl(), a.shown ? a.url : web + "/start.html");
        EXPECT_EQ(engine::Log::ContainsError("refused to open " + a.url), !a.shown);
    }
    engine::Application::Reset();
}

}  // namespace
