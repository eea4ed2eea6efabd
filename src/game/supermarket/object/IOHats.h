// A hat: worn straight on a character's head (when it may go there) or hung tilted on a hat
// stand; picked up it is straight again.
#pragma once

#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Object {

class IOHats : public IOSObject {
public:
    /// A character's head takes the hat only when set.
    bool canGoOnHead = false;
    /// Pictures of the straight (free, worn) and the tilted (on a stand) pose.
    engine::Ref<engine::Sprite> straightHat;
    engine::Ref<engine::Sprite> tiltedHat;
    /// The children "StraightHatCollider" and "TiltedHatCollider": the poses' body shapes.
    engine::Ref<engine::Node> StraightHatCollider;
    engine::Ref<engine::Node> TiltedHatCollider;
    /// The collider of the child "TouchCollider".
    engine::Ref<engine::BoxCollider2D> touchColliderHat;

    /// The good's start-up, kind HAT, HATSTAND in the filter, the two poses.
    void Init() override;
    void SetStraightHat() { SetSprite1(); }
    void SetTiltedHat() { SetSprite2(); }

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// The good's pick-up, then drawing order 0 (a head raises it).
    void OnSelected() override;
};

}  // namespace SuperMarket::Object
