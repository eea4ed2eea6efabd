// The character palette: copies, scrolling with fling and spring-back, pull-out, drop-back,
// show/hide slides, locked characters and moving between rooms.
#include "game/characters/CharacterFixture.h"
#include "game/support/RoomFixture.h"

#include "engine/audio/Audio.h"
#include "engine/render/Sprite.h"
#include "game/world/IEPalette.h"

using namespace testing_room;
using namespace testing_characters;

namespace {

class PaletteTest : public RoomTest {
protected:
    IEPalette* palette = nullptr;

    // The character lock installs its hooks at start-up; a test that replaces them puts the
    // installed ones back.
    IEPalette::LockHooks installedLocks = IEPalette::Locks();

    void SetUp() override {
        RoomTest::SetUp();
        Step();
    }
    void TearDown() override {
        IEPalette::Locks() = installedLocks;
        RoomTest::TearDown();
    }

    /// A palette outside any room, handed to the room; templates "A", "B", "C" kept in a
    /// hidden node. The strip is 1 unit high, so a copy's body (y 0…3.3 above the strip's
    /// centre) reaches well above it.
    IEPalette* BuildPalette(float offsetBetweenObjects = 3.0f) {
        Node* templates = Node::Create("Templates");
        templates->SetActive(false);
        auto root = Node::CreateDetached("Palette");
        root->AddComponent<engine::BoxCollider2D>();
        Node::Create("Contents", root.get());
        auto* p = root->AddComponent<IEPalette>();
        p->contents = root->Find("Contents");
        p->offsetBetweenObjects = offsetBetweenObjects;
        p->height = 1.0f;
        for (const char* name : {"A", "B", "C"})
            p->characterTemplates.emplace_back(AddCharacter(templates, name, {0, 0, 0}));
        palette =
            engine::Engine::Instance().AttachRoot(std::move(root), 1)->GetComponent<IEPalette>();
        palette->SwitchISystem(room);
        Step();  // the direct placement takes one frame
        return palette;
    }
    void Show() {
        if (!palette->isShowing) palette->TogglePalette(false);
        Step();
    }
    std::string Names() const {
        std::string s;
        for (const auto& c : palette->list)
            s += c->node()->name;
        return s;
    }
    IObject* Copy(const std::string& name) const {
        for (const auto& c : palette->list)
            if (c->node()->name == name) return c.get();
        return nullptr;
    }
    /// Let go with the middle of its body on the strip's centre line, at world x `x`.
    void DropOverStrip(IObject* o, float x, float above = 0.0f) {
        const float middle = o->MainCollider()->bounds().center.y - o->Position().y;
        const float y = palette->node()->position().y + above - middle;
        o->node()->SetPosition({x, y, InteractiveSystem::DRAG_Z_ORDER});
        o->OnPointerUp({x, y}, 0);
    }
    bool InRoom(IObject* o) const { return room->iObjects.count(o->GetTouchableInstanceID()) != 0; }
    float ContentsX() const { return palette->contents->localPosition().x; }
};

TEST_F(PaletteTest, CopiesInReverseTemplateOrderSetUpButOutsideTheRoom) {
    BuildPalette();
    EXPECT_EQ(Names(), "CBA");
    for (size_t k = 0; k < palette->list.size(); ++k) {
        IObject* copy = palette->list[k].get();
        EXPECT_FLOAT_EQ(copy->LocalPosition().x, -3.0f + 3.0f * static_cast<float>(k));
        EXPECT_EQ(copy->Parent(), palette);
        EXPECT_EQ(copy->node()->parent(), palette->contents.get());
        EXPECT_EQ(copy->id, ID::CHARACTER);      // started up by the room…
        EXPECT_EQ(copy->GetISystem(), nullptr);  // …but not part of it
        EXPECT_FALSE(InRoom(copy));
        EXPECT_FLOAT_EQ(copy->GetComponent<Puppet>()->minRotation, 60.0f);  // editor fields copied
    }
    EXPECT_EQ(palette->node()->parent(), camera->node());
    EXPECT_EQ(palette->node()->localPosition(), Vector3(0, -10, 10));
    EXPECT_FALSE(palette->TouchCollider()->enabled());
    // 9 units of copies in a 17.8-unit view: both soft limits at the centre.
    EXPECT_FLOAT_EQ(palette->leftLimit, -4.5f);
    EXPECT_FLOAT_EQ(palette->rightLimit, 4.5f);
    EXPECT_FLOAT_EQ(palette->leftLimitSoft, 0.0f);
    EXPECT_FLOAT_EQ(palette->rightLimitSoft, 0.0f);
}

TEST_F(PaletteTest, PullOutNeedsTheFingerHalfAUnitHigherSidewaysDoesNotCount) {
    BuildPalette();
    Show();
    struct Case {
        Vector2 move;
        bool pulls;
    };
    const Case cases[] = {
        {{0.0f, 0.49f}, false},
        {{3.0f, 0.3f}, false},
        {{0.0f, 0.5f}, true},
        {{-1.0f, 0.8f}, true},
    };
    for (const Case& k : cases) {
        IObject* copy = palette->list.front().get();
        const std::string name = copy->node()->name;
        const Vector3 w = copy->Position();
        const Vector2 down(w.x, w.y + 0.2f);
        ASSERT_EQ(palette->OnPointerDown(down, 0), palette);
        OrvPlugin::Stub::ClearRecorded();
        IObject* r = palette->OnPointerDrag(down + k.move, 0);
        if (!k.pulls) {
            EXPECT_EQ(r, palette) << k.move.x << "," << k.move.y;
            EXPECT_EQ(Copy(name), copy);
            EXPECT_EQ(palette->OnPointerUp(down + k.move, 0), palette);
            Step(60);
            continue;
        }
        ASSERT_EQ(r, copy) << k.move.x << "," << k.move.y;
        EXPECT_TRUE(copy->IsSelected());
        EXPECT_EQ(copy->Parent(), nullptr);
        EXPECT_EQ(copy->node()->parent(), roomNode);
        EXPECT_EQ(copy->GetISystem(), room);
        EXPECT_TRUE(InRoom(copy));
        EXPECT_EQ(Copy(name), nullptr);
        EXPECT_EQ(palette->dragPointerId, IEntity::EMPTY);
        const auto& events = OrvPlugin::Stub::RecordedEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().name, "Picked From Palette");
        EXPECT_EQ(events.front().parameters, (std::vector<std::string>{"Name", name}));
        copy->node()->SetActive(false);
        Step(30);
    }
    EXPECT_EQ(palette->list.size(), 1u);
}

