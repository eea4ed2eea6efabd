// The game's screen flow on the shipped scenes with the scripted ads SDK: launch, consent, the
// loading screen, back with and without an interstitial, the visits counted, the grown-ups'
// actions behind the gate, and a locked monster unlocked by a rewarded advert for good.
#include "game/flow/GameManager.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Config.h"
#include "engine/services/WebViewHost.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/characters/CharacterLock.h"
#include "game/flow/SceneManager.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/ads/AdManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/ui/ConsentDialog.h"
#include "game/plugin/ui/ParentalGate.h"
#include "game/plugin/ui/UIManager.h"
#include "game/world/IEPalette.h"
#include "platform/ads/VastSdk.h"
#include "platform/desktop/CurlTransport.h"
#include "platform/headless/PageHost.h"
#include "platform/headless/ScriptedAds.h"
#include "platform/shared/RecordingMixer.h"
#include "support/LoopbackServer.h"

namespace {

using Core::GameManager;
using Core::Enitites::IEPalette;
using Core::Enitites::IObject;
using Core::Enitites::Character::CharacterLock;
using engine::AdFormat;
using engine::Node;
using OrvPlugin::UI::ConsentDemo::ConsentDialog;
using OrvPlugin::UI::Parentalgate::ParentalGate;
using platform::headless::ScriptedAds;

// Runs the real start, play and credits scenes against an ads SDK that answers as told. A test
// calls Launch first, then Agree and Play as far as it needs to get, and reads the outcome from
// the node tree, the stored preferences and the SDK's records.
class FlowTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        engine::Config::Load(WOBBLEMART_SOURCE_DIR "/data/config.json");
        // Fixed, so that checks on captions do not depend on the language of the machine.
        engine::Config::Override("language=English");
        GameManager::Reset();
        Core::SceneManager::Reset();
        sdk = std::make_unique<ScriptedAds>();
        // The backend is passed as a bare pointer and stays owned by the fixture, so outcomes can
        // be scripted and requests read while the game runs.
        engine::MobileAds::SetBackend(sdk.get());
    }
    void TearDown() override {
        Core::SceneManager::Reset();
        PluginTest::TearDown();
    }

    /// The program starts: the start screen loads and wakes.
    void Launch() {
        ASSERT_TRUE(engine::Scenes::LoadSceneNow("StartScene"));
        Frames(1);
    }
    /// The program ends and starts again on the same user folder.
    void Restart() {
        // Preferences are written out before the resets drop what is in memory. What the next
        // launch finds is then what reached the user folder.
        engine::PlayerPrefs::Save();
        engine::Engine::Reset();
        engine::Scenes::Reset();
        engine::MobileAds::Reset();
        engine::PlayerPrefs::Reset();
        OrvPlugin::PlayerInfo::ResetForTests();
        GameManager::Reset();
        Core::SceneManager::Reset();
        // The old SDK is destroyed by this assignment, which is why MobileAds is reset above it.
        // The new one starts with empty records, so its counts belong to the new run alone.
        sdk = std::make_unique<ScriptedAds>();
        engine::MobileAds::SetBackend(sdk.get());
        Launch();
    }
    // Presses the button component directly, without a pointer, and runs one frame. A failed
    // assertion here leaves only this helper; the test that called it goes on.
    static void Click(const std::string& path) {
        Node* n = Node::FindByName(path);
        ASSERT_NE(n, nullptr) << path;
        n->GetComponent<engine::Button>()->Press();
        Frames(1);
    }
    // False both for a hidden node and for one that does not exist. Tests that must tell the two
    // apart look the node up themselves.
    static bool Shown(const std::string& path) {
        Node* n = Node::FindByName(path);
        return n != nullptr && n->activeInHierarchy();
    }
    static std::string Scene() { return engine::Scenes::GetActiveScene().name; }
    void Agree() { Click("Consent PrivacyPolicy/Panel/Agree"); }
    /// From the start screen into the supermarket, past the loading screen.
    void Play() {
        // The loading cover is seen for a while before the scene changes, so a whole second passes
        // before the scene is checked.
        Click("Canvas/Play");
        Seconds(1.0f);
        ASSERT_EQ(Scene(), "GameScene");
    }
    // Null when no gate is open, which tests use to see whether an action asked a grown-up. With
    // several open it gives a single one of them.
    static ParentalGate* Gate() {
        Node* n = Node::FindByName("ParentalGate");
        return n != nullptr ? n->GetComponent<ParentalGate>() : nullptr;
    }
    /// Answers the open gate rightly and waits for its green pause.
    static void PassGate() {
        ParentalGate* gate = Gate();
        ASSERT_NE(gate, nullptr);
        // The gate's own answer is used, since its operands are random. The wait outlasts the
        // green pause by about 0.2 s, so the action behind the gate has already started when this
        // returns.
        gate->ButtonPressed(gate->answer);
        Seconds(1.2f);
    }
    // Counts requests and not successes: a load that ended without an advert is included. The
    // comparison adds 1 for a match and 0 otherwise.
    size_t Loads(AdFormat format) const {
        size_t n = 0;
        for (const auto& r : sdk->requests())
            n += r.format == format;
        return n;
    }
    /// The palette's copy of a character, in the play scene.
    static IObject* PaletteCopy(const std::string& name) {
        // Looks in the palette's list and not in the scene, where a character of the same name may
        // stand as well. Empty entries are passed over, and an unknown name gives null.
        IEPalette* palette = Core::SceneManager::Instance()->palette.get();
        for (const auto& c : palette->list)
            if (c && c->node()->name == name) return c.get();
        return nullptr;
    }
    /// Opens the strip and taps the character in it with a finger (screen pixels).
    static void TapInPalette(IObject* copy) {
        IEPalette* palette = Core::SceneManager::Instance()->palette.get();
        // The call is a toggle, so it is made only while the strip is hidden; otherwise it would
        // close it.
        if (!palette->isShowing) palette->TogglePalette(false);
        // Scrolled so that the copy is in the middle of the view (as far as the strip goes).
        palette->targetPosition.x = -copy->node()->localPosition().x;
        // The strip glides to its target. The copy's position is read after these frames, because
        // one taken earlier would send the finger to where the copy used to be.
        Frames(60);
        const engine::Vector3 p = copy->node()->position() + engine::Vector3(0.0f, 1.0f, 0.0f);
        const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(p);
        // Down and up are queued a frame apart, which keeps the press short enough to count as a
        // tap, and they go through the input queue like a real finger.
        for (auto kind :
             {engine::InputEvent::Kind::PointerDown, engine::InputEvent::Kind::PointerUp}) {
            engine::InputEvent e;
            e.kind = kind;
            e.pointerId = 0;
            e.screenPosition = {s.x, s.y};
            engine::Engine::Instance().QueueInput(e);
            Frames(1);
        }
    }
    // Reads the file itself and not the preferences in memory, to prove that a value was saved.
    // Parsing without exceptions turns a missing or broken file into a discarded value, so a check
    // fails instead of the test being thrown out of.
    static nlohmann::json StoredFile(const std::filesystem::path& dir) {
        std::ifstream in(dir / engine::PlayerPrefs::FILE_NAME);
        return nlohmann::json::parse(in, nullptr, false);
    }

    std::unique_ptr<ScriptedAds> sdk;
};

