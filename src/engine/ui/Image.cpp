#include "engine/ui/Image.h"

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"

namespace engine {

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (rt == nullptr || !sprite) return;
    rt->sizeDelta = {sprite->rect.width, sprite->rect.height};
    // With both anchors on one point the parent's size adds nothing, so sizeDelta is the whole
    // size.
    rt->anchorMax = rt->anchorMin;
}

void Image::EmitUI(const UIDrawContext& ctx, DrawList& out) {
    const UIGeometry g = geometry();
    Rect r = g.rect;
    Sprite* s = sprite.get();
    Color c = DrawColor(ctx);
    if (s == nullptr) {
        EmitQuad(ctx, g, r, {}, {0, 0, 1, 1}, c, out);
        return;
    }
    if (preserveAspect && s->rect.width > 0.0f && s->rect.height > 0.0f && r.width > 0.0f &&
        r.height > 0.0f) {
        const float aspect = s->rect.width / s->rect.height;
        // The local rect is measured from the pivot, so its offset gives the pivot back: x = -50
        // with width 200 is 0.25.
        const Vector2 piv = r.width > 0.0f ? Vector2{-r.x / r.width, -r.y / r.height} : Vector2{};
        float w = r.width, h = r.height;
        if (w / h > aspect)
            w = h * aspect;
        else
            h = w / aspect;
        // Shrinks around the pivot: a square picture in a centred 200 by 100 rect becomes 100 by
        // 100, with x moving from -100 to -50.
        r = {r.x + (r.width - w) * piv.x, r.y + (r.height - h) * piv.y, w, h};
    }
    if (s->placeholder) {
        // Same stand-in as the world's sprites: a missing picture shows as magenta.
        EmitQuad(ctx, g, r, {}, {0, 0, 1, 1}, {1.0f, 0.0f, 1.0f, c.a}, out);
        return;
    }
    EmitQuad(ctx, g, r, s->image, s->uvRect(), c, out);
}

void Image::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    Visit(v, "sprite", sprite);
    v.Field("preserveAspect", preserveAspect);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Image, "Image")
