/*
 * Drives the plugin's dialogs through UIManager and checks both ends: the call recorded on the
 * native side and the answer that reaches the handler. Answers come from a pushed script answer, a
 * pressed button or a key, and arrive on a later frame, so the tests step frames between an action
 * and its check. The rate-us tests follow the labels, the pop-in animation and the pictures. For
 * the cases with files left out, a derived fixture points the resource loader at a temporary
 * folder and empties the caches around it.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/ui/RateUsDialog.h"
#include "game/plugin/ui/UIManager.h"

using OrvPlugin::PluginManager;
using OrvPlugin::UI::RateUs::RateUsDialog;
using platform::shared::RecordingPlugin;

namespace {

class DialogTest : public plugintest::PluginTest {
protected:
    OrvPlugin::UI::UIManager* ui() { return PluginManager::Instance()->ui(); }
    // Gets one entry per handler call, so its size also shows a handler that ran twice or not at
    // all.
    std::vector<std::string> answers;
    // The handler keeps a pointer to this fixture and so must not be called after the test has
    // ended.
    OrvPlugin::UI::UIManager::StringHandler Recorder() {
        return [this](const std::string& a) { answers.push_back(a); };
    }
};

TEST_F(DialogTest, AnAlertWithoutButtonsIsRefused) {
    ui()->showDialog("Title", "Message", {}, Recorder());
    // Gives a dialog time to appear, so that its absence below means something.
    Frames(2);
    EXPECT_TRUE(engine::Log::ContainsError("Alert requires at least 1 button"));
    EXPECT_TRUE(RecordingPlugin::Calls().empty());
    EXPECT_EQ(engine::Node::FindByName("NativeDialog"), nullptr);
}

TEST_F(DialogTest, AnAlertPassesTitleMessageAndButtonsAndAnswersOnce) {
    ui()->showDialog("Wobblemart", "Do you want to exit?", {"Yes", "No", "Maybe"}, Recorder());
    // The native call is made inside showDialog, before any frame runs. The ASSERT guards the
    // index in the next lines.
    ASSERT_EQ(RecordingPlugin::Calls().size(), 1u);
    EXPECT_EQ(RecordingPlugin::Calls()[0].call, "showDialog");
    // The arguments arrive as one flat list: title, message, then the buttons in the order given.
    EXPECT_EQ(
        RecordingPlugin::Calls()[0].arguments,
        (std::vector<std::string>{"Wobblemart", "Do you want to exit?", "Yes", "No", "Maybe"}));
    Frames(1);
    engine::Node* d = engine::Node::FindByName("NativeDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Find("Panel/Title")->GetComponent<engine::Text>()->text, "Wobblemart");
    EXPECT_NE(engine::Node::FindByName("NativeDialog/Panel/Buttons/Maybe"), nullptr);
    // The script's answer taps the button; the handler hears it on a later main-thread step.
    engine::DialogAnswers::Push("No");
    Frames(2);
    EXPECT_EQ(answers, std::vector<std::string>{"No"});
    EXPECT_TRUE(engine::Log::Contains("Button tapped: No"));
    EXPECT_EQ(engine::Node::FindByName("NativeDialog"), nullptr);
    // The tap goes back through the plugin as well, as the last recorded call.
    EXPECT_EQ(RecordingPlugin::Calls().back().call, "onButtonTapped");
}

TEST_F(DialogTest, TouchAndKeyboardAnswerAlerts) {
    ui()->showDialog("T", "M", {"Yes", "No"}, Recorder());
    Frames(1);
    engine::Node::FindByName("NativeDialog/Panel/Buttons/Yes")
        ->GetComponent<engine::Button>()
        ->Press();
    Frames(2);
    ui()->showDialog("T", "M", {"Yes", "No"}, Recorder());
    Frames(1);
    // The number keys pick a button by its position, so 2 means "No".
    Key(engine::KeyCode::Alpha2);
    Frames(2);
    ui()->showDialog("T", "M", {"Yes", "No"}, Recorder());
    Frames(1);
    // Return picks the first button, here "Yes". Together with the touch and the 2 key this gives
    // Yes, No, Yes.
    Key(engine::KeyCode::Return);
    Frames(2);
    EXPECT_EQ(answers, (std::vector<std::string>{"Yes", "No", "Yes"}));
    // Escape puts the dialog away without an answer, and the screen behind does not see it.
    auto* behind = Probe();
    ui()->showDialog("T", "M", {"Yes"}, Recorder());
    Frames(1);
    BackKey();
    Frames(1);
    EXPECT_FALSE(behind->sawBack);
    Seconds(0.6f);  // a second press sooner would be taken for a double press
    BackKey();
    Frames(1);
    EXPECT_TRUE(behind->sawBack);  // with the dialog gone the screen has it again
    Frames(1);
    // Still the three answers from before: Escape added none.
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(engine::Node::FindByName("NativeDialog"), nullptr);
}

TEST_F(DialogTest, ConsentDialogsCheckTheirAddressesInOrder) {
    // Both addresses are empty, yet only the service address is reported, because checking stops
    // at the first one missing. The log keeps its lines, so the negative check must come before
    // the next call, which does report the privacy address.
    ui()->showConsentDialog("", "", Recorder());
    EXPECT_TRUE(engine::Log::ContainsError("Consent alert requires a service url string!"));
    EXPECT_FALSE(engine::Log::ContainsError("privacy url"));
    ui()->showConsentDialog("https://a.invalid/tos", "", Recorder());
    EXPECT_TRUE(engine::Log::ContainsError("Consent alert requires a privacy url string!"));
    ui()->showConsentUpdateDialog("", "", Recorder());
    EXPECT_TRUE(engine::Log::ContainsError("Consent alert requires a url string!"));
    ui()->showConsentUpdateDialog("https://a.invalid", "", Recorder());
    EXPECT_TRUE(engine::Log::ContainsError("Consent alert requires a status string!"));
    // None of the four refused calls reached the native side, so the one below is the first to be
    // recorded.
    EXPECT_TRUE(RecordingPlugin::Calls().empty());
    ui()->showConsentDialog("https://a.invalid/tos", "https://a.invalid/pp", Recorder());
    ASSERT_EQ(RecordingPlugin::Calls().size(), 1u);
    EXPECT_EQ(RecordingPlugin::Calls()[0].arguments,
              (std::vector<std::string>{"https://a.invalid/tos", "https://a.invalid/pp"}));
    Frames(1);
    // The caller passed no buttons; the dialog brings its own, and the text of the tapped one is
    // the answer.
    engine::DialogAnswers::Push("Agree");
    Frames(2);
    EXPECT_EQ(answers, std::vector<std::string>{"Agree"});
}

TEST_F(DialogTest, WithoutThePlugInNothingIsShownOrAnswered) {
    // Without a class finder the lookup of the plugin class fails. The call then ends in an error
    // line, and the handler is not called.
    engine::NativeBridge::SetClassFinder(nullptr);
    ui()->showDialog("T", "M", {"Yes"}, Recorder());
    Frames(2);
    EXPECT_TRUE(engine::Log::ContainsError("no class com.orv.marlo.OrvPlugin"));
    EXPECT_TRUE(answers.empty());
}

// ---- rate us

TEST(RateUs, EaseOutElasticEnds) {
    // Arguments are start, end and progress. Exact comparison is intended: progress 0 must give
    // the start value and progress 1 the end value without rounding, so the panel comes to rest at
    // exactly 1.
    EXPECT_EQ(RateUsDialog::EaseOutElastic(0.5f, 1.0f, 0.0f), 0.5f);
    EXPECT_EQ(RateUsDialog::EaseOutElastic(0.5f, 1.0f, 1.0f), 1.0f);
}

TEST_F(DialogTest, RateUsPopsInWithLocalisedLabelsAndReportsTheChoice) {
    std::vector<bool> choices;
    ui()->ShowRateUsDialog([&](bool rate) { choices.push_back(rate); }, false);
    // The dialog is created within the call, so it can be found before any frame has run.
    engine::Node* d = engine::Node::FindByName("RateUs");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Find("Panel/Ok/Label")->GetComponent<engine::Text>()->text, "Rate now");
    EXPECT_EQ(d->Find("Panel/Later/Label")->GetComponent<engine::Text>()->text, "Later");
    engine::Node* panel = d->Find("Panel");
    std::vector<float> scales;
    // Sixty frames are more than the 52 the animation takes, so the last samples show the panel at
    // rest.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        scales.push_back(panel->localScale().x);
    }
    EXPECT_FLOAT_EQ(scales.front(), 0.5f);
    // The elastic curve overshoots: the panel starts at half size, grows past full size and
    // settles back at 1.
    EXPECT_GT(*std::max_element(scales.begin(), scales.end()), 1.0f);
    EXPECT_EQ(scales.back(), 1.0f);
    EXPECT_EQ(d->GetComponent<RateUsDialog>()->animationFrames(), 52);
    // The three pictures replaced the plain panel and buttons, as whole-picture sprites.
    engine::Sprite* bg = d->Find("Panel/Background")->GetComponent<engine::Image>()->sprite.get();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->image, "RateUsAssets/background");
    EXPECT_EQ(bg->pivot.x, 0.5f);
    EXPECT_EQ(bg->pixelsPerUnit, OrvPlugin::Constants::PPU);
    ASSERT_NE(d->Find("Panel/Ok")->GetComponent<engine::Image>()->sprite.get(), nullptr);
    // Both choices come in the same frame. The first one wins, so the handler is called once, with
    // true.
    d->GetComponent<RateUsDialog>()->RateNow();
    d->GetComponent<RateUsDialog>()->Later();
    Frames(1);
    EXPECT_EQ(choices, std::vector<bool>{true});
    EXPECT_EQ(engine::Node::FindByName("RateUs"), nullptr);
}

// A data folder with only the prefabs the test names (and the pictures it lists).
class BareData : public DialogTest {
protected:
    void Make(const std::vector<std::string>& files) {
        namespace fs = std::filesystem;
        // The process id in the name keeps test processes that run side by side out of each
        // other's folders. Whatever an earlier process with the same id left behind is removed
        // first.
        root = fs::temp_directory_path() / ("wm_rateus_" + std::to_string(::getpid()));
        fs::remove_all(root);
        const fs::path src = WOBBLEMART_SOURCE_DIR "/data/Resources";
        for (const std::string& f : files) {
            // A name may contain a folder, as RateUsAssets/background.svg does, and copy_file does
            // not create folders. A missing source file makes it throw, which fails the test.
            fs::create_directories((root / "Resources" / f).parent_path());
            fs::copy_file(src / f, root / "Resources" / f);
        }
        engine::Resources::SetDataRoot(root.string());
        // Pictures and prefabs read from the full data folder by earlier tests must not linger.
        engine::Sprite::ClearCache();
        engine::Resources::UnloadAll();
    }
    void TearDown() override {
        DialogTest::TearDown();
        // Empties the caches again, so that a later test does not get what was read from the small
        // folder. The folder itself is deleted last.
        engine::Sprite::ClearCache();
        engine::Resources::UnloadAll();
        std::filesystem::remove_all(root);
    }
    // Empty until Make has been called.
    std::filesystem::path root;
};

TEST_F(BareData, WithoutATableTheLabelsAreOkAndLater) {
    // Only the two prefabs are copied: there is no table of translations and there are no
    // pictures. The labels fall back to "Ok" and "Later".
    Make({"RateUs.prefab.json", "PluginResources.prefab.json"});
    ui()->ShowRateUsDialog([](bool) {}, true);
    engine::Node* d = engine::Node::FindByName("RateUs");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Find("Panel/Ok/Label")->GetComponent<engine::Text>()->text, "Ok");
    EXPECT_EQ(d->Find("Panel/Later/Label")->GetComponent<engine::Text>()->text, "Later");
    // As above, 60 frames outlast the 52 of the animation.
    Frames(60);
    EXPECT_EQ(d->Find("Panel")->localScale().x, 1.0f);  // animates without pictures
    EXPECT_EQ(d->Find("Panel/Background")->GetComponent<engine::Image>()->sprite.get(), nullptr);
}

TEST_F(BareData, AMissingPictureReplacesNone) {
    // Two of the three pictures are there. The set is applied as a whole or not at all, so even
    // the two that exist leave their images without a sprite.
    Make({"RateUs.prefab.json", "PluginResources.prefab.json", "RateUsAssets/background.svg",
          "RateUsAssets/later.svg"});
    ui()->ShowRateUsDialog([](bool) {}, true);
    Frames(2);
    engine::Node* d = engine::Node::FindByName("RateUs");
    EXPECT_EQ(d->Find("Panel/Background")->GetComponent<engine::Image>()->sprite.get(), nullptr);
    EXPECT_EQ(d->Find("Panel/Later")->GetComponent<engine::Image>()->sprite.get(), nullptr);
}

}  // namespace
