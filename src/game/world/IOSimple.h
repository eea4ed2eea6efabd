// The plain draggable object: it goes on the floor, on a chair, against a wall, on a surface
// or into a character's hand, and a hand it is dragged over reaches out for it. Base of the
// supermarket goods, the dustbin and the dustbin's lid.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Routine.h"
#include "game/core/IObject.h"

namespace Core::Enitites {

class IOSimple : public IObject {
public:
    /// The puppet's extra arm angle while the object hovers near its left or right hand.
    static constexpr float LEFT_HAND_OFFSET = -20.0f;
    static constexpr float RIGHT_HAND_OFFSET = 20.0f;
    /// Seconds a regenerating object stays hidden.
    static constexpr float REGENERATE_DELAY = 2.0f;

    /// Kind SIMPLE; filter GROUND, CHAIR, WALL, GROUNDSURFACE, CHARACTER_HAND.
    void Init() override;
    /// True only over a hand (kind CHARACTER_HAND, with the hand hook): the hand records the
    /// object and its puppet reaches out on that side. Anything else: false, nothing changes.
    bool OnHover(IEntity* interactor) override;

    /// What the object does when thrown into the dustbin; true when it is swallowed. A plain
    /// simple object is not.
    virtual bool OnTrashed();
    /// Hides the object at once; 2 s later shows it again under `newParent` (a plain node
    /// re-parenting, the entity parent is not touched) at local position `localPos`. Hiding
    /// deactivates the object's node, so the routine must run on a component that stays
    /// active, such as the room.
    virtual engine::Routine Regenerate(engine::Node* newParent, engine::Vector3 localPos);
};

}  // namespace Core::Enitites
