// The engine runtime: the world's root nodes, the frame loop and its phases, the start,
// update and destroy queues, and the slots the backends plug into.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Node;
class Component;
class Object;
class RoutineScheduler;

/// What a backend reports from the outside world each frame.
struct InputEvent {
    enum class Kind {
        PointerDown,
        PointerDrag,
        PointerUp,
        BackKey,
        Key,
        Pause,
        Resume,
        Quit,
        Resize,
        PointerMove  // the mouse moved with no button held
    };
    Kind kind = Kind::PointerDown;
    int key = 0;                // Key: an engine::KeyCode value
    int pointerId = 0;          // −1 mouse, 0…9 touches
    Vector2 screenPosition;     // pixels, origin bottom-left
    int width = 0, height = 0;  // Resize
};

/// Raw pointer events go to whoever the pointer module installs (UI first, then the world).
class IPointerDispatcher {
public:
    virtual ~IPointerDispatcher() = default;
    virtual void Dispatch(const InputEvent& event) = 0;
    /// Drops every pointer that is down (pause, scene change).
    virtual void CancelAll() {}
};

/// A backend: the window or the headless stand-in. It feeds events, draws and mixes.
class IBackend {
public:
    virtual ~IBackend() = default;
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    virtual void Render() = 0;
    virtual void UpdateAudio() = 0;
    /// Draws the world as it stands now and writes it to `path` as a PNG; false (logged) when
    /// the backend cannot.
    virtual bool Screenshot(const std::string& path) {
        (void)path;
        return false;
    }
};

class Engine {
public:
    static Engine& Instance();
    /// Destroys every node and routine and resets time; the registries of types stay. For tests
    /// and for shutting down.
    static void Reset();
    /// Counts engine instances made so far, so modules can tell that a reset happened and
    /// install their hooks again.
    static int Generation();

    /// Runs one frame: starts → input → fixed steps → Update → routines → LateUpdate →
    /// destroys → render → audio.
    void Step(float deltaTime);

    void SetBackend(IBackend* backend) { backend_ = backend; }
    IBackend* backend() const { return backend_; }
    void SetPointerDispatcher(IPointerDispatcher* d) { pointerDispatcher_ = d; }
    IPointerDispatcher* pointerDispatcher() const { return pointerDispatcher_; }
    /// Events that arrive outside a backend poll (scripted input, tests) are queued here and
    /// delivered in the next frame's input phase.
    void QueueInput(const InputEvent& event) { queuedInput_.push_back(event); }

    /// Adds a root to the world under a scene handle; the tree wakes (parents first).
    Node* AttachRoot(std::unique_ptr<Node> root, int sceneHandle);
    std::vector<Node*> Roots() const;
    /// Calls `f(Node*)` for each root in order, those waiting to be destroyed included,
    /// without building a list (the drawing walk runs every frame).
    template <class F>
    void ForEachRoot(F&& f) const {
        for (const auto& r : roots_)
            f(r.get());
    }
    int activeSceneHandle() const { return activeSceneHandle_; }
    void SetActiveSceneHandle(int handle) { activeSceneHandle_ = handle; }
    /// Destroys at once every root of the given scene handle (scene unload).
    void DestroyScene(int sceneHandle);
    static constexpr int kDontDestroyOnLoad = 0;

    RoutineScheduler& routines() { return *routines_; }

    /// Called at fixed points of the frame by engine modules (physics sync, UI layout, …).
    void AddLateUpdateHook(std::function<void()> hook) { lateHooks_.push_back(std::move(hook)); }
    void AddPreUpdateHook(std::function<void()> hook) { preHooks_.push_back(std::move(hook)); }

    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    /// Kiosk lock: while set, the window's close request (a Quit event) is refused with a log
    /// line; only a direct RequestQuit (a grown-up's control) ends the run.
    void SetQuitLocked(bool locked) { quitLocked_ = locked; }
    bool quitLocked() const { return quitLocked_; }
    /// A back key this soon (seconds of frame time) after the last one that counted is
    /// ignored, so a double press does not leave play and quit at once.
    static constexpr double BACK_KEY_REPEAT_IGNORED = 0.5;
    bool paused() const { return paused_; }
    /// True during the frame in which the back key (Escape, Android back) went down.
    bool backKeyDown() const { return backKeyDown_; }
    /// True during the frame in which the key (an engine::KeyCode value) went down.
    bool keyDown(int key) const;
    /// The keys that went down this frame, in the order they were pressed.
    const std::vector<int>& keysDown() const { return keysDown_; }
    /// Where the mouse was last seen (screen pixels), button held or not.
    Vector2 mousePosition() const { return mousePosition_; }

    /// Runs the pending Starts, or frees what is pending destruction, now rather than at their
    /// place in the frame (benchmarks and teardown).
    void RunStarts();
    void FlushDestroys();

    ~Engine();

private:
    // Bookkeeping that only nodes and components drive.
    friend class Node;
    friend class Component;
    void RegisterBehaviour(Component* c);
    void UnregisterBehaviour(Component* c);
    void QueueStart(Component* c);
    void QueueDestroy(Object* o);
    /// Takes ownership of a detached root until the end of the frame (destroyed roots).
    void Bury(std::unique_ptr<Object> object);
    void RemoveRoot(Node* node, std::unique_ptr<Node>* out);

    Engine();
    void Teardown();
    void HandleInput(const InputEvent& e);
    void SetPaused(bool paused);

    // Every behaviour (list 0) and those that take part in each pass (1 FixedUpdate, 2 Update,
    // 3 LateUpdate), each in registration order. Unregistering leaves a hole; holes are packed
    // between frames.
    struct BehaviourList {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    static constexpr int kAllList = 0, kFixedList = 1, kUpdateList = 2, kLateList = 3;
    template <void (Component::*Pass)()>
    void RunPass(int list);

    std::vector<std::unique_ptr<Node>> roots_;
    BehaviourList behaviours_[4];
    std::vector<Component*> startQueue_;
    std::vector<Object*> destroyQueue_;
    std::vector<std::unique_ptr<Object>> graveyard_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::vector<std::function<void()>> lateHooks_;
    std::vector<std::function<void()>> preHooks_;
    std::vector<InputEvent> queuedInput_;
    std::vector<InputEvent> polled_;
    IBackend* backend_ = nullptr;
    IPointerDispatcher* pointerDispatcher_ = nullptr;
    double fixedAccumulator_ = 0.0;
    int activeSceneHandle_ = 1;
    bool quitRequested_ = false;
    bool quitLocked_ = false;
    bool paused_ = false;
    double lastBackKeyTime_ = -1.0;  // negative: none yet
    bool backKeyDown_ = false;
    std::vector<int> keysDown_;
    Vector2 mousePosition_;
    bool iterating_ = false;
};

}  // namespace engine
