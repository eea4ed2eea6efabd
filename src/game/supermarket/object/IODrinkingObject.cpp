/*
 * Keeps a vessel's full or empty state together with its animations. PlayAnim0 fills and PlayAnim1
 * empties; both set the flag at once, without waiting for the animation. Drinking also marks an
 * active vessel as tilted until a delayed call puts it upright, and OnDisable finishes that early
 * if the vessel is switched off. Hovering passes the vessel to TellMouth. Cups and glasses add
 * their kind and take the animator from their own node.
 */
#include "game/supermarket/object/IODrinkingObject.h"

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "engine/ui/UIActions.h"
#include "game/core/ID.h"
#include "game/supermarket/object/IOEatable.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IODrinkingObject, "IODrinkingObject")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOCup, "IOCup")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOGlass, "IOGlass")

namespace {
// Filling and drinking bind from scene data too ("IOCup.PlayAnim0" on a button): a fill button
// in a scene without the drinks machine.
[[maybe_unused]] const bool vesselActionsBound = [] {
    // One handler body serves all three names because it casts to the shared base; a component
    // that is not a vessel is left alone.
    for (const char* type : {"IODrinkingObject", "IOCup", "IOGlass"}) {
        engine::UIActions::Register(
            type, "PlayAnim0", [](engine::Component* c, const std::string&) {
                if (auto* v = dynamic_cast<SuperMarket::Object::IODrinkingObject*>(c))
                    v->PlayAnim0();
            });
        engine::UIActions::Register(
            type, "PlayAnim1", [](engine::Component* c, const std::string&) {
                if (auto* v = dynamic_cast<SuperMarket::Object::IODrinkingObject*>(c))
                    v->PlayAnim1();
            });
    }
    return true;
}();
}  // namespace

namespace SuperMarket::Object {

using Core::ID_Supermarket;

void IODrinkingObject::Init() {
    IOSObject::Init();
    onReleaseFilter.AddInteractors({ID_Supermarket::CHARACTER_MOUTH});
    rot = node()->rotation();
    drank = true;
}

void IODrinkingObject::PlayState(const char* state) {
    // An unknown state is reported by the animator itself.
    if (animator) animator->Play(state);
}

void IODrinkingObject::PlayAnim0() {
    drank = false;
    ++placeChanges;
    PlayState("anim0");
}

void IODrinkingObject::PlayAnim1() {
    drank = true;
    ++placeChanges;
    PlayState("anim1");
    // The delayed call is used only while active; a switched-off vessel is turned upright at once
    // and is not marked as tilted.
    if (isActiveAndEnabled()) {
        tilted_ = true;
        LateExec(
            [this] {
                node()->SetRotation(rot);
                tilted_ = false;
            },
            engine::Seconds{UPRIGHT_DELAY});
    } else {
        node()->SetRotation(rot);
    }
}

void IODrinkingObject::KeepState(nlohmann::json& out) const {
    IOSObject::KeepState(out);
    out["full"] = !drank;
}

void IODrinkingObject::RestoreState(const nlohmann::json& in) {
    IOSObject::RestoreState(in);
    const auto it = in.find("full");
    // Nothing is replayed when the state already matches. A kept `full` of true on an empty vessel
    // sets `drank` to false and shows the end of "anim0".
    if (it == in.end() || !it->is_boolean() || it->get<bool>() == !drank) return;
    drank = !it->get<bool>();
    if (animator) animator->PlayToEnd(drank ? "anim1" : "anim0");
}

void IODrinkingObject::OnDisable() {
    if (tilted_) {
        tilted_ = false;
        // Does the delayed call's work here, so the vessel is not left leaning when that call is
        // cut off.
        node()->SetRotation(rot);
    }
    IOSObject::OnDisable();
}

bool IODrinkingObject::IsAtRest() const {
    return !tilted_ && IOSObject::IsAtRest();
}

bool IODrinkingObject::OnHover(Core::Enitites::IEntity* interactor) {
    TellMouth(interactor, this);
    return IOSObject::OnHover(interactor);
}

void IODrinkingObject::TakeOwnAnimator() {
    // Overwrites any animator set in scene data; the plain vessel does not call this and keeps the
    // one it was given.
    animator = GetComponent<engine::Animator>();
    if (!animator) LogSceneProblem("no Animator; filling and drinking show no animation");
}

void IODrinkingObject::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "animator", animator);
}

void IODrinkingObject::DumpState(nlohmann::json& out) const {
    IOSObject::DumpState(out);
    out["drank"] = drank;
}

void IOCup::Init() {
    IODrinkingObject::Init();
    id = ID_Supermarket::CUP;
    TakeOwnAnimator();
}

void IOGlass::Init() {
    IODrinkingObject::Init();
    id = ID_Supermarket::GLASS;
    TakeOwnAnimator();
}

}  // namespace SuperMarket::Object