// --- launch and consent -----------------------------------------------------------------------

TEST_F(FlowTest, AFirstLaunchAsksForConsentAndRequestsNoAdvertUntilAgreed) {
    Launch();
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_TRUE(Shown("Consent PrivacyPolicy"));
    // Time for a request that was merely delayed to show itself; none may come before the
    // agreement.
    Seconds(2.0f);
    EXPECT_EQ(sdk->initializeCalls(), 0);
    EXPECT_TRUE(sdk->requests().empty());
    EXPECT_FALSE(ConsentDialog::IsConsentAgreed());

    // A Ref becomes empty when its node is destroyed, so it can be asked later whether the dialog
    // still exists. A plain pointer would be left dangling.
    engine::Ref<Node> dialog = Node::FindByName("Consent PrivacyPolicy");
    // Pressed without the Agree helper, which would run a frame afterwards; the checks below are
    // about the very moment of the press.
    Node::FindByName("Consent PrivacyPolicy/Panel/Agree")->GetComponent<engine::Button>()->Press();
    // In the same frame: stored, saved, and advertising started.
    EXPECT_TRUE(ConsentDialog::IsConsentAgreed());
    EXPECT_EQ(sdk->initializeCalls(), 1);
    // One interstitial and one rewarded advert are fetched in advance.
    EXPECT_EQ(sdk->requests().size(), 2u);
    EXPECT_TRUE(StoredFile(userDir).contains(ConsentDialog::CONSENT_AGREEMENT));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->activeSelf()) << "hidden at once";
    Seconds(0.9f);
    EXPECT_TRUE(dialog) << "destroyed a second later";
    Seconds(0.2f);
    EXPECT_FALSE(dialog);
}

// The toggle only reports the agreement; giving it is the Agree button's part. So it is off,
// cannot be used, and its box is fully transparent.
TEST_F(FlowTest, TheAgreementToggleReadsAsAStatusNotAsABoxToTick) {
    Launch();
    Node* row = Node::FindByName("Consent PrivacyPolicy/Panel/Agreement");
    ASSERT_NE(row, nullptr);
    auto* toggle = row->Find("Toggle")->GetComponent<engine::Toggle>();
    auto* label = row->Find("Label")->GetComponent<engine::Text>();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(label->text, "Not agreed yet");
    EXPECT_FALSE(toggle->IsInteractable()) << "nothing to tick";
    EXPECT_FLOAT_EQ(toggle->GetComponent<engine::Image>()->color.a, 0.0f) << "no empty box";
    // A tap on it agrees to nothing and changes nothing.
    engine::PointerEventData tap;
    // Calls the handler directly, past whatever would keep a real tap from reaching it, so the
    // toggle itself has to refuse.
    toggle->OnPointerClick(tap);
    Frames(1);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(sdk->initializeCalls(), 0);
    EXPECT_FALSE(ConsentDialog::IsConsentAgreed());
}

// Follows two choices through a change, a restart, a refused and a granted request to forget them,
// and a second restart. The agreement is forgotten with them.
TEST_F(FlowTest, TheParentsPageKeepsVolumeAndLanguageAndForgetsThemOnlyBehindTheGate) {
    // The language comes from the stored choice, not from a setting.
    engine::Config::Reset();
    // Loaded again without the language override of SetUp, which would otherwise hide the stored
    // choice.
    engine::Config::Load(WOBBLEMART_SOURCE_DIR "/data/config.json");
    auto text = [](const std::string& path) {
        Node* n = Node::FindByName(path);
        return n != nullptr ? n->GetComponent<engine::Text>()->text : std::string("(none)");
    };
    auto language = [] { return OrvPlugin::PluginManager::Instance()->localization()->language; };
    Launch();
    Agree();
    Click("Canvas/Parents");
    PassGate();
    Click("ParentsPage/Panel/Volume/Down");
    Click("ParentsPage/Panel/Volume/Down");
    // Each press takes off a tenth, so two presses lead from 100 to 80 percent.
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 0.8f);
    EXPECT_EQ(text("ParentsPage/Panel/Volume/Value"), "80 %");
    const std::string first = language();
    Click("ParentsPage/Panel/Language/Next");
    const std::string chosen = language();
    ASSERT_NE(chosen, first);
    // Compares the label's words and not just the language's name, so the open page must have been
    // retranslated.
    EXPECT_NE(text("ParentsPage/Panel/Sound/Toggle/On/Label"), "ON")
        << chosen << ": not translated";
    // The next run starts with both.
    engine::AudioListener::volume = 1.0f;
    // The volume is static and would survive the restart by itself. It was set back to 1.0 just
    // above, so 0.8 afterwards can only have come from the stored preferences.
    Restart();
    EXPECT_EQ(language(), chosen);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 0.8f);
    Click("Canvas/Parents");
    PassGate();
    EXPECT_EQ(text("ParentsPage/Panel/Volume/Value"), "80 %");
    // A closed gate forgets nothing; a passed one everything, for this run too.
    Click("ParentsPage/Panel/Forget");
    ASSERT_NE(Gate(), nullptr);
    // Closes the gate unanswered, which must leave the language and the agreement as they were.
    Gate()->Exit();
    Frames(1);
    EXPECT_EQ(language(), chosen);
    EXPECT_TRUE(ConsentDialog::IsConsentAgreed());
    Click("ParentsPage/Panel/Forget");
    PassGate();
    // The defaults are back while the page is still open: forgetting changes the running game as
    // well as the store.
    EXPECT_EQ(language(), first);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 1.0f);
    EXPECT_EQ(text("ParentsPage/Panel/Volume/Value"), "100 %");
    EXPECT_FALSE(ConsentDialog::IsConsentAgreed());
    // A second restart shows that the stored values are gone too, and not only those in memory.
    Restart();
    EXPECT_EQ(language(), first);
    EXPECT_TRUE(Shown("Consent PrivacyPolicy")) << "the agreement is asked for again";
}

