// The engine's broadphase against Box2D's dynamic tree: the same random inserts, moves, removals
// and queries on both, with the candidates of each narrowed to the true boxes, must give the same
// answers (and those of a brute-force scan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include <box2d/b2_dynamic_tree.h>

#include "engine/physics/AabbTree.h"

using engine::Aabb;
using engine::AabbTree;

namespace {

// One entry per box ever inserted. Its index in proxies_ is the user data given to both trees, so
// entries are never erased, only marked not live; ours and theirs are the ids each tree returned
// and must not be used after removal.
struct Proxy {
    Aabb box;  // the true box (the trees hold fattened ones)
    uint32_t mask = ~0u;
    int ours = -1;
    int theirs = -1;
    bool live = false;
};

b2AABB ToB2(const Aabb& b) {
    b2AABB a;
    a.lowerBound.Set(b.minX, b.minY);
    a.upperBound.Set(b.maxX, b.maxY);
    return a;
}

// Whether the segment p→q touches the box (closed).
bool SegmentHits(const Aabb& b, float px, float py, float qx, float qy) {
    // t0 to t1 is the stretch of the segment, as a fraction of the way from p to q, that lies
    // inside the slabs seen so far. From (0,0) to (4,0) against x 1..2, y 0..1: x narrows it to
    // 0.25..0.5, y is parallel and inside, so it hits.
    float t0 = 0.0f, t1 = 1.0f;
    const float o[2] = {px, py}, d[2] = {qx - px, qy - py}, lo[2] = {b.minX, b.minY},
                hi[2] = {b.maxX, b.maxY};
    for (int i = 0; i < 2; ++i) {
        // A segment parallel to this axis would divide by zero, and give NaN when it starts
        // exactly on an edge, so the start coordinate alone decides.
        if (d[i] == 0.0f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float ta = (lo[i] - o[i]) / d[i], tb = (hi[i] - o[i]) / d[i];
        // Travelling in the negative direction meets the high edge first.
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        // Strictly greater, so a segment that touches the box at a single point still counts.
        if (t0 > t1) return false;
    }
    return true;
}

// Holds the list of true boxes and both trees, and applies each change to all of them so that they
// stay in step. All randomness comes from the one seeded generator, so the order of draws is part
// of what a seed reproduces.
class Differential {
public:
    explicit Differential(uint32_t seed) : rng_(seed) {}

    float Uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    Aabb RandomBox(float world) {
        const float x = Uniform(-world, world), y = Uniform(-world, world);
        const float w = Uniform(0.05f, 3.0f), h = Uniform(0.05f, 3.0f);
        return {x, y, x + w, y + h};
    }

    void Insert(float world) {
        Proxy p;
        p.box = RandomBox(world);
        // Each box gets exactly one of four bits, so a query with a partial mask has something to
        // leave out.
        p.mask = 1u << Pick(4);
        p.live = true;
        // The index this entry will have after the push_back below; both trees must store it
        // before the entry exists. It travels inside the pointer value and is cast back in
        // Compare, never dereferenced.
        const int index = static_cast<int>(proxies_.size());
        p.ours =
            ours_.CreateProxy(p.box, reinterpret_cast<void*>(static_cast<intptr_t>(index)), p.mask);
        p.theirs =
            theirs_.CreateProxy(ToB2(p.box), reinterpret_cast<void*>(static_cast<intptr_t>(index)));
        proxies_.push_back(p);
    }

    // Draws until it meets a live entry, since removed ones stay in the list. It gives up after 64
    // tries and returns -1, which callers must check. The list must not be empty, or Pick would
    // get an empty range.
    int RandomLive() {
        for (int tries = 0; tries < 64; ++tries) {
            const int i = Pick(static_cast<int>(proxies_.size()));
            if (proxies_[static_cast<size_t>(i)].live) return i;
        }
        return -1;
    }

    void Move(int i) {
        Proxy& p = proxies_[static_cast<size_t>(i)];
        // Mostly small steps, some teleports, some shape changes.
        const int kind = Pick(10);
        // Drawn for every kind of move; a teleport (one in ten) then overwrites both values.
        float dx = Uniform(-0.3f, 0.3f), dy = Uniform(-0.3f, 0.3f);
        if (kind == 0) {
            dx = Uniform(-50.0f, 50.0f);
            dy = Uniform(-50.0f, 50.0f);
        }
        p.box = {p.box.minX + dx, p.box.minY + dy, p.box.maxX + dx, p.box.maxY + dy};
        // Applied after the shift, so the new width, which may be a growth or a shrink, is
        // measured from the moved left edge.
        if (kind == 1) p.box.maxX = p.box.minX + Uniform(0.05f, 6.0f);
        // Both trees get the same displacement as well as the new box, since it is what they
        // stretch the fat box by.
        ours_.MoveProxy(p.ours, p.box, dx, dy);
        theirs_.MoveProxy(p.theirs, ToB2(p.box), b2Vec2(dx, dy));
    }

    void Remove(int i) {
        Proxy& p = proxies_[static_cast<size_t>(i)];
        ours_.DestroyProxy(p.ours);
        theirs_.DestroyProxy(p.theirs);
        // The entry keeps its slot, so the indices stored in other leaves stay right and a visit
        // to a removed leaf can be noticed in Compare.
        p.live = false;
    }

    void Remask(int i) {
        Proxy& p = proxies_[static_cast<size_t>(i)];
        // One time in five the mask is empty, which no query can match. Only our tree is told, as
        // Box2D's holds no masks; its candidates are filtered in Compare instead.
        p.mask = Pick(5) == 0 ? 0u : 1u << Pick(4);
        ours_.SetMask(p.ours, p.mask);
    }

    // Every live proxy whose true box passes `hit` and whose mask passes `mask`, from each of
    // the three sources: a scan, our tree (`runOurs(keep)` calls keep(user) per visited leaf)
    // and Box2D's (`runTheirs` likewise).
    template <class Hit, class RunOurs, class RunTheirs>
    void Compare(uint32_t mask, Hit hit, RunOurs runOurs, RunTheirs runTheirs, const char* what) {
        std::set<int> brute, fromOurs, fromTheirs;
        for (size_t i = 0; i < proxies_.size(); ++i)
            if (proxies_[i].live && (proxies_[i].mask & mask) != 0 && hit(proxies_[i].box))
                brute.insert(static_cast<int>(i));
        // Narrows a tree's candidates with the same tests as the scan. Extra candidates from
        // fattened boxes are dropped here, while a leaf the tree failed to report leaves a gap in
        // the set.
        auto keepInto = [&](std::set<int>& into) {
            // The set's address is captured by value because this lambda runs after keepInto has
            // returned.
            return [&, into = &into](void* user) {
                const auto i = static_cast<int>(reinterpret_cast<intptr_t>(user));
                const Proxy& p = proxies_[static_cast<size_t>(i)];
                EXPECT_TRUE(p.live) << what;
                if ((p.mask & mask) != 0 && hit(p.box)) into->insert(i);
            };
        };
        runOurs(keepInto(fromOurs));
        // Wrapped in a std::function because the local callback structs that store it need a type
        // they can name.
        runTheirs(std::function<void(void*)>(keepInto(fromTheirs)));
        // A failed assertion returns from this function only, so the test loop has to look for
        // fatal failures itself.
        ASSERT_EQ(fromOurs, brute) << what;
        ASSERT_EQ(fromTheirs, brute) << what;
        ++compared_;
    }

    template <class Hit>
    void CompareBox(const Aabb& region, uint32_t mask, Hit hit, const char* what) {
        auto ours = [&](auto keep) {
            ours_.Query(region, mask, [&](int id) {
                // Compare would silently filter such a leaf out, so the tree's own mask test has
                // to be checked here.
                EXPECT_NE(ours_.Mask(id) & mask, 0u) << what << ": a masked-out leaf was visited";
                keep(ours_.UserData(id));
                return true;
            });
        };
        auto theirs = [&](std::function<void(void*)> keep) {
            // Box2D calls a member function of this name on the object it is given, so the lambda
            // is wrapped in a struct. A local struct cannot reach the enclosing object, hence the
            // tree pointer.
            struct Callback {
                b2DynamicTree* tree;
                std::function<void(void*)> keep;
                bool QueryCallback(int32 id) {
                    keep(tree->GetUserData(id));
                    // Box2D ends the query at the first false.
                    return true;
                }
            } cb{&theirs_, std::move(keep)};
            theirs_.Query(&cb, ToB2(region));
        };
        Compare(mask, hit, ours, theirs, what);
    }

    void CompareRay(float px, float py, float qx, float qy, uint32_t mask) {
        auto hit = [&](const Aabb& b) { return SegmentHits(b, px, py, qx, qy); };
        auto ours = [&](auto keep) {
            ours_.RayCast(px, py, qx, qy, mask, [&](int id) {
                keep(ours_.UserData(id));
                return true;
            });
        };
        auto theirs = [&](std::function<void(void*)> keep) {
            struct Callback {
                b2DynamicTree* tree;
                std::function<void(void*)> keep;
                // Box2D takes the returned value as the new length limit: zero would end the cast
                // and a smaller fraction would cut off later hits.
                float RayCastCallback(const b2RayCastInput& input, int32 id) {
                    keep(tree->GetUserData(id));
                    return input.maxFraction;  // keep the whole segment: every hit is wanted
                }
            } cb{&theirs_, std::move(keep)};
            b2RayCastInput input;
            input.p1.Set(px, py);
            input.p2.Set(qx, qy);
            // The cast ends exactly at p2, matching the 0..1 range in SegmentHits.
            input.maxFraction = 1.0f;
            theirs_.RayCast(&cb, input);
        };
        Compare(mask, hit, ours, theirs, "ray");
    }

    void RandomQueries(float world) {
        // One time in three all bits are set; otherwise two picks are joined, which gives one bit
        // when they coincide and two when not.
        const uint32_t mask = Pick(3) == 0 ? ~0u : (1u << Pick(4)) | (1u << Pick(4));
        const Aabb region = RandomBox(world);
        CompareBox(
            region, mask, [&](const Aabb& b) { return b.Overlaps(region); }, "box");
        const float x = Uniform(-world, world), y = Uniform(-world, world);
        const Aabb point{x, y, x, y};
        CompareBox(
            point, mask, [&](const Aabb& b) { return b.Overlaps(point); }, "point");
        float qx = Uniform(-world, world), qy = Uniform(-world, world);
        if (Pick(4) == 0) qy = y;  // axis-parallel rays too
        // A segment of zero length has no direction to cast along, so it is made one unit long.
        if (qx == x && qy == y) qx += 1.0f;
        CompareRay(x, y, qx, qy, mask);
    }

    void Check() {
        const char* why = "";
        ASSERT_TRUE(ours_.Validate(&why)) << why;
        int live = 0;
        for (const Proxy& p : proxies_)
            live += p.live ? 1 : 0;
        ASSERT_EQ(ours_.ProxyCount(), live);
        // Kept balanced: an AVL-balanced tree of n leaves is at most about 1.44 log2(n) high.
        if (live > 1) {
            // With 300 live boxes, 1.45 * log2(302) is about 11.9, cut to 11, so a height of up to
            // 12 passes.
            EXPECT_LE(ours_.Height(), static_cast<int>(1.45 * std::log2(live + 2.0)) + 1);
        }
    }

    int compared() const { return compared_; }

private:
    std::mt19937 rng_;
    std::vector<Proxy> proxies_;
    AabbTree ours_;
    b2DynamicTree theirs_;
    int compared_ = 0;
};

TEST(AabbTreeTest, SameAnswersAsBox2DUnderRandomChurn) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        Differential d(seed);
        const float world = seed == 3u ? 5.0f : 60.0f;  // seed 3: a crowded world
        for (int i = 0; i < 300; ++i)
            d.Insert(world);
        for (int step = 0; step < 3000; ++step) {
            // Out of 20: two inserts, two removals, one mask change, eleven moves and four query
            // rounds. Inserts and removals are equally likely, so the population hovers around the
            // initial 300.
            const int op = d.Pick(20);
            if (op < 2) {
                d.Insert(world);
            } else if (op < 4) {
                if (int i = d.RandomLive(); i >= 0) d.Remove(i);
            } else if (op < 5) {
                if (int i = d.RandomLive(); i >= 0) d.Remask(i);
            } else if (op < 16) {
                if (int i = d.RandomLive(); i >= 0) d.Move(i);
            } else {
                d.RandomQueries(world);
            }
            if (step % 500 == 0) d.Check();
            // Assertions that fail inside the helpers do not leave this loop by themselves.
            if (HasFatalFailure()) return;
        }
        d.Check();
        // Guards against a run that compares too little: about 600 query rounds of three
        // comparisons each give around 1800.
        EXPECT_GT(d.compared(), 1000) << seed;
    }
}

