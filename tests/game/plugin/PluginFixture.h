// Shared fixture of the plug-in tests: the shipped data, English, a 1280×720 screen, the
// desktop dialogs behind the recording plug-in on the native bridge, and a fixed frame time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/input/Keyboard.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/DialogAnswers.h"
#include "engine/services/NativePlugin.h"
#include "engine/services/PlayerPrefs.h"
#include "game/plugin/PlayerInfo.h"
#include "platform/shared/NativeDialogs.h"
#include "platform/shared/RecordingPlugin.h"

namespace plugintest {

/// Stands for a screen behind the dialogs: notes whether it ever saw the back key.
class BackKeyProbe : public engine::Component {
public:
    bool sawBack = false;
    void Update() override { sawBack = sawBack || engine::Application::GetBackKeyDown(); }
};

class PluginTest : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
        engine::Config::Reset();
        engine::Config::Override("language=English");
        // The front object records the launch: in a fresh folder of this test's, never the
        // user's own.
        // (ctest runs tests in parallel processes, hence the process id.)
        userDir = std::filesystem::path(::testing::TempDir()) /
                  ("wobblemart-plugin-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(userDir);
        engine::Application::SetPersistentDataPath(userDir.string());
        engine::PlayerPrefs::Reset();
        OrvPlugin::PlayerInfo::ResetForTests();
        engine::Screen::Reset();
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        engine::InstallPointerDispatcher();
        engine::DialogAnswers::Reset();
        platform::shared::RecordingPlugin::ClearCalls();
        engine::NativeBridge::Reset();
        engine::NativeBridge::SetClassFinder([this](const std::string& name) {
            return name == "com.orv.marlo.OrvPlugin" ? &pluginClass : nullptr;
        });
    }
    void TearDown() override {
        engine::Engine::Reset();
        engine::NativeBridge::Reset();
        engine::Config::Reset();
        engine::DialogAnswers::Reset();
        OrvPlugin::PlayerInfo::ResetForTests();
        engine::PlayerPrefs::Reset();
        engine::Application::SetPersistentDataPath("");
        std::filesystem::remove_all(userDir);
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine::Engine::Instance().Step(kDt);
    }
    static void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }
    static void Key(engine::KeyCode k) {
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::Key;
        e.key = static_cast<int>(k);
        engine::Engine::Instance().QueueInput(e);
    }
    static void BackKey() {
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::BackKey;
        engine::Engine::Instance().QueueInput(e);
    }
    static BackKeyProbe* Probe() {
        return engine::Node::Create("Screen behind")->AddComponent<BackKeyProbe>();
    }
    static size_t ErrorCount() {
        size_t n = 0;
        for (const auto& l : engine::Log::Captured())
            n += l.level == engine::LogLevel::Error;
        return n;
    }

    std::filesystem::path userDir;
    platform::shared::DesktopPlugin dialogs;
    platform::shared::RecordingPlugin recorder{dialogs};
    platform::shared::PluginClass pluginClass{&recorder};
};

}  // namespace plugintest
