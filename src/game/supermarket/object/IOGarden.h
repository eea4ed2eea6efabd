// The roof garden's growing: a plant pot that takes a seed from a seed packet, is watered with
// the watering can, then grows in steps into the crop the packet named (a flower or a
// vegetable, itself a good that can be picked, eaten when it is food), and is emptied by a tap.
#pragma once

#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"
#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Object {

/// A packet of seeds: a good that, dropped on an empty pot, sows its `crop` there and falls on.
class IOSeedPacket : public IOSObject {
public:
    /// The template of what grows from these seeds: an inactive good of the room (in the
    /// garden, under "Crop Templates"); a copy of it ripens in the pot.
    engine::Ref<engine::Node> crop;

    /// The good's start-up, POT in the filter.
    void Init() override;
    void VisitFields(engine::FieldVisitor& v) override;
};

/// The watering can: a good that, dropped on a sown pot, waters it and falls on.
class IOWateringCan : public IOSObject {
public:
    /// The good's start-up, POT in the filter.
    void Init() override;
};

class IOPlantPot : public IOSObject {
public:
    enum Stage { EMPTY = 0, SOWN = 1, GROWING = 2, RIPE = 3 };
    /// Seconds between two growth steps once watered; the crop is ripe after one step per
    /// picture in `stages` (four pictures: 30 s).
    static constexpr float GROW_STEP = 7.5f;
    /// Seconds the water drops show after watering.
    static constexpr float WATER_SHOW = 1.2f;

    /// Pictures of the child "Plant" as it grows: [0] the sown soil, then one per step until
    /// the crop is ripe (a sprout, leaves, a bud).
    std::vector<engine::Ref<engine::Sprite>> stages;
    /// Local y of a ripe crop's pivot: the crop stands in the soil.
    float cropY = 0.6f;
    float cropZ = -0.05f;
    engine::Ref<engine::AudioClip> seedClip;
    engine::Ref<engine::AudioClip> waterClip;
    engine::Ref<engine::AudioClip> growClip;
    engine::Ref<engine::AudioClip> emptyClip;

    /// The good's start-up, kind POT; the children "Plant" and "Water" (each reported when
    /// missing, the pot then grows unseen).
    void Init() override;
    /// Seeds sow an empty pot, the can waters a sown one; every offer is then passed on
    /// (false), so the packet and the can land on what lies below.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    /// A pot with anything in it is emptied (the crop goes too); true. An empty pot taps as a
    /// good.
    bool OnTap(engine::Vector2 worldPoint, int pointerId) override;
    /// The drag follow, then growth: the step the time since watering has reached.
    void IUpdate() override;
    /// A ripe crop is the pot's child until a finger picks it; picked, the pot is empty.
    void OnChildAttached(Core::Enitites::IEntity* child) override;
    void OnChildRemoved(Core::Enitites::IEntity* child) override;
    /// What grows and how far it has grown is kept with the rooms.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    Stage stage() const { return stage_; }
    /// The picture index shown now (−1: nothing shows).
    int shownStage() const { return shown_; }
    /// Seconds grown since watering (0 unless growing or ripe).
    float Grown() const;
    /// The ripe crop standing in the pot, if any.
    Core::Enitites::IObject* Crop() const { return crop_.get(); }
    /// Sows `cropTemplate` in an empty pot; false when the pot is not empty or nothing is named.
    bool Sow(engine::Node* cropTemplate);
    /// Waters a sown pot (growth starts); true when it was sown. A growing pot only splashes.
    bool Water();
    /// Empties the pot: no seed, no plant, the crop (if still in it) gone.
    void Empty();

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void Show(int picture);
    void Ripen();
    /// The template's path below this pot's room ("" when it is not in it).
    std::string TemplatePath() const;

    Stage stage_ = EMPTY;
    int shown_ = -1;
    double wateredAt_ = 0.0;
    double splashAt_ = 0.0;
    engine::Ref<engine::Node> cropTemplate_;
    engine::Ref<Core::Enitites::IObject> crop_;
    engine::Ref<engine::SpriteRenderer> plant_;
    engine::Ref<engine::Node> water_;
};

}  // namespace SuperMarket::Object
