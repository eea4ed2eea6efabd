// Base of everything that places goods on a line: shelf boards, baskets, stands, racks, the
// inside of trolleys and bags, a character's head and eyes, the counter machines and the lift.
// A released object not below the shelf's bottom edge becomes its child, keeps its horizontal
// drop position (clamped to the placement band), stands on the shelf's height line and is put
// a little in front of what is already there.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "game/core/IEntity.h"
#include "game/core/IObject.h"

namespace SuperMarket::Entity {

class IEShelf : public Core::Enitites::IEntity {
public:
    /// Played when a good is placed ("Audio/drop", loaded by the shelf's start-up).
    engine::Ref<engine::AudioClip> acceptInterateeSound;
    /// Local y of placed objects' pivots: the shelf's height line.
    float localY = 0.0f;
    /// Local depth of the first placed object.
    float localZ = 0.0f;
    /// How much nearer to the viewer each further child is put.
    float dz = 0.01f;
    /// The placement band as a fraction of the shelf's width.
    float placementRange = 1.0f;

    /// Kind GROUNDSURFACE; the accept sound "Audio/drop".
    void Init() override;
    /// Refuses an object whose bottom is below the shelf's bottom edge; otherwise places it.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;

    /// Whether what the shelf holds can be grabbed. A closed door (the fridge's, the lift's)
    /// puts the goods behind it out of reach, and what they hold too (the goods in a trolley, a
    /// character's hands); whatever is put on the shelf while it is out of reach (a restored
    /// place) is out of reach as well.
    void SetHeldReachable(bool reachable);
    bool heldReachable() const { return heldReachable_; }
    /// What comes onto an out-of-reach shelf is out of reach with it.
    void OnChildAttached(Core::Enitites::IEntity* child) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// The placement: parent, glide or bounce onto the line, accept sound.
    virtual void HandleInteractee(Core::Enitites::IObject* interactee);
    /// `pos` clamped to ±(width / 2 × placementRange).
    virtual float SetPlacementRange(float pos);
    /// localZ − dz × (number of child nodes).
    virtual float SetZ();
    /// The local y given to a placed object's pivot: the height line `localY`.
    virtual float PlacementY(Core::Enitites::IObject* interactee);
    /// Called first by the placement; nothing to do here.
    virtual void CheckSortingGroup(Core::Enitites::IObject* interactee);

private:
    /// The touch areas of `o` and of every draggable object it holds, on or off.
    static void SetTouchable(Core::Enitites::IObject* o, bool touchable);
    bool heldReachable_ = true;
};

}  // namespace SuperMarket::Entity
