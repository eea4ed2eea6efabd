/*
 * Supplies what a concrete layout needs before it can place anything: which children take part,
 * how large each would like to be, and how an alignment splits leftover space. The child list is a
 * member handed out by reference, so a further call on the same group overwrites what an earlier
 * caller still holds.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

const std::vector<RectTransform*>& LayoutGroup::LayoutChildren() {
    std::vector<RectTransform*>& out = children_;
    out.clear();
    if (node() == nullptr) return out;
    for (size_t i = 0; i < node()->childCount(); ++i) {
        Node* c = node()->GetChild(i);
        if (!c->activeInHierarchy() || c->IsDestroyPending()) continue;
        if (auto* rt = c->GetComponent<RectTransform>()) out.push_back(rt);
    }
    return out;
}

Vector2 LayoutGroup::PreferredSize(const RectTransform& child) {
    const Node* n = child.node();
    // An enabled text wins over an enabled image on the same node; an image without a sprite falls
    // through to the current rect.
    if (const Text* t = n->GetComponent<Text>(); t != nullptr && t->isActiveAndEnabled())
        return {t->preferredWidth(), t->preferredHeight()};
    if (const Image* im = n->GetComponent<Image>();
        im != nullptr && im->isActiveAndEnabled() && im->sprite)
        return {im->sprite->rect.width, im->sprite->rect.height};
    const Rect r = child.rect();
    return {r.width, r.height};
}

Vector2 LayoutGroup::AlignmentFactors(TextAlign a) {
    // Relies on the enumerators running row by row from the upper left: 5 gives column 2, row 1,
    // so {1, 0.5}.
    const int i = static_cast<int>(a);
    // Column and row of a three-by-three grid: the integer division is the row.
    return {static_cast<float>(i % 3) * 0.5f,
            static_cast<float>(i / 3) * 0.5f};  // NOLINT(bugprone-integer-division)
}

void LayoutGroup::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    // Padding travels as [left, right, top, bottom].
    std::vector<int> pad = {padding.left, padding.right, padding.top, padding.bottom};
    v.Field("padding", pad);
    // A list of any other length leaves the padding unchanged.
    if (pad.size() == 4) padding = {pad[0], pad[1], pad[2], pad[3]};
    v.Field("spacing", spacing);
    v.Field("childAlignment", childAlignment);
}

}  // namespace engine
