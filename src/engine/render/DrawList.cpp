#include "engine/render/DrawList.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"

namespace engine {

namespace {
IImageInfo*& ImageInfoSlot() {
    static IImageInfo* info = nullptr;
    return info;
}

// Pre-order over active nodes; the counter is the hierarchy order of each node.
void Collect(Node* node, const Camera& camera, long& order, DrawList& out) {
    if (!node->activeInHierarchy() || node->IsDestroyPending()) return;
    const long mine = order++;
    for (const auto& c : node->components()) {
        if (!c->isActiveAndEnabled() || c->IsDestroyPending()) continue;
        if (auto* d = dynamic_cast<IDrawable*>(c.get())) d->CollectDraw(camera, mine, out);
    }
    for (size_t i = 0; i < node->childCount(); ++i)
        Collect(node->GetChild(i), camera, order, out);
}
}  // namespace

void DrawCommand::SetQuad(Vector2 bl, Vector2 br, Vector2 tr, Vector2 tl, Rect uv) {
    const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    vertices = {{bl, {u0, v1}}, {br, {u1, v1}}, {tr, {u1, v0}}, {tl, {u0, v0}}};
    indices = {0, 1, 2, 0, 2, 3};
}

void DrawList::Sort() {
    // World first, by the draw-order keys; screen-space overlays keep their emitted order.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const DrawCommand& a, const DrawCommand& b) {
                         if (a.screenSpace != b.screenSpace) return !a.screenSpace;
                         if (a.screenSpace) return false;
                         if (a.sortingGroupOrder != b.sortingGroupOrder)
                             return a.sortingGroupOrder < b.sortingGroupOrder;
                         if (a.sortingOrder != b.sortingOrder)
                             return a.sortingOrder < b.sortingOrder;
                         if (a.z != b.z) return a.z > b.z;  // farther (larger z) first
                         return a.hierarchyOrder < b.hierarchyOrder;
                     });
}

void BuildDrawList(const Camera& camera, DrawList& out) {
    out.Clear();
    long order = 0;
    for (Node* root : Engine::Instance().Roots())
        Collect(root, camera, order, out);
    out.Sort();
}

void SetImageInfo(IImageInfo* info) {
    ImageInfoSlot() = info;
}
IImageInfo* GetImageInfo() {
    return ImageInfoSlot();
}

}  // namespace engine
