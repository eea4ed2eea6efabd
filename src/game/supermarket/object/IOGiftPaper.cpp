/*
 * Turns a good released on the paper into a gift box through two chained routines.
 * OnHandleInteractee takes the good, locks both objects against touch and starts WrapRoutine,
 * which trashes the good after the delay and hands over to FadeRoutine; at full fade the box is
 * created and the paper trashes itself. The flag `wrapping` spans the whole run: it keeps a second
 * good out and tells OnDisable whether there is anything to undo.
 */
#include "game/supermarket/object/IOGiftPaper.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/scene/Serialization.h"
#include "game/core/ID.h"
#include "game/library/LerpFunction.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOGiftPaper, "IOGiftPaper")

namespace SuperMarket::Object {

using Core::ID_Supermarket;
using Core::Enitites::IObject;
using engine::Vector3;

namespace {

void SetTouchable(IObject* object, bool touchable) {
    if (object == nullptr) return;
    if (auto* touch = object->TouchCollider()) touch->SetEnabled(touchable);
}

}  // namespace

void IOGiftPaper::Init() {
    id = ID_Supermarket::GIFTPAPER;
    onReleaseFilter.AddInteractors(
        {ID_Supermarket::GROUND, ID_Supermarket::CHAIR, ID_Supermarket::WALL,
         ID_Supermarket::GROUNDSURFACE, ID_Supermarket::CHARACTER_HAND,
         ID_Supermarket::TROLLY_CONTAINER, ID_Supermarket::GIFTPAPERSTAND});
    // The base Init is not run, so this call is also what fills spriteRenderer. The rested pose
    // goes in first, which makes it pose 1, the one a pick-up restores; sprite2 is then the
    // straight picture.
    touchColliderGiftPaper =
        SetUpPoses(restedGiftPaper.get(), "restedGiftPaper", "RestedGiftPaperCollider",
                   straightGiftPaper.get(), "straightGiftPaper", "StraightGiftPaperCollider");
    RestedGiftPaperCollider = Collider1;
    StraightGiftPaperCollider = Collider2;
    initPos = node()->position();
    origParent = node()->parent();
    tapClip = engine::AudioClip::Load("Audio/gift wrap sound");
    if (!GiftBox) LogSceneProblem("no GiftBox template; wrapping leaves no gift box");
    if (!PoofAnim || PoofAnim->GetComponent<engine::Animator>() == nullptr)
        LogSceneProblem("no PoofAnim with an Animator; wrapping shows no puff");
}

void IOGiftPaper::OnSelected() {
    IOSObject::OnSelected();
    if (auto* body = MainCollider()) body->SetEnabled(true);
}

bool IOGiftPaper::OnHandleInteractee(IObject* interactee) {
    if (wrapping) return false;
    // With the paper spanning 0 to 0.2, a good from -0.1 to 0.5 has its middle at 0.2 and is
    // taken; one from -0.5 to 0.3 has it at -0.1 and is refused.
    auto* good = dynamic_cast<IOSObject*>(interactee);
    // A good let go on the paper (its bottom a little below the paper's, which lies flat and
    // thin) is wrapped too; only one that hangs mostly below the paper is refused.
    if (good == nullptr || (interactee->Bottom() + interactee->Top()) / 2.0f < Bottom())
        return false;
    // Measured before the reparenting and the move, while the good is still where it was let go.
    const bool releasedLow = interactee->Bottom() < Top();
    interactee->SetParent(this, nullptr);
    // Read after SetParent, so x is in the paper's space: the good keeps its place along the paper
    // and only y and z are drawn to the set values.
    const float x = interactee->LocalPosition().x;
    interactee->MoveTo(Vector3(x, localY, localZ),
                       Library::LerpFunction::GetPlacementFunction(releasedLow), true);
    SetTouchable(interactee, false);
    SetTouchable(this, false);
    wrapping = true;
    wrappedGood = good;
    StartRoutine(WrapRoutine(good));
    return true;
}

engine::Routine IOGiftPaper::WrapRoutine(engine::Ref<IOSObject> good) {
    co_await engine::Seconds{WRAP_DELAY};
    // Cleared once the wait is over, so a fade cut short later leaves the already trashed good
    // alone.
    wrappedGood = nullptr;
    if (good) {
        // Undoes the lock from OnHandleInteractee, so the good can be touched when it comes back.
        SetTouchable(good.get(), true);
        good->OnTrashed();
    }
    PlayPoof();
    PlaySound(tapClip.get(), true, false);
    if (spriteRenderer) {
        StartRoutine(FadeRoutine(spriteRenderer, FADE_TIME));
    } else {
        // Nothing can fade without a renderer, so the closing steps of FadeRoutine are done here
        // at once.
        CreateGiftBox();
        wrapping = false;
        OnTrashed();
    }
}

engine::Routine IOGiftPaper::FadeRoutine(engine::Ref<engine::SpriteRenderer> renderer,
                                         float duration) {
    float progress = 0.0f;
    const engine::Color c0 = renderer->color;
    // An opaque paper starts at alpha 1 and ends at 0; after half the duration Lerp gives 0.5.
    const engine::Color c1(c0.r, c0.g, c0.b, c0.a - 1.0f);
    while (progress <= duration) {
        progress += engine::Time::deltaTime;
        // The clamp catches an overshooting last step: 1.02 s of 1 s gives t = 1, so the block
        // below finishes the wrapping before the loop condition is tested again.
        const float t = std::min(1.0f, std::max(0.0f, progress / duration));
        if (renderer) renderer->color = engine::Color::Lerp(c0, c1, t);
        if (t >= 1.0f) {
            // Once only: a sum landing exactly on the duration must not make a second box.
            CreateGiftBox();
            // Resets the look for the paper's return. It does not flash up opaque, because
            // OnTrashed hides the node before the routine next yields.
            if (renderer) {
                if (sprite2) renderer->sprite = sprite2;
                renderer->color = engine::Color(c0.r, c0.g, c0.b, 1.0f);
            }
            // Must come before OnTrashed: hiding the node with the flag still set would make
            // OnDisable treat a finished wrapping as one cut short.
            wrapping = false;
            OnTrashed();
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

void IOGiftPaper::CreateGiftBox() {
    if (!GiftBox) return;
    // Uses the paper's current parent and, below, its local position, so it has to run before
    // OnTrashed parks the paper.
    engine::Node* box =
        engine::Instantiate(GiftBox.get(), GiftBox->position(), 0.0f, node()->parent());
    if (box == nullptr) return;
    box->name = GiftBox->name;
    box->SetLocalPosition(node()->localPosition());
    box->SetActive(true);
    // Settled like every placed object, so a box taller or shorter than the paper stands on
    // what the paper lay on instead of floating or sinking into it.
    if (auto* object = box->GetComponent<IObject>()) {
        object->madeFrom = GiftBox;
        object->OnReleased();
    }
}

void IOGiftPaper::PlayPoof() {
    if (!PoofAnim) return;
    if (auto* animator = PoofAnim->GetComponent<engine::Animator>()) animator->Play("anim0");
}

// Unlike the base, this does not consult `cannotGoInDustBin`; the return is requested every time.
bool IOGiftPaper::OnTrashed() {
    OnConsume();
    StartReturn();
    SetTouchable(this, true);
    return true;
}

void IOGiftPaper::OnDisable() {
    if (wrapping) {
        wrapping = false;
        // During the fade wrappedGood is already null, which SetTouchable ignores, so only the
        // paper is restored then.
        SetTouchable(wrappedGood.get(), true);
        wrappedGood = nullptr;
        SetTouchable(this, true);
        if (spriteRenderer) spriteRenderer->color.a = 1.0f;
    }
    IOSObject::OnDisable();
}

void IOGiftPaper::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "straightGiftPaper", straightGiftPaper);
    engine::Visit(v, "restedGiftPaper", restedGiftPaper);
    engine::Visit(v, "PoofAnim", PoofAnim);
    v.Field("localY", localY);
    v.Field("localZ", localZ);
    engine::Visit(v, "GiftBox", GiftBox);
}

void IOGiftPaper::DumpState(nlohmann::json& out) const {
    IOSObject::DumpState(out);
    out["wrapping"] = wrapping;
}

}  // namespace SuperMarket::Object
