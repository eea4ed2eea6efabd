/*
 * Checks which object receives each pointer event and in what order, using recorders that append
 * "name:event" to a shared list. A down picks the receiver, UI before world; the later drags and
 * the up of that pointer id go to the same receiver, and a click follows if the finger lifts over
 * it without having dragged. Each test places its objects, sends events and compares the joined
 * list with the expected string. Most events go straight to the dispatcher, while two tests queue
 * them on the engine and call Step to deliver them.
 */
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class PointerDispatchTest : public UITest {};

// World (0, 0) is the screen centre; one world unit is 72 pixels.
Vector2 ScreenOf(float wx, float wy) {
    return {640.0f + wx * 72.0f, 360.0f + wy * 72.0f};
}

// The room's collider is 100 units wide, far more than the screen shows, so it lies under all
// three presses. The room hearing pointer 2 but not pointers 0 and 1 shows that the UI took those.
TEST_F(PointerDispatchTest, UIBeatsTheWorldUnderThePointer) {
    MakeWorld("Room", {0, 0, 10})->node()->GetComponent<BoxCollider2D>()->SetSize({100, 100});
    Canvas* canvas = MakeCanvas("Canvas");
    MakeImage("Panel", canvas->node(), {0, 0}, {100, 100})->node()->AddComponent<Recorder>();
    MakeImage("Blocker", canvas->node(), {300, 0}, {100, 100});  // no handler, still blocks

    Down(0, CENTER);
    Up(0, CENTER);
    Down(1, {940, 360});  // over the blocker: nobody gets it, the world neither
    Up(1, {940, 360});
    Down(2, {200, 100});  // no UI here: the room takes it
    Up(2, {200, 100});
    EXPECT_EQ(Joined(), "Panel:down Panel:up Panel:click Room:down Room:up Room:click");
}

// Pointer 0 tests canvas order and pointer 1 sibling order, where three images overlap at (940,
// 360). The last sibling would win but takes no raycasts, so Front, the next one down, gets the
// press.
TEST_F(PointerDispatchTest, TopmostUIFirstByCanvasOrderThenSiblings) {
    Canvas* high = MakeCanvas("High", 5);
    Canvas* low = MakeCanvas("Low", 0);  // later in hierarchy but lower sorting order
    MakeImage("HighImage", high->node(), {0, 0}, {100, 100})->node()->AddComponent<Recorder>();
    MakeImage("LowImage", low->node(), {0, 0}, {100, 100})->node()->AddComponent<Recorder>();
    RectTransform* back = MakeRect("Back", low->node(), {300, 0}, {100, 100});
    back->node()->AddComponent<Image>();
    back->node()->AddComponent<Recorder>();
    MakeImage("Front", low->node(), {300, 0}, {100, 100})->node()->AddComponent<Recorder>();
    Image* noRay = MakeImage("NoRaycast", low->node(), {300, 0}, {100, 100});
    noRay->raycastTarget = false;
    noRay->node()->AddComponent<Recorder>();

    Down(0, CENTER);
    Down(1, {940, 360});
    EXPECT_EQ(Joined(), "HighImage:down Front:down");
}

// The camera sits at z -50, so a smaller z is nearer. A covers x -1..1 and B covers -0.5..1.5, so
// a press at 0.2 lies on both; at equal depth B wins as the later one created.
TEST_F(PointerDispatchTest, WorldPicksTheNearestThenTheLaterInHierarchy) {
    struct Case {
        float zA, zB;
        const char* winner;
    } cases[] = {{0, -1, "B"}, {-2, 0, "A"}, {3, 3, "B"}};
    for (const Case& k : cases) {
        Events().clear();
        Recorder* a = MakeWorld("A", {0, 0, k.zA});
        Recorder* b = MakeWorld("B", {0.5f, 0, k.zB});
        Node* plain = Node::Create("NoHandler");  // a nearer collider without a handler is skipped
        plain->SetLocalPosition({0, 0, -30});
        plain->AddComponent<BoxCollider2D>();
        Down(0, ScreenOf(0.2f, 0));
        Up(0, ScreenOf(0.2f, 0));
        EXPECT_EQ(Joined(),
                  std::string(k.winner) + ":down " + k.winner + ":up " + k.winner + ":click")
            << k.zA << " vs " << k.zB;
        // Removed at once, since recorders left from one case would still be under the pointer in
        // the next.
        Object::DestroyImmediate(a->node());
        Object::DestroyImmediate(b->node());
        Object::DestroyImmediate(plain);
    }
}