// Launch runs a single frame, so both requests must go out while the start screen wakes. The SDK
// is new since the restart, and its one initialisation belongs to this run.
TEST_F(FlowTest, ALaterRunWithConsentStoredStartsAdvertisingAtOnceWithoutTheDialog) {
    Launch();
    Agree();
    Restart();
    EXPECT_EQ(Node::FindByName("Consent PrivacyPolicy"), nullptr);
    EXPECT_EQ(sdk->initializeCalls(), 1);
    EXPECT_EQ(sdk->requests().size(), 2u);
}

// Goes through the link three times: refused at the gate, shown and closed with the back key, and
// shown and left open while the dialog goes away. The page must follow the dialog in the last
// case.
TEST_F(FlowTest, ThePolicyLinkShowsOurOwnPageInTheWebViewOnlyBehindTheGate) {
    platform::headless::PageHost pages;
    engine::SetWebViewHost(&pages);
    Launch();
    // The record of opened addresses is compared with its earlier length, so entries made before
    // this point do no harm.
    const size_t opened = engine::Application::OpenedURLs().size();
    Click("Consent PrivacyPolicy/Panel/Policy");
    ASSERT_NE(Gate(), nullptr);
    // This gate adds two numbers from 0 to 8, so the answer is 16 at most and never longer than
    // two digits.
    EXPECT_LE(Gate()->answer.size(), 2u);
    Gate()->Exit();
    Frames(1);
    EXPECT_FALSE(pages.isShown());
    EXPECT_TRUE(Shown("Consent PrivacyPolicy"));
    Click("Consent PrivacyPolicy/Panel/Policy");
    PassGate();
    EXPECT_TRUE(pages.isShown());
    const std::string policy = ConsentDialog::DefaultPolicyURL();
    EXPECT_EQ(pages.currentUrl(), policy);
    EXPECT_EQ(policy.rfind("file://", 0), 0u) << policy << ": shipped with the game, offline";
    EXPECT_NE(policy.find("/Pages/privacy/English.html"), std::string::npos) << policy;
    EXPECT_EQ(engine::Application::OpenedURLs().size(), opened) << "nothing opens outside";
    EXPECT_NE(Node::FindByName("Consent PrivacyPolicy/Shown Page"), nullptr)
        << "the page belongs to the dialog";
    // Back closes the page first; the dialog stays for the agreement.
    BackKey();
    Frames(2);
    EXPECT_FALSE(pages.isShown());
    EXPECT_TRUE(Shown("Consent PrivacyPolicy")) << "the link agrees to nothing";
    // Shown again, the page goes with the dialog.
    Click("Consent PrivacyPolicy/Panel/Policy");
    PassGate();
    EXPECT_TRUE(pages.isShown());
    Agree();
    Seconds(1.2f);
    EXPECT_FALSE(pages.isShown());
    // The page host is a local object and is unhooked before it goes out of scope.
    engine::SetWebViewHost(nullptr);
}

TEST_F(FlowTest, EveryLaunchStoresTheNineBuiltInCharactersUnlocked) {
    // In the store 1 means locked and 0 unlocked. Green is built in and is wrongly stored as
    // locked; Teal is not built in and has already been unlocked.
    engine::PlayerPrefs::SetInt("Green Monster", 1);
    engine::PlayerPrefs::SetInt("Teal Monster", 0);
    engine::PlayerPrefs::Save();
    engine::PlayerPrefs::Reset();
    Launch();
    // The fallback is 1, so a name that was never stored fails the check just as a locked one
    // does.
    for (const char* name : GameManager::UNLOCKED_CHARACTERS)
        EXPECT_EQ(engine::PlayerPrefs::GetInt(name, 1), 0) << name;
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Teal Monster", 1), 0) << "others keep what they had";
    // A lock on a built-in character is gone at its first frame.
    Node* green = Node::Create("Green Monster");
    // The lock finds its stored state by the name of the node it sits on, so a bare node with the
    // right name is enough.
    green->AddComponent<CharacterLock>();
    Frames(2);
    EXPECT_EQ(green->GetComponent<CharacterLock>(), nullptr);
    EXPECT_EQ(green->Find("Lock"), nullptr);
}

// --- screens ----------------------------------------------------------------------------------

