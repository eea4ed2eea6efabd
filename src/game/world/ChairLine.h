// Marks where an object's seat is, so that chairs seat it at the right height whatever the
// size of its body. A plain scene component, not an entity.
#pragma once

#include "engine/core/Component.h"

namespace Core::Enitites {

class ChairLine : public engine::Component {
public:
    /// Height of the object's seat line above its pivot, in the object's local units.
    float restingLine = 0.0f;

    void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace Core::Enitites
