/*
 * Checks the orthographic camera: how points convert between screen pixels, viewport fractions and
 * world units, and which camera counts as the main one. The conversions depend on the global
 * Screen size and on the camera node's world position, so the cases change both and ask again. The
 * main camera and the ordered list are asked for again after changes of tag, enabled state,
 * activity and depth. The fixture sets a known screen size before each case and resets it
 * afterwards, because that size is shared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"

using namespace engine;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::width = 800;  // 4:3, so width and height scale differently
        Screen::height = 600;
    }
    void TearDown() override { Screen::Reset(); }

    static Camera* MakeCamera(const char* name, Vector3 position, const char* tag = "Untagged") {
        Node* n = Node::Create(name);
        n->tag = tag;
        n->SetLocalPosition(position);
        return n->AddComponent<Camera>();
    }
};

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, ConvertsBetweenScreenViewportAndWorld) {
    Node* rig = Node::Create("rig");
    rig->SetLocalPosition({4, -1, 0});
    Node* eye = Node::Create("eye", rig);
    eye->SetLocalPosition({6, -2, -50});  // world centre (10, −3, −50)
    auto* cam = eye->AddComponent<Camera>();
    // Half the view height in world units: 5 gives a view 10 high and 10 × 800/600 = 13.33 wide,
    // which is 60 pixels per unit.
    cam->orthographicSize = 5;

    EXPECT_FLOAT_EQ(cam->aspect(), 800.0f / 600.0f);
    EXPECT_NEAR(cam->viewSize().x, 40.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(cam->viewSize().y, 10.0f);

    // Each row is one point in three forms. For (200, 450, 0), 200/800 = 0.25 and 450/600 = 0.75,
    // so world x = 10 + (0.25 − 0.5) × 13.33 = 6.67 and y = −3 + 0.25 × 10 = −0.5. Z is the
    // distance in front of the camera, unscaled.
    struct Case {
        Vector3 screen, viewport, world;
    } cases[] = {
        {{0, 0, 50}, {0, 0, 50}, {10 - 20.0f / 3.0f, -8, 0}},
        {{800, 600, 0}, {1, 1, 0}, {10 + 20.0f / 3.0f, 2, -50}},
        {{400, 300, 10}, {0.5f, 0.5f, 10}, {10, -3, -40}},
        {{200, 450, 0}, {0.25f, 0.75f, 0}, {10 - 10.0f / 3.0f, -0.5f, -50}},
        {{-80, 1200, 0}, {-0.1f, 2, 0}, {10 - 8, 12, -50}},  // off screen still maps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "screen " << c.screen.x << ", " << c.screen.y);
        ExpectNear(cam->ScreenToViewportPoint(c.screen), c.viewport);
        ExpectNear(cam->ViewportToScreenPoint(c.viewport), c.screen);
        ExpectNear(cam->ViewportToWorldPoint(c.viewport), c.world);
        ExpectNear(cam->WorldToViewportPoint(c.world), c.viewport);
        ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
        // Rounding in the world value grows by 60 pixels per unit here, hence the wider tolerance.
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 1e-2f);
    }

    Rect r = cam->worldRect();
    EXPECT_NEAR(r.x, 10 - 20.0f / 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r.y, -8.0f);
    EXPECT_NEAR(r.width, 40.0f / 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r.height, 10.0f);

    // The view follows the node and the screen size.
    rig->SetLocalPosition({0, 0, 0});
    Screen::width = 600;
    ExpectNear(cam->ScreenToWorldPoint({600, 600, 50}), {6 + 5, -2 + 5, 0});
}

TEST_F(CameraTest, ZeroSizedScreenOrViewDoesNotDivideByZero) {
    Camera* cam = MakeCamera("cam", {0, 0, -50});
    Screen::width = 0;
    Screen::height = 0;
    EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
    ExpectNear(cam->ScreenToViewportPoint({10, 10, 0}), {0, 0, 0});
    cam->orthographicSize = 0;
    // A view of no size puts every point at the viewport centre, while depth is still measured: 0
    // − (−50) = 50.
    ExpectNear(cam->WorldToViewportPoint({3, 3, 0}), {0.5f, 0.5f, 50});
}

TEST_F(CameraTest, MainPrefersTheTaggedEnabledCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = MakeCamera("first", {});
    Camera* second = MakeCamera("second", {});
    EXPECT_EQ(Camera::main(), first);

    Camera* tagged = MakeCamera("tagged", {}, "MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), first);
    first->node()->SetActive(false);
    EXPECT_EQ(Camera::main(), second);
    tagged->SetEnabled(true);
    EXPECT_EQ(Camera::main(), tagged);

    second->depth = -1;
    tagged->depth = 3;
    first->node()->SetActive(true);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{second, first, tagged}));

    Object::DestroyImmediate(tagged->node());
    // With the tagged camera gone, the lowest depth wins: second at −1 comes before first,
    // although first was created earlier.
    EXPECT_EQ(Camera::main(), second);
    Engine::Reset();
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_TRUE(Camera::allCameras().empty());
}

TEST_F(CameraTest, RegisteredByName) {
    auto made = ComponentRegistry::Create("Camera");
    EXPECT_NE(dynamic_cast<Camera*>(made.get()), nullptr);
}

}  // namespace
