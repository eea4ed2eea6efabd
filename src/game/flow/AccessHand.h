// Play without a pointer: the arrow keys (or a game pad) move a big hand between the things a
// child can touch in the active room, Space or Enter picks the thing under it up (a fixed one
// is tapped) and puts it down where the hand has gone, Tab opens and closes the palette, and
// Escape stays the back key. The hand plays through the room's own input as a finger would
// (pointer ACCESS_POINTER), so everything answers as it does to a touch.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
}
namespace Core::Systems {
class InteractiveSystem;
}
namespace Core::Enitites {
class IObject;
}

namespace Core {

class AccessHand : public engine::Component {
public:
    /// The hand's pointer id: past the fingers' own, so it never takes a finger's record.
    static constexpr int ACCESS_POINTER = 20;
    /// How far (world units) an arrow moves the hand when nothing lies that way.
    static constexpr float STEP = 1.5f;
    /// The picture's offset from the point it touches (the fingertip is up and to the left).
    static constexpr float PICTURE_DX = 0.21f;
    static constexpr float PICTURE_DY = -0.65f;

    /// The hand's picture, shown once the keyboard is used (scene data; a child node).
    engine::Ref<engine::Node> picture;

    /// The point the hand touches (world).
    engine::Vector2 Point() const { return at_; }
    /// What the hand holds, if anything.
    Enitites::IObject* Holding() const { return holding_.get(); }

    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    enum class Pending { None, Picked, PulledOut };

    void Show(Systems::InteractiveSystem* room);
    void MoveHand(Systems::InteractiveSystem* room, engine::Vector2 direction);
    void Act(Systems::InteractiveSystem* room);
    void AfterPick(Systems::InteractiveSystem* room);
    void Send(Systems::InteractiveSystem* room, int kind, engine::Vector2 world);
    void KeepInView(Systems::InteractiveSystem* room);
    void PlacePicture();

    engine::Vector2 at_;
    bool shown_ = false;
    Pending pending_ = Pending::None;
    engine::Ref<Enitites::IObject> holding_;
    engine::Ref<Systems::InteractiveSystem> room_;
};

}  // namespace Core
