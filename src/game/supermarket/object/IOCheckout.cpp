/*
 * Runs the checkout's belt, card terminal and cash machine. Goods handed to the belt hang on one
 * holder node and are listed; each frame the holder shifts left, and whatever has passed an end is
 * unhooked, unlisted and sent falling. The terminal draws a random price on a tap and writes it to
 * its text. The cash machine plays its animation on a tap and can copy a banknote template into
 * its slot, releasing the copy after a short wait.
 */
#include "game/supermarket/object/IOCheckout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Random.h"
#include "engine/ui/UIActions.h"
#include "game/core/ID.h"
#include "game/library/EasingFunction.h"
#include "game/library/LerpFunction.h"
#include "game/supermarket/entity/IECounterMachines.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOConveyorBelt, "IOConveyorBelt")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOPaymentMachine, "IOPaymentMachine")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOATM, "IOATM")

namespace {
// The dispenser binds from scene data ("IOATM.GenerateMoney" on a button or an event).
[[maybe_unused]] const bool atmActionsBound = [] {
    engine::UIActions::Bind("IOATM", "GenerateMoney", &SuperMarket::Object::IOATM::GenerateMoney);
    return true;
}();
}  // namespace

namespace SuperMarket::Object {

using Core::ID_Supermarket;
using Core::Enitites::IObject;
using engine::Vector3;
using Library::EasingFunction;
using Library::LerpFunction;

// --- belt -------------------------------------------------------------------------------------

void IOConveyorBelt::Init() {
    id = ID_Supermarket::CONVEYOR_BELT;
    // The belt stays where the scene put it: it is never released like a loose object.
    isStatic = true;
    minBottom = Bottom();
    if (!contents) {
        engine::Log::Error(Describe() + " at " + node()->Path() +
                           ": no contents holder; one is made for the goods it carries");
        contents = engine::Node::Create("Contents", node());
    }
    // Local x 0 is the zero point of the travel that KeepState writes. RestoreState has to come
    // later, or this line would wipe the restored x.
    contents->SetLocalPosition(Vector3(0.0f, 0.0f, -0.01f));
    // Room for the goods of a busy checkout, so carrying them never allocates.
    list.reserve(32);
    // Collected before the loop, because AddIObject changes the parents of the very objects being
    // searched for.
    const std::vector<IObject*> present = contents->GetComponentsInChildren<IObject>();
    movingBelt = GetComponentInChildren<Entity::IEMovingConveyorBelt>();
    slideClip = engine::AudioClip::Load("Audio/escalator");
    for (IObject* o : present)
        AddIObject(o);
    // Turns the scene's offset into a world height: an offset of 0.2 on a belt whose top is at 1.5
    // gives 1.7. Running Init twice would add the top twice.
    level += Top();
    if (!releasedClip) releasedClip = engine::AudioClip::Load("Audio/drop");
}

void IOConveyorBelt::IUpdate() {
    // The step is per frame and not scaled by time, so the speed follows the frame rate: 60 frames
    // a second give 60 * 0.05 = 3 units a second.
    if (isOn) MoveBelt(BELT_STEP);
}

void IOConveyorBelt::AddIObject(IObject* obj) {
    obj->SetParent(this, contents.get());
    const Vector3 p = obj->LocalPosition();
    obj->LocalPosition(Vector3(p.x, p.y, -0.1f));
    // Keeps one entry per good even when it is handed over again or OnChildAttached has already
    // listed it.
    if (std::find(list.begin(), list.end(), obj) == list.end()) list.emplace_back(obj);
    PlaySound(slideClip.get(), false, false);
}

bool IOConveyorBelt::OnHandleInteractee(IObject* interactee) {
    // Characters and chairs are not listed here, so the belt does not carry them. With minBottom
    // at -2, one released with its bottom at -1.5 is bounced down to -2, while one at -2 or lower
    // is refused.
    if (interactee->id == ID_Supermarket::CHARACTER || interactee->id == ID_Supermarket::CHAIR) {
        if (interactee->Bottom() <= minBottom) return false;
        interactee->MoveTo(interactee->PositionAfterSettingBottom(minBottom),
                           LerpFunction::GetLerpFunction(EasingFunction::EaseOutBounce, 0.03f));
        return true;
    }
    AddIObject(interactee);
    interactee->MoveTo(interactee->PositionAfterSettingBottom(level),
                       LerpFunction::GetLerpFunction(EasingFunction::Linear, 0.1f));
    PlaySound(slideClip.get(), true, false);
    return true;
}

void IOConveyorBelt::MoveBelt(float dx) {
    contents->SetPosition(contents->position() - Vector3(dx, 0.0f, 0.0f));
    if (movingBelt) movingBelt->Move(dx);
    // The end check runs last so that it sees the shifted positions.
    BeltMoved();
}

void IOConveyorBelt::BeltMoved() {
    const float left = Left(), right = Right();
    // The index moves on only when a good stays; after an erase the next good has slid into the
    // same slot.
    for (size_t i = 0; i < list.size();) {
        IObject* good = list[i].get();
        // Gone from the scene, or picked up off the belt.
        if (good == nullptr || good->Parent() != this) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The whole good must be past the end, not just its middle. With the belt's left end at
        // -4, it drops once its right edge is below -4.2; with the right end at 4, once its left
        // edge is above 4.2.
        const bool offLeft = good->Right() < left - END_MARGIN;
        const bool offRight = good->Left() > right + END_MARGIN;
        if (!offLeft && !offRight) {
            ++i;
            continue;
        }
        // Unhooked before the move starts, so the holder's next shift no longer drags it along
        // while it falls.
        good->SetParent(nullptr, nullptr);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        const float beltZ = node()->position().z;
        Vector3 target = good->PositionAfterSettingBottom(offLeft ? level : minBottom + 0.3f);
        target.z = offLeft ? beltZ - 0.1f : beltZ + 0.1f;
        LerpFunction drop = LerpFunction::GetLerpFunction(EasingFunction::EaseOutBounce, 0.05f);
        drop.OnFinish = &IOConveyorBelt::OnLanded;
        good->MoveTo(target, std::move(drop));
    }
}

void IOConveyorBelt::OnChildAttached(Core::Enitites::IEntity* child) {
    IObject::OnChildAttached(child);
    // Children that are not objects are passed over. A good listed here keeps the depth it arrived
    // with, unlike one that goes through AddIObject.
    auto* good = dynamic_cast<IObject*>(child);
    if (good != nullptr && std::find(list.begin(), list.end(), good) == list.end())
        list.emplace_back(good);
}

void IOConveyorBelt::KeepState(nlohmann::json& out) const {
    IObject::KeepState(out);
    // Forty steps of 0.05 from the start leave -2 here.
    if (contents) out["travel"] = contents->localPosition().x;
}

void IOConveyorBelt::RestoreState(const nlohmann::json& in) {
    IObject::RestoreState(in);
    const auto it = in.find("travel");
    // Without a usable number the holder stays where it is. Only x is replaced, so the y and z
    // from Init survive.
    if (!contents || it == in.end() || !it->is_number()) return;
    const float x = it->get<float>();
    if (!std::isfinite(x)) return;
    Vector3 p = contents->localPosition();
    p.x = x;
    contents->SetLocalPosition(p);
}

void IOConveyorBelt::OnLanded(IObject* obj) {
    obj->OnReleased();
}

void IOConveyorBelt::VisitFields(engine::FieldVisitor& v) {
    IObject::VisitFields(v);
    v.Field("level", level);
    engine::Visit(v, "contents", contents);
    v.Field("isOn", isOn);
}

void IOConveyorBelt::DumpState(nlohmann::json& out) const {
    IObject::DumpState(out);
    out["carried"] = list.size();
    out["level"] = level;
}

// --- card terminal ----------------------------------------------------------------------------

void IOPaymentMachine::Init() {
    IOSObject::Init();
    tapClip = engine::AudioClip::Load("Audio/cash machine");
    if (!numberText) LogSceneProblem("no numberText; a tap sounds but shows no price");
}

bool IOPaymentMachine::OnTap(engine::Vector2, int) {
    // The + 1 lets MAX_PRICE itself come up.
    price_ = engine::Random::Range(MIN_PRICE, MAX_PRICE + 1);
    ShowPrice();
    PlaySound(tapClip.get(), true, false);
    ++placeChanges;
    return true;
}

void IOPaymentMachine::ShowPrice() {
    if (numberText) numberText->text = "$" + std::to_string(price_) + ".00";
}

void IOPaymentMachine::KeepState(nlohmann::json& out) const {
    IOSObject::KeepState(out);
    // Zero means that no price has been set yet; it cannot be a real one, as MIN_PRICE is 1.
    if (price_ != 0) out["price"] = price_;
}

void IOPaymentMachine::RestoreState(const nlohmann::json& in) {
    IOSObject::RestoreState(in);
    const auto it = in.find("price");
    if (it == in.end() || !it->is_number_integer()) return;
    const int price = it->get<int>();
    // A kept price of 0 or 1001 is ignored and the display is left alone.
    if (price < MIN_PRICE || price > MAX_PRICE) return;
    price_ = price;
    ShowPrice();
}

void IOPaymentMachine::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "numberText", numberText);
}

