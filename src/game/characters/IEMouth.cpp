/*
 * Opens, closes and feeds a character's mouth, in a base form and a supermarket form that replaces
 * most of its behaviour. The base mouth closes by counting updates since the last hover, whereas
 * the supermarket one closes when the hovering object no longer overlaps it. There, hovering with
 * a vessel starts a drink at once, but food is eaten only on release. Chewing runs as a routine
 * whose handle IEUpdate checks, so that the two do not fight over the mouth.
 */
#include "game/characters/IEMouth.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/render/Sprite.h"
#include "game/characters/Puppet.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/library/LerpFunction.h"
#include "game/supermarket/object/IODrinkingObject.h"
#include "game/supermarket/object/IOEatable.h"
#include "game/supermarket/object/IOFood.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IEMouth, "IEMouth")
ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IECharacterMouth, "IECharacterMouth")

namespace Core::Enitites::Character {

using engine::Node;
using SuperMarket::Object::IODrinkingObject;
using SuperMarket::Object::IOFood;

namespace {
bool IsEaten(int kind) {
    return kind == ID_Supermarket::FRUIT || kind == ID_Supermarket::FOOD ||
           kind == ID_Supermarket::CANDY;
}
bool IsVessel(int kind) {
    return kind == ID_Supermarket::GLASS || kind == ID_Supermarket::CUP;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The base mouth.

void IEMouth::Init() {
    id = ID::CHARACTER_MOUTH;
    eatingClip = engine::AudioClip::Load("Audio/eating");
    drinkingClip = engine::AudioClip::Load("Audio/drinking");
    Node* animationNode = nullptr;
    for (size_t i = 0; i < node()->childCount() && animationNode == nullptr; ++i)
        if (node()->GetChild(i)->name == "Eating Animation") animationNode = node()->GetChild(i);
    if (animationNode == nullptr) {
        LogSceneProblem("no \"Eating Animation\" child; it eats without the eating animation");
    } else {
        eatingAnimationNode = animationNode;
        eatingAnimation = animationNode->GetComponent<engine::Animator>();
        if (!eatingAnimation)
            LogSceneProblem("\"Eating Animation\" has no Animator; it is shown without moving");
        // Hidden here so that the animation shows only between the start and end of Eat.
        animationNode->SetActive(false);
    }
    puppet = GetComponentInParent<Puppet>(true);
    if (!puppet) LogSceneProblem("no Puppet above it; the mouth pictures never change");
}

void IEMouth::IEUpdate() {
    // Counting stops once past the limit: a mouth left alone for days must not overflow.
    if (counter <= CLOSE_AFTER_FRAMES) ++counter;
    // Each hover sets the counter back to 0, so a mouth that is still hovered over stays below the
    // limit and open.
    if (counter > CLOSE_AFTER_FRAMES) OpenMouth(false);
}

bool IEMouth::OnHandleInteractee(IObject* interactee) {
    if (interactee->id != ID_Supermarket::FOOD && interactee->id != ID_Supermarket::FRUIT)
        return false;
    StartRoutine(Eat());
    if (auto* food = dynamic_cast<IOFood*>(interactee)) food->OnConsume();
    return true;
}

engine::Routine IEMouth::Eat() {
    if (eatingAnimationNode) eatingAnimationNode->SetActive(true);
    if (eatingAnimation) eatingAnimation->Play("EatingAnimation");
    PlaySound(eatingClip.get(), true, false);
    co_await engine::Seconds{EATING_ANIMATION_TIME};
    if (eatingAnimationNode) eatingAnimationNode->SetActive(false);
}

void IEMouth::Drink() {
    PlaySound(drinkingClip.get(), true, false);
}

void IEMouth::OnEatableHover(SuperMarket::Object::IOEatable* edible) {
    eatable = edible;
    counter = 0;
    OpenMouth(true);
}

void IEMouth::OnDrinkableHover(IObject* entity) {
    // Only a GLASS opens the base mouth; the supermarket mouth overrides this to accept a CUP as
    // well.
    if (entity->id != ID_Supermarket::GLASS) return;
    counter = 0;
    OpenMouth(true);
}

void IEMouth::OpenMouth(bool open) {
    if (puppet) puppet->OpenMouth(open);
}

void IEMouth::LogSceneProblem(const std::string& text) const {
    engine::Log::Error(node()->Path() + " (" + TypeName() + "): " + text);
}

// ---------------------------------------------------------------------------------------------
// The supermarket mouth.

void IECharacterMouth::Init() {
    IEMouth::Init();
    eatingSound = engine::AudioClip::Load("Audio/eating sound");
    drinkingSound = engine::AudioClip::Load("Audio/drinking juice sound");
}

// The base update is not called, so its frame counter plays no part here. The vessel is dealt with
// before the chewing check, so it is let go even in the middle of a chew.
void IECharacterMouth::IEUpdate() {
    // The main ground takes a released object without re-parenting it: a vessel put down
    // after drinking would otherwise stay a part of the character and travel with it.
    if (drunk && (drunk->Parent() != this || !drunk->IsSelected())) {
        // A vessel that already has another parent is only forgotten; one still attached but no
        // longer selected is detached first, so a new owner's parenting is never undone.
        if (drunk->Parent() == this) drunk->SetParent(nullptr, nullptr);
        drunk.reset();
    }
    // Chewing owns the mouth: the eaten food is parked out of reach for a frame before its
    // glide brings it in, and that frame must not cut the first open setting short.
    if (chewing.IsRunning()) return;
    if (!iObj || !IsOverlapAABB(iObj.get())) OpenMouth(false);
}

void IECharacterMouth::OnMouthHover(IObject* hovering) {
    const int kind = hovering->id;
    // Other kinds return before iObj is touched, so the object already being tracked keeps the
    // mouth open.
    if (!IsEaten(kind) && !IsVessel(kind)) return;
    iObj = hovering;
    OpenMouth(true);
    auto* vessel = IsVessel(kind) ? dynamic_cast<IODrinkingObject*>(hovering) : nullptr;
    // A vessel already drunk from still opens the mouth above, but it is neither attached nor
    // animated again.
    if (vessel == nullptr || vessel->drank) return;
    vessel->node()->SetRotation(DRINK_TILT);
    if (auto* sprite = vessel->GetComponent<engine::SpriteRenderer>())
        sprite->sortingOrder = DRINK_SORTING_ORDER;
    HandleInteractee(vessel);
    // Remembered only after HandleInteractee has made the mouth its parent, because IEUpdate
    // compares that parent to decide when to let go.
    drunk = vessel;
    vessel->PlayAnim1();
    PlaySound(drinkingSound.get(), true, false);
}

bool IECharacterMouth::OnHandleInteractee(IObject* interactee) {
    if (!IsEaten(interactee->id)) return false;
    StartRoutine(Eat());
    // The handle is kept so that IEUpdate leaves the mouth alone until the chewing ends.
    chewing = StartRoutine(MouthAnim());
    HandleInteractee(interactee);
    if (auto* simple = dynamic_cast<IOSimple*>(interactee)) simple->OnTrashed();
    PlaySound(eatingSound.get(), true, false);
    return true;
}

void IECharacterMouth::OnDrinkableHover(IObject* entity) {
    if (IsVessel(entity->id)) OpenMouth(true);
}

void IECharacterMouth::HandleInteractee(IObject* interactee) {
    interactee->SetParent(this, nullptr);
    // Measured after the re-parenting, from the world position: the object keeps its sideways
    // offset from the mouth, while localY and localZ fix the other two axes.
    const float x = node()->InverseTransformPoint(interactee->Position()).x;
    // The placement curve depends on whether the object's bottom edge is below the mouth's top
    // edge at the moment of release.
    interactee->MoveTo({x, localY, localZ},
                       Library::LerpFunction::GetPlacementFunction(interactee->Bottom() < Top()),
                       true);
}

engine::Routine IECharacterMouth::MouthAnim() {
    engine::RoutineHandle flip;
    // 32-bit steps, as the chewing is timed: seven settings, at 0, 0.2, …, 1.2 s.
    for (float i = 0.0f; i < CHEW_TIME; i += CHEW_STEP) {
        // The flip started by the previous setting falls due in this same frame; it is
        // settled first, whatever order the routines resume in, so the mouth alternates.
        if (flip.IsRunning()) {
            StopRoutine(flip);
            // The stopped routine never reached its own flip, so it is made here. Either way
            // isEating changes once per step: entering with true gives closed at 0 s, open at 0.2
            // s, closed at 0.4 s.
            isEating = !isEating;
        }
        OpenMouth(!isEating);
        flip = StartRoutine(SetBool());
        co_await engine::Seconds{CHEW_STEP};
    }
    // The last setting's flip falls due just as the loop ends, at about 1.4 s. Left running, it
    // could turn isEating false after the reset below and the next chew would start on the
    // opposite setting.
    if (flip.IsRunning()) StopRoutine(flip);
    isEating = true;
    OpenMouth(false);
}

engine::Routine IECharacterMouth::SetBool() {
    co_await engine::Seconds{CHEW_STEP};
    isEating = !isEating;
}

void IECharacterMouth::VisitFields(engine::FieldVisitor& v) {
    IEMouth::VisitFields(v);
    v.Field("localY", localY);
    v.Field("localZ", localZ);
}

void IECharacterMouth::DumpState(nlohmann::json& out) const {
    IEMouth::DumpState(out);
    out["isEating"] = isEating;
    out["iObj"] = iObj ? iObj->node()->name : std::string();
}

}  // namespace Core::Enitites::Character
