// Base of everything a canvas draws (Image, RawImage, Text): a colour, whether pointers hit it,
// and a run-time tint that selectables use for their pressed and disabled looks.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct UIDrawContext;

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    /// Multiplied into the colour when drawing; not saved (Button and Toggle set it).
    Color tint = Color::white();

    RectTransform* rectTransform() const;
    UIGeometry geometry() const { return RectTransform::Resolve(node()); }
    /// True when the screen point is inside this graphic's (possibly turned) rect.
    bool HitTest(Vector2 screenPoint) const;

    /// Called by the canvas in hierarchy order.
    virtual void EmitUI(const UIDrawContext& ctx, DrawList& out) = 0;

    void VisitFields(FieldVisitor& v) override;

protected:
    /// colour × tint × group alpha.
    Color DrawColor(const UIDrawContext& ctx) const;
    /// Appends a quad over local rect `r` with the picture's uv and pixel size set.
    DrawCommand& EmitQuad(const UIDrawContext& ctx, const UIGeometry& g, const Rect& r,
                          const std::string& image, Rect uv, Color c, DrawList& out) const;
};

}  // namespace engine
