// Tableware: the plate that carries food and further plates on its line, the basket, and
// cutlery with a lying (rested) and a standing pose.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Object {

class IOPlate : public IOSObject {
public:
    /// The placement line in the plate's space: a good put on it gets local y `localY` and
    /// local z `localZ`.
    float localZ = 0.0f;
    float localY = 0.0f;

    /// The good's start-up, kind PLATE, PLATE in the filter (plates stack).
    void Init() override;
    /// Takes only food and plates (not candy or fruit) whose bottom is not below the plate's.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Parent to the plate, pivot on the line at the good's own x; a quick slide when released
    /// low, else the landing bounce.
    virtual void HandleInteractee(Core::Enitites::IObject* interactee);
};

class IOFoodBasket : public IOSObject {
public:
    float localZ = 0.0f;
    float localY = 0.0f;

    /// The good's start-up, kind BASKET, BAG_CONTAINER and BREADBASKET out of the filter.
    void Init() override;
    /// No good's filter names BASKET, so the release never offers one here; the rule stands
    /// for any other path: refuse a good below the basket, else stand it on the basket's top
    /// (+ localY) at depth localZ.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    virtual bool OnHandleInteracteeFromTop(Core::Enitites::IObject* interactee,
                                           engine::Vector3 raycastPoint);

    void VisitFields(engine::FieldVisitor& v) override;
};

class IOCutlery : public IOSObject {
public:
    /// Pictures of the two poses.
    engine::Ref<engine::Sprite> standingCutlery;
    engine::Ref<engine::Sprite> restedCutlery;
    /// The children of those names: each pose's body shape.
    engine::Ref<engine::Node> StandingCutleryCollider;
    engine::Ref<engine::Node> RestedCutleryCollider;
    /// The collider of the child "TouchCollider".
    engine::Ref<engine::BoxCollider2D> touchColliderCutlery;

    /// Its own start-up (not the good's): kind CUTLERY, its own filter, rested pose 1 and
    /// standing pose 2. It never reaches the dustbin, so no start position is kept.
    void Init() override;
    void SetRestedCutlery() { SetSprite1(); }
    void SetStandingCutlery() { SetSprite2(); }

    void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace SuperMarket::Object