TEST_F(FlowTest, PlayLoadsBehindAMovingCoverAndComingHomeHandsTheControlsOver) {
    Launch();
    Agree();
    // Kept to compare addresses later: coming home loads the start scene again, and that must not
    // leave a second manager in charge.
    GameManager* instance = GameManager::Instance();
    Click("Canvas/Play");
    EXPECT_TRUE(Shown("Game Manager/Overlay/Loading"));
    EXPECT_TRUE(Shown("Loading Caption/Label"));
    EXPECT_FALSE(Shown("Canvas/Play"));
    // Still on the old scene after 20 frames, so loading does not follow the press at once and the
    // cover has time to be drawn.
    Frames(20);
    EXPECT_EQ(Scene(), "StartScene") << "the cover is seen moving first";
    EXPECT_TRUE(Shown("Game Manager/Overlay/Loading"));
    Seconds(1.0f);
    ASSERT_EQ(Scene(), "GameScene");
    EXPECT_FALSE(Shown("Game Manager/Overlay/Loading"));
    EXPECT_TRUE(Shown("Game Manager/Overlay/Back"));

    Click("Game Manager/Overlay/Back");
    Frames(1);
    ASSERT_EQ(Scene(), "StartScene");
    EXPECT_EQ(GameManager::Instance(), instance) << "one manager for the run";
    EXPECT_FALSE(Shown("Game Manager/Overlay/Back"));
    // The new start screen's own controls are the ones the instance now shows and hides.
    EXPECT_TRUE(Shown("Canvas/Play"));
    // Started a second time to see which controls are hidden. A manager that still held the first
    // screen's controls would leave the new Play button visible.
    GameManager::Instance()->StartGameScene();
    EXPECT_FALSE(Shown("Canvas/Play"));
    EXPECT_TRUE(Shown("Loading Caption/Label"));
}

// The recording mixer for one test: installed before the clips are measured, removed after.
struct RecordedSound {
    // The cache is emptied because clips loaded earlier were measured by another mixer or by none,
    // and their lengths would be wrong for this one.
    RecordedSound() {
        engine::AudioClip::ClearCache();
        engine::SetAudioMixer(&mixer);
    }
    // The mixer member still exists while this body runs, so it can be unhooked before it is
    // destroyed.
    ~RecordedSound() {
        engine::SetAudioMixer(nullptr);
        engine::AudioClip::ClearCache();
    }
    /// The newest voice of a clip, or null.
    const platform::shared::RecordingMixer::Voice* Newest(const std::string& clip) const {
        // Searched from the end, since voices are added as they start and a clip may have been
        // played before. The result points into the mixer's own list, so callers ask again after
        // running frames and do not keep it.
        const auto& v = mixer.voices();
        const auto it =
            std::find_if(v.rbegin(), v.rend(), [&](const auto& x) { return x.clip == clip; });
        return it != v.rend() ? &*it : nullptr;
    }
    // Looks at the newest voice only; an older voice of the same clip that is still running would
    // not be noticed.
    bool Sounding(const std::string& clip) const {
        const auto* v = Newest(clip);
        return v != nullptr && mixer.IsPlaying(v->id);
    }
    platform::shared::RecordingMixer mixer;
};

TEST_F(FlowTest, TheStartScreenTuneFadesBehindTheCoverGivesWayToThePlayMusicAndComesBackHome) {
    RecordedSound sound;
    Launch();
    Agree();
    ASSERT_TRUE(sound.Sounding("Audio/start music"));
    EXPECT_TRUE(sound.Newest("Audio/start music")->loop);
    // At half the music volume a tune otherwise at full strength must come out at 0.5, which shows
    // that it is treated as music and not as an effect.
    engine::AudioListener::musicVolume = 0.5f;  // it is music: the music volume applies
    Frames(1);
    EXPECT_FLOAT_EQ(sound.Newest("Audio/start music")->volume, 0.5f);
    // Back to full volume before the fade, or the bounds for its middle would be measured from 0.5
    // and not from 1.
    engine::AudioListener::Reset();
    Frames(1);

    Click("Canvas/Play");
    Seconds(0.3f);
    // The value is copied in mid-fade. The wide bounds ask only that the volume is on its way
    // down, neither untouched nor already silent.
    const float halfway = sound.Newest("Audio/start music")->volume;
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 0.8f) << "fading under the cover";
    Seconds(1.0f);
    ASSERT_EQ(Scene(), "GameScene");
    EXPECT_FALSE(sound.Sounding("Audio/start music"));
    EXPECT_TRUE(sound.Sounding("Audio/background music"));

    Click("Game Manager/Overlay/Back");
    Frames(2);
    ASSERT_EQ(Scene(), "StartScene");
    EXPECT_FALSE(sound.Sounding("Audio/background music"));
    ASSERT_TRUE(sound.Sounding("Audio/start music"));
    Seconds(1.0f);  // the back button's sound ducked it for a moment
    EXPECT_FLOAT_EQ(sound.Newest("Audio/start music")->volume, 1.0f);
}

// Every on-screen button pops once when pressed (the back button by the manager, which also
// answers the back key; the palette's and the camera's buttons with their own sounds), and the
// pop outlives the screen the button leaves.
TEST_F(FlowTest, EveryButtonSoundsOnceAndItsClickOutlivesTheScreenItLeaves) {
    RecordedSound sound;
    // The default click is a static setting that applies to buttons generally. It is cleared again
    // at the end of the test so that later tests are not affected.
    engine::Selectable::defaultClickSound = "Audio/button";
    // Lists the nodes that played a clip, in order. Comparing the whole list checks two things at
    // once: that the sound came from the right button and that it came just once.
    const auto heard = [](const std::string& clip) {
        std::vector<std::string> nodes;
        for (const auto& s : engine::SoundLog())
            if (s.clip == clip) nodes.push_back(s.node);
        return nodes;
    };
    using Nodes = std::vector<std::string>;
    Launch();
    // The log is emptied before each step, so each list holds the sounds of a single press.
    engine::ClearSoundLog();
    Agree();
    EXPECT_EQ(heard("Audio/button"), Nodes{"Consent PrivacyPolicy/Panel/Agree"});

    engine::ClearSoundLog();
    Click("Canvas/Credits");
    ASSERT_EQ(Scene(), "Credits");
    EXPECT_EQ(heard("Audio/button"), Nodes{"Canvas/Credits"});
    EXPECT_TRUE(sound.Sounding("Audio/button")) << "the start screen is gone, its click is not";

    engine::ClearSoundLog();
    Click("Game Manager/Overlay/Back");
    ASSERT_EQ(Scene(), "StartScene");
    EXPECT_EQ(heard("Audio/button"), Nodes{"Game Manager/Overlay/Back"});

    Play();
    Seconds(1.0f);  // a room's first half second is silent
    engine::ClearSoundLog();
    Click("Supermarket/Camera/Palette/Toggle/Button");
    // The palette's button has a sound of its own, and the default click must not be heard on top
    // of it.
    EXPECT_TRUE(heard("Audio/button").empty());
    EXPECT_EQ(heard("Audio/pallete").size(), 1u);
    engine::Selectable::defaultClickSound.clear();
}

