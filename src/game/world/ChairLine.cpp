/*
 * Registers the seat-height marker and exposes `restingLine` to field visitors, after the base
 * component's fields.
 */
#include "game/world/ChairLine.h"

#include "engine/core/Reflection.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::ChairLine, "ChairLine")

namespace Core::Enitites {

void ChairLine::VisitFields(engine::FieldVisitor& v) {
    engine::Component::VisitFields(v);
    v.Field("restingLine", restingLine);
}

}  // namespace Core::Enitites
