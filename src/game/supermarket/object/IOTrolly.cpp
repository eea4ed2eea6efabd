/*
 * Loops a rattle while a selected container is pushed sideways and settles objects dropped on it.
 * `IUpdate` compares this frame's x with the last one's, calls `IEUpdate` to play the sound and
 * counts still frames to end it. A dropped object takes a separate path through
 * `OnHandleInteractee` to `HandleGroundBelow`, which relies on the hit buffer and layer mask set
 * in `Init`.
 */
#include "game/supermarket/object/IOTrolly.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/core/Layer.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOTrolly, "IOTrolly")

namespace SuperMarket::Object {

using Core::ID_Supermarket;
using Core::Enitites::IEWall;
using Core::Enitites::IObject;

void IOTrolly::Init() {
    id = ID_Supermarket::TROLLY;
    onReleaseFilter.AddInteractors(
        {ID_Supermarket::GROUND, ID_Supermarket::WALL, ID_Supermarket::LIFT});
    onReleaseFilter.RemoveInteractors({ID_Supermarket::GIFTPAPER});
    trollySound = engine::AudioClip::Load("Audio/trolly");
    raycastHits.assign(RAYCAST_HITS, engine::RaycastHit2D{});
    filter2D.layerMask = engine::Physics2D::GetMask(Core::Layer::INTERACTABLE_8);
    isContainer = true;
}

// NOLINTNEXTLINE(bugprone-virtual-near-miss): IUpdate and IEntity::IEUpdate are two hooks
void IOTrolly::IUpdate() {
    IOSObject::IUpdate();
    const float x = node()->position().x;
    // Rolling, not merely held (or lifted up by the pick-up): pushed sideways this frame.
    const bool rolling = IsSelected() && wasSelected_ && std::abs(x - lastPushedX_) > ROLLING_STEP;
    // Stored on every frame, rolling or not, so that slow drift does not add up: steps of 0.008
    // stay below `ROLLING_STEP`.
    lastPushedX_ = x;
    wasSelected_ = IsSelected();
    if (rolling) {
        stillFrames_ = 0;
        IEUpdate();
    } else if (++stillFrames_ == STOP_AFTER_FRAMES) {
        // Reached once per standstill, on the sixth still frame, because the test is for equality.
        StopSound();
    }
}

void IOTrolly::IEUpdate() {
    PlaySound(trollySound.get(), false, true);
}

bool IOTrolly::OnHandleInteractee(IObject* interactee) {
    if (interactee->Bottom() < Bottom()) return false;
    return HandleGroundBelow(interactee);
}

bool IOTrolly::HandleGroundBelow(IObject* interactee) {
    if (raycastHits.size() != RAYCAST_HITS) raycastHits.assign(RAYCAST_HITS, {});
    // The surface below gets the first offer; the drop to the trolley's bottom is the fallback.
    if (!IEWall::OfferToSurfaceBelow(iSystem.get(), interactee, raycastHits, filter2D.layerMask))
        interactee->DropTo(Bottom(), node()->position().z - 0.1f);
    return true;
}

}  // namespace SuperMarket::Object
