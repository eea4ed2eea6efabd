/*
 * Plays small JSON animation states on a three-node tree and checks the positions, rotations,
 * scale, sprite alpha and active flag they produce. The fixture hands the parsed states to an
 * Animator on the root; Play selects one and applies its first frame, and each Update then
 * advances by Time::deltaTime and writes the tracks to the nodes. Tests either step the whole
 * engine in frames or set deltaTime and call Update directly to land on an exact time.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

// Paths are relative to the animator's node, and an empty path is that node itself. Keys are time
// and value pairs: numbers are interpolated linearly, so Lid's y at 0.75 is 1.5, halfway from 2 to
// 1, while booleans hold until the next key.
const char* kStates = R"({
  "Open": {"length": 1.0, "loop": false, "tracks": [
    {"path": "Lid", "property": "localPosition.y", "keys": [[0, 0], [0.5, 2], [1, 1]]},
    {"path": "Lid", "property": "localRotation", "keys": [[0, 0], [1, 90]]},
    {"path": "Lid", "property": "color.a", "keys": [[0, 1], [1, 0]]},
    {"path": "Lid/Light", "property": "active", "keys": [[0, false], [0.5, true]]},
    {"path": "", "property": "localScale.x", "keys": [[0, 1], [1, 3]]}
  ]},
  "Spin": {"length": 2.0, "loop": true, "tracks": [
    {"path": "Lid", "property": "localRotation", "keys": [[0, 0], [2, 360]]}
  ]}
})";

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = Node::Create("Fridge");
        lid_ = Node::Create("Lid", root_);
        light_ = Node::Create("Light", lid_);
        // Gives the color.a track something to write to.
        lidRenderer_ = lid_->AddComponent<SpriteRenderer>();
        animator_ = root_->AddComponent<Animator>();
        animator_->states = nlohmann::json::parse(kStates);
    }
    void Advance(float seconds, float dt = 0.05f) {
        // The small slack absorbs rounding in the summed time, which could otherwise add a frame:
        // 2.5 s at 0.05 s must be 50 steps, not 51.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Engine::Instance().Step(dt);
    }
    Node* root_ = nullptr;
    Node* lid_ = nullptr;
    Node* light_ = nullptr;
    SpriteRenderer* lidRenderer_ = nullptr;
    Animator* animator_ = nullptr;
};

TEST_F(AnimatorTest, EvaluatesTracksAtTimesTable) {
    struct Row {
        float time;
        float y, rotation, alpha, scaleX;
        bool lightOn;
        bool playing;
    };
    const Row rows[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, true},
        {0.25f, 1.0f, 22.5f, 0.75f, 1.5f, false, true},
        {0.5f, 2.0f, 45.0f, 0.5f, 2.0f, true, true},
        {0.75f, 1.5f, 67.5f, 0.25f, 2.5f, true, true},
        {2.0f, 1.0f, 90.0f, 0.0f, 3.0f, true, false},  // clamps at the end and stops
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.time);
        // Starting over for every row puts the state back at time zero, so the row's deltaTime is
        // also its time since the start.
        animator_->Play("Open");
        animator_->speed = 1.0f;
        // Evaluate at an exact time without frame stepping.
        Time::deltaTime = r.time;
        animator_->Update();
        EXPECT_NEAR(lid_->localPosition().y, r.y, 1e-4f);
        EXPECT_NEAR(lid_->localRotation(), r.rotation, 1e-3f);
        EXPECT_NEAR(lidRenderer_->color.a, r.alpha, 1e-4f);
        EXPECT_NEAR(root_->localScale().x, r.scaleX, 1e-4f);
        EXPECT_EQ(light_->activeSelf(), r.lightOn);
        EXPECT_EQ(animator_->isPlaying(), r.playing);
        EXPECT_EQ(animator_->currentState(), "Open");
        // The state is 1 s long, so normalized time equals seconds. In the last row it reads 2
        // although the track values are clamped at 1.
        EXPECT_NEAR(animator_->normalizedTime(), r.time, 1e-4f);
    }
}

TEST_F(AnimatorTest, LoopingStateWrapsAndKeepsPlayingInFrames) {
    animator_->Play("Spin");
    Advance(2.5f);  // 50 frames of 0.05 s
    EXPECT_TRUE(animator_->isPlaying());
    EXPECT_NEAR(lid_->localRotation(), 90.0f, 1e-2f);  // 0.5 s into the second pass
    // Whole passes are counted too: 2.5 s of a 2 s state is 1.25, not 0.25.
    EXPECT_NEAR(animator_->normalizedTime(), 1.25f, 1e-3f);
}

TEST_F(AnimatorTest, PlayRestartsAndAppliesTheFirstFrameAtOnce) {
    animator_->Play("Open");
    Advance(0.5f);
    EXPECT_NEAR(lid_->localPosition().y, 2.0f, 1e-3f);
    animator_->Play("Open");
    // No frame runs between Play and this check, so Play itself must have written the values at
    // time zero.
    EXPECT_NEAR(lid_->localPosition().y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(animator_->normalizedTime(), 0.0f);
}

TEST_F(AnimatorTest, UnknownStateLogsAndKeepsTheCurrentOne) {
    animator_->Play("Spin");
    // An unknown name must leave the running state untouched, not stop it.
    animator_->Play("Dance");
    EXPECT_EQ(animator_->currentState(), "Spin");
    EXPECT_TRUE(Log::ContainsError("no state 'Dance'"));
    EXPECT_FALSE(animator_->HasState("Dance"));
    EXPECT_TRUE(animator_->HasState("Open"));
}

TEST_F(AnimatorTest, DefaultStatePlaysWhenEnabledAndMissingTargetsAreHarmless) {
    Node* n = Node::Create("Other");
    // Kept inactive while the states and default are filled in, so that they are ready when
    // activation starts the default state.
    n->SetActive(false);
    auto* a = n->AddComponent<Animator>();
    a->states = nlohmann::json::parse(kStates);  // tracks name children this node lacks
    a->defaultState = "Spin";
    EXPECT_FALSE(a->isPlaying());
    n->SetActive(true);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->currentState(), "Spin");
    Advance(0.2f);
    // A track whose target is missing is skipped without an error.
    EXPECT_FALSE(Log::ContainsError("Animator"));
}

}  // namespace
