/*
 * Lets a character's neck hold one piece of clothing, on top of the shelf's start-up and
 * attachment. A released object is checked for kind and for a free neck, then parented and moved
 * to the centre at the offsets the piece carries. Drawing order is set on attachment, apart from
 * that release path.
 */
#include "game/characters/IECharacterNeck.h"

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/characters/IEHead.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/library/LerpFunction.h"
#include "game/supermarket/object/IOClothes.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IECharacterNeck, "IECharacterNeck")

namespace Core::Enitites::Character {

using SuperMarket::Object::IOClothes;

void IECharacterNeck::Init() {
    IEShelf::Init();
    placementRange = 0.0f;
}

bool IECharacterNeck::OnHandleInteractee(IObject* interactee) {
    if (interactee->id != ID_Supermarket::CLOTHES) return false;
    // Any child node makes the neck count as occupied, whether or not it is clothing.
    if (node()->childCount() > 0) return false;
    HandleInteractee(interactee);
    return true;
}

float IECharacterNeck::PlacementY(IObject* interactee) {
    const auto* clothes = dynamic_cast<IOClothes*>(interactee);
    return localY + (clothes != nullptr ? clothes->wornY : 0.0f);
}

void IECharacterNeck::HandleInteractee(IObject* interactee) {
    const auto* clothes = dynamic_cast<IOClothes*>(interactee);
    interactee->SetParent(this, nullptr);
    const engine::Vector3 target(0.0f, PlacementY(interactee),
                                 localZ + (clothes != nullptr ? clothes->wornZ : 0.0f));
    // The movement curve depends on whether the piece's bottom is below the neck's top when it is
    // released.
    interactee->MoveTo(
        target, Library::LerpFunction::GetPlacementFunction(interactee->Bottom() < Top()), true);
    if (clothes != nullptr && !clothes->acceptSound)
        PlaySound(acceptInterateeSound.get(), true, false);
}

void IECharacterNeck::OnChildAttached(IEntity* child) {
    IEShelf::OnChildAttached(child);
    if (auto* clothes = dynamic_cast<IOClothes*>(child))
        RaiseWorn(clothes, clothes->wornSortingOrder);
}

}  // namespace Core::Enitites::Character
