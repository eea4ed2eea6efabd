#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class RectTransformTest : public UITest {};

// Match 0 uses the width's ratio and match 1 the height's. At 640×720 these are 0.5 and 1, and
// halfway the blend is geometric: the square root of 0.5, about 0.707, not the average 0.75.
TEST_F(RectTransformTest, ScaleFactorFollowsScreenAndMatch) {
    struct Case {
        int w, h;
        float match, expected;
    } cases[] = {
        {1280, 720, 0.0f, 1.0f}, {2560, 1440, 0.0f, 2.0f},          {640, 720, 0.0f, 0.5f},
        {640, 720, 1.0f, 1.0f},  {640, 720, 0.5f, std::sqrt(0.5f)},
    };
    Canvas* c = MakeCanvas("Canvas");
    c->screenMatchMode = Canvas::ScreenMatchMode::MatchWidthOrHeight;
    for (const Case& k : cases) {
        Screen::width = k.w;
        Screen::height = k.h;
        c->matchWidthOrHeight = k.match;
        EXPECT_NEAR(c->scaleFactor(), k.expected, 1e-5f)
            << k.w << "x" << k.h << " match " << k.match;
    }
}

// The panel covers 440..840 by 260..460. A child's size is the anchor span plus its size delta, so
// stretching with -20 gives 380 by 180, and its pivot is placed relative to the anchors. For the
// top-right case the pivot sits on the corner (840, 460), so the box starts at (740, 360).
TEST_F(RectTransformTest, ScreenRectThroughParentAnchorsPivotAndScale) {
    // A 400×200 panel at the canvas centre holds the child under test.
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, pos, size;
        float scale;
        Rect expected;  // at 1280×720 (scale factor 1)
        // The rectangle in the node's own units, with the pivot as origin. It leaves out the
        // node's scale: the child scaled by 2 is 100 wide on screen but still 50 here.
        Rect local;
    } cases[] = {
        {"point centre",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {100, 50},
         1,
         {590, 335, 100, 50},
         {-50, -25, 100, 50}},
        {"stretch with inset",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-20, -20},
         1,
         {450, 270, 380, 180},
         {-190, -90, 380, 180}},
        {"bottom-left pivot",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 5},
         {50, 50},
         1,
         {450, 265, 50, 50},
         {0, 0, 50, 50}},
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {0, 0},
         {100, 100},
         1,
         {740, 360, 100, 100},
         {-100, -100, 100, 100}},
        {"stretch x only",
         {0, .5f},
         {1, .5f},
         {.5f, .5f},
         {0, 10},
         {0, 40},
         1,
         {440, 350, 400, 40},
         {-200, -20, 400, 40}},
        {"scaled about pivot",
         {0, 0},
         {0, 0},
         {0, 0},
         {0, 0},
         {50, 50},
         2,
         {440, 260, 100, 100},
         {0, 0, 50, 50}},
    };
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* panel = MakeRect("Panel", canvas->node(), {0, 0}, {400, 200});
    // Children of earlier cases stay under the panel; that is harmless, as the panel has no layout
    // group and siblings don't affect each other's rectangles.
    for (const Case& k : cases) {
        RectTransform* rt = MakeRect(k.name, panel->node(), k.pos, k.size);
        rt->anchorMin = k.anchorMin;
        rt->anchorMax = k.anchorMax;
        rt->pivot = k.pivot;
        rt->node()->SetLocalScale({k.scale, k.scale, 1});
        for (float factor : {1.0f, 2.0f}) {  // 1280×720 and 2560×1440: everything doubles
            Screen::width = static_cast<int>(1280 * factor);
            Screen::height = static_cast<int>(720 * factor);
            const Rect r = rt->GetScreenRect();
            EXPECT_NEAR(r.x, k.expected.x * factor, 1e-3f) << k.name << " ×" << factor;
            EXPECT_NEAR(r.y, k.expected.y * factor, 1e-3f) << k.name << " ×" << factor;
            EXPECT_NEAR(r.width, k.expected.width * factor, 1e-3f) << k.name << " ×" << factor;
            EXPECT_NEAR(r.height, k.expected.height * factor, 1e-3f) << k.name << " ×" << factor;
            EXPECT_EQ(rt->rect(), k.local) << k.name;  // canvas units do not change
        }
    }
}

