// A decoration of a room (a plant, a poster, a clock, a window) that answers a tap with the
// Wiggle on its node. It is a fixed object only so that the room's input system offers it taps:
// it never takes a press (a drag that starts on it scrolls the room, and a good or a monster in
// front of it keeps its own drags and taps), it never receives released objects (its body is
// switched off; only its touch area is found), and it is never picked up, released or kept.
#pragma once

#include "engine/core/Object.h"
#include "game/core/IObject.h"
#include "game/world/Wiggle.h"

namespace Core::Enitites {

class IODecoration : public IObject {
public:
    /// The wiggle on the node, found at start-up.
    engine::Ref<Wiggle> wiggle;

    /// Kind SIMPLETAP, fixed, not released on the room's first frame; the body switched off.
    void Init() override;
    /// A decoration never takes a pointer: the press goes on to what lies behind it.
    IObject* OnPointerDown(engine::Vector2, int) override { return nullptr; }
    IObject* OnPointerDrag(engine::Vector2, int) override { return nullptr; }
    /// Wiggles, unless the press was another object's (a good lying over it); the tap then does
    /// what a tap on the empty room does too.
    bool OnTap(engine::Vector2 worldPoint, int pointerId) override;
    /// Not at rest while it wiggles.
    bool IsAtRest() const override;
};

}  // namespace Core::Enitites