TEST_F(PaletteTest, TheSameFingerDragsAPulledCopyIntoTheRoom) {
    BuildPalette();
    Show();
    IObject* b = Copy("B");
    Down(0, {0.0f, 0.2f});
    Drag(0, {0.3f, 0.4f});  // a little sideways and up: scrolls
    EXPECT_EQ(Input().GetPointerEventListener(0), palette);
    Drag(0, {0.3f, 1.0f});
    ASSERT_EQ(Input().GetPointerEventListener(0), b);
    EXPECT_EQ(Names(), "CA");
    Step();
    // The gap closes on an ease-out cubic: 1 − 0.95³ of the way after one step.
    const float eased = 1.0f - 0.95f * 0.95f * 0.95f;
    EXPECT_NEAR(Copy("C")->LocalPosition().x, -3.0f + 1.5f * eased, 1e-3f);
    Step(20);
    EXPECT_NEAR(Copy("C")->LocalPosition().x, -1.5f, 1e-4f);
    EXPECT_NEAR(Copy("A")->LocalPosition().x, 1.5f, 1e-4f);

    Drag(0, {3.0f, -3.0f});
    Step(60);
    Up(0, {3.0f, -3.0f});
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(Names(), "CA");  // the floor took it
    EXPECT_GT(b->Position().z, 0.0f);
    EXPECT_TRUE(InRoom(b));
}

TEST_F(PaletteTest, DroppedBackBeforeTheFirstCopyToItsRight) {
    BuildPalette();
    Show();
    struct Case {
        float x;
        const char* order;
    };
    const Case cases[] = {{-8.0f, "BCA"}, {0.0f, "CBA"}, {8.0f, "CAB"}};
    for (const Case& k : cases) {
        IObject* b = Copy("B");
        const Vector3 w = b->Position();
        palette->OnPointerDown({w.x, w.y + 0.2f}, 0);
        ASSERT_EQ(palette->OnPointerDrag({w.x, w.y + 1.0f}, 0), b);
        Step(25);
        DropOverStrip(b, k.x);
        EXPECT_EQ(Names(), k.order) << k.x;
        EXPECT_EQ(b->Parent(), palette);
        EXPECT_EQ(b->GetISystem(), nullptr);
        EXPECT_FALSE(InRoom(b));
        Step(25);
        for (size_t i = 0; i < palette->list.size(); ++i)
            EXPECT_NEAR(palette->list[i]->LocalPosition().x, -3.0f + 3.0f * static_cast<float>(i),
                        1e-4f);
    }
    // A hidden strip takes nothing back.
    palette->TogglePalette(false);
    IObject* b = Copy("B");
    palette->OnPointerDown({b->Position().x, b->Position().y + 0.2f}, 0);
    ASSERT_EQ(palette->OnPointerDrag({b->Position().x, b->Position().y + 1.2f}, 0), b);
    EXPECT_FALSE(palette->OnHandleInteractee(b));
    EXPECT_EQ(palette->list.size(), 2u);
}

