// Runs the game: sets the engine up from the options, opens the first scene, and either
// plays in a window or runs headless (optionally following a script).
#pragma once

#include <deque>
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
    /// True while work the browser does for the game between frames (a picture decoding, a
    /// transfer, a video seeking) is under way; a scripted run steps no frame until it is done,
    /// so it shows the same frames every time. Always false on the desktop.
    virtual bool Busy() { return false; }
    /// Starts whatever a screenshot of the current frame still needs (pictures to decode);
    /// false while that is under way.
    virtual bool ReadyToCapture() { return true; }
    /// A scripted run has ended with `code` (the page hands its files over then).
    virtual void Finished(int /*code*/) {}
};

/// Makes the window or the headless backend; null (logged) when it cannot start.
std::unique_ptr<Backend> MakeBackend(const Options& options);

class Runner {
public:
    explicit Runner(Options options);
    ~Runner();
    /// Returns the process exit code.
    int Run();

    void Frame();

private:
    /// What one step of a scripted run came to: done (or failed with `error`), or waiting for
    /// the backend (`wait`: the same step runs again later).
    struct Outcome {
        std::string error;
        bool wait = false;
    };
    /// A script command broken into the frames it takes: `run(i)` for i = 0 … count-1.
    struct Step {
        int line = 0;
        long count = 1;
        long next = 0;
        std::function<Outcome(long)> run;
    };

    void Setup();
    bool PointerAt(int id, bool screen, float x, float y, int kind);
    /// Appends the steps of one script command.
    void Expand(const ScriptCommand& c);
    void ExpandPointer(const ScriptCommand& c);
    /// `click` and `invoke`: the node named by the command, then its button or binding.
    std::string ExecuteOnNode(const ScriptCommand& c);
    /// Steps for the end of a headless or scripted run: the final frames, dump and screenshot.
    void ExpandEnd();
    /// Runs steps until all are done (false) or the backend is busy (true: call again).
    bool Advance();
    void Add(int line, long count, std::function<Outcome(long)> run);

    Options options_;
    std::unique_ptr<Backend> backend_;
    float dt_ = 1.0f / 60.0f;
    std::vector<ScriptCommand> commands_;
    size_t nextCommand_ = 0;
    bool endExpanded_ = false;
    std::deque<Step> steps_;
    int code_ = 0;
};

}  // namespace app
