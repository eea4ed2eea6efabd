/*
 * Pins the rules of the library helpers with plain numbers and small node trees: clamped and eased
 * blends, the shape of a few curves, a step count, the search order in a hierarchy, and map access
 * with a default. Each test builds its own data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/Node.h"
#include "game/library/DictionaryExtension.h"
#include "game/library/EasingFunction.h"
#include "game/library/LerpFunction.h"
#include "game/library/TransformExtension.h"
#include "game/library/VectorExtension.h"

using namespace Library;
using namespace Library::Extensions;
using engine::Node;
using engine::Vector3;

TEST(VectorExtension, LerpClampsAlphaAndEasesEachComponent) {
    const Vector3 a(0, 10, -2), b(4, 20, 2);
    // Alpha 1.5 counts as 1 and -1 as 0. Unclamped, the square would give 2.25 and overshoot b,
    // and -1 would square to 1 and land on b instead of a.
    EXPECT_EQ(Vector3Extension::Lerp(a, b, 1.5f, EasingFunction::EaseInQuad), b);
    EXPECT_EQ(Vector3Extension::Lerp(a, b, -1.0f, EasingFunction::EaseInQuad), a);
    // 0.5 squared is 0.25, so x = 0 + 4 * 0.25 = 1, y = 10 + 10 * 0.25 = 12.5 and z = -2 + 4 *
    // 0.25 = -1.
    EXPECT_EQ(Vector3Extension::Lerp(a, b, 0.5f, EasingFunction::EaseInQuad),
              Vector3(1, 12.5f, -1));
}

TEST(EasingFunction, BounceTouchesTheEndThreeTimesBeforeResting) {
    const auto f = EasingFunction::EaseOutBounce;
    for (float touch : {1.0f / 2.75f, 2.0f / 2.75f, 2.5f / 2.75f, 1.0f})
        EXPECT_NEAR(f(0, 10, touch), 10.0f, 1e-4f) << touch;
    // One sample from each dip between the touches at about 0.364, 0.727, 0.909 and 1. The last
    // dip is shallow, about 9.84, hence the close limit.
    for (float between : {0.55f, 0.85f, 0.95f})
        EXPECT_LT(f(0, 10, between), 9.99f) << between;
    EXPECT_FLOAT_EQ(EasingFunction::Linear(2, 4, 3.0f), 4.0f);  // the only clamped curve
    EXPECT_FLOAT_EQ(EasingFunction::EaseOutCirc(0, 1, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(EasingFunction::EaseOutCubic(0, 1, 0.5f), 0.875f);
}

TEST(LerpFunction, GroundHitPassesOneAfterItsThirtyFourthIncrement) {
    const LerpFunction f = LerpFunction::GetGroundHitFunction();
    EXPECT_TRUE(f.playGroundHitSound);
    EXPECT_FALSE(f.wait.has_value());
    float progress = 0.0f;
    int increments = 0;
    // 33 steps must fall short of 1 and the 34th must reach it; a step of 0.03 would give 0.99,
    // then 1.02.
    while (progress < 1.0f) {
        progress += f.step;
        ++increments;
    }
    EXPECT_EQ(increments, 34);
}

TEST(TransformExtension, FindsDirectChildFirstThenEarliestSubtree) {
    Node* root = Node::Create("root");
    Node* a = Node::Create("a", root);
    Node* deepA = Node::Create("x", a);
    Node* b = Node::Create("b", root);
    Node::Create("x", b);
    EXPECT_EQ(TransformExtension::FindDeepChild(root, "x"), deepA);
    // Added last, yet it beats both deeper matches.
    Node* direct = Node::Create("x", root);
    EXPECT_EQ(TransformExtension::FindDeepChild(root, "x"), direct);
    EXPECT_EQ(TransformExtension::FindAllDeepChildren(root, "x").size(), 3u);
    EXPECT_EQ(TransformExtension::FindAllDeepChildren(root, "x").front(), direct);
    EXPECT_EQ(TransformExtension::FindByHierarchy(root, {}), root);
    EXPECT_EQ(TransformExtension::FindByHierarchy(root, {"a", "x"}), deepA);
    // A missing name ends the walk with null, although "a" does have an "x" below it.
    EXPECT_EQ(TransformExtension::FindByHierarchy(root, {"a", "missing", "x"}), nullptr);
}

TEST(DictionaryExtension, AddSafeReplacesAndGetSafeDefaults) {
    std::map<int, int> m;
    DictionaryExtension::AddSafe(m, 1, 10);
    // A plain std::map insert would keep the 10 here.
    DictionaryExtension::AddSafe(m, 1, 11);
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(DictionaryExtension::GetSafe(m, 1, -1), 11);
    EXPECT_EQ(DictionaryExtension::GetSafe(m, 2, -1), -1);
}
