/*
 * Checks how the scene's drawable components become an ordered list of draw commands. The fixture
 * makes one camera and one sprite; Add hangs sprite renderers on new nodes and records each
 * component's instance id with a name. Order builds the list and turns the source ids back into
 * names, so the expected order can be written as plain words. The mesh case reads the commands
 * directly, since it is about their contents and not their order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

// Emits one screen-space command, as UI elements do.
class Overlay : public Component, public IDrawable {
public:
    void CollectDraw(const Camera&, long order, DrawList& out) override {
        DrawCommand& c = out.Add();
        c.screenSpace = true;
        c.sortingOrder = -100;  // ignored for overlays: they keep their emitted order
        c.hierarchyOrder = order;
        c.sourceId = GetInstanceID();
    }
};

class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Node* cam = Node::Create("cam");
        cam->SetLocalPosition({0, 0, -50});
        camera_ = cam->AddComponent<Camera>();
        sprite_ = Sprite::Create("Art/none", Rect{0, 0, 100, 100}, {0.5f, 0.5f});
    }
    void TearDown() override { Sprite::ClearCache(); }
    SpriteRenderer* Add(const std::string& name, Node* parent, int order, float z) {
        Node* n = Node::Create(name, parent);
        n->SetLocalPosition({0, 0, z});
        auto* r = n->AddComponent<SpriteRenderer>();
        r->sprite = sprite_;
        r->sortingOrder = order;
        names_[r->GetInstanceID()] = name;
        return r;
    }
    // A command from a component that was never recorded in names_ shows up as an empty name, so
    // unexpected commands still make the comparison fail.
    std::vector<std::string> Order() {
        DrawList list;
        BuildDrawList(*camera_, list);
        std::vector<std::string> out;
        for (const DrawCommand& c : list.commands)
            out.push_back(names_[c.sourceId]);
        return out;
    }
    Camera* camera_ = nullptr;
    Sprite* sprite_ = nullptr;
    std::map<int, std::string> names_;
};

TEST_F(DrawListTest, SortsByGroupThenOrderThenFartherZThenHierarchy) {
    // The rows are chosen so that the keys disagree. "order 1" lies at z 50 yet comes after the
    // ties at z 0, so order outranks z; "grouped low" has order −10 yet comes after "order 1", so
    // the group outranks order.
    struct Row {
        const char* name;
        int group;  // -1: not in a group
        int order;
        float z;
    };
    // Expected draw order is the table's order, built shuffled below.
    const Row rows[] = {
        {"far z", -1, 0, 10},       {"near z", -1, 0, 1},   {"tie first", -1, 0, 0},
        {"tie second", -1, 0, 0},   {"order 1", -1, 1, 50}, {"grouped low", 5, -10, 0},
        {"grouped high", 5, 3, 99}, {"group 7", 7, -50, 0},
    };
    // Group 7 is needed before group 5 here, so its node is created first; the expected result
    // then cannot come from creation order.
    const int buildOrder[] = {4, 2, 7, 0, 6, 3, 1, 5};
    std::map<int, Node*> groups;
    for (int i : buildOrder) {
        const Row& r = rows[i];
        Node* parent = nullptr;
        if (r.group >= 0) {
            // The group node is made once, on first use, so that both rows of group 5 share one
            // parent.
            if (!groups.count(r.group)) {
                groups[r.group] = Node::Create("group");
                groups[r.group]->AddComponent<SortingGroup>()->sortingOrder = r.group;
            }
            parent = groups[r.group];
        }
        Add(r.name, parent, r.order, r.z);
    }
    // The hierarchy tie: "tie first" was built before "tie second".
    std::vector<std::string> expected;
    for (const Row& r : rows)
        expected.push_back(r.name);
    EXPECT_EQ(Order(), expected);
}

TEST_F(DrawListTest, SkipsInactiveAndDisabledAndPutsOverlaysLastInEmittedOrder) {
    Node* ui1 = Node::Create("ui1");
    // Overlays are recorded by hand because Add only makes sprite renderers. This one is created
    // before any sprite and still has to be drawn after them.
    names_[ui1->AddComponent<Overlay>()->GetInstanceID()] = "overlay 1";
    Add("shown", nullptr, 0, 0);
    Node* hidden = Node::Create("hidden");
    Add("child of hidden", hidden, 0, 0);
    hidden->SetActive(false);
    Add("disabled", nullptr, 0, 0)->SetEnabled(false);
    Node* ui2 = Node::Create("ui2");
    names_[ui2->AddComponent<Overlay>()->GetInstanceID()] = "overlay 2";
    Add("front", nullptr, 9, 0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"shown", "front", "overlay 1", "overlay 2"}));
}

TEST_F(DrawListTest, MeshRendererEmitsItsTrianglesWithUVs) {
    Screen::width = 200;
    Screen::height = 100;
    // The view is 2 × 0.5 = 1 unit high, so 100 pixels cover one unit and the 2 by 1 quad covers
    // 200 by 100 pixels.
    camera_->orthographicSize = 0.5f;
    Node* n = Node::Create("belt");
    n->SetLocalPosition({1, 0, 2});
    auto* f = n->AddComponent<MeshFilter>();
    f->SetQuad(2, 1);
    f->ScrollUV({0.25f, 0});
    auto* r = n->AddComponent<MeshRenderer>();
    r->image = "Art/belt";
    r->sortingOrder = 4;
    DrawList list;
    BuildDrawList(*camera_, list);
    ASSERT_EQ(list.commands.size(), 1u);
    const DrawCommand& c = list.commands[0];
    EXPECT_EQ(c.kind, DrawCommand::Kind::Mesh);
    EXPECT_EQ(c.image, "Art/belt");
    EXPECT_EQ(c.sortingOrder, 4);
    EXPECT_FLOAT_EQ(c.z, 2.0f);
    const auto vertices = list.Vertices(c);
    ASSERT_EQ(vertices.size(), 4u);
    // The quad is centred on its node at x = 1, so its left edge is at 1 − 2/2 = 0 and its bottom
    // at −0.5.
    EXPECT_EQ(vertices[0].position, Vector2(0, -0.5f));
    // The scroll is added to the texture coordinate without wrapping: 1 + 0.25 = 1.25.
    EXPECT_EQ(vertices[2].uv, Vector2(1.25f, 0));
    EXPECT_EQ(c.rasterWidth, 200);
    EXPECT_EQ(c.rasterHeight, 100);
    // Indices that do not match the vertices are refused, not drawn out of bounds.
    f->triangles.push_back(9);
    f->triangles.push_back(0);
    f->triangles.push_back(1);
    // The same list is passed again. It must end up empty, so a build replaces the earlier
    // commands and the mesh is dropped as a whole, including its two good triangles.
    BuildDrawList(*camera_, list);
    EXPECT_TRUE(list.commands.empty());
    // The fixture's TearDown leaves the screen size alone, so it is put back here.
    Screen::Reset();
}

}  // namespace
