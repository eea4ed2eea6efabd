/*
 * Variants of the shelf that override its start-up, its acceptance test or one placement
 * coordinate. Acceptance goes one of three ways: through IEShelf::OnHandleInteractee with its
 * height test, straight to HandleInteractee without that test, or through HangOnLine, which
 * bypasses the clamping, the depth offset and the sound. An Init that does not call the base has
 * to set its own kind and leaves acceptInterateeSound as the scene gave it.
 */
#include "game/supermarket/entity/IEShelfMembers.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/library/LerpFunction.h"
#include "game/supermarket/object/IOSObject.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEBreadBasket, "IEBreadBasket")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEBrushContainer, "IEBrushContainer")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IECandyShelf, "IECandyShelf")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEClockWall, "IEClockWall")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IECutleryStand, "IECutleryStand")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEGiftPaperHandle, "IEGiftPaperHandle")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEHatStand, "IEHatStand")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEHeadphoneStand, "IEHeadphoneStand")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEMusicalPlatform, "IEMusicalPlatform")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IETableShelf, "IETableShelf")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IETrollyContainer, "IETrollyContainer")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEBagContainer, "IEBagContainer")

namespace SuperMarket::Entity {

using Core::ID_Supermarket;
using Core::Enitites::IObject;
using engine::Vector3;
using Library::LerpFunction;
using SuperMarket::Object::IOSObject;

namespace {

/// Members without the plain shelf's start-up get their sound from the scene; without one
/// they place goods silently, which is worth a line.
void ReportMissingSound(const IEShelf& shelf) {
    if (!shelf.acceptInterateeSound)
        engine::Log::Error(shelf.node()->Path() + " (" + shelf.TypeName() +
                           "): no acceptInterateeSound; goods are placed silently");
}

/// Hangs `interactee` on the member's line at its own local x (not clamped) and depth
/// `localZ`, with the usual choice of motion; no sound.
void HangOnLine(IEShelf& shelf, IObject* interactee, float localY, float localZ) {
    // Read before the re-parenting, so the choice of motion rests on where the object was
    // released.
    const bool releasedLow = interactee->Bottom() < shelf.Top();
    interactee->SetParent(&shelf, nullptr);
    // Has to follow SetParent: only then is the local x measured in the shelf's space, which is
    // what the local target below needs.
    const float x = interactee->LocalPosition().x;
    interactee->MoveTo(Vector3(x, localY, localZ), LerpFunction::GetPlacementFunction(releasedLow),
                       true);
}

}  // namespace

void IEBreadBasket::Init() {
    id = ID_Supermarket::BREADBASKET;
    ReportMissingSound(*this);
}

void IEBrushContainer::Init() {
    id = ID_Supermarket::BRUSH_CONTAINER;
    // Set in code, so it replaces whatever value the field held before start-up. On a width of 4
    // the band runs from -1 to 1.
    placementRange = 0.5f;
    ReportMissingSound(*this);
}

float IEBrushContainer::SetZ() {
    // Leaves out the child count, so brushes all lie at one depth however many are there.
    return localZ;
}

bool IECandyShelf::OnHandleInteractee(IObject* interactee) {
    // The kind is tested first, so anything but candy is refused before the height test; candy
    // released below the bottom edge is refused too.
    return interactee->id == ID_Supermarket::CANDY && IEShelf::OnHandleInteractee(interactee);
}

bool IEClockWall::OnHandleInteractee(IObject* interactee) {
    if (interactee->id != ID_Supermarket::CLOCK) return false;
    // Calls the placement directly, skipping the base's height test: a clock let go below the
    // bottom edge is still taken.
    HandleInteractee(interactee);
    return true;
}

void IECutleryStand::Init() {
    id = ID_Supermarket::CUTLERYSTAND;
    ReportMissingSound(*this);
}

bool IECutleryStand::OnHandleInteractee(IObject* interactee) {
    if (interactee->id != ID_Supermarket::CUTLERY) return false;
    // Switched before the placement, so the height and motion are worked out with the second
    // picture already set.
    if (auto* good = dynamic_cast<IOSObject*>(interactee)) good->SetSprite2();
    HandleInteractee(interactee);
    return true;
}

void IEGiftPaperHandle::Init() {
    id = ID_Supermarket::GIFTPAPERSTAND;
}

bool IEGiftPaperHandle::OnHandleInteractee(IObject* interactee) {
    if (interactee->id != ID_Supermarket::GIFTPAPER) return false;
    if (auto* good = dynamic_cast<IOSObject*>(interactee)) good->SetSprite2();
    // Switched off here for a paper dropped by hand; OnChildAttached does the same for one that
    // becomes a child without passing through this method.
    if (auto* body = interactee->MainCollider()) body->SetEnabled(false);
    if (interactee->Bottom() < Bottom()) return false;
    HangOnLine(*this, interactee, localY, localZ);
    return true;
}

void IEGiftPaperHandle::OnChildAttached(Core::Enitites::IEntity* child) {
    IEShelf::OnChildAttached(child);
    // The hook runs for children of other kinds as well, and those keep their bodies.
    if (child->id != ID_Supermarket::GIFTPAPER) return;
    if (auto* body = child->MainCollider()) body->SetEnabled(false);
}

void IEHatStand::Init() {
    id = ID_Supermarket::HATSTAND;
    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // isfinite adds infinity. Any of these would spoil the scale given to the hats.
    if (!(scaleX > 0.0f) || !std::isfinite(scaleX)) {
        engine::Log::Error(node()->Path() + " (IEHatStand): scaleX " +
                           (scaleX == 0.0f ? std::string("not set") : std::to_string(scaleX)) +
                           "; hats keep scale 1");
        scaleX = 1.0f;
    }
    // Computed after the check, so a rejected scaleX yields (1, 1, 1). Only x varies; a scaleX of
    // 0.8 gives (0.8, 1, 1).
    scale = Vector3(scaleX, 1.0f, 1.0f);
}

bool IEHatStand::OnHandleInteractee(IObject* interactee) {
    // Any child node counts as occupying the stand, not just a hat, so a helper node placed under
    // it in the scene would make it refuse all hats.
    if (interactee->id != ID_Supermarket::HAT || node()->childCount() > 0) return false;
    if (auto* good = dynamic_cast<IOSObject*>(interactee)) good->SetSprite2();
    HangOnLine(*this, interactee, localY, localZ);
    // After the re-parenting, so the hat's own scale on the stand is exactly `scale`.
    interactee->LocalScale(scale);
    return true;
}

void IEHatStand::VisitFields(engine::FieldVisitor& v) {
    IEShelf::VisitFields(v);
    v.Field("scaleX", scaleX);
}

bool IEHeadphoneStand::OnHandleInteractee(IObject* interactee) {
    // Tests for the same kind as the hat stand, so the two take the same objects; this one has no
    // limit on their number and places them the ordinary way, with clamping, depth offset and
    // sound.
    if (interactee->id != ID_Supermarket::HAT) return false;
    HandleInteractee(interactee);
    return true;
}

bool IEMusicalPlatform::OnHandleInteractee(IObject* interactee) {
    // The only kind test here that excludes instead of selecting; whatever passes it must still
    // pass the base's height test.
    return interactee->id != ID_Supermarket::MUSICAL_iNSTRUMENT &&
           IEShelf::OnHandleInteractee(interactee);
}

void IETableShelf::Init() {
    // The base start-up loads the drop sound but also sets its own kind, so the kind must be
    // assigned after it; the other way round this would end up as GROUNDSURFACE.
    IEShelf::Init();
    id = ID_Supermarket::TABLE_SHELF;
}

void IETrollyContainer::Init() {
    id = ID_Supermarket::TROLLY_CONTAINER;
    ReportMissingSound(*this);
}

void IEBagContainer::Init() {
    // The trolley's Init is not called, so anything added there does not reach bags and has to be
    // repeated here.
    id = ID_Supermarket::BAG_CONTAINER;
    ReportMissingSound(*this);
}

}  // namespace SuperMarket::Entity
