// Base of the layout groups: padding, spacing and child alignment, and the per-frame call that
// places the children. Canvas::UpdateLayouts calls SetLayout before drawing and raycasting.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0.0f;
    /// Where the children sit when they do not fill the group (the nine text anchors).
    TextAlign childAlignment = TextAlign::UpperLeft;

    virtual void SetLayout() = 0;

    /// Active children that carry a RectTransform, in sibling order. The list is the group's
    /// own, refilled on each call (its storage kept, so a layout per frame allocates nothing).
    const std::vector<RectTransform*>& LayoutChildren();
    /// A child's preferred size: its text's or sprite's natural size, else its current size.
    static Vector2 PreferredSize(const RectTransform& child);
    /// 0, 0.5, 1 along x (left, centre, right) and y (upper, middle, lower).
    static Vector2 AlignmentFactors(TextAlign a);

    void VisitFields(FieldVisitor& v) override;

protected:
    /// Per-child scratch of a layout pass, kept between frames.
    std::vector<Vector2> sizes_;

private:
    std::vector<RectTransform*> children_;
};

}  // namespace engine