// A monster let go just above the strip (on a chair, say) overlaps it with its feet: it stays
// in the room. Only one whose middle is over the strip as drawn goes back in.
TEST_F(PaletteTest, TakesACharacterBackOnlyWhenItsMiddleIsOverTheStrip) {
    BuildPalette();
    Show();
    const float halfStrip = palette->MainCollider()->bounds().extents.y;
    struct Case {
        float above;  // the body's middle above the strip's centre line
        bool taken;
    };
    const Case cases[] = {{halfStrip + 0.3f, false}, {halfStrip - 0.1f, true}, {0.0f, true}};
    for (const Case& k : cases) {
        // A copy still in the strip: the one taken back, or the next.
        IObject* b = palette->list.back().get();
        const Vector3 w = b->Position();
        palette->OnPointerDown({w.x, w.y + 0.2f}, 0);
        ASSERT_EQ(palette->OnPointerDrag({w.x, w.y + 1.0f}, 0), b);
        Step(25);
        // The body still overlaps the strip in every case.
        ASSERT_LT(halfStrip + 0.3f - b->MainCollider()->bounds().extents.y, halfStrip);
        DropOverStrip(b, 0.0f, k.above);
        EXPECT_EQ(b->Parent() == palette, k.taken) << k.above;
        EXPECT_EQ(InRoom(b), !k.taken) << k.above;
        Step(25);
    }
}

TEST_F(PaletteTest, TheStripsPictureGivesTheTouchAreaAndTheBody) {
    auto root = Node::CreateDetached("Palette");
    root->AddComponent<engine::BoxCollider2D>();
    Node::Create("Contents", root.get());
    Node* strip = Node::Create("Strip", root.get());
    strip->SetLocalPosition({0.0f, 0.4f, 1.0f});
    strip->SetLocalScale({1.0f, 1.5f, 1.0f});
    auto* picture = strip->AddComponent<engine::SpriteRenderer>();
    picture->sprite = engine::Sprite::Load("Art/UI/palette_strip");  // 2.2 units high
    ASSERT_TRUE(picture->sprite);
    auto* p = root->AddComponent<IEPalette>();
    p->contents = root->Find("Contents");
    p->height = 9.0f;  // what the scene says is not what is drawn
    palette = engine::Engine::Instance().AttachRoot(std::move(root), 1)->GetComponent<IEPalette>();
    palette->SwitchISystem(room);
    EXPECT_NEAR(palette->height, 3.3f, 1e-4f);
    for (engine::BoxCollider2D* c : {palette->MainCollider(), palette->TouchCollider()}) {
        EXPECT_NEAR(c->size().y, 3.3f, 1e-4f);
        EXPECT_NEAR(c->offset().y, 0.4f, 1e-4f);
        EXPECT_NEAR(c->size().x, room->cameraSize.x, 1e-4f);
    }
}

TEST_F(PaletteTest, ScrollFollowsTheFingerFlingsAndSpringsBack) {
    struct Case {
        float spacing;
        float dragTo;
        float followed;  // hard limit: half the strip's width
        float rest;      // soft limit
    };
    const Case cases[] = {
        {3.0f, 4.0f, 4.0f, 0.0f},
        {3.0f, 6.0f, 4.5f, 0.0f},
        {10.0f, 9.0f, 9.0f, 15.0f - room->cameraSize.x / 2.0f},
    };
    for (const Case& k : cases) {
        BuildPalette(k.spacing);
        Show();
        palette->OnPointerDown({6.0f, 0.2f}, 0);
        palette->OnPointerDrag({7.0f, 0.2f}, 0);
        Step();
        EXPECT_FLOAT_EQ(ContentsX(), 1.0f);
        palette->OnPointerDrag({6.0f + k.dragTo, 0.2f}, 0);
        Step();
        EXPECT_FLOAT_EQ(ContentsX(), k.followed) << k.spacing << "," << k.dragTo;
        palette->OnPointerUp({6.0f + k.dragTo, 0.2f}, 0);
        // Fling: five times the last finger step.
        EXPECT_FLOAT_EQ(palette->targetPosition.x, k.dragTo + 5.0f * (k.dragTo - 1.0f));
        Step(200);
        EXPECT_NEAR(ContentsX(), k.rest, 1e-3f) << k.spacing << "," << k.dragTo;
        palette->node()->SetActive(false);
    }
}

