/*
 * Draws small scenes and single pictures through a headless backend and checks the pixels that
 * come out, then feeds hand-made SDL events to the window backend and checks what they are
 * translated into. The fixture writes SVG pictures into a directory per test and points the
 * resource root there, so sprites and the image cache find the same art under names such as
 * "Art/red". A scene test gives the engine a backend, builds nodes, steps a frame and only then
 * reads pixels. The resource root, the sprite cache and the Screen size outlive a single test, so
 * they are put back afterwards, by the fixture or by the test itself.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/shared/Renderer.h"

using namespace engine;
using platform::headless::HeadlessBackend;

namespace {

// A screen-space label, as the UI emits one.
class Label : public Component, public IDrawable {
public:
    // Copied into the draw command on each collect, so a test changes the text by assigning here
    // before the next step.
    std::vector<TextRun> runs;
    Rect box;  // pixels, origin bottom-left
    // The hierarchy order comes from the caller and is passed on unchanged; the camera is ignored
    // because the box is already in pixels.
    void CollectDraw(const Camera&, long order, DrawList& out) override {
        DrawCommand& c = out.Add();
        c.kind = DrawCommand::Kind::Text;
        c.screenSpace = true;
        // Corners go round from bottom left: bottom right, top right, top left. For the box {0,
        // 75, 100, 25} they are (0,75), (100,75), (100,100) and (0,100).
        out.SetQuad(c, {box.x, box.y}, {box.xMax(), box.y}, {box.xMax(), box.yMax()},
                    {box.x, box.yMax()});
        for (const TextRun& r : runs)
            out.AddRun(c) = r;
        c.fontSize = 20;
        c.hierarchyOrder = order;
    }
};

// Channels are 0 to 255, held as int so that sums such as 255 + 0x33 and the differences in
// EXPECT_NEAR cannot wrap as they would in a byte.
struct Rgb {
    int r, g, b;
};

// Gives each test its own art on disk and restores the shared engine state it replaced. A test can
// add more pictures with Square before it draws them.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so different tests do not write into each
        // other's directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("wm_render_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_ / "Resources/Art");
        Square("red", "#FF0000", 40, 40);
        Square("green", "#00FF00", 40, 40);
        Square("blue", "#0000FF", 40, 40);
        // 20 × 10: left half red, right half yellow.
        std::ofstream(dir_ / "Resources/Art/halves.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
               "<rect x='0' y='0' width='10' height='10' fill='#FF0000'/>"
               "<rect x='10' y='0' width='10' height='10' fill='#FFFF00'/></svg>";
        // The old root has to be read before it is replaced, because TearDown hands this value
        // back.
        oldRoot_ = Resources::DataRoot();
        Resources::SetDataRoot(dir_.string());
        // Sprites are loaded by name, and the same names are used by several tests. Clearing here
        // makes "Art/red" come from this test's directory, not from one that an earlier test has
        // already deleted.
        Sprite::ClearCache();
    }
    // Runs after a failed ASSERT or a skip as well, so tests that leave early still restore the
    // root and the Screen size and remove their files.
    void TearDown() override {
        Sprite::ClearCache();
        Resources::SetDataRoot(oldRoot_);
        Screen::Reset();
        std::filesystem::remove_all(dir_);
    }
    // Writes one rectangle that fills the whole w × h picture, so there is no transparent border
    // and a pixel anywhere inside has the fill colour. Despite the name the sides may differ: the
    // wall is 300 × 200.
    void Square(const std::string& name, const std::string& fill, int w, int h) {
        std::ofstream(dir_ / "Resources/Art" / (name + ".svg"))
            << "<svg xmlns='http://www.w3.org/2000/svg' width='" << w << "' height='" << h << "'>"
            << "<rect x='0' y='0' width='" << w << "' height='" << h << "' fill='" << fill
            << "'/></svg>";
    }
    // Makes a node with one sprite from Art. The camera in these scenes stands at z −50, so a
    // larger z is farther away. The art need not exist: the screenshot test asks for "missing" on
    // purpose. The renderer is returned so that a test can change it further, for example its
    // colour.
    SpriteRenderer* Put(const std::string& art, Vector3 at, int order = 0, float scale = 1) {
        Node* n = Node::Create(art);
        n->SetLocalPosition(at);
        n->SetLocalScale({scale, scale, 1});
        auto* r = n->AddComponent<SpriteRenderer>();
        r->sprite = Sprite::Load("Art/" + art);
        r->sortingOrder = order;
        return r;
    }
    // Reads one pixel with y counted down from the top row. It takes four bytes per pixel for
    // granted and does not check the range, so the surface must be a 32-bit one and x, y must lie
    // inside it. Rows are found by pitch, which is in bytes and may include padding.
    static Rgb Pixel(SDL_Surface* s, int x, int y) {
        Uint32 p = 0;
        std::memcpy(&p, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(p, s->format, &r, &g, &b);
        return {r, g, b};
    }
    std::filesystem::path dir_;
    std::string oldRoot_;
};

// The 200 × 100 output shows 2 × 1 units with the origin in the middle, so a world point lands at
// PNG pixel ((x + 1) · 100, (0.5 − y) · 100). Red at (−0.5, 0) is centred on (50, 50) and, being
// 40 px wide, covers columns 30 to 70.
TEST_F(RenderTest, HeadlessScreenshotShowsSpritesMeshTextInDrawOrder) {
    HeadlessBackend backend(200, 100);
    ASSERT_TRUE(backend.ok());
    // The engine is given the address of a local, so the backend must stay alive for as long as
    // the engine is stepped.
    Engine::Instance().SetBackend(&backend);
    Node* cam = Node::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->SetLocalPosition({0, 0, -50});
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 0.5f;  // 100 px per unit; view x −1…1, y −0.5…0.5
    camera->backgroundColor = {0.2f, 0.2f, 0.2f, 1};

    Put("red", {-0.5f, 0, 0});
    Put("green", {-0.4f, 0, 5}, 1);  // farther, but a higher sorting order wins
    Put("blue", {0.5f, 0.2f, 0});
    Put("missing", {0.8f, -0.3f, 0}, 0, 0.2f);
    Node* belt = Node::Create("belt");
    belt->SetLocalPosition({-0.3f, -0.4f, 0});
    auto* mesh = belt->AddComponent<MeshFilter>();
    // 0.8 × 0.1 units is 80 × 10 px. Centred on the node at (−0.3, −0.4) it covers columns 30 to
    // 110 around row 90.
    mesh->SetQuad(0.8f, 0.1f);
    for (Vector2& uv : mesh->uv)
        uv.x *= 2;  // the picture repeats twice
    belt->AddComponent<MeshRenderer>()->image = "Art/halves";
    Node* ui = Node::Create("label");
    auto* label = ui->AddComponent<Label>();
    // Measured from the bottom: y 75 to 100 on a 100 px high screen is the top quarter, which is
    // rows 0 to 24 of the PNG.
    label->box = {0, 75, 100, 25};
    label->runs = {TextRun{"Hi", true, 1.0f, Color::white(), false}};

    Engine::Instance().Step(0.02f);
    const std::string png = (dir_ / "shot.png").string();
    ASSERT_TRUE(backend.Screenshot(png));
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // A PNG may load with three bytes per pixel, while Pixel copies four, so the picture is
    // brought to a 32-bit format first.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(shot->w, 200);
    ASSERT_EQ(shot->h, 100);

    struct Probe {
        const char* what;
        int x, y;  // PNG pixels, y down
        Rgb expected;
    };
    // Each point stays clear of edges. Green is centred on column 60 and covers 40 to 80, so 35 is
    // red alone and 62 is the overlap. The background is 0.2 · 255 = 51. A belt tile is 40 px
    // wide, 20 red and then 20 yellow, which gives changes at 50, 70 and 90 and probes at 40, 60,
    // 80 and 100.
    const Probe probes[] = {
        {"red left of the overlap", 35, 50, {255, 0, 0}},
        {"green over red", 62, 50, {0, 255, 0}},
        {"blue, raised 0.2", 150, 30, {0, 0, 255}},
        {"background below blue", 150, 60, {51, 51, 51}},
        {"missing picture is magenta", 180, 80, {255, 0, 255}},
        {"belt tile 1 red", 40, 90, {255, 0, 0}},
        {"belt tile 1 yellow", 60, 90, {255, 255, 0}},
        {"belt tile 2 red", 80, 90, {255, 0, 0}},
        {"belt tile 2 yellow", 100, 90, {255, 255, 0}},
    };
    // The tolerance of 8 leaves room for blending and rounding, yet is far smaller than the
    // distance between any two colours in the table.
    for (const Probe& p : probes) {
        Rgb c = Pixel(shot, p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, 8) << p.what;
        EXPECT_NEAR(c.g, p.expected.g, 8) << p.what;
        EXPECT_NEAR(c.b, p.expected.b, 8) << p.what;
    }
    // The label draws white glyphs somewhere in its box and nowhere below it.
    int bright = 0;
    // Covers exactly the label's box. The sprites start lower or farther right, so only glyphs can
    // be bright in all three channels here; the background is 51.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 100; ++x) {
            Rgb c = Pixel(shot, x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
        }
    EXPECT_GT(bright, 20);
    SDL_FreeSurface(shot);
    // The missing picture has to be reported by name as well as drawn in magenta.
    EXPECT_TRUE(Log::ContainsError("Art/missing"));
}

// Asks the image cache directly, without a scene. Comparing the returned pointers shows whether a
// request was answered with an existing texture or with a new one.
TEST_F(RenderTest, SvgRasterisesAtTheSizeItIsDrawn) {
    using Request = platform::shared::ImageCache::Request;
    HeadlessBackend backend(100, 100);
    auto& images = backend.renderer().images();
    int w = 0, h = 0;
    // The picture's own size, taken from the SVG's width and height, does not depend on any size
    // it is later drawn at.
    ASSERT_TRUE(images.ImageSize("Art/halves", w, h));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    const auto* small = images.Get(Request{"Art/halves", 20, 10});
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 20);
    EXPECT_EQ(small->height, 10);
    // The two halves together cover the full 20 × 10, so no pixel lets anything through.
    EXPECT_TRUE(small->opaque);
    // A pixel more or less is the same texture: positions round differently as things move.
    EXPECT_EQ(images.Get(Request{"Art/halves", 21, 10}), small);
    // Four times the size is well beyond the one-pixel allowance, so a second texture is made at
    // 80 × 40 instead of enlarging the first.
    const auto* big = images.Get(Request{"Art/halves", 80, 40});
    ASSERT_NE(big, nullptr);
    EXPECT_NE(big, small);
    EXPECT_EQ(big->width, 80);
    EXPECT_EQ(big->height, 40);
    // The result is null for a picture that cannot be found, so callers have to check it before
    // use.
    EXPECT_EQ(images.Get(Request{"Art/missing", 10, 10}), nullptr);
    // Drawn with another aspect ratio (a sprite scaled more one way): stretched to it.
    const auto* wide = images.Get(Request{"Art/halves", 60, 10});
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, 60);
    EXPECT_EQ(wide->height, 10);
}

// Draws the same label with three texts in turn and compares how much white each leaves. A layout
// kept from the previous text would give equal counts for "I" and "WWWW".
TEST_F(RenderTest, ALabelIsDrawnAgainWhenItsTextChanges) {
    HeadlessBackend backend(200, 100);
    // Without a font there are no glyphs to count, so the comparison would say nothing.
    if (!backend.renderer().text().HasFont()) GTEST_SKIP() << "no system font";
    Engine::Instance().SetBackend(&backend);
    Node* cam = Node::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->backgroundColor = Color::black();
    Node* ui = Node::Create("label");
    auto* label = ui->AddComponent<Label>();
    label->box = {0, 0, 200, 100};
    // Sets the text, runs one frame and counts the bright pixels. The red channel is enough
    // because the scene holds only white text on black. Pixels are read straight from the
    // backend's surface; the PNG is overwritten on each call.
    auto bright = [&](const char* text) {
        label->runs = {TextRun{text, true, 1.0f, Color::white(), false}};
        Engine::Instance().Step(0.02f);
        EXPECT_TRUE(backend.Screenshot((dir_ / "text.png").string()));
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (Pixel(backend.surface(), x, y).r > 200) ++n;
        return n;
    };
    const int one = bright("I");
    const int many = bright("WWWW");
    // Four wide letters must cover more than four times what one narrow letter does, which a stale
    // or partly drawn label would not reach.
    EXPECT_GT(many, one * 4);
    EXPECT_EQ(bright("I"), one);  // and back, from the kept layout
}

// Compares the number of commands collected with the number drawn, then checks pixels to show that
// leaving commands out did not change the picture.
TEST_F(RenderTest, OpaquePicturesHideWhatIsBehindThemAndNothingOffScreenIsDrawn) {
    // Must be written before the wall is put into the scene, since loading the sprite needs the
    // file. It is 3 × 2 units against a view of 2 × 1.
    Square("wall", "#3366CC", 300, 200);  // covers the whole 200 × 100 view at 100 px per unit
    HeadlessBackend backend(200, 100);
    ASSERT_TRUE(backend.ok());
    Engine::Instance().SetBackend(&backend);
    Node* cam = Node::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->SetLocalPosition({0, 0, -50});
    cam->AddComponent<Camera>()->orthographicSize = 0.5f;
    Put("red", {0, 0, 10});  // behind the wall: hidden
    Put("wall", {0, 0, 5});
    Put("green", {0.5f, 0, 0});               // in front of it
    // Its centre falls on column (5 + 1) · 100 = 600 of a 200 px wide picture.
    Put("blue", {5.0f, 0, 0});                // far to the right, off screen
    auto* faded = Put("red", {-0.5f, 0, 1});  // in front, see-through: drawn
    // Half alpha means this sprite cannot hide what lies behind it, so the wall below it still has
    // to be drawn.
    faded->color = {1, 1, 1, 0.5f};
    Engine::Instance().Step(0.02f);
    const std::string png = (dir_ / "shot.png").string();
    ASSERT_TRUE(backend.Screenshot(png));
    // Five sprites are collected. The red one behind the wall and the blue one off screen are then
    // left out, which leaves three.
    EXPECT_EQ(backend.renderer().lastCommandCount(), 5u);
    EXPECT_EQ(backend.renderer().lastDrawnCount(), 3u);  // wall, green, faded red
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // Sprites cover rows 30 to 70, so row 10 shows the bare wall. Columns 150 and 50 are the
    // centres of green at x 0.5 and faded red at x −0.5.
    const Rgb wall = Pixel(shot, 100, 10), green = Pixel(shot, 150, 50), mix = Pixel(shot, 50, 50);
    EXPECT_NEAR(wall.b, 0xCC, 4);
    EXPECT_NEAR(green.g, 255, 4);
    // Red is 0.5 · 255 + 0.5 · 51 = 153. Blue has nothing from the sprite and keeps half of the
    // wall's 204, which is 102.
    EXPECT_NEAR(mix.r, (255 + 0x33) / 2, 6);  // half red over the wall
    EXPECT_NEAR(mix.b, 0xCC / 2, 6);
    SDL_FreeSurface(shot);
}

// Choosing a cache folder also tidies it. Only files that look like entries of another version may
// go; unrelated files and current entries have to survive.
TEST_F(RenderTest, RasterCacheEntriesOfAnotherVersionAreRemoved) {
    const std::filesystem::path folder = dir_ / "cache";
    std::filesystem::create_directories(folder);
    // An entry named as the last version named them, and a file that is no entry at all.
    std::ofstream(folder / "0123456789abcdef-80x40.raster") << "old";
    std::ofstream(folder / "notes.txt") << "kept";
    HeadlessBackend backend(100, 100);
    auto& images = backend.renderer().images();
    images.SetRasterCacheFolder(folder.string());
    EXPECT_FALSE(std::filesystem::exists(folder / "0123456789abcdef-80x40.raster"));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
    // Asking for a texture is what writes its entry to disk, so this has to come before the check
    // that the file exists.
    ASSERT_NE(images.Get(platform::shared::ImageCache::Request{"Art/halves", 80, 40}), nullptr);
    const std::string entry = images.RasterCacheFile("Art/halves", 80, 40);
    ASSERT_TRUE(std::filesystem::exists(entry));
    images.SetRasterCacheFolder(folder.string());  // taken into use again: its own entries stay
    EXPECT_TRUE(std::filesystem::exists(entry));
}

// Plays three kinds of start on one folder: an empty cache that gets filled, an intact entry that
// saves rasterising, and damaged entries that must be noticed, drawn afresh and replaced.
TEST_F(RenderTest, RasterCacheServesTheNextStartAndRedrawsADamagedEntry) {
    using Request = platform::shared::ImageCache::Request;
    const std::string folder = (dir_ / "cache").string();
    // The texture's pixels, read back by drawing it alone.
    auto draw = [](HeadlessBackend& b, const platform::shared::ImageTexture* t) {
        SDL_Renderer* r = b.renderer().sdl();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_Rect dst{0, 0, t->width, t->height};
        SDL_RenderCopy(r, t->texture, nullptr, &dst);
        SDL_RenderPresent(r);
        return std::pair{Pixel(b.surface(), 10, 10), Pixel(b.surface(), 70, 30)};
    };
    std::string entry;
    {
        // Lives only inside these braces. The next backend starts with nothing in memory, so
        // whatever it reuses must come from the folder.
        HeadlessBackend first(100, 100);
        auto& images = first.renderer().images();
        images.SetRasterCacheFolder(folder);
        const auto* t = images.Get(Request{"Art/halves", 80, 40});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(images.stats().rasterised, 1);
        entry = images.RasterCacheFile("Art/halves", 80, 40);
        ASSERT_TRUE(std::filesystem::exists(entry));
    }
    {
        HeadlessBackend second(100, 100);
        auto& images = second.renderer().images();
        images.SetRasterCacheFolder(folder);
        const auto* t = images.Get(Request{"Art/halves", 80, 40});
        ASSERT_NE(t, nullptr);
        // Nothing rasterised and one entry read shows that the texture came from disk; the pixels
        // then show that it was read back correctly.
        EXPECT_EQ(images.stats().rasterised, 0);
        EXPECT_EQ(images.stats().fromRasterCache, 1);
        auto [left, right] = draw(second, t);
        EXPECT_EQ(left.r, 255);
        // Green tells the halves apart, since both have full red: it is 0 on the left and 255 on
        // the right.
        EXPECT_EQ(right.g, 255);
    }
    // Taken while the entry is still intact. It places the changed pixel, sets the cut length and
    // is what each rewritten file is measured against.
    const auto size = std::filesystem::file_size(entry);
    // One way to spoil the entry. The label is used in failure messages and also selects the
    // truncation below, so the text "cut short" must match in both places.
    struct Damage {
        const char* what;
        std::function<void(std::fstream&)> apply;
    };
    const Damage damages[] = {
        {"a pixel changed",
         [&](std::fstream& f) {
             // Seven bytes before the end, one byte is replaced. The length and the start of the
             // file stay as they were, so only a check of the content can notice it.
             f.seekp(static_cast<std::streamoff>(size) - 7);
             f.put('\x5A');
         }},
        {"the header overwritten",
         [](std::fstream& f) {
             f.seekp(0);
             // Replaces the first eight bytes and leaves the length alone.
             f.write("garbage!", 8);
         }},
        {"cut short", [](std::fstream&) {}},
    };
    // Each round relies on the previous one having rewritten the entry whole, since the damage is
    // done to the same file.
    for (const Damage& d : damages) {
        {
            // Opening for both reading and writing keeps the existing content; for writing alone
            // the file would be emptied. The braces close the stream, so the change is on disk
            // before the file is resized or loaded.
            std::fstream f(entry, std::ios::in | std::ios::out | std::ios::binary);
            d.apply(f);
        }
        // A stream cannot shorten a file, so this case has an empty apply and is done by path once
        // the stream is closed.
        if (std::string(d.what) == "cut short") std::filesystem::resize_file(entry, size / 2);
        HeadlessBackend again(100, 100);
        auto& images = again.renderer().images();
        images.SetRasterCacheFolder(folder);
        const auto* t = images.Get(Request{"Art/halves", 80, 40});
        ASSERT_NE(t, nullptr) << d.what;
        // The damage is counted and the picture rasterised again; a damaged entry must never end
        // in a null texture or wrong pixels.
        EXPECT_EQ(images.stats().damagedEntries, 1) << d.what;
        EXPECT_EQ(images.stats().rasterised, 1) << d.what;
        auto [left, right] = draw(again, t);
        EXPECT_EQ(left.r, 255) << d.what;
        EXPECT_EQ(left.g, 0) << d.what;
        EXPECT_EQ(right.g, 255) << d.what;
        EXPECT_EQ(std::filesystem::file_size(entry), size) << d.what << ": rewritten whole";
    }
}

// Lays text out without drawing it and checks the positions of the pieces in a box 90 px wide and
// 200 px high.
TEST_F(RenderTest, TextWrapsBreaksAndAligns) {
    HeadlessBackend backend(100, 100);
    auto& text = backend.renderer().text();
    if (!text.HasFont()) GTEST_SKIP() << "no system font";
    std::vector<TextRun> runs = {TextRun{"one two three", false, 1.0f, Color::white(), false},
                                 TextRun{"four", true, 0.6f, Color::white(), true}};
    float height = 0;
    auto pieces = text.Layout(runs, 20, 1.0f, TextAlign::UpperCenter, 90, 200, height);
    // "one two" fits 90 px at 20 px; "three" wraps; "four" follows a break.
    std::vector<std::string> words;
    for (const auto& p : pieces)
        words.push_back(p.text);
    // Must hold before the checks on the last piece, which would be undefined on an empty list.
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_EQ(words.back(), "four");
    EXPECT_TRUE(pieces.back().bold);
    // The run's scale applies to the font size: 20 · 0.6 = 12.
    EXPECT_EQ(pieces.back().pixelSize, 12);
    float lastY = -100;
    int lines = 0;
    for (const auto& p : pieces) {
        // A piece more than one pixel lower than the last line starts a new one. Starting from
        // −100 makes the first piece count, and the order of the pieces is taken to be from top to
        // bottom.
        if (p.y > lastY + 1) ++lines, lastY = p.y;
        // Half a pixel beyond the 90 px box is allowed for rounding.
        EXPECT_LE(p.x + p.width, 90.5f) << p.text;
        EXPECT_GE(p.x, 0.0f) << p.text;
    }
    EXPECT_GE(lines, 3);
    EXPECT_GT(height, 40.0f);
    // Centred: the last line's single word sits in the middle of the box.
    EXPECT_NEAR(pieces.back().x + pieces.back().width / 2, 45.0f, 1.0f);
}

}  // namespace

namespace {

// SDL_Event is a union, so only the member that belongs to the type may be filled in: motion for
// moves, button for presses and releases. Coordinates are window points with y down. Passing
// SDL_TOUCH_MOUSEID as the device marks an event SDL made up from a touch.
SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}

// Carries only the kind of window event. Its size fields stay zero, so a resize must get the new
// size from somewhere else.
SDL_Event window(Uint8 ev) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    return e;
}

// A 320 × 200 window on SDL's dummy video and sound drivers.
platform::sdl::SdlOptions DummyWindow() {
    // The hints only matter if they are set before SDL starts its drivers, so call this before
    // constructing the backend.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    platform::sdl::SdlOptions options;
    options.width = 320;
    options.height = 200;
    return options;
}

// A high-density screen: the drawable has twice the window's pixels each way. The game's
// screen is the drawable, the mouse's window points land on its pixels, and a picture is
// rasterised at twice the size it has on a plain screen (sharp, not scaled up).
TEST_F(RenderTest, AHighDensityWindowDrawsAndRasterisesAtThePixelSize) {
    platform::sdl::SdlOptions options = DummyWindow();
    options.sound = false;
    platform::sdl::SdlBackend backend(options);
    if (!backend.ok()) GTEST_SKIP() << "no dummy video driver";
    Node* cam = Node::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->SetLocalPosition({0, 0, -50});
    cam->AddComponent<Camera>()->orthographicSize = 1.0f;  // the view is 2 units high
    Put("red", {0, 0, 0});                                 // 40 × 40 at 100 per unit: 0.4 units
    auto& images = backend.renderer()->images();
    using Request = platform::shared::ImageCache::Request;
    // The texture a frame made for `side` × `side`, found without rasterising anything new.
    auto drawnAt = [&](int side) {
        const long before = images.stats().rasterised;
        const auto* t = images.Get(Request{"Art/red", side, side});
        EXPECT_EQ(images.stats().rasterised, before) << "no texture of " << side << " px yet";
        return t != nullptr ? t->width : 0;
    };

    backend.Render();
    EXPECT_EQ(drawnAt(40), 40);  // 200 px high: 100 px a unit

    // Stands in for SDL_GetRendererOutputSize, with the same arguments and 0 for success, since
    // the dummy driver has no high-density screen.
    backend.SetOutputSizeSource([](SDL_Renderer*, int* w, int* h) {
        *w = 640;
        *h = 400;
        return 0;
    });
    std::vector<InputEvent> out;
    // The resize has to be translated before the click, because the click is scaled by the new
    // size. Both calls append to the same list, hence the two entries checked next.
    backend.Translate(window(SDL_WINDOWEVENT_SIZE_CHANGED), out);
    backend.Translate(mouse(SDL_MOUSEBUTTONDOWN, 80, 50), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::Resize);
    EXPECT_EQ(out[0].width, 640);
    EXPECT_EQ(out[0].height, 400);
    EXPECT_EQ(Screen::width, 640);
    EXPECT_EQ(Screen::height, 400);
    // 80 · 2 = 160 across, and 400 − 50 · 2 = 300 up from the bottom.
    EXPECT_EQ(out[1].screenPosition, (Vector2{160, 300}));  // window points × 2, y up
    // A picture whose size changes is drawn from its old texture for a few frames first.
    for (int i = 0; i < 20; ++i)
        backend.Render();
    // The view is still 2 units high but now 400 px, so 0.4 units take 80 px.
    EXPECT_EQ(drawnAt(80), 80);
}

// The window backend on SDL's dummy video driver: only the event mapping is checked.
TEST(SdlBackendTest, TranslatesMouseTouchKeysAndWindowEvents) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    platform::sdl::SdlOptions options;
    EXPECT_TRUE(options.ParseFlag("--fullscreen"));
    EXPECT_TRUE(options.ParseFlag("--window-size=320x200"));
    // False tells the caller that the flag is not one of the window's options.
    EXPECT_FALSE(options.ParseFlag("--headless"));
    // Undoes the flag parsed above, so that the window keeps the 320 × 200 that the expected
    // positions are worked out from.
    options.fullscreen = false;
    platform::sdl::SdlBackend backend(options);
    if (!backend.ok()) GTEST_SKIP() << "no dummy video driver";
    ASSERT_EQ(Screen::width, 320);
    ASSERT_EQ(Screen::height, 200);

    using Kind = InputEvent::Kind;
    // SDL gives touch positions as fractions of the window with y down. (0.5, 0.25) in 320 × 200
    // becomes (160, 200 − 50) = (160, 150).
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    auto key = [](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        return e;
    };
    struct Row {
        const char* what;
        SDL_Event event;
        std::vector<InputEvent> expected;  // kind, pointer id, position
    };
    auto ptr = [](Kind k, int id, float x, float y) {
        InputEvent e;
        e.kind = k;
        e.pointerId = id;
        e.screenPosition = {x, y};
        return e;
    };
    // Leaves the pointer id and position at their defaults. The loop compares those too, so events
    // without a pointer must not fill them in.
    auto only = [](Kind k) {
        InputEvent e;
        e.kind = k;
        return e;
    };
    // The rows share one backend and build on each other, so their order matters. Motion is a drag
    // only after the press above it. Finger 77 takes id 0 and 12 takes id 1; once 77 lifts, finger
    // 5 gets 0 again. Minimising yields nothing because losing focus has already paused the game.
    const Row rows[] = {
        {"mouse motion without a press",
         mouse(SDL_MOUSEMOTION, 5, 5),
         {ptr(Kind::PointerMove, -1, 5, 195)}},
        {"mouse down, y flipped",
         mouse(SDL_MOUSEBUTTONDOWN, 10, 20),
         {ptr(Kind::PointerDown, -1, 10, 180)}},
        {"mouse drag", mouse(SDL_MOUSEMOTION, 30, 50), {ptr(Kind::PointerDrag, -1, 30, 150)}},
        {"synthetic mouse from touch", mouse(SDL_MOUSEBUTTONUP, 1, 1, SDL_TOUCH_MOUSEID), {}},
        {"mouse up", mouse(SDL_MOUSEBUTTONUP, 30, 50), {ptr(Kind::PointerUp, -1, 30, 150)}},
        {"first finger",
         finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f),
         {ptr(Kind::PointerDown, 0, 160, 150)}},
        {"second finger",
         finger(SDL_FINGERDOWN, 12, 0.0f, 1.0f),
         {ptr(Kind::PointerDown, 1, 0, 0)}},
        {"first finger moves",
         finger(SDL_FINGERMOTION, 77, 1.0f, 0.0f),
         {ptr(Kind::PointerDrag, 0, 320, 200)}},
        {"first finger lifts",
         finger(SDL_FINGERUP, 77, 1.0f, 0.0f),
         {ptr(Kind::PointerUp, 0, 320, 200)}},
        {"a new finger takes the free id",
         finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f),
         {ptr(Kind::PointerDown, 0, 160, 100)}},
        {"escape", key(SDLK_ESCAPE), {only(Kind::BackKey)}},
        {"android back", key(SDLK_AC_BACK), {only(Kind::BackKey)}},
        {"an arrow", key(SDLK_LEFT), {only(Kind::Key)}},
        {"space", key(SDLK_SPACE), {only(Kind::Key)}},
        {"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST), {only(Kind::Pause)}},
        {"minimised while paused", window(SDL_WINDOWEVENT_MINIMIZED), {}},
        {"restored", window(SDL_WINDOWEVENT_RESTORED), {only(Kind::Resume)}},
        {"quit",
         [] {
             SDL_Event e{};
             e.type = SDL_QUIT;
             return e;
         }(),
         {only(Kind::Quit)}},
    };
    for (const Row& r : rows) {
        std::vector<InputEvent> out;
        backend.Translate(r.event, out);
        // Stops the test on a different count, since the loop below indexes both lists together.
        ASSERT_EQ(out.size(), r.expected.size()) << r.what;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].kind, r.expected[i].kind) << r.what;
            EXPECT_EQ(out[i].pointerId, r.expected[i].pointerId) << r.what;
            EXPECT_EQ(out[i].screenPosition, r.expected[i].screenPosition) << r.what;
        }
    }
    // There is no fixture here to restore the Screen size that the backend set.
    Screen::Reset();
}

// A button released while the window was hidden sends no event. On show and focus gain the
// backend asks SDL: a press SDL no longer has gets its up, and the next click is a click.
TEST(SdlBackendTest, MouseReleasedWhileHiddenIsEndedOnShowAndFocusGain) {
    platform::sdl::SdlBackend backend(DummyWindow());
    if (!backend.ok()) GTEST_SKIP() << "no dummy video driver";
    using Kind = InputEvent::Kind;
    // Reduces the events to kind and position for easy comparison, and fails if a pointer event
    // has an id other than the mouse's −1. Pause and Resume are exempt as they belong to no
    // pointer.
    auto translate = [&](const SDL_Event& e) {
        std::vector<InputEvent> out;
        backend.Translate(e, out);
        std::vector<std::pair<Kind, Vector2>> got;
        for (const InputEvent& ev : out) {
            if (ev.pointerId != -1 && ev.kind != Kind::Pause && ev.kind != Kind::Resume)
                ADD_FAILURE() << "a pointer other than the mouse: " << ev.pointerId;
            got.emplace_back(ev.kind, ev.screenPosition);
        }
        return got;
    };
    using Got = std::vector<std::pair<Kind, Vector2>>;

    ASSERT_EQ(translate(mouse(SDL_MOUSEBUTTONDOWN, 10, 20)), (Got{{Kind::PointerDown, {10, 180}}}));
    ASSERT_EQ(translate(mouse(SDL_MOUSEMOTION, 40, 60)), (Got{{Kind::PointerDrag, {40, 140}}}));

    // Focus back while the button is really still held: the drag goes on.
    backend.SetMouseStateSource([](int*, int*) -> Uint32 { return SDL_BUTTON_LMASK; });
    EXPECT_EQ(translate(window(SDL_WINDOWEVENT_FOCUS_LOST)), (Got{{Kind::Pause, {}}}));
    // Only Resume comes out: the source still reports the left button, so the press is not ended.
    EXPECT_EQ(translate(window(SDL_WINDOWEVENT_FOCUS_GAINED)), (Got{{Kind::Resume, {}}}));
    EXPECT_EQ(translate(mouse(SDL_MOUSEMOTION, 50, 70)), (Got{{Kind::PointerDrag, {50, 130}}}));

    // Hidden, released meanwhile (SDL's own state, no buttons on the dummy driver), shown: the
    // press ends where it was last seen, before the game resumes.
    backend.SetMouseStateSource(&SDL_GetMouseState);
    EXPECT_EQ(translate(window(SDL_WINDOWEVENT_HIDDEN)), (Got{{Kind::Pause, {}}}));
    // No position comes with the show event, so the last motion is used: (50, 70) in the window is
    // (50, 200 − 70) = (50, 130).
    EXPECT_EQ(translate(window(SDL_WINDOWEVENT_SHOWN)),
              (Got{{Kind::PointerUp, {50, 130}}, {Kind::Resume, {}}}));
    EXPECT_EQ(translate(mouse(SDL_MOUSEMOTION, 60, 80)), (Got{{Kind::PointerMove, {60, 120}}}))
        << "no drag without a button, only a move";
    EXPECT_EQ(translate(mouse(SDL_MOUSEBUTTONDOWN, 70, 90)), (Got{{Kind::PointerDown, {70, 110}}}));
    // A full click after the forced release gives one down and one up, which shows that no part of
    // the old press was left behind.
    EXPECT_EQ(translate(mouse(SDL_MOUSEBUTTONUP, 70, 90)), (Got{{Kind::PointerUp, {70, 110}}}));

    // Focus gained again with nothing held: nothing to end.
    EXPECT_EQ(translate(window(SDL_WINDOWEVENT_FOCUS_LOST)), (Got{{Kind::Pause, {}}}));
    EXPECT_EQ(translate(window(SDL_WINDOWEVENT_FOCUS_GAINED)), (Got{{Kind::Resume, {}}}));
    Screen::Reset();
}

}  // namespace
