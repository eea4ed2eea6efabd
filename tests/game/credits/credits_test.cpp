/*
 * Checks the mark-up a Section builds and the endless scroll of the credits scene. The fixture
 * loads the scene from the data folder at 1280 by 720 and steps the engine by sixtieths of a
 * second. The tests push the text with OnDrag and compare its edges, in world units, with the
 * limits at 5 and -5: leaving at one end must bring it back at the other.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/ui/Text.h"
#include "game/credits/Credits.h"
#include "game/credits/Section.h"

namespace {

TEST(SectionTest, ChainsItsPiecesInTheMarkUp) {
    Section s;
    // AddName ends its own line, so the BR after it leaves an empty one: N<br><br>.
    s.AddTitle("T").AddCategory("C").AddName("N").BR().Add("<size=70%>x");
    EXPECT_EQ(s.ToString(), "<b>T</b><br><size=60%>C<size=100%><br>N<br><br><size=70%>x");
}

class CreditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
        engine::Screen::Reset();
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        engine::InstallPointerDispatcher();
        ASSERT_TRUE(engine::Scenes::LoadSceneNow("Credits"));
        Frames(1);
        credits = engine::Node::FindByName("Credits")->GetComponent<Credits>();
        ASSERT_NE(credits, nullptr);
        ASSERT_TRUE(credits->textElement);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine::Engine::Instance().Step(1.0f / 60.0f);
    }
    float Y() const { return credits->node()->position().y; }
    float Height() const { return credits->bounds.height / Credits::UNITS_PER_WORLD; }
    float Low() const { return credits->bounds.y / Credits::UNITS_PER_WORLD + Y(); }
    float High() const { return Low() + Height(); }

    Credits* credits = nullptr;
};

TEST_F(CreditsTest, ShowsTheWholeTextAsTallAsItIs) {
    EXPECT_NE(credits->textElement->text.find("Tools And Libraries"), std::string::npos);
    EXPECT_NE(credits->textElement->text.find("SDL2_mixer"), std::string::npos);
    EXPECT_GT(Height(), 2.0f * 5.0f);  // longer than the view: it scrolls
    EXPECT_FLOAT_EQ(credits->bottomLimit, 5.0f);
    EXPECT_FLOAT_EQ(credits->topLimit, -5.0f);
}

TEST_F(CreditsTest, DriftsUpSixTenthsASecondAtSixtyFrames) {
    const float y0 = Y();
    Frames(60);
    EXPECT_NEAR(Y() - y0, 0.6f, 1e-3f);
}

TEST_F(CreditsTest, RisenOutOfTheTopItComesBackJustBelowTheBottom) {
    // Its lower edge a hair below the top of the view: the next frame's drift takes it out.
    credits->OnDrag(credits->bottomLimit - 0.005f - Low());
    Frames(1);
    // The drag leaves the lower edge at 4.995 and a frame's drift of 0.01 lifts it to 5.005; the
    // 0.005 overshoot is carried to the other end.
    EXPECT_NEAR(High(), credits->topLimit + 0.005f, 1e-3f);
    Frames(1);
    EXPECT_GT(High(), credits->topLimit);  // drifting back into view, not wrapping again
}

TEST_F(CreditsTest, SunkOutOfTheBottomItComesBackFromAbove) {
    credits->OnDrag(credits->topLimit - 0.5f - High());
    Frames(1);
    // The upper edge stood at -5.5, 0.5 past the limit, so the lower edge returns 0.5 short of 5,
    // plus one frame's drift.
    EXPECT_NEAR(Low(), credits->bottomLimit - 0.5f + Credits::DRIFT, 1e-3f);
}

}  // namespace
