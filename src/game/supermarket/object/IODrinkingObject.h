// A drinking vessel: the tea machine fills it, a character's mouth drinks it empty. It starts
// empty; a full one dragged over a mouth is drunk there and then, an empty one only makes the
// mouth open. Cups and glasses are vessels of their own kinds.
#pragma once

#include "engine/core/Object.h"
#include "engine/render/Animator.h"
#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Object {

class IODrinkingObject : public IOSObject {
public:
    /// Seconds after drinking until the vessel stands upright again.
    static constexpr float UPRIGHT_DELAY = 1.0f;

    /// True while the vessel is empty; every vessel starts empty.
    bool drank = true;
    /// Plays "anim0" (filling) and "anim1" (drinking).
    engine::Ref<engine::Animator> animator;
    /// World rotation at start-up, degrees: the upright pose.
    float rot = 0.0f;

    /// The good's start-up, CHARACTER_MOUTH in the filter, the upright pose, empty.
    void Init() override;
    /// Fill: full, "anim0".
    void PlayAnim0();
    /// Drink: empty, "anim1", upright again 1 s later.
    void PlayAnim1();
    /// Over a supermarket mouth: tells it (it drinks a full vessel). The result is the plain
    /// object's (true only for a hand).
    bool OnHover(Core::Enitites::IEntity* interactor) override;
    /// Full or empty is kept; a full one is put back showing the end of its filling.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;
    /// Not while it is still tilted from drinking.
    bool IsAtRest() const override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

protected:
    /// Switched off while still tilted (its room left): upright at once, as its routine ends.
    void OnDisable() override;
    /// Cups and glasses: the animator on the vessel's own node; a missing one is reported.
    void TakeOwnAnimator();

private:
    void PlayState(const char* state);
    bool tilted_ = false;
};

class IOCup : public IODrinkingObject {
public:
    /// The vessel's start-up, kind CUP, its own animator.
    void Init() override;
};

class IOGlass : public IODrinkingObject {
public:
    /// The vessel's start-up, kind GLASS, its own animator.
    void Init() override;
};

}  // namespace SuperMarket::Object
