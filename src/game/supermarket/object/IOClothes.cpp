/*
 * Marks a good as clothes at start-up, puts its drawing order back on pick-up and exposes its worn
 * placement to field visitors.
 */
#include "game/supermarket/object/IOClothes.h"

#include "engine/core/Reflection.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOClothes, "IOClothes")

namespace SuperMarket::Object {

void IOClothes::Init() {
    IOSObject::Init();
    id = Core::ID_Supermarket::CLOTHES;
}

void IOClothes::OnSelected() {
    IOSObject::OnSelected();
    // Set after the base pick-up, so this value is the one that stands.
    if (spriteRenderer) spriteRenderer->sortingOrder = 0;
}

void IOClothes::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    v.Field("wornY", wornY);
    v.Field("wornZ", wornZ);
    v.Field("wornSortingOrder", wornSortingOrder);
}

}  // namespace SuperMarket::Object