void IOPaymentMachine::DumpState(nlohmann::json& out) const {
    IOSObject::DumpState(out);
    out["price"] = price_;
}

// --- cash machine -----------------------------------------------------------------------------

void IOATM::Init() {
    IOSObject::Init();
    isStatic = true;
    animator = GetComponent<engine::Animator>();
    tapClip = engine::AudioClip::Load("Audio/atm machine");
    if (!animator) LogSceneProblem("no Animator; taps pass through it");
    if (!moneyGO) LogSceneProblem("no moneyGO banknote template; it dispenses nothing");
    if (!Spawnpoint) LogSceneProblem("no Spawnpoint; banknotes appear at the machine itself");
}

bool IOATM::OnTap(engine::Vector2, int) {
    if (!animator) return false;
    animator->Play("anim0");
    PlaySound(tapClip.get(), true, false);
    // Zero still dispenses, through a zero-length wait; only a negative value turns it off.
    if (moneyAfterTap >= 0.0f)
        LateExec([this] { GenerateMoney(); }, engine::Seconds{moneyAfterTap});
    return true;
}

void IOATM::GenerateMoney() {
    if (!moneyGO) return;
    // Without a Spawnpoint the machine's own node is both the place and the parent of the note.
    engine::Node* slot = Spawnpoint ? Spawnpoint.get() : node();
    engine::Node* copy = engine::Instantiate(moneyGO.get(), slot->position(), 0.0f, slot);
    if (copy == nullptr) return;
    copy->name = "Money";
    // A template kept hidden in the scene gives a hidden copy: it wakes here, in the slot.
    copy->SetActive(true);
    engine::Ref<IOSObject> note = copy->GetComponent<IOSObject>();
    if (!note) {
        LogSceneProblem(
            "moneyGO has no supermarket good on it; the banknote cannot be played with");
        return;
    }
    note->madeFrom = moneyGO;
    // The note is captured as a Ref and tested again, since it may be gone by the end of the
    // delay.
    auto fall = [note] {
        if (note) note->OnReleased();
    };
    // Bound actions can call this on a switched-off machine; the note then drops at once instead
    // of relying on a delayed call.
    if (isActiveAndEnabled())
        LateExec(fall, engine::Seconds{MONEY_DROP_DELAY});
    else
        fall();
}

void IOATM::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "moneyGO", moneyGO);
    engine::Visit(v, "Spawnpoint", Spawnpoint);
    v.Field("moneyAfterTap", moneyAfterTap);
}

}  // namespace SuperMarket::Object
