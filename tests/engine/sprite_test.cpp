/*
 * Covers the way from a picture file to a draw command: resolving a name to a file, reading the
 * picture's size and its optional sidecar, caching the sprite, and turning a renderer into a quad
 * with sort keys and a raster size. The fixture gives each test its own data root, an empty sprite
 * cache and a camera at a fixed scale, so sizes in pixels and world units can be worked out by
 * hand. Bad input is expected to end in a log entry and a placeholder or default value, not in a
 * failed load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"
#include "engine/scene/DataRoot.h"
#include "engine/scene/Resources.h"

using namespace engine;

namespace {

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("wm_sprite_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "Resources/Art");
        // The root, the sprite cache and the screen size are shared by the whole process, so the
        // old root is kept for TearDown to put back.
        oldRoot_ = Resources::DataRoot();
        Resources::SetDataRoot(root_.string());
        // Sprites are cached by name, so "Art/box" from an earlier test would otherwise be
        // returned in place of this test's file.
        Sprite::ClearCache();
        Screen::width = 200;
        Screen::height = 100;
        Node* cam = Node::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->SetLocalPosition({0, 0, -50});
        camera_ = cam->AddComponent<Camera>();
        // The size is half the visible height: 100 px over 2 × 0.5 units gives 100 px per unit.
        camera_->orthographicSize = 0.5f;  // 100 px per world unit
    }
    void TearDown() override {
        Sprite::ClearCache();
        Resources::SetDataRoot(oldRoot_);
        Screen::Reset();
        std::filesystem::remove_all(root_);
    }
    // The path is relative to Resources, and of its subfolders SetUp creates only Art; a test that
    // needs another one makes it itself.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(root_ / "Resources" / rel) << text;
    }
    std::filesystem::path root_;
    std::string oldRoot_;
    Camera* camera_ = nullptr;
};

// One placement of the quad and its corners in world units. Corners are named after the picture's
// own corners, so after a flip or a turn "bl" need not be at the lower left.
struct CornerCase {
    const char* name;
    Vector2 pivot;
    Vector3 position;
    float rotation;
    Vector3 scale;
    bool flipX;
    Vector2 expected[4];  // bl, br, tr, tl
};

TEST_F(SpriteTest, QuadCornersFollowPivotRotationScaleAndFlip) {
    // A 200 × 100 px picture: 2 × 1 world units.
    const CornerCase cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0, 0, 0},
         0,
         {1, 1, 1},
         false,
         {{-1, -0.5f}, {1, -0.5f}, {1, 0.5f}, {-1, 0.5f}}},
        {"bottom-left pivot moved",
         {0, 0},
         {3, 2, 0},
         0,
         {1, 1, 1},
         false,
         {{3, 2}, {5, 2}, {5, 3}, {3, 3}}},
        {"rotated 90",
         {0.5f, 0.5f},
         {0, 0, 0},
         90,
         {1, 1, 1},
         false,
         {{0.5f, -1}, {0.5f, 1}, {-0.5f, 1}, {-0.5f, -1}}},
        {"scaled, pivot bottom centre",
         {0.5f, 0},
         {1, 0, 0},
         0,
         {2, 3, 1},
         false,
         {{-1, 0}, {3, 0}, {3, 3}, {-1, 3}}},
        {"flipX mirrors about the pivot",
         {0, 0},
         {0, 0, 0},
         0,
         {1, 1, 1},
         true,
         {{0, 0}, {-2, 0}, {-2, 1}, {0, 1}}},
        {"rotated 90, scaled, pivoted",
         {0, 0},
         {1, 1, 0},
         90,
         {0.5f, 2, 1},
         false,
         {{1, 1}, {1, 2}, {-1, 2}, {-1, 1}}},
    };
    // The order is scale, then rotate, then move. In the last case the bottom-right corner starts
    // at (2, 0) from the pivot, scales by 0.5 to (1, 0), turns by 90 degrees to (0, 1) and moves
    // by (1, 1) to (1, 2). Rotating before scaling would give (1, 5).
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No file is written for this name; the size comes from the rect, so the geometry is
        // tested without reading a picture.
        Sprite* s = Sprite::Create("Art/none", Rect{0, 0, 200, 100}, c.pivot);
        Node* n = Node::Create("s");
        n->SetLocalPosition(c.position);
        n->SetLocalRotation(c.rotation);
        n->SetLocalScale(c.scale);
        auto* r = n->AddComponent<SpriteRenderer>();
        r->sprite = s;
        r->flipX = c.flipX;
        DrawList list;
        // 7 is an arbitrary place in the hierarchy that has to come back unchanged in the command.
        r->CollectDraw(*camera_, 7, list);
        ASSERT_EQ(list.commands.size(), 1u);
        const DrawCommand& cmd = list.commands[0];
        const auto vertices = list.Vertices(cmd);
        ASSERT_EQ(vertices.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(vertices[i].position.x, c.expected[i].x, 1e-4f) << "corner " << i;
            EXPECT_NEAR(vertices[i].position.y, c.expected[i].y, 1e-4f) << "corner " << i;
        }
        // uvs: bottom-left corner shows the picture's bottom-left (v grows downwards).
        EXPECT_EQ(vertices[0].uv, Vector2(0, 1));
        // The same uvs are expected in the flipX case, so mirroring has to move the corners and
        // leave the uvs alone.
        EXPECT_EQ(vertices[2].uv, Vector2(1, 0));
        const auto indices = list.Indices(cmd);
        // Two triangles share the diagonal from bottom left to top right: corners 0, 1, 2 and then
        // 0, 2, 3.
        EXPECT_EQ(std::vector<int>(indices.begin(), indices.end()),
                  (std::vector<int>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(cmd.hierarchyOrder, 7);
        // The bounds enclose the corners.
        Bounds b = r->bounds();
        for (const Vector2& e : c.expected)
            EXPECT_TRUE(b.Contains(e));
        // Removes the node now, so the next case does not start with this one still in the scene.
        Object::DestroyImmediate(n);
    }
}

TEST_F(SpriteTest, CommandCarriesTintSortKeysAndRasterSize) {
    Sprite* s = Sprite::Create("Art/none", Rect{0, 0, 200, 100}, {0.5f, 0.5f});
    Node* group = Node::Create("group");
    // The group sits on the parent. Its 25 and the renderer's own 30 must reach the command as
    // separate keys, neither replacing the other.
    group->AddComponent<SortingGroup>()->sortingOrder = 25;
    Node* n = Node::Create("s", group);
    n->SetLocalPosition({0, 0, -3});
    n->SetLocalScale({0.5f, 0.5f, 1});
    auto* r = n->AddComponent<SpriteRenderer>();
    r->sprite = s;
    r->color = {1, 0, 0, 0.5f};
    r->sortingOrder = 30;
    DrawList list;
    r->CollectDraw(*camera_, 0, list);
    // at() throws on an empty list, so a missing command fails the test and does not read past the
    // end.
    const DrawCommand& cmd = list.commands.at(0);
    EXPECT_EQ(cmd.color, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(cmd.image, "Art/none");
    EXPECT_EQ(cmd.sortingGroupOrder, 25);
    EXPECT_EQ(cmd.sortingOrder, 30);
    EXPECT_FLOAT_EQ(cmd.z, -3.0f);
    // Half scale at 100 px per unit: the 200 × 100 picture covers 100 × 50 pixels.
    EXPECT_EQ(cmd.rasterWidth, 100);
    EXPECT_EQ(cmd.rasterHeight, 50);
}

TEST_F(SpriteTest, LoadReadsSvgSizeSidecarAndCaches) {
    Write("Art/box.svg",
          "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"70\" "
          "height=\"75px\" viewBox=\"0 0 70 75\"></svg>\n");
    Write("Art/wide.svg", "<svg viewBox='0 0 300 50' xmlns='http://www.w3.org/2000/svg'></svg>");
    // The sidecar has the picture's name with .sprite.json in place of the extension, and
    // overrides the default pivot and scale.
    Write("Art/wide.sprite.json", R"({"pivot": [0.5, 0], "pixelsPerUnit": 50})");
    Sprite* box = Sprite::Load("Art/box");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->placeholder);
    EXPECT_EQ(box->name, "box");
    // Without a sidecar the scale is 100 pixels per unit, so 70 px become 0.7. The "px" suffix on
    // the height is accepted.
    EXPECT_FLOAT_EQ(box->size().x, 0.7f);
    EXPECT_FLOAT_EQ(box->size().y, 0.75f);
    EXPECT_EQ(box->pivot, Vector2(0.5f, 0.5f));
    // Comparing pointers shows that the second load comes from the cache, and that loading for a
    // component field shares it.
    EXPECT_EQ(Sprite::Load("Art/box"), box);
    EXPECT_EQ(LoadAssetForField<Sprite>("Art/box"), box);

    Sprite* wide = Sprite::Load("Art/wide");
    // The picture has no width or height, so 300 × 50 comes from the viewBox; at 50 pixels per
    // unit that is 6 × 1.
    EXPECT_FLOAT_EQ(wide->size().x, 6.0f);
    EXPECT_FLOAT_EQ(wide->size().y, 1.0f);
    EXPECT_EQ(wide->pivot, Vector2(0.5f, 0.0f));
    EXPECT_FALSE(Log::ContainsError("Sprite"));

    Ref<Sprite> ref = box;
    // Clearing the cache destroys its sprites, as the Ref shows, so the raw pointers box and wide
    // must not be used after this.
    Sprite::ClearCache();
    EXPECT_FALSE(ref);
}

TEST_F(SpriteTest, MissingOrBrokenPictureLogsOnceAndDrawsMagenta) {
    Write("Art/broken.svg", "this is not a picture");
    for (const char* path : {"Art/missing", "Art/broken"}) {
        SCOPED_TRACE(path);
        // Emptied for each path, so the count below covers this picture only.
        Log::Reset();
        Log::SetConsole(false);
        Sprite* s = Sprite::Load(path);
        // The second load has to find the cached placeholder; trying the file again would log a
        // second error.
        Sprite::Load(path);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->placeholder);
        size_t errors = 0;
        for (const LogEntry& e : Log::Captured())
            if (e.level == LogLevel::Error && e.text.find(path) != std::string::npos) ++errors;
        EXPECT_EQ(errors, 1u);
        Node* n = Node::Create("n");
        auto* r = n->AddComponent<SpriteRenderer>();
        r->sprite = s;
        r->color = {0, 1, 0, 0.25f};
        DrawList list;
        r->CollectDraw(*camera_, 0, list);
        ASSERT_EQ(list.commands.size(), 1u);
        EXPECT_TRUE(list.commands[0].image.empty());
        // The placeholder replaces the renderer's red, green and blue with magenta but keeps its
        // alpha of 0.25, so a faded object stays faded.
        EXPECT_EQ(list.commands[0].color, Color(1, 0, 1, 0.25f));
    }
}

TEST_F(SpriteTest, PictureSizesOutsideTheSaneRangeAreRefused) {
    struct Case {
        const char* svg;
        bool ok;
        int w, h;
    };
    // Width and height win when usable; percentages and zeros fall back to the last two viewBox
    // numbers. stroke-width must not be taken for width, and 70.5 comes out as 71. A negative size
    // or one in cm is refused here, with no viewBox to fall back on. The huge values lie above
    // 2147483647, so converting them to int before checking the range would overflow.
    const Case cases[] = {
        {"<svg width=\"70\" height=\"75px\">", true, 70, 75},
        {"<svg width = ' 70.5 ' height='2'>", true, 71, 2},
        {"<svg stroke-width=\"3\" viewBox=\"0,0 , 40 30\">", true, 40, 30},
        {"<svg width=\"100%\" height=\"100%\" viewBox=\"-5 -5 20 10\">", true, 20, 10},
        {"<svg width=\"0\" height=\"0\" viewBox=\"0 0 8 9\">", true, 8, 9},
        {"<svg width=\"99999999999\" height=\"10\">", false, 0, 0},
        {"<svg viewBox=\"0 0 3e9 10\">", false, 0, 0},
        {"<svg viewBox=\"0 0 3000000000 10\">", false, 0, 0},
        {"<svg width=\"-4\" height=\"10\">", false, 0, 0},
        {"<svg width=\"10cm\" height=\"10cm\">", false, 0, 0},
        {"<svg viewBox=\"0 0 10\">", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg);
        Write("Art/p.svg", std::string(c.svg) + "</svg>");
        int w = 0, h = 0;
        EXPECT_EQ(Sprite::ReadPictureSize((root_ / "Resources/Art/p.svg").string(), w, h), c.ok);
        // On failure only the return value is checked, so callers should not count on the contents
        // of w and h.
        if (c.ok) {
            EXPECT_EQ(std::pair(w, h), std::pair(c.w, c.h));
        }
    }
    // An overflowing digit run, and a PNG header claiming 4 × 10⁹ pixels.
    Write("Art/p.svg", "<svg width=\"" + std::string(400, '9') + "\" height=\"1\"></svg>");
    int w = 0, h = 0;
    std::string why;
    EXPECT_FALSE(Sprite::ReadPictureSize((root_ / "Resources/Art/p.svg").string(), w, h, &why));
    // The length is given because the header contains zero bytes, where a plain C string would
    // end. The data stops right after the PNG width and height, so the size has to be judged from
    // the header alone.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xee\x6b\x28\0\0\0\0\x01", 24);
    Write("Art/big.png", png);
    // Cleared so that the message left by the SVG above cannot satisfy the search below.
    why.clear();
    EXPECT_FALSE(Sprite::ReadPictureSize((root_ / "Resources/Art/big.png").string(), w, h, &why));
    EXPECT_NE(why.find("outside"), std::string::npos);

    Log::Reset();
    Log::SetConsole(false);
    // Load turns the refused size into a placeholder and puts the accepted range in the log.
    EXPECT_TRUE(Sprite::Load("Art/big")->placeholder);
    EXPECT_TRUE(Log::ContainsError("outside 1..16384"));
}

TEST_F(SpriteTest, SidecarWithBadRectValuesIsReportedAndIgnored) {
    Write("Art/box.svg", "<svg width=\"70\" height=\"50\"></svg>");
    // In turn: text for a number, a null, a value too large for a float, too few numbers, and a
    // negative height.
    for (const char* rect : {R"(["a", 0, 10, 10])", R"([0, 0, 10, null])", R"([0, 0, 1e300, 5])",
                             R"([0, 0, 10])", R"([0, 0, 10, -1])"}) {
        SCOPED_TRACE(rect);
        // Without this the second round would get the first round's sprite back and log nothing.
        Sprite::ClearCache();
        Log::Reset();
        Log::SetConsole(false);
        Write("Art/box.sprite.json", std::string(R"({"pivot": [0, 1e300], "rect": )") + rect + "}");
        Sprite* s = Sprite::Load("Art/box");
        // The bad rect falls back to the whole picture, 70 wide, and the bad pivot to the centre.
        // Both are reported, so finding one fault must not stop the check of the other.
        EXPECT_EQ(s->rect.width, 70.0f);
        EXPECT_EQ(s->pivot, Vector2(0.5f, 0.5f));
        EXPECT_TRUE(Log::ContainsError("bad \"rect\""));
        EXPECT_TRUE(Log::ContainsError("bad \"pivot\""));
    }
}

TEST_F(SpriteTest, NamesNeverLeadOutOfTheDataButDownloadsMayBeNamed) {
    namespace fs = std::filesystem;
    // Lies outside Resources, where names are looked up, but under the test's root, so TearDown
    // removes it as well.
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "secret.svg") << "<svg width=\"5\" height=\"5\"></svg>";
    fs::create_symlink(outside / "secret.svg", root_ / "Resources/Art/leak.svg");
    fs::create_directories(root_ / "Resources/Art/linked");
    // This link is a folder in the middle of a path, so checking only the last part of a name for
    // links would miss it.
    fs::create_symlink(outside, root_ / "Resources/Art/linked/dir");
    const fs::path downloads = root_ / "cache";
    fs::create_directories(downloads);
    std::ofstream(downloads / "thumb.svg") << "<svg width=\"7\" height=\"3\"></svg>";
    Resources::SetDownloadFolder(downloads.string());
    Log::Reset();
    Log::SetConsole(false);
    EXPECT_EQ(ResolveImageFile("Art/leak"), "");
    EXPECT_EQ(ResolveImageFile("Art/linked/dir/secret"), "");
    EXPECT_EQ(ResolveImageFile("/etc/passwd"), "");
    EXPECT_EQ(ResolveImageFile((outside / "secret.svg").string()), "");
    // The text of this path starts with the download folder, yet the ".." leaves it, so the path
    // must be resolved before it is compared.
    EXPECT_EQ(ResolveImageFile((downloads / "../outside/secret.svg").string()), "");
    EXPECT_TRUE(Sprite::Load("/etc/passwd")->placeholder);
    EXPECT_TRUE(Log::ContainsError("outside the download folder"));
    EXPECT_TRUE(Log::ContainsError("leads out of"));
    const std::string thumb = (downloads / "thumb.svg").string();
    // An absolute path is accepted when it lies inside the download folder, and comes back
    // unchanged.
    EXPECT_EQ(ResolveImageFile(thumb), thumb);
    EXPECT_EQ(Sprite::Load(thumb)->textureSize, Vector2(7, 3));
    // With the folder unset, the path accepted a moment ago is refused. It also restores a global
    // setting that the fixture does not reset.
    Resources::SetDownloadFolder("");
    EXPECT_EQ(ResolveImageFile(thumb), "");
}

// A sidecar is read by the picture's rules: not through a symlink out of the data, and not
// nested past the depth every other file of the game is held to.
TEST_F(SpriteTest, SidecarFollowsNoLinkOutAndRefusesDeepNesting) {
    namespace fs = std::filesystem;
    Write("Art/box.svg", "<svg width=\"70\" height=\"50\"></svg>");
    const fs::path outside = root_ / "outside.json";
    std::ofstream(outside) << R"({"pivot": [0, 0]})";
    fs::create_symlink(outside, root_ / "Resources/Art/box.sprite.json");
    Log::Reset();
    Log::SetConsole(false);
    // The linked sidecar says (0, 0), so a centred pivot shows it was not read, while the picture
    // itself still loads.
    EXPECT_EQ(Sprite::Load("Art/box")->pivot, Vector2(0.5f, 0.5f));
    EXPECT_TRUE(Log::ContainsError("leads out of"));

    // Deletes the link and not its target. It has to go before the next Write, which would
    // otherwise follow the link and overwrite the file outside.
    fs::remove(root_ / "Resources/Art/box.sprite.json");
    Write("Art/box.sprite.json",
          R"({"pivot": [0, 0], "x": )" + std::string(5000, '[') + std::string(5000, ']') + "}");
    Sprite::ClearCache();
    Log::Reset();
    Log::SetConsole(false);
    Sprite* s = Sprite::Load("Art/box");
    EXPECT_FALSE(s->placeholder);
    // The pivot in this sidecar is valid, but excessive depth rejects the file as a whole, so the
    // default stays. The picture is unaffected and is no placeholder.
    EXPECT_EQ(s->pivot, Vector2(0.5f, 0.5f));
    EXPECT_TRUE(Log::ContainsError("nested deeper than"));
}

TEST_F(SpriteTest, NoSpriteDrawsNothing) {
    Node* n = Node::Create("n");
    auto* r = n->AddComponent<SpriteRenderer>();
    DrawList list;
    r->CollectDraw(*camera_, 0, list);
    EXPECT_TRUE(list.commands.empty());
    // A renderer without a sprite still answers bounds(), with zero size, so callers need no null
    // check of their own.
    EXPECT_EQ(r->bounds().size(), Vector3::zero());
}

}  // namespace
