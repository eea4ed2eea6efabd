// The game's own pages (the privacy policy and the page shown when one cannot load) ship in
// every language of the localisation table, and the policy's address follows the language shown.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/webview/WebViewManager.h"

using OrvPlugin::OrvPluginConfig;
using OrvPlugin::WebView::WebViewManager;

namespace {

// A file that cannot be opened gives an empty string, which the page test relies on to report a
// missing page.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The languages come from the shipped table itself, so adding one there makes the page test demand
// its pages at once.
std::vector<std::string> TableLanguages() {
    OrvPlugin::Localization::CSV::LocalizationManager table(
        ReadFile(WOBBLEMART_SOURCE_DIR "/data/Resources/localization.csv"), "English");
    return table.languages;
}

TEST(OwnPages, EveryLanguageOfTheTableHasBothPagesWithAWayBackToTheGame) {
    const std::vector<std::string> languages = TableLanguages();
    // Without a minimum, a table that failed to load would give no languages and the loop below
    // would pass without checking anything.
    ASSERT_GE(languages.size(), 4u);
    for (const std::string& language : languages) {
        for (const char* page : {"privacy", "unreachable"}) {
            const std::string path =
                std::string(WOBBLEMART_SOURCE_DIR "/data/Pages/") + page + "/" + language + ".html";
            const std::string html = ReadFile(path);
            ASSERT_FALSE(html.empty()) << path << " is missing";
            EXPECT_NE(html.find("wobblemart-page:close"), std::string::npos) << path;
            EXPECT_NE(html.find("<html lang=\""), std::string::npos) << path;
            // The four letters are forbidden anywhere in the file, not just in links, so even a
            // mention in the text or a namespace attribute fails the test.
            EXPECT_EQ(html.find("http"), std::string::npos) << path << " links out of the game";
        }
        // Only the policy has to name the flags, and they must stand word for word in every
        // translation, so a translator may not alter them.
        const std::string policy = ReadFile(
            std::string(WOBBLEMART_SOURCE_DIR "/data/Pages/privacy/") + language + ".html");
        // It says plainly which child-directed flags every advert request carries.
        for (const char* flag : {"coppa=1", "tfcd=1", "npa=1", "max_ad_content_rating=G"})
            EXPECT_NE(policy.find(flag), std::string::npos) << language << ": " << flag;
    }
}

// Runs the plug-in on the shipped configuration and data folder instead of test data, so these
// tests fail when the shipped files and the code drift apart.
class OwnPagesTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        engine::Config::Load(WOBBLEMART_SOURCE_DIR "/data/config.json");
        engine::Application::SetDataPath(WOBBLEMART_SOURCE_DIR "/data");
    }
    void TearDown() override {
        engine::Application::SetDataPath(dataBefore_);
        PluginTest::TearDown();
    }
    // Read when the fixture is constructed, before SetUp changes the path, so TearDown can put
    // back what was there.
    const std::string dataBefore_ = engine::Application::dataPath();
};

TEST_F(OwnPagesTest, ThePolicyIsAShippedFileInTheLanguageShownElseInEnglish) {
    struct Case {
        const char* language;
        const char* page;
    };
    // The three rows cover a language given by name, one given by its code ("fr" leads to
    // French.html), and one without a page of its own, which falls back to English.
    for (const Case& c :
         {Case{"German", "/Pages/privacy/German.html"}, Case{"fr", "/Pages/privacy/French.html"},
          Case{"Japanese", "/Pages/privacy/English.html"}}) {
        // Each row starts from a reset engine, and the language is overridden before the plug-in
        // is asked for, so that one row's language does not carry over to the next.
        engine::Engine::Reset();
        engine::Config::Override(std::string("language=") + c.language);
        OrvPlugin::PluginManager::Instance();
        const std::string url = OrvPluginConfig::PRIVACY_POLICY_URL();
        EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
        // Only the end of the address is compared, because the part before it depends on where the
        // sources lie on the machine.
        EXPECT_EQ(url.substr(url.size() - std::string(c.page).size()), c.page) << url;
        EXPECT_TRUE(WebViewManager::IsOwnPage(url, WebViewManager::OwnPagesPrefix())) << url;
    }
}

TEST_F(OwnPagesTest, OwnPagesAreTheDataFolderAndTheCloseLinkOnly) {
    const std::string own = WebViewManager::OwnPagesPrefix();
    struct Case {
        std::string url;
        bool own;
    };
    // Starting with the prefix is not enough: a path that climbs out with ".." is refused, also
    // when the dots are written as %2e, and so is the bare prefix, which names no page. The close
    // link is accepted although it is not a file.
    for (const Case& c :
         {Case{own + "Pages/privacy/English.html", true}, Case{"wobblemart-page:close", true},
          Case{own + "Pages/../../etc/passwd", false}, Case{own + "Pages/%2e%2e/x.html", false},
          Case{own, false}, Case{"file:///etc/passwd", false},
          Case{"https://www.wobblemart.invalid/", false}})
        EXPECT_EQ(WebViewManager::IsOwnPage(c.url, own), c.own) << c.url;
}

}  // namespace
