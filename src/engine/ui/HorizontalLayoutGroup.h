// Lays its active RectTransform children out in a row, left to right, inside its padding.
#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine {

class HorizontalLayoutGroup : public LayoutGroup {
public:
    /// Whether the group sets the children's width / height (else they keep their own).
    bool childControlWidth = false;
    bool childControlHeight = false;
    /// Whether the children's slots share out the spare width / height.
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    /// Children get anchors at the group's top-left and their anchored position and size set.
    void SetLayout() override;
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
