// The game's tests run with the hooks the app installs, installed by the same call.
#include <gtest/gtest.h>

#include "app/Runner.h"

namespace {

class GameHooks : public ::testing::Environment {
public:
    void SetUp() override { app::InstallGameHooks(); }
};

[[maybe_unused]] ::testing::Environment* const gameHooks =
    ::testing::AddGlobalTestEnvironment(new GameHooks);

}  // namespace