// The launch is the first visit and each return adds one: 1, then 2 with the button, then 3 with
// the back key. Both ways home have to count.
TEST_F(FlowTest, ReturningHomeTwiceCountsThreeVisits) {
    Launch();
    Agree();
    Play();
    Click("Game Manager/Overlay/Back");
    Frames(1);
    Play();
    BackKey();
    Frames(2);
    EXPECT_EQ(Scene(), "StartScene");
    EXPECT_EQ(engine::PlayerPrefs::GetInt(GameManager::KEY_RATEUS_COUNT), 3);
}

TEST_F(FlowTest, BackInPlayShowsALoadedInterstitialFirstThenGoesHome) {
    // The advert stays up until the test ends it, which leaves room to look at the game while it
    // is showing.
    sdk->SetShowOutcome(AdFormat::Interstitial, ScriptedAds::ShowOutcome::StaysOpen);
    Launch();
    Agree();
    Play();
    // Checked first, because without a loaded advert the way home would be immediate and the rest
    // would test something else.
    ASSERT_TRUE(OrvPlugin::PluginManager::Instance()->AdManager()->interstitial->IsLoaded());
    BackKey();
    Frames(3);
    EXPECT_EQ(Scene(), "GameScene");
    EXPECT_NE(sdk->showing(), 0);
    EXPECT_FALSE(Core::SceneManager::soundEnabled);
    BackKey();  // pressed again while the advert is up: still one way home
    Frames(3);
    EXPECT_EQ(Scene(), "GameScene");
    // Ending the advert is what lets the pending way home continue, and it gives the sound back.
    sdk->Finish(sdk->showing(), true);
    Frames(3);
    EXPECT_EQ(Scene(), "StartScene");
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
    // One load after the agreement and one after the showing, since an advert is used up once it
    // has been shown.
    EXPECT_EQ(Loads(AdFormat::Interstitial), 2u) << "the next one is on its way";
}

TEST_F(FlowTest, BackInPlayWithNoInterstitialLoadedGoesHomeAtOnce) {
    // Set before the launch, because the first load is requested as soon as the agreement is
    // given.
    sdk->SetLoadOutcome(AdFormat::Interstitial, {false, "no fill"});
    Launch();
    Agree();
    Play();
    BackKey();
    Frames(2);
    EXPECT_EQ(Scene(), "StartScene");
    EXPECT_TRUE(sdk->shown().empty());
    EXPECT_EQ(Loads(AdFormat::Interstitial), 2u) << "asked for again on the way out";
}

// The consent dialog is still open here, as nobody has agreed; it does not hold back the key.
TEST_F(FlowTest, BackOnTheStartScreenQuitsAtOnce) {
    Launch();
    EXPECT_FALSE(engine::Engine::Instance().quitRequested());
    BackKey();
    Frames(1);
    EXPECT_TRUE(engine::Engine::Instance().quitRequested());
}

TEST_F(FlowTest, CreditsShowTheBackButtonAndBackGoesHome) {
    Launch();
    Agree();
    Click("Canvas/Credits");
    Frames(1);
    ASSERT_EQ(Scene(), "Credits");
    EXPECT_TRUE(Shown("Game Manager/Overlay/Back"));
    Click("Game Manager/Overlay/Back");
    Frames(2);
    EXPECT_EQ(Scene(), "StartScene");
}

// --- grown-ups' actions -----------------------------------------------------------------------

TEST_F(FlowTest, RateUsCountsTheChoiceAndOpensTheStoreOnlyBehindTheGate) {
    Launch();
    const size_t opened = engine::Application::OpenedURLs().size();
    GameManager::Instance()->ShowRateUsDialog();
    Frames(2);
    Click("RateUs/Panel/Ok");
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(GameManager::RATEUS_COUNT), 1.0f);
    ASSERT_NE(Gate(), nullptr);
    EXPECT_EQ(engine::Application::OpenedURLs().size(), opened);
    PassGate();
    ASSERT_EQ(engine::Application::OpenedURLs().size(), opened + 1);
    EXPECT_EQ(engine::Application::OpenedURLs().back(),
              OrvPlugin::OrvPluginConfig::APP_STORE_URL());
}

/// The two operands of the open gate, read back from its question in words.
std::pair<int, int> Operands(const ParentalGate& gate) {
    // Tries all 400 pairs from 0 to 19 and returns the first whose question reads the same. The
    // limit has to cover the largest operand drawn, 19 for rate-us. With no match it records a
    // failure and returns −1 twice, which then also fails the caller's lower bound.
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            if (OrvPlugin::UI::UIManager::ParentalQuestion(a, b) == gate.question) return {a, b};
    ADD_FAILURE() << "unexpected question: " << gate.question;
    return {-1, -1};
}