TEST_F(PaletteTest, ShowAndHideSlideTheStripAndTheCameraAtFifteenUnitsPerSecond) {
    room->CameraPositionY(1.0f);
    Step();
    BuildPalette();
    palette->showPositionCamera = -2.0f;
    engine::ClearSoundLog();
    palette->TogglePalette(true);
    EXPECT_TRUE(palette->isShowing);
    EXPECT_TRUE(palette->TouchCollider()->enabled());
    const float perFrame = 15.0f * DT;
    Step(3);  // one move at once, one per frame after
    EXPECT_NEAR(camera->node()->localPosition().y, 1.0f - 4 * perFrame, 1e-4f);
    EXPECT_NEAR(palette->node()->localPosition().y, -10.0f + 4 * perFrame, 1e-4f);
    Step(40);
    EXPECT_FLOAT_EQ(camera->node()->localPosition().y, -2.0f);
    EXPECT_EQ(palette->node()->localPosition(), Vector3(0, 0, 10));

    palette->TogglePalette(true);
    EXPECT_FALSE(palette->TouchCollider()->enabled());
    Step(40);
    // Back to the camera's y from when the palette was set up.
    EXPECT_FLOAT_EQ(camera->node()->localPosition().y, 1.0f);
    EXPECT_EQ(palette->node()->localPosition(), Vector3(0, -10, 10));
    int sounds = 0;
    for (const auto& s : engine::SoundLog())
        if (s.clip.find("pallete") != std::string::npos) ++sounds;
    EXPECT_EQ(sounds, 2);
}

TEST_F(PaletteTest, ATapOnTheStripKeepsItShownATapOnTheEmptyRoomHidesIt) {
    BuildPalette();
    Show();
    Down(0, {6.0f, 0.2f});
    Up(0, {6.0f, 0.2f});
    EXPECT_TRUE(palette->isShowing);
    Step();
    Down(0, {6.0f, 3.0f});
    Up(0, {6.0f, 3.0f});
    EXPECT_FALSE(palette->isShowing);
}

TEST_F(PaletteTest, APlainTapOnALockedCharacterStartsItsUnlock) {
    std::vector<engine::Component*> unlocks;
    IEPalette::Locks().find = [](IObject* c) -> engine::Component* {
        return c->node()->name == "B" ? c->GetComponent<Puppet>() : nullptr;
    };
    IEPalette::Locks().tryRemoveLock = [&unlocks](engine::Component* lock) {
        unlocks.push_back(lock);
    };
    BuildPalette();
    Show();
    IObject* b = Copy("B");
    const Vector2 onB(0.0f, 0.2f);

    palette->OnPointerDown(onB, 0);
    palette->OnPointerUp(onB, 0);
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(unlocks[0], b->GetComponent<Puppet>());

    palette->OnPointerDown(onB, 0);
    palette->OnPointerDrag(onB + Vector2(0.1f, 0.0f), 0);  // any movement cancels the tap
    palette->OnPointerUp(onB, 0);
    // Dragged up, a locked character stays in the strip.
    palette->OnPointerDown(onB, 0);
    EXPECT_EQ(palette->OnPointerDrag(onB + Vector2(0.0f, 1.0f), 0), palette);
    EXPECT_EQ(palette->OnPointerDrag(onB + Vector2(0.0f, 2.0f), 0), palette);
    palette->OnPointerUp(onB, 0);
    // A tap on the empty strip afterwards does not unlock anything.
    palette->OnPointerDown({6.0f, 0.2f}, 0);
    palette->OnPointerUp({6.0f, 0.2f}, 0);
    EXPECT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(Names(), "CBA");
}

TEST_F(PaletteTest, SwitchingRoomsMovesThePaletteHiddenWithoutNewCopies) {
    BuildPalette();
    Show();
    InteractiveSystem* first = room;
    BuildRoom(40.0f);
    Step();
    palette->TogglePalette(false);
    palette->SwitchISystem(room);
    EXPECT_EQ(palette->GetISystem(), room);
    EXPECT_EQ(room->palette, palette);
    EXPECT_EQ(first->GetIEntityByInstanceId(palette->GetIEInstanceID()), nullptr);
    EXPECT_EQ(palette->node()->parent(), camera->node());
    EXPECT_EQ(palette->node()->localPosition(), Vector3(0, -10, 10));
    EXPECT_EQ(Names(), "CBA");
    for (const auto& copy : palette->list) {
        EXPECT_EQ(copy->GetISystem(), nullptr);
        EXPECT_FALSE(InRoom(copy.get()));
    }
}

}  // namespace