// A bad position is dropped for a down or a drag, but an up must still release the pointer, or it
// would stay held for good. Such an up reports the last good position, here half a unit or 36
// pixels right of the centre.
TEST_F(PointerDispatchTest, NonFinitePositionsNeverReachAHandler) {
    Recorder* a = MakeWorld("A", {0, 0, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The errors are expected, so they are kept off the console while still being captured for the
    // check below.
    Log::SetConsole(false);
    Down(0, {nan, 360});  // dropped: nobody holds pointer 0
    EXPECT_FALSE(PointerDispatcher::Instance().IsPointerHeld(0));
    Down(0, ScreenOf(0, 0));
    // The 36 pixels exceed the drag threshold, which is why the press ends with up and end and no
    // click.
    Drag(0, ScreenOf(0.5f, 0));
    Drag(0, {inf, nan});  // dropped
    EXPECT_EQ(a->lastPosition, ScreenOf(0.5f, 0));
    Up(0, {nan, nan});  // still ends the press, where the pointer last was
    EXPECT_FALSE(PointerDispatcher::Instance().IsPointerHeld(0));
    EXPECT_EQ(a->lastPosition, ScreenOf(0.5f, 0));
    EXPECT_EQ(Joined(), "A:down A:begin A:drag A:up A:end");
    EXPECT_TRUE(Log::ContainsError("non-finite position"));
    Log::Reset();
}

// The limit is 10 pixels at 96 dpi and must be exceeded, not just met; at 192 dpi it lies between
// 19 and 21, growing with the density. Distance counts from the down point, not from the last
// move: with a move of 9 the second step goes from (4.5, 0) to (0, 9), about 10.06 pixels, yet no
// drag begins.
TEST_F(PointerDispatchTest, DragBeginsPastTheThreshold) {
    struct Case {
        float dpi, move;
        const char* events;
    } cases[] = {
        {96, 9, "A:down A:up A:click"},
        {96, 10, "A:down A:up A:click"},
        {96, 11, "A:down A:begin A:drag A:drag A:up A:end"},
        {192, 19, "A:down A:up A:click"},
        {192, 21, "A:down A:begin A:drag A:drag A:up A:end"},
    };
    MakeWorld("A", {0, 0, 0});
    for (const Case& k : cases) {
        Events().clear();
        Screen::dpi = k.dpi;
        Down(0, CENTER);
        // Half the move stays under the limit in every case, so this first drag event must produce
        // nothing.
        Drag(0, CENTER + Vector2{k.move * 0.5f, 0});
        Drag(0, CENTER + Vector2{0, k.move});
        Drag(0, CENTER + Vector2{k.move * 0.5f, 0});  // past the threshold once, every move drags
        // Back at the start and still over A, so whether a click follows depends on the drag
        // alone.
        Up(0, CENTER);
        EXPECT_EQ(Joined(), k.events) << "dpi " << k.dpi << " move " << k.move;
    }
}

// B is nearer to the camera and under the finger at the end, yet hears nothing, because the
// receiver is fixed at the down. No click follows, as the press had become a drag.
TEST_F(PointerDispatchTest, DragAndUpGoToTheDownReceiver) {
    Recorder* a = MakeWorld("A", {0, 0, 0});
    MakeWorld("B", {5, 0, -1});
    Down(0, ScreenOf(0, 0));
    Drag(0, ScreenOf(2.5f, 0));
    Drag(0, ScreenOf(5, 0));  // over B now
    Up(0, ScreenOf(5, 0));
    EXPECT_EQ(Joined(), "A:down A:begin A:drag A:drag A:up A:end");
    EXPECT_EQ(a->lastPosition, ScreenOf(5, 0));
    // A drag or up with no down before it goes nowhere.
    Events().clear();
    Drag(3, ScreenOf(0, 0));
    Up(3, ScreenOf(0, 0));
    EXPECT_EQ(Joined(), "");
}

// Each pointer id keeps its own receiver and drag state. The events are interleaved on purpose:
// two pointers drag by 2 units, or 144 pixels, and end without a click, while the mouse, id -1,
// stays put and clicks.
TEST_F(PointerDispatchTest, PointersAreIndependent) {
    MakeWorld("A", {-4, 0, 0});
    MakeWorld("B", {4, 0, 0});
    Canvas* canvas = MakeCanvas("Canvas");
    MakeImage("Ui", canvas->node(), {0, 300}, {100, 100})->node()->AddComponent<Recorder>();

    Down(0, ScreenOf(-4, 0));
    Down(-1, {640, 660});  // the mouse on the UI
    Down(1, ScreenOf(4, 0));
    EXPECT_EQ(PointerDispatcher::Instance().HeldPointerCount(), 3);
    Drag(1, ScreenOf(4, 2));
    Drag(0, ScreenOf(-4, 2));
    Up(1, ScreenOf(4, 2));
    Up(-1, {640, 660});
    Up(0, ScreenOf(-4, 2));
    EXPECT_EQ(
        Joined(),
        "A:down Ui:down B:down B:begin B:drag A:begin A:drag B:up B:end Ui:up Ui:click A:up A:end");
    EXPECT_EQ(PointerDispatcher::Instance().HeldPointerCount(), 0);
}

// Ids -1 to 9 make eleven pointers, each pressing the middle of its own box; the boxes stand 2
// units apart from x -10 to 10. The outer ones lie beyond the screen edges, at x -80 and 1360, and
// are still hit.
TEST_F(PointerDispatchTest, TenTouchesAndTheMouseAtOnce) {
    for (int id = -1; id <= 9; ++id)
        MakeWorld(("W" + std::to_string(id)).c_str(),
                  {-10.0f + 2.0f * static_cast<float>(id + 1), -3, 0});
    for (int id = -1; id <= 9; ++id)
        Down(id, ScreenOf(-10.0f + 2.0f * static_cast<float>(id + 1), -3));
    EXPECT_EQ(PointerDispatcher::Instance().HeldPointerCount(), 11);
    Events().clear();
    // The lift point is over none of the boxes, so each receiver gets its up but no click.
    for (int id = 9; id >= -1; --id)
        Up(id, {0, 719});  // lifted far away: still their own receivers
    std::string expected;
    for (int id = 9; id >= -1; --id)
        expected += (expected.empty() ? "" : " ") + ("W" + std::to_string(id)) + ":up";
    EXPECT_EQ(Joined(), expected);
}

// A is in the middle of a drag and gets up and end; B was merely pressed and gets up. B has no
// click although its finger never moved, because a cancelled press doesn't count as a lift.
TEST_F(PointerDispatchTest, CancelAllReleasesEveryHeldPointer) {
    Recorder* a = MakeWorld("A", {-4, 0, 0});
    MakeWorld("B", {4, 0, 0});
    Down(0, ScreenOf(-4, 0));
    Drag(0, ScreenOf(-4, 1));
    Down(1, ScreenOf(4, 0));
    Events().clear();

    // Pausing the engine is what cancels in play.
    InputEvent pause;
    pause.kind = InputEvent::Kind::Pause;
    Engine::Instance().QueueInput(pause);
    // Queued input waits until the engine steps, so the cancel has not happened before this call.
    Engine::Instance().Step(0.02f);
    EXPECT_EQ(Joined(), "A:up A:end B:up");
    EXPECT_EQ(a->lastPosition, ScreenOf(-4, 1));  // at its last known position
    EXPECT_EQ(PointerDispatcher::Instance().HeldPointerCount(), 0);
    Events().clear();
    Up(0, ScreenOf(-4, 1));                     // the real lift after the pause reaches nobody
    PointerDispatcher::Instance().CancelAll();  // nothing held: nothing happens
    EXPECT_EQ(Joined(), "");
}

// Down and up are both queued before a single step, so a whole tap must come through within one
// step and in the queued order.
TEST_F(PointerDispatchTest, EventsQueuedOnTheEngineReachTheDispatcher) {
    MakeWorld("A", {0, 0, 0});
    InputEvent e;
    e.kind = InputEvent::Kind::PointerDown;
    e.pointerId = 0;
    e.screenPosition = CENTER;
    Engine::Instance().QueueInput(e);
    e.kind = InputEvent::Kind::PointerUp;
    Engine::Instance().QueueInput(e);
    Engine::Instance().Step(0.02f);
    EXPECT_EQ(Joined(), "A:down A:up A:click");
}

// The pointer is still held when its receiver goes away, so the dispatcher has to notice this on
// the drag and the up instead of calling a dead object.
TEST_F(PointerDispatchTest, AHandlerDestroyedMidPressIsSkipped) {
    Recorder* a = MakeWorld("A", {0, 0, 0});
    Down(0, CENTER);
    Object::DestroyImmediate(a->node());
    Drag(0, CENTER + Vector2{50, 0});
    Up(0, CENTER);
    EXPECT_EQ(Joined(), "A:down");
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// At a scale of 0.01 the 200 by 100 canvas is 2 by 1 world units around (2, 1). Its left edge at x
// 1 lands on pixel 640 + 72 = 712 and its bottom at y 0.5 on 360 + 36 = 396.
TEST_F(PointerDispatchTest, WorldSpaceCanvasIsPlacedByItsNodeAndTakesPointers) {
    Canvas* canvas = MakeCanvas("WorldCanvas");
    canvas->renderMode = Canvas::RenderMode::WorldSpace;
    canvas->node()->SetLocalPosition({2, 1, 0});
    canvas->node()->SetLocalScale({0.01f, 0.01f, 1});  // 100 canvas units per world unit
    canvas->GetComponent<RectTransform>()->sizeDelta = {200, 100};
    RectTransform* fill = MakeRect("Fill", canvas->node(), {0, 0}, {0, 0});
    fill->SetStretch();
    fill->node()->AddComponent<Image>();
    fill->node()->AddComponent<Recorder>();
    MakeWorld("Room", {0, 0, 5})->node()->GetComponent<BoxCollider2D>()->SetSize({100, 100});

    const Rect r = fill->GetScreenRect();  // world box 1..3 × 0.5..1.5
    EXPECT_NEAR(r.x, 712.0f, 1e-3f);
    EXPECT_NEAR(r.y, 396.0f, 1e-3f);
    EXPECT_NEAR(r.width, 144.0f, 1e-3f);
    EXPECT_NEAR(r.height, 72.0f, 1e-3f);
    // This is the canvas centre, world (2, 1), in front of the room; (600, 300) lies left of the
    // canvas and falls through to the room.
    Down(0, {784, 432});
    Up(0, {784, 432});
    Down(1, {600, 300});
    Up(1, {600, 300});
    EXPECT_EQ(Joined(), "Fill:down Fill:up Fill:click Room:down Room:up Room:click");
}

}  // namespace
}  // namespace uitest
