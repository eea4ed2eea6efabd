/*
 * Builds small scenes of box colliders and compares what the point, overlap and ray queries answer
 * with results worked out by hand. Scenes come from the helper that puts one collider on a new
 * node, and query answers go through two helpers that trim the result buffer to the returned
 * count, so whole vectors can be compared, order included. Later tests edit the scene between
 * queries, since each query must see the current transforms, layers and enabled states. The
 * longest one checks random edits against a plain scan of every collider. Collider counts are
 * compared exactly, so a test needs a world without leftovers from the one before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"

using namespace engine;

namespace {

// Half the diagonal of the 2×2 squares used below: a square turned 45° reaches this far from its
// centre along each axis.
constexpr float SQRT2 = 1.41421356f;

// Position and rotation are local, so under a parent the world box depends on the parent as well.
// The returned pointer does not own the collider; tests reach its node through node() to move or
// destroy it.
BoxCollider2D* Box(const char* name, Vector3 position, Vector2 size, float rotation = 0.0f,
                   Node* parent = nullptr) {
    Node* n = Node::Create(name, parent);
    n->SetLocalPosition(position);
    n->SetLocalRotation(rotation);
    auto* c = n->AddComponent<BoxCollider2D>();
    c->SetSize(size);
    return c;
}

// The vector's size is the room given to the query, so it must be filled before the call and not
// merely reserved. A capacity below the number of colliders at the point would cut the answer
// without a sign of it.
std::vector<BoxCollider2D*> PointHits(Vector2 p, size_t capacity = 16,
                                      int mask = Physics2D::AllLayers) {
    std::vector<BoxCollider2D*> hits(capacity);
    // The query returns how many entries it wrote. Cutting the vector to that count drops the
    // unused null slots, which would otherwise break comparisons with the expected list.
    hits.resize(static_cast<size_t>(Physics2D::OverlapPoint(p, hits, mask)));
    return hits;
}

// Same buffer handling as for points, but without a mask. The collider passed in is not part of
// its own answer.
std::vector<BoxCollider2D*> OverlapHits(const BoxCollider2D& c, size_t capacity = 16) {
    std::vector<BoxCollider2D*> hits(capacity);
    hits.resize(static_cast<size_t>(Physics2D::OverlapCollider(c, hits)));
    return hits;
}

TEST(Physics2DTest, RotatedAndScaledBoxesContainExactlyTheirArea) {
    // A 2×2 square turned 45° is a diamond |x| + |y| ≤ √2; a unit box with offset (0.5, 0) on a
    // node scaled (3, 1) spans x 0…3 around (0, 10).
    BoxCollider2D* diamond = Box("diamond", {0, 0}, {2, 2}, 45.0f);
    Node* wide = Node::Create("wide");
    wide->SetLocalPosition({0, 10});
    wide->SetLocalScale({3, 1, 1});
    auto* stretched = wide->AddComponent<BoxCollider2D>();
    // No size is set, so the default 1×1 applies. The offset is scaled with the node: 0.5 · 3 puts
    // the centre at x = 1.5, and half of the scaled width 3 reaches from there to 0 and 3.
    stretched->SetOffset({0.5f, 0});

    // Points on the border count as inside: the diamond's tip (0, √2) and the stretched box's
    // corner (0, 10.5) are both hits. For the diamond, (0.7, 0.7) sums to 1.4 and is in, while
    // (−0.72, −0.72) sums to 1.44 and is out.
    struct Case {
        Vector2 p;
        BoxCollider2D* expected;
    } cases[] = {
        {{1.4f, 0.0f}, diamond},    {{0.7f, 0.7f}, diamond},    {{0.0f, SQRT2}, diamond},
        {{1.0f, 1.0f}, nullptr},    {{0.0f, 1.42f}, nullptr},   {{-0.72f, -0.72f}, nullptr},
        {{2.9f, 10.4f}, stretched}, {{0.0f, 10.5f}, stretched}, {{3.1f, 10.0f}, nullptr},
        {{-0.1f, 10.0f}, nullptr},  {{1.5f, 10.51f}, nullptr},
    };
    // The world query and each collider's own test must agree on every point. A null expectation
    // means both colliders have to answer false.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "point " << c.p.x << ", " << c.p.y);
        EXPECT_EQ(Physics2D::OverlapPoint(c.p), c.expected);
        EXPECT_EQ(diamond->OverlapPoint(c.p), c.expected == diamond);
        EXPECT_EQ(stretched->OverlapPoint(c.p), c.expected == stretched);
    }
}

// A minimum size grows a small box about its own centre, on the axis that is too small only,
// and keeps it grown when the size is set smaller again.
TEST(Physics2DTest, AMinimumSizeGrowsASmallBoxAboutItsCentre) {
    // Around the offset x = 1 a width of 0.55 spans 0.725 to 1.275, so 1.3 misses at first. Raised
    // to 0.667 it spans 0.6665 to 1.3335, which takes in both 1.3 and 0.7.
    BoxCollider2D* box = Box("strawberry", {0, 0}, {0.55f, 0.65f}, 0.0f);
    box->SetOffset({1, 0});
    EXPECT_EQ(Physics2D::OverlapPoint({1.3f, 0.0f}), nullptr);
    box->SetMinimumSize({0.667f, 0.5f});
    EXPECT_EQ(Physics2D::OverlapPoint({1.3f, 0.0f}), box);
    EXPECT_EQ(Physics2D::OverlapPoint({0.7f, 0.0f}), box);
    // The height stays 0.65, above its minimum of 0.5, so the box ends at y = 0.325 and 0.34 is
    // still outside.
    EXPECT_EQ(Physics2D::OverlapPoint({1.0f, 0.34f}), nullptr);  // tall enough already
    // Both sides are now below the minimum. The minimum applies to whatever size is set later, not
    // just to the one present when it was given.
    box->SetSize({0.2f, 0.2f});
    EXPECT_EQ(Physics2D::OverlapPoint({1.3f, 0.0f}), box);
    EXPECT_NEAR(box->bounds().size().x, 0.667f, 1e-5f);
}

TEST(Physics2DTest, BoundsAndCornersFollowTheTransform) {
    Node* parent = Node::Create("parent");
    parent->SetLocalPosition({1, 2, 7});
    parent->SetLocalRotation(45.0f);
    BoxCollider2D* c = Box("child", {0, 0, 0}, {2, 2}, 45.0f, parent);  // 90° in the world
    // Replaces the square passed to the helper. With equal sides a quarter turn could not be told
    // from no turn at all.
    c->SetSize({4, 2});
    Bounds b = c->bounds();
    EXPECT_NEAR(b.center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.center.y, 2.0f, 1e-5f);
    // The depth comes from the parent's z, while the box itself is flat and has no extent along z.
    EXPECT_FLOAT_EQ(b.center.z, 7.0f);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-5f);  // turned a quarter: width and height swap
    EXPECT_NEAR(b.extents.y, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(b.extents.z, 0.0f);

    Vector2 corners[4];
    // Corners come in the order bottom left, bottom right, top right, top left of the local box,
    // and keep that order when turned. A quarter turn maps (x, y) to (−y, x), so local (2, −1)
    // becomes (1, 2) and, with the centre (1, 2) added, (2, 4).
    c->WorldCorners(corners);
    // Local bl (−2, −1) turned 90° lands at (1, −2) from the centre.
    const Vector2 expected[4] = {{2, 0}, {2, 4}, {0, 4}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-5f) << i;
    }
}

TEST(Physics2DTest, BoxUnderAStretchedParentMatchesTheDrawnShapeOrStaysARectangle) {
    Node* parent = Node::Create("parent");
    parent->SetLocalScale({2, 1, 1});
    // Turned a quarter under a (2, 1) stretch the drawn shape is still a box: 2 wide, 1 tall.
    BoxCollider2D* quarter = Box("quarter", {0, 0}, {1, 1}, 90, parent);
    // The box's local y axis lies along world x here, so that is the side the stretch doubles.
    // Multiplying the local width by the scale before turning would give extents of 0.5 and 1
    // instead.
    EXPECT_NEAR(quarter->bounds().extents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(quarter->bounds().extents.y, 0.5f, 1e-5f);
    // At 45° the drawn shape is skewed; the collider is a rectangle with the lossy scale.
    BoxCollider2D* skewed = Box("skewed", {0, 0}, {2, 2}, 45, parent);
    Vector2 k[4];
    skewed->WorldCorners(k);
    // Corners 1 and 3 are the neighbours of corner 0, so a zero dot product means a right angle
    // there. The side lengths are the local size times the scales: 2 · 2 = 4 and 2 · 1 = 2.
    EXPECT_NEAR(Vector2::Dot(k[1] - k[0], k[3] - k[0]), 0.0f, 1e-4f);
    EXPECT_NEAR((k[1] - k[0]).magnitude(), 4.0f, 1e-4f);
    EXPECT_NEAR((k[3] - k[0]).magnitude(), 2.0f, 1e-4f);
}

// Point queries count the border as inside, but two boxes must share some area to overlap. The
// cases place each shape exactly at contact and then, for two of them, 0.01 closer.
TEST(Physics2DTest, TouchingIsNotOverlapping) {
    BoxCollider2D* probe = Box("probe", {0, 0}, {2, 2});
    // The probe ends at x = 1 and y = 1. In the last case the diamond's bounding box starts at
    // 2.35 − √2 ≈ 0.94 and so reaches over the probe's corner, but that corner is 1.35 + 1.35 =
    // 2.7 from the diamond's centre by |x| + |y|, well beyond √2.
    struct Case {
        const char* what;
        Vector3 position;
        Vector2 size;
        float rotation;
        bool overlaps;
    } cases[] = {
        {"shared edge", {2, 0}, {2, 2}, 0, false},
        {"shared corner", {2, 2}, {2, 2}, 0, false},
        {"overlap by a hair", {1.99f, 0.5f}, {2, 2}, 0, true},
        {"inside", {0.2f, 0.1f}, {0.5f, 0.5f}, 30, true},
        {"larger around it", {0, 0}, {10, 10}, 10, true},
        // A diamond whose tip touches the probe's right edge.
        {"diamond tip on edge", {1 + SQRT2, 0}, {2, 2}, 45, false},
        {"diamond tip inside", {1 + SQRT2 - 0.01f, 0}, {2, 2}, 45, true},
        // Bounding boxes overlap near the corner but the diamond's edge stays clear.
        {"boxes overlap, shapes do not", {1 + 1.35f, 1 + 1.35f}, {2, 2}, 45, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxCollider2D* other = Box(c.what, c.position, c.size, c.rotation);
        auto hits = OverlapHits(*probe);
        EXPECT_EQ(hits,
                  c.overlaps ? std::vector<BoxCollider2D*>{other} : std::vector<BoxCollider2D*>{});
        // Removes the box at once rather than at the end of a frame, so the next case finds only
        // its own box beside the probe.
        Object::DestroyImmediate(other->node());
    }
}

TEST(Physics2DTest, RotatedBoxesSharingAnEdgeDoNotOverlap) {
    // Two diamonds side by side along their common edge normal (1, 1)/√2, centres 2 apart.
    BoxCollider2D* a = Box("a", {0, 0}, {2, 2}, 45);
    BoxCollider2D* b = Box("b", {SQRT2, SQRT2}, {2, 2}, 45);
    EXPECT_TRUE(OverlapHits(*a).empty());
    // The centres are now 1.40 · √2 ≈ 1.98 apart along the shared normal, less than the two half
    // widths of 1 each, so the boxes overlap by about 0.02.
    b->node()->SetLocalPosition({1.40f, 1.40f});
    EXPECT_EQ(OverlapHits(*a), std::vector<BoxCollider2D*>{b});
}

TEST(Physics2DTest, QueriesReportNearestFirstAndFillOnlyTheBuffer) {
    // Created in an order that differs from their depth order, so results in creation order would
    // fail. Smaller z counts as nearer.
    BoxCollider2D* far = Box("far", {0, 0, 5}, {4, 4});
    BoxCollider2D* nearest = Box("nearest", {0.5f, 0, -3}, {4, 4});
    BoxCollider2D* middle = Box("middle", {0, 0.5f, 1}, {4, 4});
    BoxCollider2D* probe = Box("probe", {0, 0, 0}, {1, 1});

    EXPECT_EQ(OverlapHits(*probe), (std::vector<BoxCollider2D*>{nearest, middle, far}));
    // A point query has no collider to leave out, so the probe itself appears here, at its z of 0
    // between −3 and 1.
    EXPECT_EQ(PointHits({0, 0}), (std::vector<BoxCollider2D*>{nearest, probe, middle, far}));
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nearest);

    // A short buffer keeps the nearest and leaves the rest of the vector alone.
    std::vector<BoxCollider2D*> two(2, nullptr);
    EXPECT_EQ(Physics2D::OverlapCollider(*probe, two), 2);
    EXPECT_EQ(two, (std::vector<BoxCollider2D*>{nearest, middle}));
    std::vector<BoxCollider2D*> none;
    // An empty buffer is valid input and gives 0, even though four colliders contain the point.
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}, none), 0);
    std::vector<RaycastHit2D> oneHit(1);
    // `nearest` and `far` both begin at y = −2, a distance of 8 from the origin, while `middle`
    // begins at −1.5. With room for one hit, the tie has to be settled before the list is cut.
    EXPECT_EQ(Physics2D::Raycast({0, -10}, {0, 1}, oneHit), 1);
    EXPECT_EQ(oneHit[0].collider, nearest);  // as near as `far`: z decides
}

TEST(Physics2DTest, RaycastHitsNearestFirstWithPointsAndNormals) {
    // Created out of order along the ray, so the expected order can come only from sorting by
    // distance.
    BoxCollider2D* c8 = Box("at8", {8, 0}, {1, 1});
    BoxCollider2D* c2 = Box("at2", {2, 0}, {1, 1});
    BoxCollider2D* diamond = Box("diamond", {5, 0}, {2, 2}, 45);
    Box("above", {5, 3}, {1, 1});

    std::vector<RaycastHit2D> hits(8);
    // This height runs exactly along the top edges of the two unit boxes, so a ray that grazes an
    // edge counts as a hit.
    const Vector2 origin{0, 0.5f};
    // The length of 20 is in world units whatever the direction's length. The box at x = 2 starts
    // at 1.5, so its distance is 1.5 and not 0.75, and its fraction is 1.5 / 20.
    int n = Physics2D::Raycast(origin, {2, 0}, hits, 20.0f);  // direction need not be unit
    // Later checks read the first three entries, so the test has to stop here if fewer were
    // written.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(hits[0].collider, c2);
    EXPECT_EQ(hits[1].collider, diamond);
    EXPECT_EQ(hits[2].collider, c8);
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-5f);
    EXPECT_NEAR(hits[0].fraction, 1.5f / 20.0f, 1e-6f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hits[0].normal.y, 0.0f, 1e-5f);
    // y = 0.5 meets the diamond's upper-left edge |x − 5| + y = √2.
    EXPECT_NEAR(hits[1].point.x, 5 - (SQRT2 - 0.5f), 1e-5f);
    EXPECT_NEAR(hits[1].point.y, 0.5f, 1e-6f);
    EXPECT_NEAR(hits[1].normal.x, -1 / SQRT2, 1e-5f);
    EXPECT_NEAR(hits[1].normal.y, 1 / SQRT2, 1e-5f);

    // Length limits the ray; a downward ray misses everything on this row.
    EXPECT_EQ(Physics2D::Raycast(origin, {1, 0}, hits, 4.5f), 2);
    EXPECT_FALSE(Physics2D::Raycast({5, -2}, {0, -1}));

    // Starting inside: hit at once, normal against the ray.
    RaycastHit2D inside = Physics2D::Raycast({2, 0}, {0, 1});
    EXPECT_EQ(inside.collider, c2);
    EXPECT_FLOAT_EQ(inside.distance, 0.0f);
    EXPECT_FLOAT_EQ(inside.normal.y, -1.0f);

    // No direction: which colliders contain the origin.
    EXPECT_EQ(Physics2D::Raycast({8.2f, 0.3f}, {0, 0}, hits, 500.0f), 1);
    EXPECT_EQ(hits[0].collider, c8);

    // Nonsense input answers nothing.
    EXPECT_EQ(Physics2D::Raycast(origin, {NAN, 0}, hits), 0);
    EXPECT_EQ(Physics2D::Raycast(origin, {1, 0}, hits, -1.0f), 0);
    EXPECT_EQ(PointHits({NAN, 0}).size(), 0u);
}

TEST(Physics2DTest, LayerMasksSelectByNodeLayer) {
    // Both boxes cover the same square, so only the mask can tell them apart.
    BoxCollider2D* body = Box("body", {0, 0}, {2, 2});
    BoxCollider2D* touch = Box("touch", {0, 0}, {2, 2});
    body->node()->SetLayer(Physics2D::NameToLayer("Layer_8"));
    touch->node()->SetLayer(9);

    EXPECT_EQ(PointHits({0, 0}, 16, Physics2D::GetMask("Layer_8")),
              std::vector<BoxCollider2D*>{body});
    // The length has to be spelled out because the mask is the argument after it.
    EXPECT_EQ(Physics2D::Raycast({0, 5}, {0, -1}, 1e6f, Physics2D::GetMask("Layer_9")).collider,
              touch);
    // The argument is a layer number, so 0 selects layer 0 and is not an empty mask. Neither box
    // is on that layer.
    EXPECT_EQ(PointHits({0, 0}, 16, Physics2D::LayerMask(0)).size(), 0u);
    EXPECT_EQ(PointHits({0, 0}).size(), 2u);

    // A layer change after the last query is seen by the next one.
    touch->node()->SetLayer(8);
    EXPECT_EQ(PointHits({0, 0}, 16, Physics2D::GetMask("Layer_8")).size(), 2u);
}

TEST(Physics2DTest, LayerNames) {
    // Valid names are Default, which is layer 0, and Layer_ followed by a number from 0 to 31.
    // Matching is case sensitive, and any other name listed gives −1.
    struct Case {
        const char* name;
        int layer;
    } cases[] = {{"Layer_8", 8},  {"Layer_9", 9},   {"Layer_0", 0}, {"Layer_31", 31},
                 {"Default", 0},  {"Layer_32", -1}, {"Layer_", -1}, {"Layer_x", -1},
                 {"layer_8", -1}, {"", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Physics2D::NameToLayer(c.name), c.layer) << c.name;
        // An unknown name has to give an empty mask, since shifting by −1 is undefined. Layer_9,
        // for example, gives 1 << 9 = 512.
        EXPECT_EQ(Physics2D::GetMask(c.name), c.layer < 0 ? 0 : 1 << c.layer) << c.name;
    }
    EXPECT_TRUE(Log::ContainsError("Layer_32"));
    EXPECT_EQ(Physics2D::LayerMask(-1), 0);
    // Layer 31 uses the sign bit, so its mask is a negative int. Code that tests a mask must
    // compare with 0 for inequality, not for greater than.
    EXPECT_EQ(Physics2D::LayerMask(31), static_cast<int>(1u << 31));
}

TEST(Physics2DTest, DisabledInactiveAndDestroyedAreNeverFound) {
    BoxCollider2D* disabled = Box("disabled", {0, 0}, {2, 2});
    Node* hidden = Node::Create("hidden");
    BoxCollider2D* underHidden = Box("underHidden", {0, 0}, {2, 2}, 0, hidden);
    Node* doomed = Node::Create("doomed");
    Box("underDoomed", {0, 0}, {2, 2}, 0, doomed);
    BoxCollider2D* probe = Box("probe", {0, 0}, {1, 1});
    // This query matters for what follows: the edits below then have to take known colliders out
    // of the results, not just keep new ones from entering.
    EXPECT_EQ(PointHits({0, 0}).size(), 4u);  // synced with all of them in

    disabled->SetEnabled(false);
    hidden->SetActive(false);
    Object::Destroy(doomed);  // not gone until the frame ends, but already never found
    // Run both before and after the frame step, because a collider must vanish from point, overlap
    // and ray queries as soon as it is disabled, hidden or marked for destruction.
    auto expectOnlyProbe = [&] {
        EXPECT_EQ(PointHits({0, 0}), std::vector<BoxCollider2D*>{probe});
        EXPECT_TRUE(OverlapHits(*probe).empty());
        std::vector<RaycastHit2D> hits(8);
        EXPECT_EQ(Physics2D::Raycast({-5, 0}, {1, 0}, hits), 1);
        EXPECT_EQ(hits[0].collider, probe);
    };
    expectOnlyProbe();
    // Completes the pending destruction, so `doomed` and the box under it must not be used after
    // this.
    Engine::Instance().Step(0.02f);
    expectOnlyProbe();
    EXPECT_EQ(Physics2D::ColliderCount(), 1u);  // only the probe is still in the tree

    disabled->SetEnabled(true);
    hidden->SetActive(true);
    // All three lie at z = 0, so the order falls back to the instance ids, here the order of
    // creation. The destroyed box does not come back.
    EXPECT_EQ(PointHits({0, 0}), (std::vector<BoxCollider2D*>{disabled, underHidden, probe}));
}

TEST(Physics2DTest, QueriesSeeEveryChangeSinceTheLastOne) {
    Node* parent = Node::Create("parent");
    BoxCollider2D* c = Box("c", {0, 0}, {1, 1}, 0, parent);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), c);

    // Sets the world position. Both the old and the new place are queried, since a stale entry
    // could fail at either.
    c->node()->SetPosition({100, 0, 0});  // far jump, out of its fattened tree box
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({100, 0}), c);

    for (int i = 1; i <= 20; ++i) {  // small steps, some within the fattened box
        c->node()->Translate({0.05f, 0, 0});
        // The half width is 0.5, so 0.49 right of the centre is just inside and 0.51 left of it
        // just outside. A box lagging one step of 0.05 behind would fail both checks.
        EXPECT_EQ(Physics2D::OverlapPoint({100 + 0.05f * i + 0.49f, 0}), c) << i;
        EXPECT_EQ(Physics2D::OverlapPoint({100 + 0.05f * i - 0.51f, 0}), nullptr) << i;
    }

    parent->SetLocalPosition({0, 50});  // moving an ancestor moves the box
    // Twenty steps of 0.05 moved the box from x = 100 to 101, and the parent adds 50 in y.
    EXPECT_EQ(Physics2D::OverlapPoint({101, 50}), c);
    parent->SetLocalRotation(90);
    // The local position (101, 0) turns to (0, 101), and the parent's (0, 50) brings it to (0,
    // 151).
    EXPECT_EQ(Physics2D::OverlapPoint({0, 151}), c);

    c->SetSize({1, 10});  // shape change without any transform change
    // The box is turned 90°, so its length of 10 lies along world x and reaches from −5 to 5.
    EXPECT_EQ(Physics2D::OverlapPoint({4.5f, 151}), c);
    c->SetOffset({0, 20});
    // The offset turns with the node: (0, 20) becomes (−20, 0), which moves the centre to (−20,
    // 151).
    EXPECT_EQ(Physics2D::OverlapPoint({-20, 151}), c);
}

// Random edits of a small scene (moves, turns and scales at every level, re-parenting, layer
// changes, enabling, activation, destruction), with transforms read in between, and after each
// a query compared with a scan of every collider's current box.
TEST(Physics2DTest, QueriesMatchAScanOfCurrentBoxesUnderRandomEdits) {
    // The seed is fixed so that a failing step number can be reproduced.
    std::mt19937 rng(20261223u);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    // Gives an index from 0 to n − 1. n must not be 0, since n − 1 would wrap around to a huge
    // value.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    // Nodes and colliders are held through Ref because edits destroy some of them. Each later
    // get() is checked for null before use.
    std::vector<Ref<Node>> nodes;
    std::vector<Ref<BoxCollider2D>> colliders;
    for (int i = 0; i < 40; ++i) {
        // The first four nodes are roots and the others hang under a random earlier node, which
        // gives a forest several levels deep without cycles.
        Node* parent = i < 4 ? nullptr : nodes[pick(nodes.size())].get();
        Node* n = Node::Create("n" + std::to_string(i), parent);
        n->SetLocalPosition({uniform(-4, 4), uniform(-4, 4), uniform(-5, 5)});
        n->SetLayer(8 + static_cast<int>(pick(2)));
        nodes.push_back(n);
        // Every fourth node stays without a collider, leaving 30 colliders and some nodes that
        // affect them only as ancestors.
        if (i % 4 != 0) {
            auto* c = n->AddComponent<BoxCollider2D>();
            c->SetSize({uniform(0.5f, 3), uniform(0.5f, 3)});
            colliders.push_back(c);
        }
    }
    // States independently of the queries which colliders they may report. The walk up the parents
    // is needed because a collider under a node marked for destruction is already hidden.
    auto eligible = [](BoxCollider2D* c, int mask) {
        if (!c->isActiveAndEnabled() || c->IsDestroyPending()) return false;
        for (Node* n = c->node(); n != nullptr; n = n->parent())
            if (n->IsDestroyPending()) return false;
        return (mask & Physics2D::LayerMask(c->node()->layer())) != 0;
    };
    // Depth first, then instance id. The id makes the order strict, so the sorted list has just
    // one valid form and can be compared element by element.
    auto nearer = [](BoxCollider2D* a, BoxCollider2D* b) {
        const float za = a->worldBox().z, zb = b->worldBox().z;
        return za != zb ? za < zb : a->GetInstanceID() < b->GetInstanceID();
    };
    int checked = 0;
    for (int step = 0; step < 1500; ++step) {
        Node* n = nodes[pick(nodes.size())].get();
        if (n == nullptr) continue;
        // Three of the twelve values fall to the default branch, so about a quarter of the steps
        // only read a transform.
        switch (pick(12)) {
            case 0:
                n->Translate({uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f), 0});
                break;
            case 1:
                n->SetLocalRotation(uniform(0, 360));
                break;
            case 2:
                n->SetLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), 1});
                break;
            case 3:
                n->SetLayer(8 + static_cast<int>(pick(2)));
                break;
            case 4:
                n->SetActive(!n->activeSelf());
                break;
            case 5: {
                Node* p = nodes[pick(nodes.size())].get();
                // Hanging a node under its own descendant would make a cycle, so such a pick
                // becomes a move to the root.
                if (p == nullptr || p->IsChildOf(n)) p = nullptr;
                n->SetParent(p, pick(2) == 0);
                break;
            }
            case 6:
                if (BoxCollider2D* c = colliders[pick(colliders.size())].get()) {
                    c->SetEnabled(!c->enabled());
                    c->SetOffset({uniform(-1, 1), uniform(-1, 1)});
                }
                break;
            case 7:
                // Only about one step in 96 destroys a node. Its children go with it, so a higher
                // rate would soon empty the scene.
                if (pick(8) == 0) Object::Destroy(n);
                break;
            case 8:
                Engine::Instance().Step(0.02f);
                break;
            default:
                (void)n->position();
                break;  // caches refreshed in between
        }
        const Vector2 p{uniform(-8, 8), uniform(-8, 8)};
        const int mask = pick(3) == 0 ? Physics2D::AllLayers : Physics2D::LayerMask(8);
        std::vector<BoxCollider2D*> expected;
        for (auto& ref : colliders)
            if (BoxCollider2D* c = ref.get(); c && eligible(c, mask) && c->worldBox().Contains(p))
                expected.push_back(c);
        std::sort(expected.begin(), expected.end(), nearer);
        // Room for 64 is more than the 30 colliders that can exist, so the answer is not cut and a
        // missing entry is a real difference.
        ASSERT_EQ(PointHits(p, 64, mask), expected) << "step " << step;

        BoxCollider2D* probe = colliders[pick(colliders.size())].get();
        // The overlap check needs a live, active probe. Steps without one still had their point
        // query checked.
        if (probe == nullptr || !probe->isActiveAndEnabled()) continue;
        expected.clear();
        for (auto& ref : colliders)
            if (BoxCollider2D* c = ref.get(); c && c != probe &&
                                              eligible(c, Physics2D::AllLayers) &&
                                              probe->worldBox().Overlaps(c->worldBox()))
                expected.push_back(c);
        std::sort(expected.begin(), expected.end(), nearer);
        ASSERT_EQ(OverlapHits(*probe, 64), expected) << "step " << step;
        ++checked;
    }
    // Guards against a run that passes because nearly every step was skipped before the overlap
    // comparison.
    EXPECT_GT(checked, 100);
}

TEST(Physics2DTest, BrokenTransformIsNeverFoundAndRecovers) {
    BoxCollider2D* c = Box("c", {0, 0}, {1, 1});
    Box("other", {0, 0}, {1, 1});
    c->node()->SetLocalPosition({NAN, 0});
    // Only the other box is found. The broken one must also not disturb the search for its
    // neighbour.
    EXPECT_EQ(PointHits({0, 0}).size(), 1u);
    EXPECT_EQ(OverlapHits(*c).size(), 0u);
    // The collider was not removed for good: a valid position is enough to bring it back in the
    // next query.
    c->node()->SetLocalPosition({0, 0});
    EXPECT_EQ(PointHits({0, 0}).size(), 2u);
}

TEST(Physics2DTest, EngineResetLeavesAnEmptyWorld) {
    Box("old", {0, 0}, {2, 2});
    Box("old2", {0, 0}, {2, 2});
    // Counted without any query before it, so colliders just added are already included.
    ASSERT_EQ(Physics2D::ColliderCount(), 2u);
    // Pointers to the old boxes would be invalid after this, which is why the test keeps none.
    Engine::Reset();
    EXPECT_EQ(Physics2D::ColliderCount(), 0u);
    BoxCollider2D* fresh = Box("fresh", {0, 0}, {2, 2});
    EXPECT_EQ(PointHits({0, 0}), std::vector<BoxCollider2D*>{fresh});
}

TEST(Physics2DTest, RegisteredWithItsFields) {
    auto made = ComponentRegistry::Create("BoxCollider2D");
    // The cast also gives null for a null pointer, so this stops the test before `*made` is read
    // below.
    ASSERT_NE(dynamic_cast<BoxCollider2D*>(made.get()), nullptr);
    EXPECT_EQ(ComponentRegistry::NameOf(*made), "BoxCollider2D");
}

}  // namespace