// The operands of each check over many draws: 2…19 for rate-us (never 0 or 1), 3…7 for the
// promotion and the locks, 0…8 for the consent dialog's policy link.
TEST_F(FlowTest, TheGatesDrawTheirOperandsInTheirOwnRanges) {
    Launch();
    // One way to open a gate, with the smallest and largest operand it may draw.
    struct Case {
        const char* what;
        std::function<void()> open;
        int low, high;
    };
    // Nobody agrees in this test, so the dialog stays and the pointer serves for all its rounds.
    auto* consent = Node::FindByName("Consent PrivacyPolicy")->GetComponent<ConsentDialog>();
    const std::vector<Case> cases = {
        {"rate-us",
         [] {
             GameManager::Instance()->ShowRateUsDialog();
             Frames(1);
             Click("RateUs/Panel/Ok");
         },
         2, 19},
        {"promotion", [] { GameManager::Instance()->PelloPromo(); }, 3, 7},
        {"policy link", [consent] { consent->OpenPrivacyPolicyLink(); }, 0, 8},
    };
    const size_t opened = engine::Application::OpenedURLs().size();
    for (const Case& c : cases) {
        // The starting values lie outside the ranges, so the first draw replaces both.
        int low = 99, high = -1;
        // With 150 gates of two operands each there are 300 draws per case, enough to come close
        // to both ends of the widest range.
        for (int i = 0; i < 150; ++i) {
            c.open();
            Frames(1);
            ParentalGate* gate = Gate();
            ASSERT_NE(gate, nullptr) << c.what;
            const auto [a, b] = Operands(*gate);
            low = std::min({low, a, b});
            high = std::max({high, a, b});
            // Closed before the next round, so that the gate found by name is the newly opened
            // one.
            gate->Exit();
            Frames(1);
        }
        EXPECT_GE(low, c.low) << c.what;
        EXPECT_LE(high, c.high) << c.what;
        // The draws are random, so an end may be missed by one without failing. For rate-us the
        // smallest seen must be 2 or 3 and the largest 18 or 19; a range drawn too narrow is still
        // caught.
        EXPECT_LE(low, c.low + 1) << c.what << ": the range is used";
        EXPECT_GE(high, c.high - 1) << c.what << ": the range is used";
    }
    EXPECT_EQ(engine::Application::OpenedURLs().size(), opened) << "a closed gate opens nothing";
    // The promotion's gate is answered this once, and a single address may open: the page with the
    // referral id added.
    GameManager::Instance()->PelloPromo();
    PassGate();
    ASSERT_EQ(engine::Application::OpenedURLs().size(), opened + 1);
    EXPECT_EQ(engine::Application::OpenedURLs().back(),
              GameManager::PelloURL() + GameManager::PelloReferalID);
}

// --- the locked monsters ----------------------------------------------------------------------

TEST_F(FlowTest, ALockedMonsterWatchedToTheEndIsUnlockedForGoodAndSurvivesARestart) {
    Launch();
    Agree();
    Play();
    // The palette's own copy carries the lock, so that is the one tapped and looked at again after
    // the advert.
    IObject* teal = PaletteCopy("Teal Monster");
    ASSERT_NE(teal, nullptr);
    auto* lock = teal->GetComponent<CharacterLock>();
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(lock->lockRenderer);
    EXPECT_NEAR(lock->lockRenderer->node()->localPosition().y, CharacterLock::LOCK_HEIGHT, 1e-5);
    EXPECT_EQ(lock->lockRenderer->sortingOrder, CharacterLock::LOCK_SORTING_ORDER);
    EXPECT_EQ(PaletteCopy("Blue Monster")->GetComponent<CharacterLock>(), nullptr);

    TapInPalette(teal);
    ParentalGate* gate = Gate();
    ASSERT_NE(gate, nullptr) << "the tap asks a grown-up first";
    // Two operands from 3 to 7 give sums from 6 to 14, which tells this gate apart from those with
    // other ranges.
    const int sum = std::stoi(gate->answer);
    EXPECT_GE(sum, 6);
    EXPECT_LE(sum, 14);
    EXPECT_TRUE(sdk->shown().empty());
    PassGate();
    Frames(2);
    EXPECT_EQ(sdk->shown().size(), 1u);
    EXPECT_EQ(teal->GetComponent<CharacterLock>(), nullptr);
    EXPECT_EQ(teal->node()->Find("Lock"), nullptr);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Teal Monster", 1), 0);
    // Read from the file without a restart, so the unlocking was written at once and a crash right
    // after the advert would not lose it.
    EXPECT_EQ(StoredFile(userDir)["Teal Monster"]["value"], 0) << "saved at once";
    EXPECT_TRUE(Core::SceneManager::soundEnabled);

    Restart();
    // The agreement was stored in the first run, so no dialog has to be answered here.
    Play();
    EXPECT_EQ(PaletteCopy("Teal Monster")->GetComponent<CharacterLock>(), nullptr);
    // Only the character whose advert was watched is open; its neighbour is still locked.
    EXPECT_NE(PaletteCopy("Night Monster")->GetComponent<CharacterLock>(), nullptr);
}

TEST_F(FlowTest, ARewardedAdvertClosedEarlyUnlocksNothing) {
    // The advert is shown but ends without its reward, and the reward alone decides about the
    // lock.
    sdk->SetShowOutcome(AdFormat::Rewarded, ScriptedAds::ShowOutcome::ClosedEarly);
    Launch();
    Agree();
    Play();
    IObject* night = PaletteCopy("Night Monster");
    ASSERT_NE(night, nullptr);
    // Starts the same flow that a tap on the copy does, without having to open and scroll the
    // strip.
    night->GetComponent<CharacterLock>()->TryRemoveLock();
    Frames(1);
    PassGate();
    Frames(2);
    EXPECT_EQ(sdk->shown().size(), 1u);
    EXPECT_NE(night->GetComponent<CharacterLock>(), nullptr);
    EXPECT_EQ(Node::FindByName("Lock Error"), nullptr) << "closing early is no error";
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Night Monster", 1), 1);
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
}

TEST_F(FlowTest, NoAdvertShowsTheErrorForTwoAndAHalfSecondsThenTheNextLoadUnlocks) {
    sdk->SetLoadOutcome(AdFormat::Rewarded, {false, "no fill"});
    Launch();
    Agree();
    Play();
    auto* lock = PaletteCopy("Cocoa Monster")->GetComponent<CharacterLock>();
    ASSERT_NE(lock, nullptr);
    // Changed only after the first load has failed, so the flow meets that failure while the load
    // it asks for next will succeed.
    sdk->SetLoadOutcome(AdFormat::Rewarded, {true});
    lock->TryRemoveLock();
    Frames(1);
    PassGate();
    EXPECT_TRUE(Shown("Lock Error"));
    EXPECT_NE(lock->lockRenderer, nullptr);
    // Together with the 0.2 s left over from the gate this makes 2.2 s, still within the 2.5 s of
    // the message. The 0.4 s further down brings it to 2.6 s, just past the end.
    Seconds(2.0f);  // the gate's green pause took 0.2 s of it
    EXPECT_TRUE(Shown("Lock Error"));
    Seconds(0.4f);
    EXPECT_EQ(Node::FindByName("Lock Error"), nullptr);
    // The failed load was asked for again; this time the advert plays.
    lock->TryRemoveLock();
    Frames(1);
    PassGate();
    Frames(2);
    EXPECT_EQ(PaletteCopy("Cocoa Monster")->GetComponent<CharacterLock>(), nullptr);
}

