// What a pointer handler is told about one pointer: where it is, where it went down, and who
// took it. Lives for the length of one delivery.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Node;

struct PointerEventData {
    /// −1 for the mouse, 0…9 for touches.
    int pointerId = 0;
    /// Screen pixels, origin bottom-left.
    Vector2 position;
    Vector2 pressPosition;
    /// Movement since the previous event of this pointer.
    Vector2 delta;
    /// True once the pointer moved past the drag threshold with a drag receiver.
    bool dragging = false;
    /// False once a drag began: the up is then no click.
    bool eligibleForClick = true;
    /// Seconds (game time) of the latest click of this pointer, and how many came in a row.
    double clickTime = 0.0;
    int clickCount = 0;
    /// The node that took the down (press, up and click go there); null when none did.
    Node* pointerPress = nullptr;
    /// The node that receives the drag events; null when none.
    Node* pointerDrag = nullptr;
    /// The node the down landed on (a UI graphic or a world collider's node).
    Node* hitNode = nullptr;
    /// True when the UI took the pointer, false for the world.
    bool overUI = false;
};

}  // namespace engine
