/*
 * Lays a row out in two passes: the first measures each child and adds up widths and gaps, the
 * second moves a cursor from left to right and writes each child's anchors, size and anchored
 * position. The first must finish before the second starts, since the spare width and the row's
 * starting point both depend on the total. The measured sizes pass between them in the scratch
 * list kept by the base class.
 */
#include "engine/ui/HorizontalLayoutGroup.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void HorizontalLayoutGroup::SetLayout() {
    RectTransform* self = GetComponent<RectTransform>();
    if (self == nullptr) return;
    const std::vector<RectTransform*>& kids = LayoutChildren();
    if (kids.empty()) return;
    const Rect r = self->rect();
    const float innerW = r.width - static_cast<float>(padding.left + padding.right);
    const float innerH = r.height - static_cast<float>(padding.top + padding.bottom);
    const Vector2 align = AlignmentFactors(childAlignment);
    const size_t n = kids.size();

    std::vector<Vector2>& sizes = sizes_;
    sizes.resize(n);
    // The empty check above matters here: n is unsigned, so n - 1 would wrap for no children.
    float total = spacing * static_cast<float>(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const Rect cr = kids[i]->rect();
        const Vector2 pref = PreferredSize(*kids[i]);
        sizes[i] = {childControlWidth ? pref.x : cr.width, childControlHeight ? pref.y : cr.height};
        total += sizes[i].x;
    }
    // Spare width goes to the slots in equal shares when expanding; otherwise the row as a
    // whole is placed by the alignment.
    const float spare = innerW - total;
    // With an inner width of 300, two children of 100 and spacing 20, the total is 220 and each
    // slot gains 40. A row too wide gains nothing and overflows according to the alignment.
    const float extra =
        childForceExpandWidth && spare > 0.0f ? spare / static_cast<float>(n) : 0.0f;
    const float rowWidth = total + extra * static_cast<float>(n);
    float x = static_cast<float>(padding.left) + (innerW - rowWidth) * align.x;

    for (size_t i = 0; i < n; ++i) {
        RectTransform* c = kids[i];
        const float slot = sizes[i].x + extra;
        const float w = childControlWidth ? slot : sizes[i].x;
        float h = sizes[i].y;
        if (childControlHeight && childForceExpandHeight) h = std::max(innerH, 0.0f);
        const float left = x + (slot - w) * align.x;
        const float top = static_cast<float>(padding.top) + (innerH - h) * align.y;
        c->anchorMin = c->anchorMax = {0.0f, 1.0f};
        c->sizeDelta = {w, h};
        // Y grows upwards from the top-left anchor, hence the minus: top 5, height 40 and pivot
        // 0.5 give -25.
        c->anchoredPosition = {left + c->pivot.x * w, -(top + (1.0f - c->pivot.y) * h)};
        x += slot + spacing;
    }
}

void HorizontalLayoutGroup::VisitFields(FieldVisitor& v) {
    LayoutGroup::VisitFields(v);
    v.Field("childControlWidth", childControlWidth);
    v.Field("childControlHeight", childControlHeight);
    v.Field("childForceExpandWidth", childForceExpandWidth);
    v.Field("childForceExpandHeight", childForceExpandHeight);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::HorizontalLayoutGroup, "HorizontalLayoutGroup")
