// Decorations that wiggle when tapped: the wiggle comes back to its rest pose exactly, keeps its
// pivot in place, starts again smoothly when tapped mid-wiggle and sounds on every tap; in a
// room a decoration answers taps on itself only, never takes a press from a good over it and is
// never offered released goods. Also the start screen's blinking and swaying.
#include <cmath>

#include "engine/services/Random.h"
#include "game/world/Blink.h"
#include "game/world/IODecoration.h"
#include "game/world/Wiggle.h"
#include "game/world/WorldFixture.h"

using namespace testing_world;

namespace {

class DecorationTest : public WorldTest {
protected:
    /// A 2 × 2 decoration at (x, 0), z 40, turned 10° and scaled 1.5 at rest, wiggling about
    /// its bottom edge.
    IODecoration* Decoration(const std::string& name, float x) {
        Node* n = Node::Create(name, roomNode);
        n->SetLocalPosition({x, 0.0f, 40.0f});
        n->SetLocalRotation(10.0f);
        n->SetLocalScale({1.5f, 1.5f, 1.0f});
        n->AddComponent<engine::BoxCollider2D>()->SetSize({2.0f, 2.0f});
        auto* w = n->AddComponent<Wiggle>();
        w->amplitude = 8.0f;
        w->squash = 0.05f;
        w->duration = 0.6f;
        w->pivot = {0.0f, -1.0f};
        w->wiggleClip = engine::AudioClip::Load("Audio/leaf rustle");
        return n->AddComponent<IODecoration>();
    }
    static Vector3 WorldPivot(Node* n) { return n->TransformPoint(Vector3(0.0f, -1.0f, 0.0f)); }
    void Tap(Vector2 at) {
        Down(0, at);
        Step();
        Up(0, at);
        Step();
    }
};

TEST_F(DecorationTest, WiggleSwingsAboutItsPivotAndComesBackToRestExactly) {
    IODecoration* d = Decoration("Plant", 0.0f);
    Node* n = d->node();
    const Vector3 pos = n->localPosition();
    const Vector3 pivot = WorldPivot(n);
    Tap({0.0f, 0.0f});
    ASSERT_TRUE(d->wiggle->IsWiggling());
    EXPECT_EQ(SoundsOf("Audio/leaf rustle"), 1);
    EXPECT_TRUE(HasEvent("Tapped Plant"));
    float largest = 0.0f;
    for (int i = 0; i < 60 && d->wiggle->IsWiggling(); ++i) {
        largest = std::max(largest, std::fabs(n->localRotation() - 10.0f));
        EXPECT_NEAR((WorldPivot(n) - pivot).magnitude(), 0.0f, 1e-4f) << "frame " << i;
        EXPECT_FALSE(d->IsAtRest());
        Step();
    }
    EXPECT_GT(largest, 4.0f);
    EXPECT_LE(largest, 8.0f + 1e-3f);
    EXPECT_FALSE(d->wiggle->IsWiggling());
    EXPECT_TRUE(d->IsAtRest());
    EXPECT_EQ(n->localPosition(), pos);
    EXPECT_EQ(n->localRotation(), 10.0f);
    EXPECT_EQ(n->localScale(), Vector3(1.5f, 1.5f, 1.0f));
}

TEST_F(DecorationTest, ATapMidWiggleStartsAgainWithoutAJumpAndSoundsAgain) {
    IODecoration* d = Decoration("Poster", 0.0f);
    Node* n = d->node();
    d->wiggle->Play();
    Step(9);  // well into the swing
    const float now = n->localRotation();
    ASSERT_GT(std::fabs(now - 10.0f), 1.0f);
    d->wiggle->Play();
    // The new push starts from where the thing is.
    EXPECT_NEAR(n->localRotation(), now, 1e-4f);
    EXPECT_EQ(SoundsOf("Audio/leaf rustle"), 2);
    Step(static_cast<int>(0.6f / DT) + 1);
    EXPECT_FALSE(d->wiggle->IsWiggling());
    EXPECT_EQ(n->localRotation(), 10.0f);
    EXPECT_EQ(n->localScale(), Vector3(1.5f, 1.5f, 1.0f));
}

TEST_F(DecorationTest, AGoodOverADecorationKeepsItsPressAndItsTap) {
    IODecoration* d = Decoration("Window", 0.0f);
    auto* good = MakeObject("Good", {0.0f, 0.5f, 5.0f});
    // A press on the good takes the good, its drag moves it, and the tap is not the window's.
    Down(0, {0.0f, 0.5f});
    EXPECT_EQ(Input().GetPointerEventListener(0), good);
    Step();
    Up(0, {0.0f, 0.5f});
    Step();
    EXPECT_FALSE(d->wiggle->IsWiggling());
    EXPECT_EQ(SoundsOf("Audio/leaf rustle"), 0);
    // A press on the bare decoration goes on to the room's scrolling object.
    Down(0, {0.0f, -0.8f});
    EXPECT_EQ(Input().GetPointerEventListener(0), Scrolling());
    Up(0, {0.0f, -0.8f});
    Step();
    EXPECT_TRUE(d->wiggle->IsWiggling());
    // Its body is off, so a dragged good is never offered to it.
    EXPECT_FALSE(d->MainCollider()->enabled());
    EXPECT_TRUE(d->TouchCollider()->enabled());
}

TEST(WiggleCurve, PeaksAtItsAmplitudeAndEndsAtZero) {
    Wiggle w;
    w.duration = 0.8f;
    w.wobbles = 3.0f;
    float peak = 0.0f;
    for (float t = 0.0f; t < 0.8f; t += 0.001f)
        peak = std::max(peak, std::fabs(w.SwingAt(t)));
    EXPECT_NEAR(peak, 1.0f, 0.01f);
    EXPECT_EQ(w.SwingAt(0.0f), 0.0f);
    EXPECT_EQ(w.SwingAt(0.8f), 0.0f);
}

TEST_F(DecorationTest, EyesBlinkAtIntervalsOfTwoToSixSecondsThatRepeatWithTheSeed) {
    auto times = [&](int seed) {
        engine::Random::InitState(seed);
        Node* n = Node::Create("Head " + std::to_string(seed), roomNode);
        Node* lids = Node::Create("Lids", n);
        auto b = std::make_unique<Blink>();
        b->closedEyes = lids;
        n->AddComponent(std::move(b));
        std::vector<float> closes;
        EXPECT_FALSE(lids->activeSelf());
        bool wasClosed = false;
        float t = 0.0f;
        for (int i = 0; i < 60 * 40; ++i) {
            Step();
            t += DT;
            if (lids->activeSelf() && !wasClosed) closes.push_back(t);
            wasClosed = lids->activeSelf();
        }
        engine::Object::Destroy(n);
        return closes;
    };
    const std::vector<float> a = times(7);
    ASSERT_GE(a.size(), 6u);
    for (size_t i = 1; i < a.size(); ++i) {
        EXPECT_GE(a[i] - a[i - 1], 2.0f + 0.15f - 2 * DT);
        EXPECT_LE(a[i] - a[i - 1], 6.0f + 0.15f + 2 * DT);
    }
    EXPECT_EQ(times(7), a);
    // Blinking draws nothing from the shared stream (a gate's sum stays what the seed gives).
    engine::Random::InitState(7);
    const uint32_t first = engine::Random::NextUInt();
    engine::Random::InitState(7);
    (void)times(7);
    EXPECT_EQ(engine::Random::NextUInt(), first);
}

TEST_F(DecorationTest, SwayTurnsAboutItsPivotAndLetsGoWhenSwitchedOff) {
    Node* n = Node::Create("Bunting", roomNode);
    n->SetLocalPosition({1.0f, 4.0f, 40.0f});
    auto* s = n->AddComponent<Sway>();
    s->amplitude = 1.0f;
    s->period = 2.0f;
    s->pivot = {0.0f, 0.5f};
    const Vector3 top = n->TransformPoint({0.0f, 0.5f, 0.0f});
    Step(30);  // a quarter swing: the largest turn
    EXPECT_NEAR(std::fabs(n->localRotation()), 1.0f, 0.05f);
    EXPECT_NEAR((n->TransformPoint({0.0f, 0.5f, 0.0f}) - top).magnitude(), 0.0f, 1e-4f);
    s->SetEnabled(false);
    EXPECT_EQ(n->localRotation(), 0.0f);
    EXPECT_EQ(n->localPosition(), Vector3(1.0f, 4.0f, 40.0f));
}

}  // namespace
