// A character's mouth. The base mouth eats food and fruit released onto it and opens while
// something edible is announced; the supermarket mouth (IECharacterMouth) opens while food or
// a drink is dragged over it, closes when it leaves, chews what it is given, and drinks a full
// cup or glass dragged over it.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/render/Animator.h"
#include "game/core/IEntity.h"
#include "game/supermarket/object/MouthHoverHook.h"

namespace SuperMarket::Object {
class IOEatable;
}

namespace Core::Enitites::Character {

class Puppet;

class IEMouth : public IEntity {
public:
    /// Frames after the last hover after which the base mouth closes.
    static constexpr int CLOSE_AFTER_FRAMES = 10;
    /// Seconds the "Eating Animation" stays shown.
    static constexpr float EATING_ANIMATION_TIME = 1.0f;

    /// The animator of the child "Eating Animation", shown only while eating; may be absent.
    engine::Ref<engine::Animator> eatingAnimation;
    engine::Ref<engine::AudioClip> eatingClip;
    engine::Ref<engine::AudioClip> drinkingClip;
    /// Opens and closes the mouth pictures.
    engine::Ref<Puppet> puppet;
    /// Frames since the last hover that opened the mouth.
    int counter = 0;
    /// The last edible object announced.
    engine::Ref<SuperMarket::Object::IOEatable> eatable;

    /// Kind CHARACTER_MOUTH; the clips, the eating animation (hidden) and the puppet.
    void Init() override;
    /// Closes the mouth on the 11th frame after the last hover.
    void IEUpdate() override;
    /// Eats food and fruit where they were released; refuses everything else.
    bool OnHandleInteractee(IObject* interactee) override;
    /// Shows the eating animation for a second and starts the eating sound.
    engine::Routine Eat();
    void Drink();
    void OnEatableHover(SuperMarket::Object::IOEatable* edible);
    /// A glass opens the base mouth.
    virtual void OnDrinkableHover(IObject* entity);

protected:
    void OpenMouth(bool open);
    /// "<path> (<type>): <text>" as one error line: scene data the mouth has to do without.
    void LogSceneProblem(const std::string& text) const;

private:
    engine::Ref<engine::Node> eatingAnimationNode;
};

class IECharacterMouth : public IEMouth, public SuperMarket::Object::MouthHoverHook {
public:
    /// Chewing: one open or closed setting every CHEW_STEP seconds while the time is below
    /// CHEW_TIME.
    static constexpr float CHEW_STEP = 0.2f;
    static constexpr float CHEW_TIME = 1.4f;
    /// World rotation of a vessel being drunk, degrees: tilted towards the mouth.
    static constexpr float DRINK_TILT = 50.0f;
    /// Drawing order of a vessel being drunk.
    static constexpr int DRINK_SORTING_ORDER = 25;

    /// The object that last hovered over the mouth as food or drink.
    engine::Ref<IObject> iObj;
    /// Where eaten or drunk things go in the mouth's space: pivot y and depth.
    float localY = 0.0f;
    float localZ = 0.0f;
    /// The chewing phase, flipped every 0.2 s while chewing; kept between meals.
    bool isEating = false;
    engine::Ref<engine::AudioClip> eatingSound;
    engine::Ref<engine::AudioClip> drinkingSound;

    /// The base start-up and the supermarket mouth's two sounds.
    void Init() override;
    /// Closes the mouth unless the last food or drink still overlaps it or it is chewing; lets
    /// go of a vessel it drank from once the finger has let go of it.
    void IEUpdate() override;
    /// Food or a drink dragged over the mouth: it opens; a full vessel is drunk at once.
    void OnMouthHover(IObject* hovering) override;
    /// Eats fruit, food and candy: into the mouth, chewing, eating sound; refuses the rest.
    bool OnHandleInteractee(IObject* interactee) override;
    /// A glass or a cup opens the mouth.
    void OnDrinkableHover(IObject* entity) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    /// Into the mouth at (its x, localY, localZ): a quick slide when it came in low, else the
    /// landing bounce.
    void HandleInteractee(IObject* interactee);
    engine::Routine MouthAnim();
    engine::Routine SetBool();
    /// The vessel last drunk while still held; the mouth is its parent until it is put down.
    engine::Ref<IObject> drunk;
    /// The latest meal's chewing.
    engine::RoutineHandle chewing;
};

}  // namespace Core::Enitites::Character