TEST_F(RectTransformTest, StretchedPanelFollowsTheCanvasSize) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* full = MakeRect("Full", canvas->node(), {0, 0}, {0, 0});
    full->SetStretch();
    Screen::width = 1920;
    Screen::height = 720;  // wider than the reference
    // Expand (the default): the smaller scale, 1, so the reference rectangle fits and the
    // screen's extra width is extra room.
    EXPECT_EQ(full->GetScreenRect(), (Rect{0, 0, 1920, 720}));
    EXPECT_NEAR(full->rect().width, 1920.0f, 1e-3f);
    EXPECT_NEAR(full->rect().height, 720.0f, 1e-3f);
    // Matched on width: scale 1.5.
    canvas->screenMatchMode = Canvas::ScreenMatchMode::MatchWidthOrHeight;
    // The screen rectangle is the same in both modes, since a larger scale is cancelled by a
    // smaller size in canvas units: 1280 by 480 at scale 1.5 is again 1920 by 720.
    EXPECT_EQ(full->GetScreenRect(), (Rect{0, 0, 1920, 720}));
    EXPECT_NEAR(full->rect().width, 1280.0f, 1e-3f);
    EXPECT_NEAR(full->rect().height, 480.0f, 1e-3f);
    // Narrower than the reference, Expand is the width's scale: 1024 / 1280.
    canvas->screenMatchMode = Canvas::ScreenMatchMode::Expand;
    Screen::width = 1024;
    Screen::height = 768;
    EXPECT_NEAR(canvas->scaleFactor(), 0.8f, 1e-4f);
}

// On an upright phone the canvas shrinks (720×1280: 0.5625 px a unit), but a control keeps the
// least size its canvas or its own rect asks for, grown about its pivot; its own scale (a press)
// still shows, and a plain picture shrinks with the canvas.
TEST_F(RectTransformTest, ControlsKeepTheirLeastSizeOnScreen) {
    Canvas* canvas = MakeCanvas("Canvas");
    canvas->minControlPixels = 48.0f;
    RectTransform* corner = MakeRect("Corner", canvas->node(), {16, -16}, {190, 60});
    corner->anchorMin = corner->anchorMax = corner->pivot = {0, 1};
    corner->node()->AddComponent<Button>();
    RectTransform* play = MakeRect("Play", canvas->node(), {0, -150}, {200, 200});
    play->node()->AddComponent<Button>();
    play->minScreenSize = {200, 200};
    RectTransform* picture = MakeRect("Picture", canvas->node(), {0, 0}, {60, 60});
    struct Case {
        int w, h;
        Rect corner, play;
        float picture;
    } cases[] = {
        // 16:9 at 720p: nothing is below its least size.
        {1280, 720, {16, 644, 190, 60}, {540, 110, 200, 200}, 60},
        // Upright: the corner button keeps 48 px of height (from its top-left pivot), the play
        // button 200 px about its middle.
        {720, 1280, {9, 1223, 106.875f, 48}, {260, 455.625f, 200, 200}, 33.75f},
        // A small landscape window: 0.5 px a unit.
        {640, 360, {8, 304, 95, 48}, {220, 5, 200, 200}, 30},
    };
    for (const Case& k : cases) {
        Screen::width = k.w;
        Screen::height = k.h;
        const std::string at = std::to_string(k.w) + "x" + std::to_string(k.h);
        const Rect c = corner->GetScreenRect(), p = play->GetScreenRect();
        EXPECT_NEAR(c.x, k.corner.x, 1e-2f) << at;
        EXPECT_NEAR(c.yMax(), k.corner.yMax(), 1e-2f) << at;
        EXPECT_NEAR(c.width, k.corner.width, 1e-2f) << at;
        EXPECT_NEAR(c.height, k.corner.height, 1e-2f) << at;
        EXPECT_NEAR(p.x, k.play.x, 1e-2f) << at;
        EXPECT_NEAR(p.y, k.play.y, 1e-2f) << at;
        EXPECT_NEAR(p.width, k.play.width, 1e-2f) << at;
        EXPECT_NEAR(picture->GetScreenRect().width, k.picture, 1e-2f) << at;
    }
    // A press scales the control itself: it shows smaller than its least size for that moment.
    Screen::width = 720;
    Screen::height = 1280;
    play->node()->SetLocalScale({0.9f, 0.9f, 1.0f});
    EXPECT_NEAR(play->GetScreenRect().width, 180.0f, 1e-2f);
    // A world-space canvas has no pixels to keep.
    canvas->renderMode = Canvas::RenderMode::WorldSpace;
    canvas->node()->GetComponent<RectTransform>()->sizeDelta = {1000, 1000};
    play->node()->SetLocalScale({1, 1, 1});
    Vector3 w[4];
    play->GetWorldCorners(w);
    EXPECT_NEAR(w[2].x - w[0].x, 200.0f, 1e-2f);
    corner->GetWorldCorners(w);
    EXPECT_NEAR(w[2].y - w[0].y, 60.0f, 1e-2f);
}

