/*
 * Checks the maths helpers for angles, transforms, colours and bounds with values worked out by
 * hand, mostly at the edges where wrapping, clamping or touching matters.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"

using namespace engine;

TEST(MathTest, AnglesWrapAndBlendAlongTheShortestArc) {
    struct Case {
        float from, to, t, blended, delta;
    };
    // The blend adds a share of the shortest difference to the start and does not wrap the result:
    // 350 + 0.5 × 20 = 360, not 0.
    const Case cases[] = {
        {350, 10, 0.5f, 360, 20},  // across 0 the short way, not back through 180
        {10, 350, 0.5f, 0, -20},  {90, 270, 0.5f, 180, 180},  // opposite: either way is as short
        {0, 45, 1.0f, 45, 45},    {0, 45, 2.0f, 45, 45},      // the blend fraction is clamped
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Mathf::LerpAngle(c.from, c.to, c.t), c.blended, 1e-4) << c.from << "→" << c.to;
        EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.delta, 1e-4) << c.from << "→" << c.to;
    }
    EXPECT_FLOAT_EQ(Mathf::Repeat360(-30), 330);
    EXPECT_FLOAT_EQ(Mathf::Repeat360(720), 0);
}

TEST(MathTest, TransformInverseRoundTripsPointsAndKeepsDepthApart) {
    Affine2D m = Affine2D::TRS({3, -2, 7}, 30, {2, 0.5f, 1});
    Vector3 p{1.5f, -4, 2};
    Vector3 back = m.Inverse().MultiplyPoint(m.MultiplyPoint(p));
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);
    EXPECT_NEAR(back.z, p.z, 1e-4);
    // Rotation about the screen axis never moves depth.
    EXPECT_FLOAT_EQ(m.MultiplyPoint({0, 0, 2}).z, 9);
}

TEST(MathTest, ColoursParseFromHexOrAreLeftAlone) {
    Color c;
    ASSERT_TRUE(Color::FromHex("#FF800040", c));
    EXPECT_NEAR(c.g, 128.0 / 255.0, 1e-6);
    EXPECT_NEAR(c.a, 64.0 / 255.0, 1e-6);
    EXPECT_EQ(c.ToHex(), "#FF800040");
    Color kept = Color::white();
    for (const char* bad : {"", "FF8000", "#FF80", "#GG8000", "#FF8000FF00"})
        EXPECT_FALSE(Color::FromHex(bad, kept)) << bad;
    EXPECT_EQ(kept, Color::white());
}

TEST(MathTest, BoundsTouchingEdgesIntersect) {
    // The arguments are centre and full size, so a spans −1 to 1 and b spans 1 to 3, sharing the
    // edge x = 1. c starts at 1.01 and misses it.
    Bounds a({0, 0, 0}, {2, 2, 0});
    Bounds b({2, 0, 0}, {2, 2, 0});
    Bounds c({2.01f, 0, 0}, {2, 2, 0});
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_FALSE(a.Intersects(c));
    a.Encapsulate(c);
    EXPECT_FLOAT_EQ(a.max().x, 3.01f);
}
