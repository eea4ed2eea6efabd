// Runs the game: sets the engine up from the options, opens the first scene, and either
// plays in a window or runs headless (optionally following a script).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"

namespace engine {
class IBackend;
}

namespace app {

/// What the runner needs of a backend beyond the engine's interface.
class Backend {
public:
    virtual ~Backend() = default;
    virtual engine::IBackend& engineBackend() = 0;
    virtual bool Screenshot(const std::string& path) = 0;
    /// Seconds since the previous call (real time); fixed-dt runs ignore it.
    virtual float FrameTime() = 0;
    /// Waits for the next frame when the window cannot pace itself (no vsync).
    virtual void Pace() {}
    /// Asks the window for a new size (in window points), as a user dragging its border
    /// would; false without a window.
    virtual bool ResizeWindow(int /*width*/, int /*height*/) { return false; }
    /// Calls `frame` until it returns false. A window loops here; the browser runs one call per
    /// animation frame and returns at once (the runner then lives as long as the page).
    virtual void Loop(std::function<bool()> frame) {
        while (frame()) {
        }
    }
};

/// Installs the game's program-wide hooks (the rooms' keeping); the runner does it once at
/// start, and the game's tests do the same.
void InstallGameHooks();

/// Makes the window or the headless backend; null (logged) when it cannot start.
std::unique_ptr<Backend> MakeBackend(const Options& options);

class Runner {
public:
    explicit Runner(Options options);
    ~Runner();
    /// Returns the process exit code.
    int Run();

    /// Executes parsed script commands, one frame per input command; returns false and sets
    /// `error` when a command cannot be carried out.
    bool RunScript(const std::vector<ScriptCommand>& commands, std::string& error);
    void Frame();

private:
    void Setup();
    bool PointerAt(int id, bool screen, float x, float y, int kind);
    /// One script command; the reason when it cannot be carried out, else empty.
    std::string Execute(const ScriptCommand& c);
    std::string ExecutePointer(const ScriptCommand& c);
    /// `click` and `invoke`: the node named by the command, then its button or binding.
    std::string ExecuteOnNode(const ScriptCommand& c);

    Options options_;
    std::unique_ptr<Backend> backend_;
    float dt_ = 1.0f / 60.0f;
};

}  // namespace app
