// The slide-in character strip. Only its show/hide state is here so far, as the room's
// scrolling object needs it (a tap on empty space hides a shown strip); the strip's copies,
// scrolling, pull-out, drop-back and slides come with the palette's full behaviour.
#pragma once

#include "game/core/IObject.h"

namespace Core::Enitites {

class IEPalette : public IObject {
public:
    /// Whether the strip is shown.
    bool isShowing = false;

    void Init() override;
    /// Shows the strip if hidden, hides it if shown; `lerp` asks for a slide. A hidden strip
    /// catches no touches.
    virtual void TogglePalette(bool lerp);

    void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace Core::Enitites
