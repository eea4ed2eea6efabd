// Click-move-click play: a click takes a good, it follows the mouse with no button held, the
// next click lets it go there; a press that drags still drags; fixed things are still tapped.
#include "game/support/RoomFixture.h"

#include "engine/core/Engine.h"
#include "engine/services/Config.h"

using namespace testing_room;

namespace {

class ClickMoveClickTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        engine::Config::Override("click-move-click=true");
        Step();
    }
    void TearDown() override {
        engine::Config::Reset();
        RoomTest::TearDown();
    }
    std::vector<std::string> released;
    /// The mouse moves with no button held.
    void Move(Vector2 w) {
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::PointerMove;
        e.pointerId = -1;
        e.screenPosition = Event(-1, w).position;
        engine::Engine::Instance().QueueInput(e);
        Step();
    }
};

TEST_F(ClickMoveClickTest, AClickTakesTheGoodItFollowsTheMouseTheNextClickLetsItGo) {
    TestObject* good = MakeObject("Good", {-4.0f, 0.0f, 10.0f});
    good->releaseLog = &released;
    Step();
    Down(-1, {-4.0f, 0.0f});
    Step(2);
    Up(-1, {-4.0f, 0.0f});
    EXPECT_TRUE(good->IsSelected());
    EXPECT_EQ(Input().ClickHeld(), good);
    EXPECT_EQ(static_cast<int>(released.size()), 0);
    for (int i = 1; i <= 30; ++i)
        Move({-4.0f + 0.2f * static_cast<float>(i), 1.0f});
    EXPECT_LT(good->Position().x, 1.9f);  // it trails the mouse…
    Step(60);
    EXPECT_NEAR(good->Position().x, 2.0f, 0.05f);  // …and catches up
    EXPECT_TRUE(good->IsSelected());
    // The second click, somewhere else: the good goes there and is let go.
    Down(-1, {5.0f, 2.0f});
    EXPECT_FALSE(good->IsSelected());
    EXPECT_EQ(static_cast<int>(released.size()), 1);
    EXPECT_NEAR(good->Position().x, 5.0f + good->offset.x, 1e-3f);
    Up(-1, {5.0f, 2.0f});  // its up belongs to that click
    EXPECT_EQ(static_cast<int>(released.size()), 1);
    EXPECT_EQ(Input().ClickHeld(), nullptr);
}

TEST_F(ClickMoveClickTest, APressThatDragsStillDragsAndAPauseLetsGo) {
    TestObject* good = MakeObject("Good", {-4.0f, 0.0f, 10.0f});
    good->releaseLog = &released;
    Step();
    Down(-1, {-4.0f, 0.0f});
    Drag(-1, {0.0f, 0.0f});
    Step(20);
    Up(-1, {0.0f, 0.0f});
    EXPECT_FALSE(good->IsSelected());
    EXPECT_EQ(static_cast<int>(released.size()), 1);

    Down(-1, {good->Position().x, good->Position().y});
    Up(-1, {good->Position().x, good->Position().y});
    ASSERT_TRUE(good->IsSelected());
    room->OnApplicationPause(true);
    EXPECT_FALSE(good->IsSelected());
    EXPECT_EQ(Input().ClickHeld(), nullptr);
}

TEST_F(ClickMoveClickTest, OffUnlessTheSettingIsOn) {
    engine::Config::Reset();
    TestObject* good = MakeObject("Good", {-4.0f, 0.0f, 10.0f});
    good->releaseLog = &released;
    Step();
    Down(-1, {-4.0f, 0.0f});
    Up(-1, {-4.0f, 0.0f});
    EXPECT_FALSE(good->IsSelected());
    EXPECT_EQ(static_cast<int>(released.size()), 1);
}

}  // namespace