// A flow holds no claim on its character, so two may wait at the same time, each with its own
// gate. The first to finish removes the lock, and the second has to cope with finding it gone.
TEST_F(FlowTest, AClosedGateStartsNoAdvertAndTwoTapsRunTwoFlows) {
    Launch();
    Agree();
    Play();
    auto* lock = PaletteCopy("Night Monster")->GetComponent<CharacterLock>();
    lock->TryRemoveLock();
    Frames(1);
    Gate()->Exit();
    Frames(2);
    EXPECT_TRUE(sdk->shown().empty());
    EXPECT_NE(PaletteCopy("Night Monster")->GetComponent<CharacterLock>(), nullptr);

    lock->TryRemoveLock();
    lock->TryRemoveLock();
    Frames(1);
    PassGate();  // the gate on top
    Frames(2);
    EXPECT_EQ(sdk->shown().size(), 1u);
    EXPECT_EQ(PaletteCopy("Night Monster")->GetComponent<CharacterLock>(), nullptr);
    // Nothing is left to unlock for this flow; it has to end without reporting an error.
    PassGate();  // the other flow's gate: its character is unlocked already
    Frames(2);
    EXPECT_EQ(engine::Log::ContainsError("CharacterLock"), false);
}

// --- the same flow against a loopback VAST ad server ----------------------------------------

