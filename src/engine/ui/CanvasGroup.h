// Fades and gates a UI sub-tree: its alpha multiplies into every graphic below it, and it can
// make the sub-tree ignore pointers or refuse interaction.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class Node;

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    /// Stops the groups above from applying to this sub-tree.
    bool ignoreParentGroups = false;

    /// Combined alpha of the enabled groups on `node` and above.
    static float AlphaOf(const Node* node);
    static bool BlocksRaycasts(const Node* node);
    static bool Interactable(const Node* node);

    void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
