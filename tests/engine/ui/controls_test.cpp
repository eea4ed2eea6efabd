/*
 * Drives buttons, toggles and canvases with simulated pointer events and direct calls, then checks
 * the listeners' results, the sound log, the error log and the commands that BuildDrawList
 * produces. Pointer positions are in screen pixels, while controls are placed relative to the
 * canvas centre, so a control at (0, 0) is centred on pixel (640, 360). The logs, the default
 * click sound and the registered actions are shared outside any single control, which is why some
 * tests clear or restore them between steps.
 */
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UIActions.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class ControlsTest : public UITest {
protected:
    // Puts a Button on a 100 x 100 image, so it reaches 50 pixels to each side of its centre. The
    // listener keeps the `clicks` pointer, so the counter must live as long as the button can
    // still be clicked.
    Button* MakeButton(const char* name, Vector2 pos, int* clicks) {
        if (canvas_ == nullptr) canvas_ = MakeCanvas("Canvas");
        Image* img = MakeImage(name, canvas_->node(), pos, {100, 100});
        Button* b = img->node()->AddComponent<Button>();
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
    // Made by the first MakeButton of a test and shared by the later ones. It starts null in each
    // test because gtest builds a new fixture object every time; tests that call MakeCanvas
    // themselves leave it null.
    Canvas* canvas_ = nullptr;
};

TEST_F(ControlsTest, ButtonClicksOnlyWhenUpLandsOverItAfterADownOnIt) {
    struct Case {
        const char* name;
        // The first button covers x 590 to 690 and y 310 to 410, and the other is centred on (640,
        // 560). So (900, 360) misses both, and (660, 370) is back on the first one but not at the
        // point of the down.
        Vector2 down, drag, up;
        bool interactable;
        int clicks;
    } cases[] = {
        {"down and up on it", CENTER, CENTER, CENTER, true, 1},
        {"up elsewhere", CENTER, {900, 360}, {900, 360}, true, 0},
        {"down elsewhere, up on it", {900, 360}, CENTER, CENTER, true, 0},
        {"wander off and come back", CENTER, {900, 360}, {660, 370}, true, 1},
        {"up on the other button", CENTER, {640, 560}, {640, 560}, true, 0},
        {"not interactable", CENTER, CENTER, CENTER, false, 0},
    };
    int clicks = 0, otherClicks = 0;
    Button* button = MakeButton("Button", {0, 0}, &clicks);
    MakeButton("Other", {0, 200}, &otherClicks);
    for (const Case& k : cases) {
        clicks = otherClicks = 0;
        button->interactable = k.interactable;
        Down(0, k.down);
        // A drag event is sent in every row, even where the pointer does not move, so a drag by
        // itself must not cost the click.
        Drag(0, k.drag);
        Up(0, k.up);
        EXPECT_EQ(clicks, k.clicks) << k.name;
        EXPECT_EQ(otherClicks, 0) << k.name;
    }
}

// A click sounds the button's own clip, else the default one, or nothing when the button is
// silent or cannot be pressed; a pointer's click and a click from code alike.
TEST_F(ControlsTest, EveryClickSoundsItsOwnClipTheDefaultOrNothing) {
    // The data root, the clip cache and the default click sound outlive this test. The old root is
    // kept here so that the last line can put it back, and the cache is emptied at both ends so
    // that clips loaded here do not linger.
    const std::string oldRoot = Resources::DataRoot();
    Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
    AudioClip::ClearCache();
    Selectable::defaultClickSound = "Audio/button";
    int clicks = 0;
    Button* plain = MakeButton("Plain", {0, 0}, &clicks);
    Button* own = MakeButton("Own", {0, 200}, &clicks);
    own->clickSound = AudioClip::Load("Audio/pallete");
    Button* silent = MakeButton("Silent", {-300, 0}, &clicks);
    silent->clickSilent = true;
    Button* off = MakeButton("Off", {300, 0}, &clicks);
    off->interactable = false;
    const struct Case {
        Button* button;
        const char* clip;  // "" for no sound
    } cases[] = {{plain, "Audio/button"}, {own, "Audio/pallete"}, {silent, ""}, {off, ""}};
    for (const Case& k : cases) {
        ClearSoundLog();
        k.button->Press();
        const std::string& name = k.button->node()->name;
        // A row that expects silence has to stop here, since there is no first entry in the log to
        // look at.
        if (*k.clip == '\0') {
            EXPECT_TRUE(SoundLog().empty()) << name;
            continue;
        }
        // An ASSERT, because the lines below index entry 0. It also catches a click that sounds
        // twice.
        ASSERT_EQ(SoundLog().size(), 1u) << name;
        EXPECT_EQ(SoundLog()[0].clip, k.clip) << name;
        EXPECT_EQ(SoundLog()[0].node, "Canvas/" + name);
    }
    ClearSoundLog();
    Down(0, CENTER);
    Up(0, CENTER);
    ASSERT_EQ(SoundLog().size(), 1u) << "a finger's click on the plain button";
    EXPECT_EQ(SoundLog()[0].clip, "Audio/button");
    // The button has no clip of its own, so once the default is cleared a press finds nothing to
    // play.
    Selectable::defaultClickSound.clear();
    ClearSoundLog();
    plain->Press();
    EXPECT_TRUE(SoundLog().empty()) << "no default, no sound";
    AudioClip::ClearCache();
    Resources::SetDataRoot(oldRoot);
}

TEST_F(ControlsTest, PressedTintWhileHeld) {
    int clicks = 0;
    Button* button = MakeButton("Button", {0, 0}, &clicks);
    button->pressedColor = {0.5f, 0.5f, 0.5f, 1.0f};
    Image* image = button->GetComponent<Image>();
    image->color = {1.0f, 0.0f, 0.0f, 1.0f};

    // Builds a new draw list on each call, so it sees the tint of that moment. It returns the
    // first screen-space quad, which is the button's image as the only one in the scene; with no
    // quad, the clear colour makes the comparison fail.
    auto drawnColor = [] {
        DrawList list;
        BuildDrawList(*Camera::main(), list);
        for (const DrawCommand& c : list.commands)
            if (c.screenSpace && c.kind == DrawCommand::Kind::Quad) return c.color;
        return Color::clear();
    };
    EXPECT_EQ(drawnColor(), (Color{1, 0, 0, 1}));
    Down(0, CENTER);
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(image->tint, button->pressedColor);
    // The drawn colour is the image's colour times the tint, channel by channel: (1, 0, 0, 1)
    // times (0.5, 0.5, 0.5, 1) gives (0.5, 0, 0, 1).
    EXPECT_EQ(drawnColor(), (Color{0.5f, 0, 0, 1}));
    Drag(0, {900, 360});  // still held, though off the button
    EXPECT_EQ(image->tint, button->pressedColor);
    Up(0, {900, 360});
    EXPECT_EQ(image->tint, button->normalColor);
    EXPECT_EQ(image->color, (Color{1, 0, 0, 1}));  // the image's own colour is never touched
    EXPECT_EQ(clicks, 0);
}

TEST_F(ControlsTest, TogglesFlipAndAGroupKeepsOneOn) {
    Canvas* canvas = MakeCanvas("Canvas");
    ToggleGroup* group = canvas->node()->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> changes;
    // The toggles stand 200 apart, at x -200, 0 and 200 on the canvas, which is 440, 640 and 840
    // in pixels. The tap lambda below repeats this sum and must change along with it.
    for (int i = 0; i < 3; ++i) {
        Image* bg = MakeImage(("T" + std::to_string(i)).c_str(), canvas->node(),
                              {static_cast<float>(i) * 200.0f - 200.0f, 0}, {100, 100});
        Toggle* t = bg->node()->AddComponent<Toggle>();
        Image* check = MakeImage("Check", bg->node(), {0, 0}, {50, 50});
        // The check mark covers the middle of its toggle, right where the taps land, so it is kept
        // out of the pointer's hit test.
        check->raycastTarget = false;
        t->graphic = check;
        // The starting state is set silently and before the listener is added, so `changes`
        // records only what the taps cause.
        t->SetIsOnWithoutNotify(i == 0);
        t->SetGroup(group);
        t->onValueChanged.AddListener(
            [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    auto tap = [&](int i) {
        const Vector2 p = {640.0f + static_cast<float>(i) * 200.0f - 200.0f, 360.0f};
        Down(0, p);
        Up(0, p);
    };
    tap(2);
    tap(2);  // on in a group without switch-off: stays on
    // The toggle that was on reports its change before the newly tapped one does. The second tap
    // leaves no entry because the value did not change.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_FALSE(toggles[0]->graphic->enabled());
    EXPECT_TRUE(toggles[2]->graphic->enabled());
    // With switch-off allowed, the same tap that was ignored before now turns the toggle off and
    // leaves the group with none on.
    group->allowSwitchOff = true;
    tap(2);
    EXPECT_FALSE(toggles[2]->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}

// The group's book-keeping under churn: toggles leave and come back (disabled, enabled) many
// times, registering twice changes nothing, the order stays that of registration, and a toggle
// switched on turns off exactly the others that are on, wherever they sit in the list.
TEST_F(ControlsTest, ToggleGroupKeepsOrderAndOneOnThroughChurn) {
    Canvas* canvas = MakeCanvas("Canvas");
    ToggleGroup* group = canvas->node()->AddComponent<ToggleGroup>();
    group->allowSwitchOff = true;
    std::vector<Toggle*> toggles;
    // All fifty share one spot, which does no harm because this test calls the toggles directly
    // and sends no pointer events.
    for (int i = 0; i < 50; ++i) {
        Toggle* t = MakeRect(("T" + std::to_string(i)).c_str(), canvas->node(), {0, 0}, {10, 10})
                        ->node()
                        ->AddComponent<Toggle>();
        t->SetGroup(group);
        group->RegisterToggle(t);  // a second time: no second entry
        toggles.push_back(t);
    }
    // Compares pointers in order, so a duplicate from the second registration or a changed order
    // would fail here.
    ASSERT_EQ(group->toggles(), toggles);
    // Every other toggle leaves, then the first ten of those come back at the end.
    for (int i = 0; i < 50; i += 2)
        toggles[i]->SetEnabled(false);
    std::vector<Toggle*> expected;
    for (int i = 1; i < 50; i += 2)
        expected.push_back(toggles[i]);
    EXPECT_EQ(group->toggles(), expected);
    // Toggles 0, 2 and so on to 18 return behind the 25 odd ones, which makes 35 entries. Toggles
    // 20 to 48 stay disabled to the end.
    for (int i = 0; i < 20; i += 2) {
        toggles[i]->SetEnabled(true);
        expected.push_back(toggles[i]);
    }
    EXPECT_EQ(group->toggles(), expected);

    // Toggle 49 is at index 24 of the group's list and toggle 3 at index 1, so switching 3 on has
    // to turn off an entry further down. Switching 5 on later turns off 3, an entry before it.
    toggles[49]->SetIsOn(true);
    toggles[3]->SetIsOn(true);
    EXPECT_FALSE(toggles[49]->isOn());
    // One that is on while it is away is not switched off by the group it left; coming back on
    // it wins over the one that was on.
    toggles[10]->SetEnabled(false);
    // Set without notice while disabled, so the group does not hear of it until the toggle
    // registers again.
    toggles[10]->SetIsOnWithoutNotify(true);
    toggles[5]->SetIsOn(true);
    EXPECT_TRUE(toggles[10]->isOn());
    EXPECT_FALSE(toggles[3]->isOn());
    toggles[10]->SetEnabled(true);
    EXPECT_FALSE(toggles[5]->isOn());
    int on = 0;
    for (Toggle* t : group->toggles())
        on += t->isOn() ? 1 : 0;
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(toggles[10]->isOn());
}

TEST_F(ControlsTest, DrawOrderIsWorldThenCanvasesBySortingOrderThenHierarchy) {
    Node* world = Node::Create("Sprite");
    auto* sr = world->AddComponent<SpriteRenderer>();
    sr->sprite = Sprite::Create("", {0, 0, 10, 10}, {0.5f, 0.5f});
    // Front is created first but has the higher sorting order (10 against -1), so drawing in order
    // of creation would give the wrong result.
    Canvas* front = MakeCanvas("Front", 10);
    Image* f = MakeImage("F", front->node(), {0, 0}, {10, 10});
    Canvas* back = MakeCanvas("Back", -1);
    Image* b1 = MakeImage("B1", back->node(), {0, 0}, {10, 10});
    Image* b2 = MakeImage("B2", b1->node(), {0, 0}, {10, 10});
    Text* label = MakeRect("Label", back->node(), {0, 0}, {200, 40})->node()->AddComponent<Text>();
    label->text = "<b>Hi</b>";
    // An inactive node must add no command, which is why the list below has five entries.
    Image* hidden = MakeImage("Hidden", back->node(), {0, 0}, {10, 10});
    hidden->node()->SetActive(false);
    // The group sits on the canvas node, not on the images, so its alpha has to reach them through
    // the hierarchy.
    CanvasGroup* fade = back->node()->AddComponent<CanvasGroup>();
    fade->alpha = 0.5f;

    DrawList list;
    BuildDrawList(*Camera::main(), list);
    std::vector<int> ids;
    for (const DrawCommand& c : list.commands)
        ids.push_back(c.sourceId);
    // Within Back a parent is drawn before its child and siblings follow in order: B1, then B2
    // inside it, then the label.
    EXPECT_EQ(ids, (std::vector<int>{sr->GetInstanceID(), b1->GetInstanceID(), b2->GetInstanceID(),
                                     label->GetInstanceID(), f->GetInstanceID()}));
    ASSERT_EQ(list.commands.size(), 5u);
    EXPECT_FALSE(list.commands[0].screenSpace);
    EXPECT_TRUE(list.commands[1].screenSpace);
    EXPECT_FLOAT_EQ(list.commands[1].color.a, 0.5f);  // the group's alpha
    const DrawCommand& text = list.commands[3];
    EXPECT_EQ(text.kind, DrawCommand::Kind::Text);
    // The markup is taken out of the text and becomes a flag, so "<b>Hi</b>" gives a single bold
    // run "Hi". Runs and vertices are asked of the list that the command came from.
    const auto runs = list.Runs(text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[0].text, "Hi");
    // Vertices 0 and 2 are opposite corners. A 200 x 40 label centred on (640, 360) spans x 540 to
    // 740 and y 340 to 380.
    const auto box = list.Vertices(text);
    EXPECT_EQ(box[0].position, (Vector2{540, 340}));  // the label's box in pixels
    EXPECT_EQ(box[2].position, (Vector2{740, 380}));
}

TEST_F(ControlsTest, SceneBindingsCallRegisteredActions) {
    // Static because the registered action may be kept after this test returns, when locals would
    // be gone. The counter is reset below since statics also keep their values if the test is
    // repeated in one process.
    static int pings = 0;
    static std::string lastArg;
    pings = 0;
    UIActions::Register("Button", "TestPing", [](Component*, const std::string& arg) {
        ++pings;
        lastArg = arg;
    });
    int clicks = 0;
    Button* button = MakeButton("Button", {0, 0}, &clicks);
    // The two lists run in parallel: target i goes with method i, so the same node is listed three
    // times. "Button.TestPing(7)" names the component, the action and, in brackets, the argument
    // passed as text.
    button->onClick.persistentTargets = {button->node(), button->node(), button->node()};
    button->onClick.persistentMethods = {"Button.TestPing(7)", "Button.NoSuchAction", "garbage"};
    button->Press();
    EXPECT_EQ(pings, 1);
    EXPECT_EQ(lastArg, "7");
    EXPECT_EQ(clicks, 1);  // code listeners still run after a bad binding
    EXPECT_TRUE(Log::ContainsError("Button.NoSuchAction"));
    EXPECT_TRUE(Log::ContainsError("garbage"));
    EXPECT_TRUE(ComponentRegistry::Has("Button") && ComponentRegistry::Has("RectTransform") &&
                ComponentRegistry::Has("HorizontalLayoutGroup") &&
                ComponentRegistry::Has("Canvas"));
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Only drags: a strip that scrolls under its buttons.
class DragOnly : public Component,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // The handlers append to a shared event log, which Joined() returns as one string separated by
    // spaces.
    void OnBeginDrag(PointerEventData&) override { Events().push_back("strip:begin"); }
    void OnDrag(PointerEventData&) override { Events().push_back("strip:drag"); }
    void OnEndDrag(PointerEventData&) override { Events().push_back("strip:end"); }
};

TEST_F(ControlsTest, ADragTakenByTheStripCancelsTheButtonPress) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* strip = MakeRect("Strip", canvas->node(), {0, 0}, {600, 200});
    strip->node()->AddComponent<DragOnly>();
    // The button is a child of the strip, so a press on it can become a drag for its parent. The
    // strip handles only drags, which leaves the press itself to the button.
    Image* img = MakeImage("Button", strip->node(), {0, 0}, {100, 100});
    Button* button = img->node()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&clicks] { ++clicks; });

    Down(0, CENTER);
    EXPECT_TRUE(button->isPressed());
    // Moving 30 pixels keeps the pointer within the button's 50 pixel half-width, so the press
    // ends because the strip takes the drag, not because the pointer left the button.
    Drag(0, CENTER + Vector2{30, 0});
    EXPECT_FALSE(button->isPressed());  // the press ended when the strip took the drag
    Up(0, CENTER);
    EXPECT_EQ(clicks, 0);
    // One Drag call delivers both the begin and the first drag event.
    EXPECT_EQ(Joined(), "strip:begin strip:drag strip:end");
}

TEST_F(ControlsTest, MissingPictureDrawsAStandInAfterOneLogLine) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* img = MakeImage("Broken", canvas->node(), {0, 0}, {100, 100});
    img->sprite = Sprite::Load("Art/UI/no_such_picture");
    DrawList list;
    BuildDrawList(*Camera::main(), list);
    // The broken image still gives a command, with no picture name and opaque magenta as its
    // colour, instead of disappearing from the screen.
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].image, "");
    EXPECT_EQ(list.commands[0].color, (Color{1, 0, 1, 1}));
    // Counts captured lines of every level, so loading and drawing together may log only once.
    EXPECT_EQ(Log::Captured().size(), 1u);
}

}  // namespace
}  // namespace uitest
