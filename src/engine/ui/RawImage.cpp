/*
 * Emits one quad over the node's whole rect, showing the uvRect window of the picture, and
 * registers the component with its two own fields.
 */
#include "engine/ui/RawImage.h"

#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"

namespace engine {

void RawImage::EmitUI(const UIDrawContext& ctx, DrawList& out) {
    const UIGeometry g = geometry();
    EmitQuad(ctx, g, g.rect, texture, uvRect, DrawColor(ctx), out);
}

void RawImage::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v.Field("texture", texture);
    v.Field("uvRect", uvRect);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::RawImage, "RawImage")