TEST(AabbTreeTest, EmptiedAndRefilledTreeReusesItsNodes) {
    AabbTree tree;
    std::vector<int> ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(tree.CreateProxy({float(i), 0, float(i) + 1, 1}, nullptr));
    for (int id : ids)
        tree.DestroyProxy(id);
    const char* why = "";
    EXPECT_TRUE(tree.Validate(&why)) << why;
    // An empty tree has height -1, which keeps it apart from a tree with a single leaf.
    EXPECT_EQ(tree.Height(), -1);
    int visits = 0;
    tree.Query({-1e9f, -1e9f, 1e9f, 1e9f}, ~0u, [&](int) { return ++visits, true; });
    EXPECT_EQ(visits, 0);

    // Refilled, it hands out the freed ids again instead of growing.
    std::set<int> old(ids.begin(), ids.end()), again;
    for (int i = 0; i < 100; ++i)
        again.insert(tree.CreateProxy({0, float(i), 1, float(i) + 1}, nullptr));
    // A binary tree of 100 leaves has 199 nodes, which fits under 256; a second hundred built on
    // fresh nodes would need 398.
    for (int id : again)
        EXPECT_LT(id, 256);
    EXPECT_TRUE(tree.Validate(&why)) << why;
}

TEST(AabbTreeTest, SmallMovesStayInTheFatBoxAndStopsAreTightenedAgain) {
    AabbTree tree;
    Aabb box{0, 0, 1, 1};
    const int id = tree.CreateProxy(box, nullptr);
    int reinserted = 0;
    for (int i = 0; i < 100; ++i) {  // 0.01 a step: the fat box has the margin and 4 steps ahead
        box = {box.minX + 0.01f, 0, box.maxX + 0.01f, 1};
        reinserted += tree.MoveProxy(id, box, 0.01f, 0.0f) ? 1 : 0;
        EXPECT_TRUE(tree.FatBox(id).Contains(box));
    }
    // The box travels one unit in 100 steps, so a fat box has to last about eight steps on
    // average.
    EXPECT_LE(reinserted, 12);
    // A teleport stretches the fat box ahead; once still, it shrinks back to the margin.
    box = {40, 0, 41, 1};
    EXPECT_TRUE(tree.MoveProxy(id, box, 39.0f, 0.0f));
    // Four steps of 39 ahead of the right edge at 41 reach about 197, well past 100.
    EXPECT_GT(tree.FatBox(id).maxX, 100.0f);
    // The fat box still contains the box here, yet the move must report a change, because it has
    // become far too large for a box at rest.
    EXPECT_TRUE(tree.MoveProxy(id, box, 0.0f, 0.0f));
    EXPECT_NEAR(tree.FatBox(id).maxX, 41.0f + AabbTree::kMargin, 1e-4f);
}

