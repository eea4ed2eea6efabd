#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scenes.h"

namespace {
// Every test starts from an empty world with a quiet console.
class EngineReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        engine::Engine::Reset();
        engine::Scenes::Reset();
        engine::Log::Reset();
        engine::Log::SetConsole(false);
        // Tests never start a real browser.
        engine::Application::SetOpenURLHandler([](const std::string&) { return true; });
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        engine::Engine::Reset();
        engine::Scenes::Reset();
        engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EngineReset);
    return RUN_ALL_TESTS();
}
