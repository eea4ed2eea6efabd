/*
 * Narrows the shelf to one hat that is allowed on a head. The checks run from kind and permission
 * to a free place, and only then does the shelf's placement move the hat; attachment sets its
 * drawing order.
 */
#include "game/characters/IEHead.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/render/Sprite.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/supermarket/object/IOHats.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IEHead, "IEHead")

namespace Core::Enitites::Character {

void RaiseWorn(IObject* worn, int sortingOrder) {
    // A worn object without a sprite renderer on its own node is left as it is.
    if (auto* sprite = worn->GetComponent<engine::SpriteRenderer>())
        sprite->sortingOrder = sortingOrder;
}

void IEHead::Init() {
    IEShelf::Init();
    placementRange = HEAD_PLACEMENT_RANGE;
}

bool IEHead::OnHandleInteractee(IObject* interactee) {
    auto* hat = dynamic_cast<SuperMarket::Object::IOHats*>(interactee);
    if (interactee->id != ID_Supermarket::HAT || hat == nullptr || !hat->canGoOnHead) return false;
    engine::Log::Info(interactee->node()->name + "/////////////////" +
                      std::to_string(node()->childCount()));
    // The count covers every child node, so anything already attached to the head blocks a new
    // hat.
    if (node()->childCount() > 0) return false;
    HandleInteractee(interactee);
    return true;
}

void IEHead::OnChildAttached(IEntity* child) {
    IEShelf::OnChildAttached(child);
    if (auto* worn = dynamic_cast<IObject*>(child)) RaiseWorn(worn, WORN_SORTING_ORDER);
}

}  // namespace Core::Enitites::Character
