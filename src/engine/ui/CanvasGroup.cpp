/*
 * Works out what the groups on and above a node add up to. One upward walk hands each enabled
 * group to a small lambda, and the queries differ only in how they fold the values; with no group,
 * or a null node, the result is 1 or true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"

namespace engine {

namespace {
template <class F>
void ForGroups(const Node* node, F&& f) {
    for (const Node* n = node; n != nullptr; n = n->parent()) {
        const CanvasGroup* g = n->GetComponent<CanvasGroup>();
        // A disabled group is passed over whole, its ignoreParentGroups included.
        if (g == nullptr || !g->isActiveAndEnabled()) continue;
        f(*g);
        // Tested after f, so the group that cuts off its parents still counts itself: 0.5 here
        // under 0.4 gives 0.5, not 0.2.
        if (g->ignoreParentGroups) return;
    }
}
}  // namespace

float CanvasGroup::AlphaOf(const Node* node) {
    float a = 1.0f;
    ForGroups(node, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::BlocksRaycasts(const Node* node) {
    bool b = true;
    ForGroups(node, [&](const CanvasGroup& g) { b = b && g.blocksRaycasts; });
    return b;
}

bool CanvasGroup::Interactable(const Node* node) {
    bool b = true;
    ForGroups(node, [&](const CanvasGroup& g) { b = b && g.interactable; });
    return b;
}

void CanvasGroup::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("alpha", alpha);
    v.Field("interactable", interactable);
    v.Field("blocksRaycasts", blocksRaycasts);
    v.Field("ignoreParentGroups", ignoreParentGroups);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::CanvasGroup, "CanvasGroup")
