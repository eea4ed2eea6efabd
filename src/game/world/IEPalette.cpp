#include "game/world/IEPalette.h"

#include "engine/Reflection.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IEPalette, "IEPalette")

namespace Core::Enitites {

void IEPalette::Init() {
    id = ID::PALETTE;
    isStatic = true;
}

void IEPalette::TogglePalette(bool /*lerp*/) {
    isShowing = !isShowing;
    if (engine::BoxCollider2D* touch = TouchCollider()) touch->SetEnabled(isShowing);
}

void IEPalette::VisitFields(engine::FieldVisitor& v) {
    IObject::VisitFields(v);
    v.Field("isShowing", isShowing);
}

}  // namespace Core::Enitites
