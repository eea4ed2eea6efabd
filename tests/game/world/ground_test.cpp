// The floor's depth mapping, the main ground's corrections, raised surfaces and walls.
#include "game/world/WorldFixture.h"

#include "game/world/IEGroundSurface.h"
#include "game/world/IEWall.h"

using namespace testing_world;

namespace {

// Room x −20…20, view bottom −5; ground y −5…−1, startZ 0, depth 50, height 4: a bottom at y
// has z 12.5 × (y + 5).
float FloorZ(float bottom) {
    // The slope is the ground's depth over its height, 50 / 4 = 12.5. Nothing is clamped: a bottom
    // at 1.5 gives 12.5 × 6.5 = 81.25, past the ground's own depth.
    return 12.5f * (bottom + 5.0f);
}

TEST_F(WorldTest, GroundAcceptsFromItsBottomEdgeAndMapsHeightToDepth) {
    struct Case {
        float bottom;
        bool accepted;
        float z;
    };
    // Only the bottom edge is a limit: a bottom at 3, well above the ground's top edge, is still
    // accepted and maps to 100. The refused box keeps the z of 20 it was made with.
    for (Case c : {Case{-5.0f, true, 0.0f}, Case{-1.0f, true, 50.0f}, Case{3.0f, true, 100.0f},
                   Case{-5.01f, false, 20.0f}}) {
        auto* o = MakeObject("Box", {2, c.bottom + 0.5f, 20});
        // The qualified name turns off virtual dispatch, so IEGround's own handling runs without
        // corrections from a derived class.
        EXPECT_EQ(ground->IEGround::OnHandleInteractee(o), c.accepted) << c.bottom;
        EXPECT_NEAR(o->Position().z, c.z, 1e-4f) << c.bottom;
        EXPECT_FLOAT_EQ(o->Position().x, 2.0f);
        EXPECT_EQ(o->node()->parent(), roomNode);  // never re-parented
        o->node()->SetActive(false);
    }
}

TEST_F(WorldTest, MainGroundCorrectionsInOneGlide) {
    struct Case {
        const char* what;
        Vector3 at;
        Vector2 size;
        Vector2 expected;
    };
    for (Case c : {
             // An edge is brought to the limit, so half the size is added: −20 + 0.5 = −19.5. A
             // body 50 wide cannot meet both side limits; its left edge wins, giving x = −20 + 25
             // = 5.
             Case{"half off the left", {-20, 0, 20}, {1, 1}, {-19.5f, 0}},
             Case{"off the right", {20.2f, 1, 20}, {1, 1}, {19.5f, 1}},
             Case{"below the view", {3, -5.2f, 20}, {1, 1}, {3, -4.5f}},
             Case{"both", {-20, -5.2f, 20}, {1, 1}, {-19.5f, -4.5f}},
             Case{"wider than the room", {0, 0, 20}, {50, 1}, {5, 0}},
             // The corrected y is exactly 0: still a correction of y.
             Case{"both, corrected y 0", {-20, -0.6f, 20}, {1, 10}, {-19.5f, 0}},
         }) {
        auto* o = MakeObject("Box", c.at, c.size, {});
        // Read before the release, since the depth comes from the uncorrected bottom: the unit box
        // at y −5.2 has its bottom at −5.7 and gets z 12.5 × −0.7 = −8.75.
        const float zBefore = FloorZ(o->Bottom());
        o->OnReleased();
        EXPECT_NEAR(o->Position().z, zBefore, 1e-3f) << c.what;  // set at once
        Step(20);
        EXPECT_NEAR(o->Position().x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(o->Position().y, c.expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(o->Position().z, zBefore, 1e-3f) << c.what;
        o->node()->SetActive(false);
    }
}

TEST_F(WorldTest, MainGroundInsideTheRoomOnlyChangesDepth) {
    auto* o = MakeObject("Box", {3, 2, -45}, {1, 1}, {});
    o->OnReleased();
    // The body spans 2.5…3.5 by 1.5…2.5, inside the limits, so no glide starts and the new z is
    // there without a Step.
    EXPECT_FALSE(o->moveRoutine.IsRunning());
    EXPECT_EQ(o->Position(), Vector3(3, 2, FloorZ(1.5f)));
}

TEST_F(WorldTest, MainGroundLimitsAreTakenOnceFromRoomAndCamera) {
    EXPECT_FLOAT_EQ(ground->leftLimit, -20.0f);
    EXPECT_FLOAT_EQ(ground->rightLimit, 20.0f);
    EXPECT_FLOAT_EQ(ground->bottomLimit, -5.0f);
    room->CameraPositionY(-3.0f);
    Step();
    ASSERT_FLOAT_EQ(camera->node()->position().y, -3.0f);
    // The camera now sees down to −8, so this box, with its bottom at −5.7, is in view. It is
    // still lifted to −4.5 because the ground keeps the limit of −5 it took earlier.
    auto* o = MakeObject("Box", {0, -5.2f, 20}, {1, 1}, {});
    o->OnReleased();
    Step(20);
    EXPECT_NEAR(o->Position().y, -4.5f, 1e-4f);
}

TEST_F(WorldTest, LetGoAboveTheViewComesBackIntoIt) {
    // The view's top is 5; nothing but the floor in this room.
    EXPECT_FLOAT_EQ(ground->topLimit, 5.0f);
    for (float y : {5.2f, 9.0f, 40.0f}) {
        auto* o = MakeObject("Box", {3, y, -45}, {1, 1}, {});
        o->OnReleased();
        Step(20);
        EXPECT_NEAR(o->Top(), 5.0f, 1e-4f) << y;
        // Unlike the correction at the bottom, the depth here follows the corrected body: its
        // bottom ends at 4, so z is 12.5 × 9 = 112.5. The release height of 40 would have given
        // 556.25.
        EXPECT_NEAR(o->Position().z, FloorZ(4.0f), 1e-3f) << y;
        o->node()->SetActive(false);
    }
}

TEST_F(WorldTest, GroundFoundFromAboveGlidesOntoTheHitAtThePivotsDepth) {
    auto* o = MakeObject("Box", {2, 3, -45});
    EXPECT_TRUE(ground->OnHandleInteracteeFromTop(o, {2, -2, 0}));
    const float z = FloorZ(-1.5f);  // from the target's pivot (−1.5), not its bottom
    EXPECT_FLOAT_EQ(o->Position().z, z);
    Step(30);
    EXPECT_GT(o->Position().y, -1.6f);  // about a second long: still on its way
    Step(40);
    EXPECT_NEAR(o->Position().y, -1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(o->Position().z, z);
}

// --- raised surfaces --------------------------------------------------------------------------

class SurfaceTest : public WorldTest {
protected:
    IEGroundSurface* surface = nullptr;
    void SetUp() override {
        WorldTest::SetUp();
        // Bottom edge −0.5, top edge 0.5; objects stand 0.2 above the top, 1 in front of it.
        surface = Make<IEGroundSurface>("Table", {0, 0, 10}, {4, 1}, [](IEGroundSurface& s) {
            s.localY = 0.2f;
            s.localZ = -1.0f;
        });
    }
};

TEST_F(SurfaceTest, StandsObjectsOnItsTopAtItsLocalDepth) {
    struct Case {
        const char* what;
        float y;  // a unit body: bottom y − 0.5
        bool accepted;
        bool bounce;
    };
    // The bottom edge decides acceptance, the top edge the kind of landing. From y 3 the jar's
    // bottom is at 2.5, above the top edge, so it falls and bounces; at 0.6 it is at 0.1, between
    // the edges, and settles silently. Exactly −0.5 still counts as on the surface, −0.6 does not.
    for (Case c : {Case{"from above", 3.0f, true, true},
                   Case{"released low, overlapping the top", 0.6f, true, false},
                   Case{"bottom on the bottom edge", 0.0f, true, false},
                   Case{"below the bottom edge", -0.1f, false, false}}) {
        auto* o = MakeObject("Jar", {0.5f, c.y, -45});
        engine::ClearSoundLog();
        ASSERT_EQ(surface->OnHandleInteractee(o), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(o->node()->parent(), roomNode);
            EXPECT_EQ(o->Parent(), nullptr);
            continue;
        }
        EXPECT_EQ(o->Parent(), surface) << c.what;
        EXPECT_EQ(o->node()->parent(), surface->node()) << c.what;
        EXPECT_FLOAT_EQ(o->LocalPosition().z, -1.0f) << c.what;  // at once
        Step(c.bounce ? 40 : 15);
        EXPECT_NEAR(o->LocalPosition().x, 0.5f, 1e-4f) << c.what;
        // Top edge 0.5, plus localY 0.2, plus half the jar's height 0.5.
        EXPECT_NEAR(o->LocalPosition().y, 1.2f, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(o->Position().z, 9.0f) << c.what;
        EXPECT_EQ(SoundsOf("ground_hit"), c.bounce ? 1 : 0) << c.what;
        o->node()->SetActive(false);
    }
}

TEST_F(SurfaceTest, StoodObjectsMoveWithTheSurface) {
    auto* o = MakeObject("Jar", {0.5f, 0.6f, -45});
    ASSERT_TRUE(surface->OnHandleInteractee(o));
    Step(15);
    // No Step follows: the jar is a child of the surface's node, so its world position changes
    // with the parent, from 0.5 to 3.5 and from 1.2 to 2.2.
    surface->node()->SetPosition({3, 1, 10});
    EXPECT_NEAR(o->Position().x, 3.5f, 1e-4f);
    EXPECT_NEAR(o->Position().y, 2.2f, 1e-4f);
}

// --- walls ------------------------------------------------------------------------------------

class WallTest : public WorldTest {
protected:
    IEWall* wall = nullptr;
    void SetUp() override {
        WorldTest::SetUp();
        // y 0…4 at z 30; a dropped object lands at z 25.
        wall = Make<IEWall>("Wall", {0, 2, 30}, {1, 1}, [](IEWall& w) {
            // These fields, not the {1, 1} passed above, give the wall its extent: centred at y 2
            // with height 4, its bottom is at 0.
            w.width = 10;
            w.height = 4;
            w.depth = 5;
        });
    }
    IEGroundSurface* MakeSurface(Vector3 at, Vector2 size) {
        return Make<IEGroundSurface>("Shelf top", at, size);
    }
};

TEST_F(WallTest, DropsOntoAnAcceptedSurfaceBelowOrToItsFoot) {
    EXPECT_FLOAT_EQ(wall->Bottom(), 0.0f);
    auto* surface = MakeSurface({0, 1, 28}, {4, 0.5f});  // top edge 1.25
    struct Case {
        const char* what;
        std::vector<int> filter;
        bool onSurface;
    };
    for (const Case& c : {Case{"surface accepted", {ID::WALL, ID::GROUNDSURFACE}, true},
                          Case{"surface not in the filter", {ID::WALL}, false}}) {
        auto* o = MakeObject("Jar", {0, 3, -45}, {1, 1}, c.filter);
        EXPECT_TRUE(wall->OnHandleInteractee(o)) << c.what;
        Step(40);
        EXPECT_EQ(o->Parent() == surface, c.onSurface) << c.what;
        // Half the jar's height is added to whatever it lands on: 1.25 + 0.5 on the shelf, 0 + 0.5
        // at the wall's foot.
        EXPECT_NEAR(o->Position().y, c.onSurface ? 1.75f : 0.5f, 1e-4f) << c.what;
        if (!c.onSurface) {
            EXPECT_FLOAT_EQ(o->Position().z, 25.0f) << c.what;
        }
        o->node()->SetActive(false);
    }
    // Below the wall's bottom edge: refused.
    auto* low = MakeObject("Low", {0, 0.2f, -45}, {1, 1}, {ID::WALL});
    EXPECT_FALSE(wall->OnHandleInteractee(low));
}

TEST_F(WallTest, ConsidersOnlyTheTenNearestHits) {
    // At distance 0 the ray already hits three bodies: the object, the wall and the room's
    // scrolling object. Fillers pass the filter's kind but are no raised surfaces.
    struct Case {
        int fillers;
        bool onSurface;
    };
    // With the three bodies already hit, six fillers make the surface the tenth hit, and seven
    // make it the eleventh, which is no longer looked at.
    for (Case c : {Case{6, true}, Case{7, false}}) {
        std::vector<std::string> offers;
        std::vector<Node*> made;
        // The fillers are stacked downwards from y 2.4, the seventh at 1.2, so they all lie
        // between the jar's bottom at 2.5 and the surface's top at 0.7.
        for (int i = 0; i < c.fillers; ++i)
            made.push_back(MakeReceiver("Filler", {0, 2.4f - 0.2f * i, 29}, {2, 0.1f},
                                        ID::GROUNDSURFACE, &offers)
                               ->node());
        auto* surface = MakeSurface({0, 0.6f, 28}, {2, 0.2f});
        auto* o = MakeObject("Jar", {0, 3, -45}, {1, 1}, {ID::WALL, ID::GROUNDSURFACE});
        EXPECT_TRUE(wall->OnHandleInteractee(o));
        EXPECT_EQ(o->Parent() == surface, c.onSurface) << c.fillers;
        EXPECT_TRUE(offers.empty());
        made.push_back(surface->node());
        made.push_back(o->node());
        // Bodies left active would add to the hits of the next case and upset its count.
        for (Node* n : made)
            n->SetActive(false);
    }
}

// A wall wider than the room (room x -20...20): what falls to its foot past a side lands whole
// inside the room, at the wall's landing depth, as the floor would keep it.
TEST_F(WallTest, ADropPastTheRoomsSideLandsWholeInside) {
    auto* wide = Make<IEWall>("Wide wall", {0, 2, 30}, {1, 1}, [](IEWall& w) {
        w.width = 50;
        w.height = 4;
        w.depth = 5;
    });
    wall->node()->SetActive(false);
    struct Case {
        const char* what;
        Vector3 at;
        Vector2 size;
        float x;
    };
    for (const Case& c : {Case{"half off the left", {-20, 3, -45}, {1, 1}, -19.5f},
                          Case{"past the right", {20.3f, 3.5f, -45}, {1.6f, 1}, 19.2f},
                          Case{"inside", {12, 3, -45}, {1, 1}, 12.0f},
                          Case{"just short of a long fall", {-19.8f, 2.2f, -45}, {1, 1}, -19.5f}}) {
        auto* o = MakeObject("Pot", c.at, c.size, {ID::WALL});
        EXPECT_TRUE(wide->OnHandleInteractee(o)) << c.what;
        Step(60);
        EXPECT_NEAR(o->Position().x, c.x, 1e-4f) << c.what;
        EXPECT_NEAR(o->Bottom(), 0.0f, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(o->Position().z, 25.0f) << c.what;
        EXPECT_GE(o->Left(), -20.0f - 1e-4f) << c.what;
        EXPECT_LE(o->Right(), 20.0f + 1e-4f) << c.what;
        o->node()->SetActive(false);
    }
}

TEST_F(WallTest, ReleaseOntoAWallSendsNoEvent) {
    auto* o = MakeObject("Jar", {0, 3, -45}, {1, 1}, {ID::WALL});
    o->OnReleased();
    Step(40);
    // This z shows that the wall took the jar; the floor would have given 12.5 × 7.5 = 93.75.
    // Without it, the missing event would prove little.
    EXPECT_FLOAT_EQ(o->Position().z, 25.0f);
    EXPECT_FALSE(HasEvent("Jar"));
}

}  // namespace
