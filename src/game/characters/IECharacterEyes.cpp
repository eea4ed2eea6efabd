/*
 * Specialises the shelf to hold a single pair of glasses. A release is checked for kind and then
 * for a free place before the shelf's placement runs, and drawing order is set on attachment.
 */
#include "game/characters/IECharacterEyes.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/characters/IEHead.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IECharacterEyes, "IECharacterEyes")

namespace Core::Enitites::Character {

void IECharacterEyes::Init() {
    IEShelf::Init();
    placementRange = 0.0f;
}

bool IECharacterEyes::OnHandleInteractee(IObject* interactee) {
    if (interactee->id != ID_Supermarket::EYEGLASS) return false;
    engine::Log::Info(interactee->node()->name + "/////////////////*******" +
                      std::to_string(node()->childCount()));
    // Any child node counts as worn, so a second pair is refused before it is moved.
    if (node()->childCount() > 0) return false;
    HandleInteractee(interactee);
    return true;
}

void IECharacterEyes::OnChildAttached(IEntity* child) {
    IEShelf::OnChildAttached(child);
    if (auto* worn = dynamic_cast<IObject*>(child)) RaiseWorn(worn, WORN_SORTING_ORDER);
}

}  // namespace Core::Enitites::Character
