/*
 * Adapts the common good through start-up and taps. Each start-up runs its parent's first and then
 * overwrites the kind, because the parent writes its own. The candle steps an index through its
 * picture list and saves that index, while instruments, clocks and toys play the animator state
 * "anim0". A toy can also copy itself through a delayed routine that runs on the toy.
 */
#include "game/supermarket/object/IOPlainGoods.h"

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOBag, "IOBag")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOBlanket, "IOBlanket")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOBrush, "IOBrush")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOCandle, "IOCandle")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOMusicalInstrument, "IOMusicalInstrument")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOClock, "IOClock")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOEyeGlass, "IOEyeGlass")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOToys, "IOToys")

namespace SuperMarket::Object {

using Core::ID_Supermarket;

void IOBag::Init() {
    IOSObject::Init();
    id = ID_Supermarket::BAG;
    // The base start-up puts BAG_CONTAINER into the filter, so it can be taken out only
    // afterwards.
    onReleaseFilter.RemoveInteractors({ID_Supermarket::BAG_CONTAINER});
    // The base sets this only for a good with a sorting group; a bag counts as a container without
    // one too.
    isContainer = true;
}

void IOBlanket::Init() {
    IOSObject::Init();
    id = ID_Supermarket::BLANKET;
}

void IOBrush::Init() {
    IOSObject::Init();
    id = ID_Supermarket::BRUSH;
    onReleaseFilter.AddInteractors({ID_Supermarket::BRUSH_CONTAINER});
}

// --- candle -----------------------------------------------------------------------------------

void IOCandle::Init() {
    IOSObject::Init();
    id = ID_Supermarket::CANDLE;
    if (sprites.empty()) {
        LogSceneProblem("no sprites; a tap keeps the picture and only sounds");
    } else if (currentSprite < 0 || currentSprite >= static_cast<int>(sprites.size())) {
        // A tap relies on a valid index: with -5 and three pictures, (-5 + 1) % 3 is -1 in C++,
        // which would read outside the list.
        LogSceneProblem("currentSprite " + std::to_string(currentSprite) +
                        " is not one of its sprites; starting at 0");
        currentSprite = 0;
    }
    if (!tapClip) LogSceneProblem("no tapClip; a tap is silent");
}

bool IOCandle::OnTap(engine::Vector2, int) {
    if (!sprites.empty()) {
        // The remainder wraps the index: with three pictures, 2 becomes 3 % 3 = 0.
        currentSprite = (currentSprite + 1) % static_cast<int>(sprites.size());
        // An empty entry still uses up a step, but the former picture stays on show.
        if (spriteRenderer && sprites[currentSprite])
            spriteRenderer->sprite = sprites[currentSprite];
    }
    PlaySound(tapClip.get(), true, false);
    ++placeChanges;
    return true;
}

void IOCandle::KeepState(nlohmann::json& out) const {
    IOSObject::KeepState(out);
    out["picture"] = currentSprite;
}

void IOCandle::RestoreState(const nlohmann::json& in) {
    IOSObject::RestoreState(in);
    const auto it = in.find("picture");
    // State without a usable picture number leaves the candle as it is.
    if (it == in.end() || !it->is_number_integer()) return;
    const int picture = it->get<int>();
    // The saved index is checked against the present list, which may be shorter than when it was
    // saved: 3 is ignored when there are three pictures.
    if (picture < 0 || picture >= static_cast<int>(sprites.size())) return;
    currentSprite = picture;
    if (spriteRenderer && sprites[currentSprite]) spriteRenderer->sprite = sprites[currentSprite];
}

void IOCandle::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "sprites", sprites);
    v.Field("currentSprite", currentSprite);
}

void IOCandle::DumpState(nlohmann::json& out) const {
    IOSObject::DumpState(out);
    out["currentSprite"] = currentSprite;
}

// --- instruments and clocks -------------------------------------------------------------------

void IOMusicalInstrument::Init() {
    IOSObject::Init();
    id = ID_Supermarket::MUSICAL_iNSTRUMENT;
    animator = GetComponent<engine::Animator>();
    if (!animator)
        LogSceneProblem("no Animator; a tap does nothing");
    else if (!tapClip)
        LogSceneProblem("no tapClip; a tap only plays the animation");
}

bool IOMusicalInstrument::OnTap(engine::Vector2, int) {
    if (animator) {
        animator->Play("anim0");
        PlaySound(tapClip.get(), true, false);
    }
    return true;
}

void IOClock::Init() {
    IOMusicalInstrument::Init();
    id = ID_Supermarket::CLOCK;
}

// --- eyeglasses -------------------------------------------------------------------------------

void IOEyeGlass::Init() {
    IOSObject::Init();
    id = ID_Supermarket::EYEGLASS;
}

void IOEyeGlass::OnSelected() {
    IOSObject::OnSelected();
    if (spriteRenderer) spriteRenderer->sortingOrder = 0;
}

// --- toys -------------------------------------------------------------------------------------

void IOToys::Init() {
    IOSObject::Init();
    id = ID_Supermarket::TOY;
    onReleaseFilter.AddInteractors({ID_Supermarket::GIFTPAPER});
    animator = GetComponentInChildren<engine::Animator>(true);
    if (!animator) LogSceneProblem("no Animator; taps pass through it");
    tapClip = engine::AudioClip::Load("Audio/gift wrap sound");
}

bool IOToys::OnTap(engine::Vector2, int) {
    if (!animator) return false;
    animator->Play("anim0");
    PlaySound(tapClip.get(), true, false);
    return true;
}

void IOToys::CreateToyFunc() {
    // The routine runs on the toy itself, so a call on an inactive or disabled toy does nothing.
    if (isActiveAndEnabled()) StartRoutine(CopyRoutine());
}

engine::Routine IOToys::CopyRoutine() {
    co_await engine::Seconds{COPY_DELAY};
    engine::Node* copy = engine::Instantiate(node(), initPos, 0.0f, origParent.get());
    if (copy == nullptr) co_return;
    copy->name = node()->name;
    // Copies of copies share one source: if B was made from A, a copy of B also records A. A toy
    // that has no source, or whose source is gone, records itself.
    if (auto* toy = copy->GetComponent<Core::Enitites::IObject>())
        toy->madeFrom = madeFrom ? madeFrom.get() : node();
}

}  // namespace SuperMarket::Object