// After padding the row spans 500..770, 270 wide, and the packed kids need 50 + 5 + 50 = 105. The
// 165 left over goes after them, is split as 82.5 on each side, or goes before them. Expanded,
// each slot is (270 - 5) / 2 = 132.5 wide and the second starts at 637.5; a kid of 50 centred in
// its slot is 41.25 in, one with controlled width fills it.
TEST_F(RectTransformTest, HorizontalLayoutPlacesChildrenInARow) {
    struct Case {
        const char* name;
        TextAlign align;
        bool expand, control;
        float x0, x1, w;  // screen x of each child's left edge, and their width
    } cases[] = {
        // Group: 300 wide at x 490..790, padding left 10 / right 20, spacing 5, two 50-wide kids.
        {"left, packed", TextAlign::MiddleLeft, false, false, 500, 555, 50},
        {"centre, packed", TextAlign::MiddleCenter, false, false, 582.5f, 637.5f, 50},
        {"right, packed", TextAlign::MiddleRight, false, false, 665, 720, 50},
        {"expanded slots, centred kids", TextAlign::MiddleCenter, true, false, 541.25f, 678.75f,
         50},
        {"expanded and controlled", TextAlign::MiddleCenter, true, true, 500, 637.5f, 132.5f},
    };
    Canvas* canvas = MakeCanvas("Canvas");
    for (const Case& k : cases) {
        RectTransform* group = MakeRect(k.name, canvas->node(), {0, 0}, {300, 100});
        auto* h = group->node()->AddComponent<HorizontalLayoutGroup>();
        h->padding = {10, 20, 10, 10};
        h->spacing = 5;
        h->childAlignment = k.align;
        h->childForceExpandWidth = k.expand;
        h->childControlWidth = k.control;
        RectTransform* a = MakeRect("a", group->node(), {0, 0}, {50, 50});
        // Created between the two visible kids, so a slot wrongly kept for it would push b along
        // by 55.
        RectTransform* hidden = MakeRect("hidden", group->node(), {0, 0}, {50, 50});
        hidden->node()->SetActive(false);  // inactive children take no slot
        RectTransform* b = MakeRect("b", group->node(), {0, 0}, {50, 50});
        // The kids all start at the group's centre; the layout must run before their rectangles
        // are read.
        Canvas::UpdateLayouts();
        EXPECT_NEAR(a->GetScreenRect().x, k.x0, 1e-3f) << k.name;
        EXPECT_NEAR(b->GetScreenRect().x, k.x1, 1e-3f) << k.name;
        EXPECT_NEAR(b->GetScreenRect().width, k.w, 1e-3f) << k.name;
        // The group covers 310..410 in y, the padding leaves 320..400, and a kid of 50 centred in
        // these 80 starts at 335.
        EXPECT_NEAR(a->GetScreenRect().y, 335.0f, 1e-3f) << k.name;  // vertically centred
        // Every case builds its own group on the same canvas, so the finished one is switched off
        // before the next.
        group->node()->SetActive(false);
    }
}

}  // namespace
}  // namespace uitest
