// The scrolling camera object: finger scrolling, fling, limits, edge scrolling, parallax and
// the palette tap.
#include "game/support/RoomFixture.h"

#include "engine/core/Screen.h"
#include "game/world/IEPalette.h"

using namespace testing_room;

namespace {

class ScrollingTest : public RoomTest {
protected:
    Node* farLayer = nullptr;
    Node* skyLayer = nullptr;
    void ExtraScene(Node* root) override {
        farLayer = Node::Create("Hills", root);
        farLayer->tag = "Parallax";
        farLayer->SetPosition({2, 1, 50});
        skyLayer = Node::Create("Sky", root);
        skyLayer->tag = "Parallax";
        skyLayer->SetPosition({0, 4, 100});
    }
    void SetUp() override {
        RoomTest::SetUp();
        Step();
    }
    float CamX() const { return camera->node()->localPosition().x; }
};

TEST_F(ScrollingTest, DraggingEmptySpaceMovesTheCameraTheOtherWay) {
    Down(0, {0, 0});
    for (int i = 1; i <= 3; ++i) {
        // The finger moves one unit of room to the left per frame.
        Drag(0, {-1.0f * static_cast<float>(i) + CamX(), 0});
        Step();
    }
    EXPECT_NEAR(CamX(), 3.0f, 1e-3f);
}

TEST_F(ScrollingTest, ReleaseFlingsFiveTimesTheLastStepAndGlides) {
    Down(0, {0, 0});
    Drag(0, {-0.2f, 0});
    Step();
    EXPECT_NEAR(CamX(), 0.2f, 1e-4f);
    Up(0, {-0.2f + CamX(), 0});
    EXPECT_NEAR(Scrolling()->targetPosition.x, 1.2f, 1e-4f);
    Step();
    EXPECT_NEAR(CamX(), 0.3f, 1e-4f);  // 10 % of the remaining distance
    Step(200);
    EXPECT_NEAR(CamX(), 1.2f, 1e-3f);
}

TEST_F(ScrollingTest, TargetBeyondTheLimitStopsAtTheLimit) {
    const float rightLimit = 20.0f - room->cameraSize.x / 2.0f;
    EXPECT_NEAR(Scrolling()->rightLimit, rightLimit, 1e-4f);
    Scrolling()->SetTargetPosition({100, 0});
    Step(300);
    EXPECT_NEAR(CamX(), rightLimit, 1e-3f);
}

TEST_F(ScrollingTest, EdgeScrollingMovesLeftUntilTheLimitAndStopsNearTheCentre) {
    auto* o = MakeObject("Toy", {0, 0, 20});
    Down(0, {0, 0});
    auto edge = ScreenEvent(0, {20.0f, 360.0f});  // inside the left tenth
    room->OnDrag(edge);
    Step(200);
    EXPECT_NEAR(CamX(), Scrolling()->leftLimit, 1e-3f);
    // The object stays under the motionless finger.
    const Vector3 finger = camera->ScreenToWorldPoint({20.0f, 360.0f, 0});
    EXPECT_NEAR(o->Position().x, finger.x, 0.3f);
    auto centre = ScreenEvent(0, {640.0f, 360.0f});
    room->OnDrag(centre);
    Step();
    const float x = CamX();
    Step(60);
    EXPECT_EQ(Scrolling()->autoScrollPointerId, IEntity::EMPTY);
    EXPECT_NEAR(CamX(), x, 1e-3f);
}

// A live resize (or any --size) takes effect on the next frame: the view's width, the camera's
// limits and a camera that now shows past the room's end are all put right.
TEST_F(ScrollingTest, AResizedScreenRecomputesTheViewAndTheLimits) {
    struct Shape {
        int w, h;
    };
    for (Shape s : {Shape{1024, 768}, Shape{2400, 1080}, Shape{2560, 1080}, Shape{1280, 720}}) {
        Scrolling()->SetTargetPosition({100, 0});
        Step(300);
        engine::Screen::width = s.w;
        engine::Screen::height = s.h;
        Step();
        const float view = 10.0f * static_cast<float>(s.w) / static_cast<float>(s.h);
        EXPECT_NEAR(room->cameraSize.x, view, 1e-3f) << s.w;
        EXPECT_NEAR(Scrolling()->leftLimit, -20.0f + view / 2.0f, 1e-3f) << s.w;
        EXPECT_NEAR(Scrolling()->rightLimit, 20.0f - view / 2.0f, 1e-3f) << s.w;
        // Resting at the right end: the view's right edge is the room's, never past it.
        EXPECT_LE(camera->worldRect().xMax(), 20.0f + 1e-3f) << s.w;
        Scrolling()->SetTargetPosition({-100, 0});
        Step(300);
        EXPECT_GE(camera->worldRect().x, -20.0f - 1e-3f) << s.w;
    }
}

TEST_F(ScrollingTest, ParallaxLayersShiftByTheirDepth) {
    Scrolling()->SetTargetPosition({4, 0});
    Step(300);
    Step();
    EXPECT_NEAR(skyLayer->position().x, CamX(), 1e-3f);  // z = D moves with the camera
    // z 50: c − (c − 2) / 2, so it sits at its placed x only while the camera is at x 2.
    EXPECT_NEAR(farLayer->position().x, 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(farLayer->position().y, 1.0f);
}

TEST_F(ScrollingTest, TapOnEmptySpaceHidesAShownPalette) {
    Node* n = Node::Create("Palette", roomNode);
    n->SetPosition({0, -4, 5});
    n->AddComponent<engine::BoxCollider2D>();
    auto* palette = n->AddComponent<IEPalette>();
    room->SetPalette(palette);
    EXPECT_EQ(palette->node()->parent(), camera->node());
    EXPECT_EQ(palette->id, ID::PALETTE);
    palette->isShowing = true;
    Down(0, {6, 2});
    Up(0, {6, 2});
    EXPECT_FALSE(palette->isShowing);
    Down(0, {6, 2});
    Up(0, {6, 2});
    EXPECT_FALSE(palette->isShowing);  // hidden stays hidden
}

class NarrowRoomTest : public RoomTest {
protected:
    void SetUp() override {
        OrvPlugin::Stub::ClearRecorded();
        BuildRoom(2.0f * 5.0f * 1280.0f / 720.0f);  // exactly the width of the view
        Step();
    }
};

TEST_F(NarrowRoomTest, RoomAsWideAsTheViewCannotScroll) {
    Down(0, {0, 0});
    Drag(0, {-3, 0});
    Step();
    Up(0, {-3, 0});
    Step(30);
    EXPECT_NEAR(camera->node()->localPosition().x, 0.0f, 1e-4f);
}

}  // namespace