/// A VAST server on the loopback interface: a picture advert of 3 s, closable after 1 s, for
/// either kind; each kind can be told to answer "no fill" for its next loads.
class VastFlowTest : public FlowTest {
protected:
    // Builds on the scripted set-up and then swaps the backend for the real VAST SDK, which
    // fetches over a real transport. The swap happens before any test calls Launch, so the
    // scripted SDK is never asked.
    void SetUp() override {
        FlowTest::SetUp();
        // Short timeouts, so the server stops at once at the end of a test.
        server.set_read_timeout(1, 0);
        server.set_write_timeout(1, 0);
        server.set_keep_alive_timeout(1);
        // Runs on the server's threads while the test reads from its own, so the list of requests
        // is kept under a mutex and the counters are atomic. A format other than rewarded is
        // treated as an interstitial.
        server.Get("/vast", [this](const httplib::Request& req, httplib::Response& res) {
            const bool rewarded = req.get_param_value("format") == "rewarded";
            std::atomic<int>& noFill = rewarded ? rewardedNoFill : interstitialNoFill;
            {
                std::lock_guard lock(mutex);
                asked.push_back(req.get_param_value("format"));
            }
            // Each empty answer uses up one from the counter. With the counter at 1 the first load
            // fails and the next one gets the picture advert.
            if (noFill > 0) {
                --noFill;
                res.set_content(R"(<VAST version="4.2"></VAST>)", "application/xml");
                return;
            }
            res.set_content(R"(<VAST version="4.2"><Ad id="a"><InLine><AdTitle>Wobble Farm</AdTitle>
<Creatives><Creative><Linear skipoffset="00:00:01"><Duration>00:00:03</Duration>
<MediaFiles><MediaFile type="image/png" width="3" height="2">)" +
                                Base() + R"(/pic.png</MediaFile></MediaFiles></Linear></Creative>
</Creatives></InLine></Ad></VAST>)",
                            "application/xml");
        });
        server.Get("/pic.png", [](const httplib::Request&, httplib::Response& res) {
            // A 3 × 2 picture.
            static const char bytes[] =
                "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x02\x08\x02\0\0\0\x12\x16\xf1\x4d"
                "\0\0"
                "\0\x10"
                "IDATx\x9c\x63\xf8\xcf\xc0\0\x41\x0cp\x16\0\x41\xd2\x05\xfb\x87\xf0\xb9\x48\0\0\0\0"
                "IEND"
                "\xae"
                "B`\x82";
            // The length is given explicitly because the picture contains zero bytes, at the first
            // of which a plain string would end. One is taken off for the zero that closes the
            // literal.
            const std::string png(bytes, sizeof bytes - 1);
            res.set_content(png, "image/png");
        });
        // Started after both handlers are registered. The base address comes from the listener, so
        // the settings below can be filled in only now.
        listener.emplace(server);
        ASSERT_TRUE(listener->running());
        engine::Application::SetDataPath(WOBBLEMART_SOURCE_DIR "/data");
        // The cache lies in the test's own user folder, so a picture from another test cannot
        // stand in for a download.
        engine::WebRequest::SetCacheFolder((userDir / "cache").string());
        engine::WebRequest::SetTransport(&transport);
        platform::ads::VastSdkSettings settings;
        settings.serverUrl = Base() + "/vast";
        settings.timeoutSeconds = 5.0;
        vast = std::make_unique<platform::ads::VastSdk>(settings);
        engine::MobileAds::SetBackend(vast.get());
    }
    // Takes things down from the user to the used: the backend is unhooked and the engine reset
    // before the SDK is destroyed, then the transport is unhooked, and the server stops last of
    // these. In another order something could still call an object already gone.
    void TearDown() override {
        engine::MobileAds::SetBackend(nullptr);
        engine::Engine::Reset();
        vast.reset();
        engine::WebRequest::SetTransport(nullptr);
        engine::WebRequest::SetCacheFolder("");
        listener.reset();
        FlowTest::TearDown();
    }
    std::string Base() const { return listener->base(); }
    // Returns a copy made under the lock, so the caller can sort or compare it while requests are
    // still arriving.
    std::vector<std::string> Asked() {
        std::lock_guard lock(mutex);
        return asked;
    }
    /// Frames until `done` (the network answers on its own time), bounded by a frame count.
    static bool Until(const std::function<bool()>& done, int frames = 2000) {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // millisecond of sleep gives the network real time, as frames alone pass much faster than
        // the clock. The final call decides the result even when the frames run out.
        for (int i = 0; i < frames && !done(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    static OrvPlugin::Ads::AdManager* Ads() {
        return OrvPlugin::PluginManager::Instance()->AdManager();
    }
    // The advert object may not exist yet or may be gone after a showing, so it is checked before
    // it is asked.
    static bool RewardedReady() { return Ads()->rewardedAd && Ads()->rewardedAd->IsLoaded(); }
    static bool InterstitialReady() {
        return Ads()->interstitial && Ads()->interstitial->IsLoaded();
    }
    static bool AdvertUp() { return Node::FindByName("AdOverlay") != nullptr; }

    httplib::Server server;
    std::optional<testsupport::LoopbackListener> listener;
    std::mutex mutex;
    std::vector<std::string> asked;
    // How many of the coming loads are answered without an advert; set by the test and counted
    // down by the server.
    std::atomic<int> rewardedNoFill{0};
    std::atomic<int> interstitialNoFill{0};
    platform::desktop::CurlTransport transport;
    std::unique_ptr<platform::ads::VastSdk> vast;
};

TEST_F(VastFlowTest, NoAdvertIsRequestedUntilTheGrownUpAgrees) {
    Launch();
    Seconds(1.0f);
    // The second above is game time and may pass almost at once. This pause is real time, in which
    // a request already sent could still reach the server.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Asked().empty());
    Agree();
    ASSERT_TRUE(Until([this] { return Asked().size() >= 2; }));
    // One of each; the two fetches run side by side, so they may arrive in either order.
    std::vector<std::string> asked = Asked();
    // Sorted, so that the comparison does not depend on which fetch was quicker.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"interstitial", "rewarded"}));
    EXPECT_TRUE(Until([] { return RewardedReady() && InterstitialReady(); }));
}

TEST_F(VastFlowTest, BackFromPlayShowsTheInterstitialThenGoesHomeWithTheSoundBack) {
    Launch();
    Agree();
    ASSERT_TRUE(Until(InterstitialReady));
    Play();
    BackKey();
    Frames(2);
    ASSERT_TRUE(AdvertUp());
    EXPECT_EQ(Scene(), "GameScene");
    EXPECT_FALSE(Core::SceneManager::soundEnabled);
    // The close control, once it is there.
    ASSERT_TRUE(Until([] { return Node::FindByName("AdClose") != nullptr; }, 200));
    // The control appears only after the advert's skip time of 1 s, so the test waits for it and
    // does not press straight away.
    Node::FindByName("AdClose")->GetComponent<engine::Button>()->Press();
    Frames(3);
    EXPECT_FALSE(AdvertUp());
    EXPECT_EQ(Scene(), "StartScene");
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
}

TEST_F(VastFlowTest, BackFromPlayWithNoInterstitialGoesHomeAtOnce) {
    // More than the test can use up, so later loads stay empty as well.
    interstitialNoFill = 100;
    Launch();
    Agree();
    // An empty answer never makes the interstitial ready, so there is no state to wait for. The
    // test waits for both requests to arrive, then leaves a few frames for the answer to be taken
    // in.
    ASSERT_TRUE(Until([this] { return Asked().size() >= 2 && RewardedReady(); }));
    Frames(5);
    Play();
    BackKey();
    Frames(2);
    EXPECT_FALSE(AdvertUp());
    EXPECT_EQ(Scene(), "StartScene");
}

TEST_F(VastFlowTest, ARewardedAdvertClosedEarlyUnlocksNothing) {
    Launch();
    Agree();
    ASSERT_TRUE(Until(RewardedReady));
    Play();
    auto* lock = PaletteCopy("Teal Monster")->GetComponent<CharacterLock>();
    // Empty until the callback has run, so a report of false and false can be told from no report
    // at all.
    std::optional<std::pair<bool, bool>> report;
    // Starts the advert directly as a routine on the lock, without gate or unlocking, to see the
    // two values the advert flow reports. The callback writes to a local variable, which outlives
    // it here because the advert ends within the test.
    lock->StartRoutine(Ads()->ShowRewardAd(
        [&report](bool shown, bool error) { report = std::make_pair(shown, error); }));
    Frames(2);
    ASSERT_TRUE(AdvertUp());
    BackKey();  // the back key closes an advert at any time
    Frames(3);
    EXPECT_FALSE(AdvertUp());
    // Neither shown to the end nor failed: closing early is a third outcome, and it must not be
    // reported as an error.
    EXPECT_EQ(report, std::make_pair(false, false));
    EXPECT_NE(PaletteCopy("Teal Monster")->GetComponent<CharacterLock>(), nullptr);
    EXPECT_EQ(Scene(), "GameScene") << "the key went to the advert, not to the way home";
    // Sound comes back once the room's own switch, still under way, has ended too.
    Seconds(0.5f);
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
}

TEST_F(VastFlowTest, AFailedLoadShowsTheErrorThenTheNextLoadUnlocks) {
    rewardedNoFill = 1;
    Launch();
    Agree();
    // Waits until the failure has been noticed, since pressing earlier would meet a load still
    // under way.
    ASSERT_TRUE(Until([] { return Ads()->errorToLoad && InterstitialReady(); }));
    Play();
    auto* lock = PaletteCopy("Cocoa Monster")->GetComponent<CharacterLock>();
    lock->TryRemoveLock();
    Frames(1);
    PassGate();
    EXPECT_TRUE(Shown("Lock Error"));
    // The failed attempt led to a new request, which the server now answers; the second try needs
    // it to be complete.
    ASSERT_TRUE(Until(RewardedReady));
    lock->TryRemoveLock();
    Frames(1);
    PassGate();
    ASSERT_TRUE(AdvertUp());
    // The advert lasts 3 s, so after 3.5 s the reward is earned. It stays on screen until it is
    // closed, and the unlocking follows the closing.
    Seconds(3.5f);  // watched to the end, then closed
    Node::FindByName("AdClose")->GetComponent<engine::Button>()->Press();
    Frames(2);
    EXPECT_FALSE(AdvertUp());
    EXPECT_EQ(PaletteCopy("Cocoa Monster")->GetComponent<CharacterLock>(), nullptr);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Cocoa Monster", 1), 0);
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
}

}  // namespace
