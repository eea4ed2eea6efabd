// The checkout devices that are not shelves: the conveyor belt that carries the goods put on it
// to its ends, where they drop off; the card terminal that shows a random price when tapped; the
// cash machine that plays its animation when tapped and dispenses banknotes.
#pragma once

#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/Animator.h"
#include "engine/ui/Text.h"
#include "game/core/IObject.h"
#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Entity {
class IEMovingConveyorBelt;
}

namespace SuperMarket::Object {

class IOConveyorBelt : public Core::Enitites::IObject {
public:
    /// World units the running belt moves its goods left each frame.
    static constexpr float BELT_STEP = 0.05f;
    /// How far beyond an end a good must be before it drops off.
    static constexpr float END_MARGIN = 0.2f;

    /// Height of the carrying surface above the belt's top; start-up makes it the world y.
    float level = 0.0f;
    /// Holder of the goods on the belt: moving it moves them all.
    engine::Ref<engine::Node> contents;
    /// The goods carried now.
    std::vector<engine::Ref<Core::Enitites::IObject>> list;
    /// The belt's bottom (world y) at start-up.
    float minBottom = 0.0f;
    /// While true the belt runs.
    bool isOn = true;
    /// The moving surface picture, found below the belt; may be absent.
    engine::Ref<Entity::IEMovingConveyorBelt> movingBelt;
    engine::Ref<engine::AudioClip> slideClip;

    /// Kind CONVEYOR_BELT; the goods already on it; the surface's world height; the clips.
    void Init() override;
    /// Runs the belt while it is on. Never the drag follow: the belt is not dragged.
    void IUpdate() override;
    /// Touching the belt never picks it up.
    Core::Enitites::IObject* OnPointerDown(engine::Vector2, int) override { return nullptr; }
    Core::Enitites::IObject* OnPointerDrag(engine::Vector2, int) override { return nullptr; }
    Core::Enitites::IObject* OnPointerUp(engine::Vector2, int) override { return nullptr; }
    /// Takes any good onto its surface (characters and chairs: stood at its foot).
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    /// Moves the goods left by `dx`, scrolls the surface and drops off what passed an end.
    void MoveBelt(float dx);
    /// A good hung on the belt from outside (the rooms' keeper putting it back) rides and drops
    /// off like one released on it.
    void OnChildAttached(Core::Enitites::IEntity* child) override;
    /// How far the holder of the goods has travelled is kept: the goods' kept places are in its
    /// space.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void AddIObject(Core::Enitites::IObject* obj);
    void BeltMoved();
    /// Completion of a drop-off: the good settles onto what lies below it.
    static void OnLanded(Core::Enitites::IObject* obj);
};

/// The card terminal: a tap shows a random whole price from $1.00 to $1000.00.
class IOPaymentMachine : public IOSObject {
public:
    static constexpr int MIN_PRICE = 1;
    static constexpr int MAX_PRICE = 1000;

    /// The terminal's display; optional (a tap then only sounds).
    engine::Ref<engine::Text> numberText;

    /// The good's start-up; the tap sound "Audio/cash machine".
    void Init() override;
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;
    /// The price shown is kept.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void ShowPrice();
    int price_ = 0;
};

/// The cash machine: fixed in place; a tap plays its animation and sound; it dispenses
/// banknotes made from a template.
class IOATM : public IOSObject {
public:
    /// Seconds a new banknote waits in the slot before it falls.
    static constexpr float MONEY_DROP_DELAY = 0.5f;

    engine::Ref<engine::Animator> animator;
    /// The template of the banknote good.
    engine::Ref<engine::Node> moneyGO;
    /// Where banknotes appear.
    engine::Ref<engine::Node> Spawnpoint;
    /// The scene's binding of the dispenser to a tap: seconds after a tap until a banknote
    /// comes out (the end of the animation); negative: taps dispense nothing.
    float moneyAfterTap = -1.0f;

    /// The good's start-up; static; its animator; the tap sound "Audio/atm machine".
    void Init() override;
    /// Without animator the tap falls through; otherwise "anim0" and the tap sound.
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;
    /// One more banknote "Money" at the spawn point, released into the tray 0.5 s later.
    void GenerateMoney();

    void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace SuperMarket::Object
