// Photos in a long run: the picture shown is let go once it has left the screen (nothing of
// it stays in the sprite cache or the renderer), and the folder keeps only the newest, never
// touching a file that is not one of the game's photos.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/PlayerPrefs.h"
#include "game/flow/PhotoCamera.h"
#include "game/flow/RoomKeeper.h"
#include "game/flow/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/shared/ImageCache.h"
#include "platform/shared/Renderer.h"

namespace {

namespace fs = std::filesystem;
using Core::PhotoCamera;

// Each refused name differs from an accepted one in a single respect: anything after ".png", empty
// brackets, a letter where the count belongs, an unpadded month, another first word or another
// ending. Cleaning up deletes files on the strength of this answer, so a looser match could cost
// the player a file of their own.
TEST(PhotoCameraTest, PhotoNamesAreTheGamesOwnOnly) {
    const struct {
        const char* name;
        bool photo;
    } cases[] = {
        {"Wobblemart 2026-01-01 12-00-00.png", true},
        {"Wobblemart 2026-01-01 12-00-00 (2).png", true},
        {"Wobblemart 2026-01-01 12-00-00 (999).png", true},
        {"Wobblemart 2026-01-01 12-00-00.png.tmp", false},
        {"Wobblemart 2026-01-01 12-00-00 ().png", false},
        {"Wobblemart 2026-01-01 12-00-00 (x).png", false},
        {"Wobblemart holiday.png", false},
        {"Wobblemart 2026-1-01 12-00-00.png", false},
        {"Holiday 2026-01-01 12-00-00.png", false},
        {"Wobblemart 2026-01-01 12-00-00.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhotoCamera::IsPhotoName(c.name), c.photo) << c.name;
}

TEST(PhotoCameraTest, TheOldestPhotosGoFirstAndNothingElseIsTouched) {
    // The process id keeps runs going on at the same time out of each other's folder. Ids are used
    // again, so whatever an earlier run left there is cleared first.
    const fs::path dir = fs::path(::testing::TempDir()) / ("wm-photos-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Written in this order, a second apart; names alone would sort them otherwise.
    const std::vector<std::string> photos = {
        "Wobblemart 2026-01-01 12-00-00 (10).png", "Wobblemart 2026-01-01 12-00-00 (2).png",
        "Wobblemart 2026-01-01 12-00-00.png", "Wobblemart 2025-12-31 09-00-00.png",
        "Wobblemart 2026-01-02 08-00-00.png"};
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (size_t i = 0; i < photos.size(); ++i) {
        std::ofstream(dir / photos[i]) << "png";
        // The times are set by hand because files written this quickly could end up with equal
        // ones. Photo 0 gets the base time and photo 4 gets four seconds more, all of it in the
        // past.
        fs::last_write_time(dir / photos[i], base + std::chrono::seconds(i));
    }
    const std::vector<std::string> others = {"holiday.png", "Wobblemart notes.txt",
                                             "Wobblemart 2026-01-01 12-00-00.png.tmp"};
    for (const auto& o : others) {
        std::ofstream(dir / o) << "mine";
        // Five hours before the base is older than every photo, so a clean-up that went by age
        // alone would take these first.
        fs::last_write_time(dir / o, base - std::chrono::hours(5));
    }
    // The one just written is the first of the list by time, as a clock set back would make it.
    fs::last_write_time(dir / photos[3], base - std::chrono::hours(2));
    // Five photos with a limit of 3 means two must go. By time the order is 3, 0, 1, 2, 4, so age
    // alone would remove 3 and 0. The path passed last shields photo 3, and the loss falls on 0
    // and 1 instead.
    EXPECT_EQ(PhotoCamera::RemoveOldPhotos(dir.string(), 3, (dir / photos[3]).string()), 2);
    for (const auto& o : others)
        EXPECT_TRUE(fs::exists(dir / o)) << o;
    EXPECT_FALSE(fs::exists(dir / photos[0]));
    EXPECT_FALSE(fs::exists(dir / photos[1]));
    for (size_t i : {2u, 3u, 4u})
        EXPECT_TRUE(fs::exists(dir / photos[i])) << photos[i];
    // Three photos are left, exactly the limit, so a second pass finds nothing to remove.
    EXPECT_EQ(PhotoCamera::RemoveOldPhotos(dir.string(), 3, ""), 0);
    fs::remove_all(dir);
}

// The real camera of the play scene, on the headless renderer: many photos, one at a time.
TEST(PhotoCameraTest, ManyPhotosHoldNoneOfThemAndTheFolderKeepsTheNewest) {
    engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
    const fs::path dir = fs::path(::testing::TempDir()) / ("wm-camera-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // The camera's "Photos" folder is looked for under this path further down, so the pictures
    // land in the temporary folder and go with it.
    engine::Application::SetPersistentDataPath(dir.string());
    engine::PlayerPrefs::Reset();
    engine::Screen::width = 320;
    engine::Screen::height = 180;
    // Emptied first, so that the search for photo errors at the end sees only what this test
    // logged.
    engine::Log::Reset();
    engine::Log::SetConsole(false);
    {
        platform::headless::HeadlessBackend backend(320, 180);
        ASSERT_TRUE(backend.ok());
        engine::Engine::Instance().SetBackend(&backend);
        // Fewer than the seven photos taken below, so the folder has to be thinned: 7 - 4 = 3 must
        // go.
        engine::Config::Set("photos.keep", nlohmann::json(4));
        ASSERT_TRUE(engine::Scenes::LoadBuildList());
        engine::InstallPointerDispatcher();
        ASSERT_TRUE(engine::Scenes::LoadSceneNow("GameScene"));
        // Each step advances the game by a fixed 1/60 s whatever the real time: 60 frames are one
        // second, 210 are 3.5 seconds.
        auto frames = [](int n) {
            for (int i = 0; i < n; ++i)
                engine::Engine::Instance().Step(1.0f / 60.0f);
        };
        frames(60);
        PhotoCamera* camera = nullptr;
        for (engine::Node* root : engine::Engine::Instance().Roots())
            if (auto* c = root->GetComponentInChildren<PhotoCamera>(true)) camera = c;
        ASSERT_NE(camera, nullptr);
        auto& images = backend.renderer().images();
        size_t sprites = 0, bytes = 0;
        for (int i = 0; i < 7; ++i) {
            camera->TakePhoto();
            frames(210);  // shown, flown to the corner and gone
            // The baseline is read after the first photo has gone, so anything loaded once for the
            // first shot is already counted. Round 0 compares with itself; rounds 1 to 6 must come
            // back to the same figures, and a picture still held would show as growth.
            if (i == 0) {
                sprites = engine::Sprite::cachedCount();
                bytes = images.heldBytes();
            }
            EXPECT_EQ(engine::Sprite::cachedCount(), sprites) << i;
            EXPECT_EQ(images.heldBytes(), bytes) << i;
        }
        size_t left = 0;
        for (const auto& e : fs::directory_iterator(dir / "Photos"))
            left += PhotoCamera::IsPhotoName(e.path().filename().string()) ? 1 : 0;
        EXPECT_EQ(left, 4u);
        // Thinning the folder must not take the photo the camera names as its latest.
        EXPECT_TRUE(fs::exists(camera->lastPhoto()));
        EXPECT_FALSE(engine::Log::ContainsError("Photo"));
        engine::Engine::Reset();
        // The backend is local to this block and the engine was handed its address, so it is
        // detached before the closing brace destroys it.
        engine::Engine::Instance().SetBackend(nullptr);
    }
    // This state belongs to the process, not to the test; the limit of 4 and the small screen
    // would otherwise carry over into tests run after it.
    Core::SceneManager::Reset();
    Core::RoomKeeper::Reset();
    engine::Scenes::Reset();
    engine::Config::Reset();
    engine::Screen::Reset();
    fs::remove_all(dir);
}

}  // namespace
