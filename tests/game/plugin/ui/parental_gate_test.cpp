/*
 * Plays the parental gate, which asks for a sum in words and calls a handler with the outcome.
 * Most tests open it through UIManager with fixed numbers, type by key, button or direct call, and
 * step time through the check. A complete answer is judged after half a second: a right one turns
 * green and passes after another half second, a wrong one turns red, shakes and clears for a new
 * try. The last question asked is kept in the preferences, so tests about repeats set or reload
 * it. Closing the gate before it is passed reports false.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/scene/Serialization.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/ui/ParentalGate.h"
#include "game/plugin/ui/UIManager.h"

using OrvPlugin::PluginManager;
using OrvPlugin::UI::Parentalgate::ParentalGate;

namespace {

class GateTest : public plugintest::PluginTest {
protected:
    /// Opens the gate for num1 + num2 and lets its parts start.
    ParentalGate* Open(int num1, int num2) {
        PluginManager::Instance()->ui()->showParentalDialog(
            num1, num2, [this](bool passed) { outcomes.push_back(passed); });
        Frames(1);
        return Gate();
    }
    // Null means that no gate is open; several tests use this to check that it has closed.
    static ParentalGate* Gate() {
        engine::Node* n = engine::Node::FindByName("ParentalGate");
        return n != nullptr ? n->GetComponent<ParentalGate>() : nullptr;
    }
    // Presses an on-screen key by its node name, so the path through the button is tested too, not
    // just ButtonPressed.
    static void Press(const std::string& key) {
        engine::Node* k = engine::Node::FindByName("ParentalGate/Panel/Keys/" + key);
        ASSERT_NE(k, nullptr) << key;
        k->GetComponent<engine::Button>()->Press();
    }
    // Looks the label up anew on each call, and works only while a gate with all its parts is
    // open.
    static engine::Text* AnswerLabel() {
        return engine::Node::FindByName("ParentalGate/Panel/AnswerBox/Answer")
            ->GetComponent<engine::Text>();
    }
    // One entry per handler call, so comparing the whole vector also catches a second report.
    std::vector<bool> outcomes;
};

TEST_F(GateTest, TheQuestionIsWordsAndTheRightAnswerPasses) {
    ParentalGate* gate = Open(12, 7);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->question, "What is twelve plus seven?");
    auto* q = engine::Node::FindByName("ParentalGate/Panel/Question")->GetComponent<engine::Text>();
    EXPECT_EQ(q->text, gate->question);
    // The sum must be readable only as words. The cast is needed because isdigit has undefined
    // behaviour for negative char values, which non-ASCII text can produce.
    for (char c : q->text)
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(c)));
    Press("1");
    EXPECT_FALSE(gate->isChecking());
    // The answer "19" has two characters, so the second key reaches its length and starts the
    // check by itself.
    Press("9");
    EXPECT_TRUE(gate->isChecking());
    EXPECT_EQ(AnswerLabel()->text, "19");
    Seconds(0.5f);
    Frames(1);
    EXPECT_EQ(AnswerLabel()->color, engine::Color(0, 1, 0, 1));
    // Green is shown, but the handler has to wait for the second half second.
    EXPECT_TRUE(outcomes.empty());
    Press("5");  // ignored while checking
    EXPECT_EQ(gate->typed, "19");
    Seconds(0.5f);
    Frames(1);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(Gate(), nullptr);
    EXPECT_TRUE(engine::Log::Contains("Parental check passed"));
    EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(GateTest, AWrongAnswerTurnsRedShakesTwiceAndClears) {
    ParentalGate* gate = Open(12, 7);
    auto* rt = AnswerLabel()->node()->GetComponent<engine::RectTransform>();
    const engine::Vector2 home = rt->anchoredPosition;
    const engine::Color before = AnswerLabel()->color;
    Press("2");
    // "22" has the right length and the wrong value, so it is checked at once and fails.
    Press("2");
    Seconds(0.5f);
    std::vector<float> xs;
    for (int i = 0; i < 40 && gate->isChecking(); ++i) {
        Frames(1);
        // Recording starts when the label first leaves its place, which skips the frames before
        // the shake. The next line stops it on the first return.
        if (rt->anchoredPosition.x != home.x || !xs.empty()) xs.push_back(rt->anchoredPosition.x);
        if (xs.size() > 1 && rt->anchoredPosition.x == home.x) break;
        EXPECT_EQ(rt->anchoredPosition.y, home.y);
    }
    EXPECT_EQ(AnswerLabel()->color, engine::Color(1, 0, 0, 1));
    // Sign changes of the swing: two full swings left and right.
    int turns = 0;
    // Counts the changes of side between neighbouring samples. Two full swings visit the sides
    // four times, for example right, left, right, left, which makes three changes. A last sample
    // at the centre counts as "not right" and can add a fourth, hence "at least 3" below.
    for (size_t i = 1; i < xs.size(); ++i)
        turns += (xs[i] - home.x > 0) != (xs[i - 1] - home.x > 0);
    EXPECT_GE(turns, 3);
    Press("1");  // ignored during the shake
    Seconds(1.0f);
    EXPECT_FALSE(gate->isChecking());
    EXPECT_EQ(gate->typed, "");
    EXPECT_EQ(AnswerLabel()->text, "");
    EXPECT_EQ(AnswerLabel()->color, before);
    EXPECT_TRUE(outcomes.empty());
    // The same gate takes a new try after a wrong one, and the failure was not reported to the
    // handler.
    Press("1");
    Press("9");
    Seconds(1.2f);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

TEST_F(GateTest, TheShakeRuns26Frames) {
    ParentalGate* gate = Open(3, 4);
    auto* rt = AnswerLabel()->node()->GetComponent<engine::RectTransform>();
    const float home = rt->anchoredPosition.x;
    // 3 + 4 is 7, so one wrong digit is already a complete answer.
    Press("8");
    Seconds(0.5f);
    // The first shake frame sits at sin(0) = 0; count the frames until it is back for good.
    int moving = 0;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        // Keeps the number of the last frame that was off centre. The small tolerance absorbs
        // rounding, so a label that has practically come back counts as back.
        if (std::fabs(rt->anchoredPosition.x - home) > 1e-4f) moving = i + 1;
    }
    // Frames 2…26 of the 26 swing frames are off centre (sin 0 is the first).
    EXPECT_GE(moving, 25);
    EXPECT_LE(moving, 27);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.x, home);
    EXPECT_TRUE(gate->isChecking());  // the 0.5 s after the shake
}

TEST_F(GateTest, TheSameQuestionNeverComesTwiceInARowNotEvenAfterARestart) {
    ParentalGate* gate = Open(13, 19);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->question, "What is thirteen plus nineteen?");
    gate->Exit();
    Frames(1);
    // The next start: the question is remembered in the stored preferences.
    engine::Engine::Reset();
    // Drops the preferences held in memory. The question asked next can only differ from 13 + 19
    // if the last one is read back from storage.
    engine::PlayerPrefs::Reset();
    gate = Open(13, 19);
    ASSERT_NE(gate, nullptr);
    // A repeat is avoided by raising the second number by one: 19 becomes 20, and the answer
    // becomes 33.
    EXPECT_EQ(gate->question, "What is thirteen plus twenty?");
    EXPECT_EQ(gate->answer, "33");
    gate->Exit();
    Frames(1);
    // By now 13 + 20 is the last question, so 13 + 19 is allowed again, with the answer 32.
    gate = Open(13, 19);  // no longer the last one asked
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->answer, "32");
}

TEST_F(GateTest, ADrawnQuestionIsNeverTheLastOneAndStaysInItsRanges) {
    using Range = OrvPlugin::UI::UIManager::GateRange;
    struct Case {
        const char* last;
        Range first, second;
        const char* asked;  // the only question left
    };
    // The upper bound of a range is excluded: {3, 4} gives only 3, and {3, 5} gives 3 or 4. Each
    // case has two possible questions, one of which was just asked. In the third one 5+7 must
    // become 5+6, because raising the second number to 8 would leave its range.
    for (const Case& c : {Case{"3+3", {3, 4}, {3, 5}, "3+4"}, Case{"3+7", {3, 5}, {7, 8}, "4+7"},
                          Case{"5+7", {5, 6}, {6, 8}, "5+6"}}) {
        // The numbers are drawn at random, so each case is repeated to make a lucky draw unlikely
        // to hide a repeat.
        for (int i = 0; i < 20; ++i) {
            // Has to be set in each round, because showing a question overwrites it.
            engine::PlayerPrefs::SetString(OrvPlugin::UI::UIManager::LAST_QUESTION, c.last);
            // The handler is null here, and closing the gate below has to work without one.
            PluginManager::Instance()->ui()->showParentalDialog(c.first, c.second, nullptr);
            Frames(1);
            ASSERT_NE(Gate(), nullptr);
            EXPECT_EQ(engine::PlayerPrefs::GetString(OrvPlugin::UI::UIManager::LAST_QUESTION),
                      c.asked)
                << c.last;
            Gate()->Exit();
            Frames(1);
        }
    }
}

TEST_F(GateTest, ClosingCallsTheHandlerOnceWithFalse) {
    ParentalGate* gate = Open(5, 5);
    Press("1");
    gate->Exit();
    // The second call comes before a frame has run, while the gate can still be found, and must
    // not report again.
    gate->Exit();
    Frames(1);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(Gate(), nullptr);
}

TEST_F(GateTest, CloseDuringTheGreenPauseChangesNothing) {
    ParentalGate* gate = Open(2, 3);
    Press("5");
    // Falls between the verdict at 0.5 s and the pass at 1.0 s. The answer is already accepted, so
    // closing now neither turns it into false nor adds a second report.
    Seconds(0.6f);
    gate->Exit();
    Seconds(0.6f);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

// No sequence of keys, timing or taps passes the gate without the right answer.
TEST_F(GateTest, NoWayThroughWithoutTheRightAnswer) {
    ParentalGate* gate = Open(12, 7);
    // Every other one- and two-digit answer, one after another.
    for (int v = 0; v < 100; ++v) {
        if (v == 19) continue;
        const std::string s = std::to_string(v);
        for (char c : s)
            gate->ButtonPressed(std::string(1, c));
        // A one-digit answer is shorter than "19" and starts no check by itself, so it is forced
        // here. For two digits the check is already running, and the extra call must change
        // nothing.
        gate->CheckNow();
        // Long enough for the pause before the verdict, the 26-frame shake and the half second
        // after it, so the next answer meets an empty field.
        Seconds(1.6f);
        ASSERT_FALSE(gate->isChecking()) << v;
    }
    // Longer input, double taps in one frame, Enter on a part, keys during the check.
    for (const char* s : {"191", "9", "91", "119"}) {
        gate->ButtonPressed(s);
        gate->ButtonPressed(s);
        gate->CheckNow();
        Frames(20);
        // The right answer typed in the middle of a check is dropped, not kept for later.
        gate->ButtonPressed("19");
        Seconds(1.6f);
    }
    EXPECT_TRUE(outcomes.empty());
    EXPECT_NE(Gate(), nullptr);
    gate->ButtonPressed("19");  // a key named with several characters types them all
    Seconds(1.2f);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

TEST_F(GateTest, TheKeyboardTypesErasesChecksAndCloses) {
    ParentalGate* gate = Open(12, 7);
    Key(engine::KeyCode::Alpha1);
    Key(engine::KeyCode::Alpha8);  // the length is reached: checked, wrong
    Frames(1);
    EXPECT_TRUE(gate->isChecking());
    Seconds(1.6f);
    Key(engine::KeyCode::Alpha1);
    Frames(1);
    // Takes back the single digit before the length is reached, so no check starts.
    Key(engine::KeyCode::Backspace);
    Frames(1);
    EXPECT_EQ(gate->typed, "");
    Key(engine::KeyCode::Alpha1);
    Frames(1);
    Key(engine::KeyCode::Return);  // checks "1" at once: wrong
    Frames(1);
    EXPECT_TRUE(gate->isChecking());
    Seconds(1.6f);
    EXPECT_TRUE(outcomes.empty());
    // Escape closes the gate; the screen behind does not see the back key.
    auto* behind = Probe();
    Frames(1);
    BackKey();
    Frames(1);
    EXPECT_FALSE(behind->sawBack);
    // Closing with Escape counts as a refusal and is reported as one.
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    Frames(1);
    // The gate must also give up its modal hold, or the screen behind would stay blocked.
    EXPECT_FALSE(engine::Application::HasModal());
}

TEST_F(GateTest, APrefabMissingPartsSaysSoAndStillWorks) {
    // Copies the JSON, so the cuts below do not touch the data of the loaded prefab.
    nlohmann::json gate = *engine::Prefab::Load("ParentalGate")->data;
    // The panel is the second child of the prefab's root; a change in that order has to be
    // followed here.
    auto& panel = gate["children"][1];
    auto& kids = panel["children"];
    for (auto& c : kids) {
        // The loop holds references, so this empties the box inside the copy and removes the
        // answer label with it.
        if (c["name"] == "AnswerBox") c["children"] = nlohmann::json::array();
        if (c["name"] == "Keys") {
            nlohmann::json keep = nlohmann::json::array();
            for (auto& k : c["children"])
                if (k["name"] != "7") keep.push_back(k);
            c["children"] = keep;
        }
    }
    engine::Node* n = engine::Instantiate(engine::Prefab::FromJson("GateWithout", gate));
    auto* g = n->GetComponent<ParentalGate>();
    // This gate is not opened through UIManager, so its answer, question and handler are filled in
    // by hand, before the first frame starts its parts.
    g->answer = "17";
    g->question = "What is ten plus seven?";
    g->handler = [this](bool passed) { outcomes.push_back(passed); };
    Frames(1);
    size_t lines = 0;
    // The missing parts are gathered into one error line that names both, instead of one line
    // each.
    for (const auto& l : engine::Log::Captured())
        if (l.level == engine::LogLevel::Error) {
            ++lines;
            EXPECT_NE(l.text.find("the answer label"), std::string::npos);
            EXPECT_NE(l.text.find("the key 7"), std::string::npos);
        }
    EXPECT_EQ(lines, 1u);
    // The keyboard still enters a 7 although the on-screen key is gone: 10 + 7 = 17 passes without
    // the label or that key.
    Key(engine::KeyCode::Alpha1);
    Key(engine::KeyCode::Alpha7);
    Seconds(1.2f);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

TEST_F(GateTest, TheQuestionSpeaksTheDeviceLanguage) {
    // Must come before the gate is opened, because the question is put into words at that moment.
    engine::Config::Override("language=German");
    ParentalGate* gate = Open(12, 7);
    EXPECT_EQ(gate->question, "Wie viel ist zwölf plus sieben?");
    // NumberInWords stays English whatever the device language is, and joins tens and units with a
    // hyphen.
    EXPECT_EQ(OrvPlugin::UI::UIManager::NumberInWords(42), "forty-two");
}

}  // namespace
