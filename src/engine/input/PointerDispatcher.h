// Routes raw pointer events: the topmost UI graphic under a pointer takes its down first, else
// the nearest world collider whose node has a pointer handler; drags, the up and the click go
// to whoever took the down, until the pointer goes up (or CancelAll on pause).
#pragma once

#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEventData.h"

namespace engine {

class PointerDispatcher : public IPointerDispatcher {
public:
    /// The dispatcher of the current engine instance (its state is dropped when the engine was
    /// reset since the last call).
    static PointerDispatcher& Instance();

    /// Drag begins after the pointer moves this far from its press (scaled by Screen::dpi/96).
    static constexpr float DRAG_THRESHOLD = 10.0f;
    static float DragThresholdPixels();

    void Dispatch(const InputEvent& event) override;
    /// Sends an up (and an end of drag) at its last position to every receiver of a held pointer.
    void CancelAll() override;

    /// Pointers currently down (mouse button or touches).
    int HeldPointerCount() const { return static_cast<int>(pointers_.size()); }
    bool IsPointerHeld(int pointerId) const { return pointers_.count(pointerId) != 0; }
    /// Latest event data of a held pointer, or null.
    const PointerEventData* GetPointerEventData(int pointerId) const;

    /// The UI layer sits above input, so it installs its own hit test: the node of the topmost
    /// raycast-target graphic under a screen point, or null.
    using UIRaycast = Node* (*)(Vector2 screenPoint);
    static void SetUIRaycast(UIRaycast raycast);
    /// The installed UI hit test at the screen point (null when no UI is installed).
    static Node* RaycastUI(Vector2 screenPoint);
    /// The world node that would take a down at the screen point: among colliders under it (all
    /// layers) whose node has a pointer-handler component, the nearest (smallest z), ties going
    /// to the one later in hierarchy order. Null without a main camera.
    static Node* RaycastWorld(Vector2 screenPoint);

private:
    struct Pointer {
        PointerEventData data;
        Ref<Node> press;
        Ref<Node> drag;
        Ref<Node> hit;
    };
    struct ClickMemory {
        Ref<Node> node;
        double time = 0.0;
        int count = 0;
    };

    void Down(const InputEvent& e);
    void Drag(const InputEvent& e);
    void Up(const InputEvent& e);
    void Release(int pointerId, Vector2 position, bool allowClick);
    /// Fills press/drag receivers for a down at `p`.
    void Target(Vector2 p, Pointer& ptr) const;
    /// The node that would receive a click at `p`, or null.
    Node* ClickTarget(Vector2 p) const;
    void Refresh(Pointer& ptr);

    static UIRaycast& UIRaycastHook();

    std::map<int, Pointer> pointers_;
    std::map<int, ClickMemory> clicks_;
    int generation_ = -1;
};

/// Installs the dispatcher on the current engine instance. Call after each Engine::Reset (the
/// app does at start; tests in SetUp). Canvas also installs it when none is installed.
void InstallPointerDispatcher();

}  // namespace engine
