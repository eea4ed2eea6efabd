// Gift paper: a good dropped onto it is drawn in and wrapped. After half a second the good
// vanishes (to come back to its own start later), a puff plays, the paper fades out and a gift
// box stands where it lay; the paper itself is back at its start five seconds later.
#pragma once

#include "engine/core/Node.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Object {

class IOGiftPaper : public IOSObject {
public:
    /// Seconds from the drop until the good vanishes with the puff.
    static constexpr float WRAP_DELAY = 0.5f;
    /// Seconds the paper takes to fade out before the gift box appears.
    static constexpr float FADE_TIME = 1.0f;

    /// Pictures of the straight pose (hanging on its handle) and the rested one (lying free).
    engine::Ref<engine::Sprite> straightGiftPaper;
    engine::Ref<engine::Sprite> restedGiftPaper;
    /// The children "StraightGiftPaperCollider" and "RestedGiftPaperCollider": the poses' shapes.
    engine::Ref<engine::Node> StraightGiftPaperCollider;
    engine::Ref<engine::Node> RestedGiftPaperCollider;
    /// The collider of the child "TouchCollider".
    engine::Ref<engine::BoxCollider2D> touchColliderGiftPaper;
    /// The puff: its animator's state "anim0" plays when the good vanishes.
    engine::Ref<engine::Node> PoofAnim;
    /// Where the good being wrapped sits, in the paper's local space.
    float localY = 0.0f;
    float localZ = 0.0f;
    /// The template every gift box is copied from.
    engine::Ref<engine::Node> GiftBox;

    /// Its own start-up, not the good's: kind GIFTPAPER and its own filter (no dustbin), rested
    /// pose 1 and straight pose 2, the start position and the gift-wrap sound.
    void Init() override;
    void SetRestedGiftPaper() { SetSprite1(); }
    void SetStraightGiftPaper() { SetSprite2(); }

    /// Takes a good released on the paper or above it (its middle no lower than the paper's
    /// bottom) and starts wrapping it; refuses while a wrapping runs (the paper is about to
    /// vanish).
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    /// Hidden, back at the start 5 s later, touchable again. True.
    bool OnTrashed() override;
    /// True from the drop until the gift box stands in the paper's place.
    bool IsWrapping() const { return wrapping; }

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// The good's pick-up, then the body on again (its handle switches it off).
    void OnSelected() override;
    /// A wrapping cut short (the room switched off, the paper removed) leaves the good and the
    /// paper touchable and the paper opaque.
    void OnDisable() override;

private:
    bool wrapping = false;
    engine::Ref<IOSObject> wrappedGood;

    /// Half a second, then the good vanishes with the puff and the sound, and the fade runs.
    engine::Routine WrapRoutine(engine::Ref<IOSObject> good);
    /// Fades `renderer` to transparent over `duration`; at the end the box replaces the paper.
    engine::Routine FadeRoutine(engine::Ref<engine::SpriteRenderer> renderer, float duration);
    /// A copy of `GiftBox` where the paper lies, settled onto what lies below it.
    void CreateGiftBox();
    void PlayPoof();
};

}  // namespace SuperMarket::Object
