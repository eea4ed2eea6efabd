/*
 * Sets up the plain draggable object, passes it to a hand it hovers over, and hides and later
 * returns it through a routine.
 */
#include "game/world/IOSimple.h"

#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/world/HandHoverHook.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IOSimple, "IOSimple")

namespace Core::Enitites {

void IOSimple::Init() {
    id = ID::SIMPLE;
    onReleaseFilter.AddInteractors(
        {ID::GROUND, ID::CHAIR, ID::WALL, ID::GROUNDSURFACE, ID::CHARACTER_HAND});
}

bool IOSimple::OnHover(IEntity* interactor) {
    if (interactor->id != ID::CHARACTER_HAND) return false;
    auto* hand = dynamic_cast<HandHoverHook*>(interactor);
    if (hand == nullptr) return false;
    hand->SetNearbyInteractee(this);
    hand->SetPuppetHandOffset(hand->IsLeftHand() ? LEFT_HAND_OFFSET : RIGHT_HAND_OFFSET);
    return true;
}

bool IOSimple::OnTrashed() {
    return false;
}

engine::Routine IOSimple::Regenerate(engine::Node* newParent, engine::Vector3 localPos) {
    // Handles, not pointers: the object or the new parent may be destroyed while hidden.
    engine::Ref<IOSimple> self = this;
    engine::Ref<engine::Node> parentRef = newParent;
    node()->SetActive(false);
    co_await engine::Seconds{REGENERATE_DELAY};
    // Checked before node() is used again, since the object may have gone during the wait.
    if (!self) co_return;
    node()->SetActive(true);
    if (parentRef) node()->SetParent(parentRef.get(), true);
    // Set after the re-parenting, so localPos counts in the new parent's space; if that parent has
    // gone, it counts in the current one's.
    node()->SetLocalPosition(localPos);
}

}  // namespace Core::Enitites
