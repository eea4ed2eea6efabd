/*
 * Lets a good be released onto a character's mouth and announces it to a mouth it hovers over,
 * before the base class decides the hover result.
 */
#include "game/supermarket/object/IOEatable.h"

#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/supermarket/object/MouthHoverHook.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOEatable, "IOEatable")

namespace SuperMarket::Object {

using Core::ID_Supermarket;

void TellMouth(Core::Enitites::IEntity* interactor, Core::Enitites::IObject* iObj) {
    // `interactor` must not be null. An entity of the mouth kind without the hook is skipped too.
    if (interactor->id != ID_Supermarket::CHARACTER_MOUTH) return;
    if (auto* mouth = dynamic_cast<MouthHoverHook*>(interactor)) mouth->OnMouthHover(iObj);
}

void IOEatable::Init() {
    IOSObject::Init();
    onReleaseFilter.AddInteractors({ID_Supermarket::CHARACTER_MOUTH});
}

bool IOEatable::OnHover(Core::Enitites::IEntity* interactor) {
    TellMouth(interactor, this);
    return IOSObject::OnHover(interactor);
}

}  // namespace SuperMarket::Object