// The tree's shape as boxes move about: its total extent over the root's (the same measure as
// Box2D's area ratio) stays no worse than Box2D's tree given the same boxes and moves. A tree
// that only refits leaves in place, or re-inserts them greedily, ends well above it.
TEST(AabbTreeTest, KeepsItsShapeAsEveryBoxMoves) {
    // The measure itself first: two leaves apart count both fat boxes and the root's, over the
    // root's, in both trees (each with its own margin).
    {
        AabbTree ours;
        b2DynamicTree theirs;
        int oursIds[2], theirIds[2], n = 0;
        for (const Aabb& b : {Aabb{0, 0, 1, 1}, Aabb{5, 0, 6, 1}}) {
            oursIds[n] = ours.CreateProxy(b, nullptr);
            theirIds[n++] = theirs.CreateProxy(ToB2(b), nullptr);
        }
        // For bare unit boxes at x 0 and 5 the half perimeters are 2 and 2 and the root's is 7,
        // giving 11/7, about 1.57. Half or full perimeters give the same ratio.
        auto ratio = [](const Aabb& a, const Aabb& b) {
            const float root = Aabb::Union(a, b).HalfPerimeter();
            return (a.HalfPerimeter() + b.HalfPerimeter() + root) / root;
        };
        auto fromB2 = [](const b2AABB& f) {
            return Aabb{f.lowerBound.x, f.lowerBound.y, f.upperBound.x, f.upperBound.y};
        };
        EXPECT_NEAR(ours.AreaRatio(), ratio(ours.FatBox(oursIds[0]), ours.FatBox(oursIds[1])),
                    1e-4f);
        EXPECT_NEAR(theirs.GetAreaRatio(),
                    ratio(fromB2(theirs.GetFatAABB(theirIds[0])),
                          fromB2(theirs.GetFatAABB(theirIds[1]))),
                    1e-4f);
    }
    std::mt19937 rng(11u);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    struct Mover {
        Aabb box;
        float vx, vy;
        int ours, theirs;
    };
    AabbTree ours;
    b2DynamicTree theirs;
    std::vector<Mover> movers;
    const float side = 60.0f;  // 900 boxes of about a unit: a few overlap
    for (int i = 0; i < 900; ++i) {
        const float x = uniform(0, side), y = uniform(0, side);
        // A random heading; every box covers 0.25 units a frame.
        const float a = uniform(0.0f, 6.2831853f);
        Mover m{{x, y, x + uniform(0.5f, 1.5f), y + uniform(0.5f, 1.5f)},
                0.25f * std::cos(a),
                0.25f * std::sin(a),
                -1,
                -1};
        m.ours = ours.CreateProxy(m.box, nullptr);
        m.theirs = theirs.CreateProxy(ToB2(m.box), nullptr);
        movers.push_back(m);
    }
    for (int frame = 0; frame < 200; ++frame) {
        for (Mover& m : movers) {
            // The velocity is turned before the step is taken, so the displacement passed to both
            // trees is the one the box really makes.
            if (m.box.minX + m.vx < 0 || m.box.maxX + m.vx > side) m.vx = -m.vx;
            if (m.box.minY + m.vy < 0 || m.box.maxY + m.vy > side) m.vy = -m.vy;
            m.box = {m.box.minX + m.vx, m.box.minY + m.vy, m.box.maxX + m.vx, m.box.maxY + m.vy};
            ours.MoveProxy(m.ours, m.box, m.vx, m.vy);
            theirs.MoveProxy(m.theirs, ToB2(m.box), b2Vec2(m.vx, m.vy));
        }
    }
    const char* why = "";
    ASSERT_TRUE(ours.Validate(&why)) << why;
    // A lower ratio means tighter inner boxes, so queries descend into fewer branches.
    EXPECT_LE(ours.AreaRatio(), theirs.GetAreaRatio());
    // For 900 leaves the limit comes to 15.
    EXPECT_LE(ours.Height(), static_cast<int>(1.45 * std::log2(900 + 2.0)) + 1);
}

}  // namespace
