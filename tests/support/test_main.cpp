#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Ads.h"
#include "engine/services/Application.h"
#include "platform/shared/DesktopSystem.h"

namespace {
// Every test starts from an empty world with a quiet console.
class EngineReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        engine::Engine::Reset();
        engine::Scenes::Reset();
        engine::MobileAds::Reset();
        engine::Log::Reset();
        engine::Log::SetConsole(false);
        engine::AudioListener::Reset();
        // Tests never start a real browser.
        engine::Application::SetOpenURLHandler([](const std::string&) { return true; });
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        engine::MobileAds::Reset();
        engine::Engine::Reset();
        engine::Scenes::Reset();
        engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The operating-system services the app installs: the real folder rules and file writer.
    platform::shared::InstallDesktopSystem();
    ::testing::UnitTest::GetInstance()->listeners().Append(new EngineReset);
    return RUN_ALL_TESTS();
}
