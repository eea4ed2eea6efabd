#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

namespace {

struct Registry {
    std::vector<Canvas*> enabled;
    uint64_t version = 0;
    // The ordered root list is rebuilt when the tree's shape or state changed (moves do not
    // matter to it), a canvas was enabled or disabled, or an object died.
    uint64_t cachedVersion = ~0ull, cachedEpoch = 0;
    size_t cachedLive = 0;
    std::vector<Canvas::Entry> cached;
    // The same canvases in the same order without their numbers (what layout and hit tests
    // need), found from the enabled canvases instead of a walk of the whole scene, under the
    // same keys. With their places in the tree (root index, then child indices) while sorting.
    uint64_t orderedVersion = ~0ull, orderedEpoch = 0;
    size_t orderedLive = 0;
    std::vector<Canvas*> ordered;
    std::vector<int> pathStart, pathIndices, byPlace;
    std::vector<Canvas*> candidates;
    // Scratch lists of the layout and draw passes, kept so a frame allocates nothing.
    std::vector<Canvas::Entry> drawRoots, overlays;
    std::vector<Canvas*> layoutRoots, raycastRoots;
    int hookGeneration = 0;
};

Registry& Reg() {
    static Registry r;
    return r;
}

// Same pre-order numbering as the draw-list walk: active, not-doomed nodes only.
void Gather(Node* n, long& order, std::vector<Canvas::Entry>& out) {
    if (!n->activeInHierarchy() || n->IsDestroyPending()) return;
    const long mine = order++;
    for (const auto& c : n->components())
        if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv != nullptr && cv->isActiveAndEnabled() &&
                                                       !cv->IsDestroyPending() &&
                                                       cv->isRootCanvas())
            out.push_back({cv, mine});
    for (size_t i = 0; i < n->childCount(); ++i)
        Gather(n->GetChild(i), order, out);
}

// Appends the node's place in the scene walk (the root's index among the engine's roots, then
// each child index down to the node); false when the node is not reached by that walk (inactive,
// under or marked for destruction, or in a tree the engine does not hold).
bool AppendPlace(const Node* n, std::vector<int>& out) {
    if (!n->activeInHierarchy()) return false;
    const size_t start = out.size();
    const Node* top = n;
    for (const Node* p = n; p != nullptr; p = p->parent()) {
        if (p->IsDestroyPending()) return false;
        top = p;
    }
    int rootIndex = -1, i = 0;
    Engine::Instance().ForEachRoot([&](Node* root) {
        if (root == top) rootIndex = i;
        ++i;
    });
    if (rootIndex < 0) return false;
    for (const Node* p = n; p->parent() != nullptr; p = p->parent())
        out.push_back(p->GetSiblingIndex());
    out.push_back(rootIndex);
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    return true;
}

// The camera drawn last (the deepest; the last enabled among equals), or one not enabled.
bool IsTopCamera(const Camera& camera) {
    const Camera* top = nullptr;
    bool known = false;
    for (const Camera* c : Camera::enabledCameras()) {
        if (top == nullptr || c->depth >= top->depth) top = c;
        known = known || c == &camera;
    }
    return top == nullptr || top == &camera || !known;
}

template <class F>
void WalkActive(Node* n, float alpha, F&& f) {
    if (!n->activeInHierarchy() || n->IsDestroyPending()) return;
    if (const CanvasGroup* g = n->GetComponent<CanvasGroup>();
        g != nullptr && g->isActiveAndEnabled())
        alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    f(n, alpha);
    for (size_t i = 0; i < n->childCount(); ++i)
        WalkActive(n->GetChild(i), alpha, f);
}

// The root canvases of RootCanvases() in the same order, without numbering the whole scene:
// found from the enabled canvases, so a change elsewhere in a large scene costs little.
const std::vector<Canvas*>& OrderedRootCanvases() {
    Registry& r = Reg();
    if (r.orderedVersion == r.version && r.orderedEpoch == Node::HierarchyEpoch() &&
        r.orderedLive == Object::LiveCount())
        return r.ordered;
    r.candidates.clear();
    r.pathStart.clear();
    r.pathIndices.clear();
    for (Canvas* c : r.enabled) {
        if (!c->isActiveAndEnabled() || c->IsDestroyPending() || !c->isRootCanvas()) continue;
        const size_t start = r.pathIndices.size();
        if (!AppendPlace(c->node(), r.pathIndices)) {
            r.pathIndices.resize(start);
            continue;
        }
        // Canvases on one node come in the order of its components, as the walk meets them.
        int component = 0;
        const auto& components = c->node()->components();
        while (static_cast<size_t>(component) < components.size() &&
               components[static_cast<size_t>(component)].get() != c)
            ++component;
        r.pathIndices.push_back(component);
        r.pathStart.push_back(static_cast<int>(start));
        r.candidates.push_back(c);
    }
    r.pathStart.push_back(static_cast<int>(r.pathIndices.size()));
    r.byPlace.clear();
    for (size_t i = 0; i < r.candidates.size(); ++i)
        r.byPlace.push_back(static_cast<int>(i));
    // A node's place sorts before its descendants' (a prefix first), as a pre-order walk has it.
    std::sort(r.byPlace.begin(), r.byPlace.end(), [&](int a, int b) {
        const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
        return std::lexicographical_compare(
            r.pathIndices.begin() + r.pathStart[ua], r.pathIndices.begin() + r.pathStart[ua + 1],
            r.pathIndices.begin() + r.pathStart[ub], r.pathIndices.begin() + r.pathStart[ub + 1]);
    });
    r.ordered.clear();
    for (int i : r.byPlace)
        r.ordered.push_back(r.candidates[static_cast<size_t>(i)]);
    r.orderedVersion = r.version;
    r.orderedEpoch = Node::HierarchyEpoch();
    r.orderedLive = Object::LiveCount();
    return r.ordered;
}

}  // namespace

float Canvas::scaleFactor() const {
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    float sf = constantScaleFactor;
    if (uiScaleMode == ScaleMode::ScaleWithScreenSize && referenceResolution.x > 0.0f &&
        referenceResolution.y > 0.0f && Screen::width > 0 && Screen::height > 0) {
        const float lw = std::log2(static_cast<float>(Screen::width) / referenceResolution.x);
        const float lh = std::log2(static_cast<float>(Screen::height) / referenceResolution.y);
        sf = screenMatchMode == ScreenMatchMode::Expand
                 ? std::exp2(std::min(lw, lh))
                 : std::exp2(Mathf::LerpUnclamped(lw, lh, Mathf::Clamp01(matchWidthOrHeight)));
    }
    return sf > 1e-6f ? sf : 1.0f;  // a zero scale would collapse every rect
}

bool Canvas::isRootCanvas() const {
    if (node() == nullptr) return false;
    for (const Node* n = node()->parent(); n != nullptr; n = n->parent())
        if (n->GetComponent<Canvas>() != nullptr) return false;
    return true;
}

const std::vector<Canvas::Entry>& Canvas::RootCanvases() {
    Registry& r = Reg();
    if (r.cachedVersion == r.version && r.cachedEpoch == Node::HierarchyEpoch() &&
        r.cachedLive == Object::LiveCount())
        return r.cached;
    // Gathered into the kept list: its memory is reused from frame to frame.
    r.cached.clear();
    if (!r.enabled.empty()) {
        long order = 0;
        Engine::Instance().ForEachRoot([&](Node* root) {
            if (!root->IsDestroyPending()) Gather(root, order, r.cached);
        });
    }
    r.cachedVersion = r.version;
    r.cachedEpoch = Node::HierarchyEpoch();
    r.cachedLive = Object::LiveCount();
    return r.cached;
}

void Canvas::UpdateLayouts() {
    std::vector<Canvas*>& roots = Reg().layoutRoots;  // kept: laying out may gather it again
    roots = OrderedRootCanvases();
    for (Canvas* canvas : roots)
        WalkActive(canvas->node(), 1.0f, [](Node* n, float) {
            for (const auto& c : n->components())
                if (auto* g = dynamic_cast<LayoutGroup*>(c.get());
                    g != nullptr && !g->IsDestroyPending() && g->isActiveAndEnabled())
                    g->SetLayout();
        });
}

void Canvas::CollectDraw(const Camera& camera, long /*hierarchyOrder*/, DrawList& out) {
    if (!isRootCanvas()) return;
    // A copy of the cached list in kept storage: laying out may gather the list again.
    std::vector<Entry>& roots = Reg().drawRoots;
    roots = RootCanvases();
    if (roots.empty() || roots.front().canvas != this) return;
    UpdateLayouts();
    // World canvases first (their text is projected to the screen, below the overlays).
    for (const Entry& e : roots)
        if (!e.canvas->isOverlay()) e.canvas->Emit(out, &camera, e.hierarchyOrder);
    if (!IsTopCamera(camera)) return;  // overlays once, with the camera drawn last
    // By sorting order, hierarchy order among equals; a few canvases, so an insertion sort
    // (std::stable_sort would allocate its buffer every frame).
    std::vector<Entry>& overlays = Reg().overlays;
    overlays.clear();
    for (const Entry& e : roots) {
        if (!e.canvas->isOverlay()) continue;
        auto at = overlays.end();
        while (at != overlays.begin() && (at - 1)->canvas->sortingOrder > e.canvas->sortingOrder)
            --at;
        overlays.insert(at, e);
    }
    for (const Entry& e : overlays)
        e.canvas->Emit(out, &camera, e.hierarchyOrder);
}

void Canvas::Emit(DrawList& out, const Camera* camera, long hierarchyOrder) const {
    UIDrawContext ctx;
    ctx.camera = camera;
    ctx.worldSpace = !isOverlay();
    ctx.sortingOrder = sortingOrder;
    ctx.z = node()->position().z;
    ctx.hierarchyOrder = hierarchyOrder;
    WalkActive(node(), 1.0f, [&](Node* n, float alpha) {
        ctx.alpha = alpha;
        for (const auto& c : n->components())
            if (auto* g = dynamic_cast<Graphic*>(c.get());
                g != nullptr && g->isActiveAndEnabled() && !g->IsDestroyPending())
                g->EmitUI(ctx, out);
    });
}

namespace {

bool RaycastableInCanvas(const Graphic* g) {
    return g->raycastTarget && g->isActiveAndEnabled() && !g->IsDestroyPending() &&
           CanvasGroup::BlocksRaycasts(g->node());
}

void CollectGraphics(Node* n, std::vector<Graphic*>& out) {
    if (!n->activeInHierarchy() || n->IsDestroyPending()) return;
    for (Graphic* g : n->GetComponents<Graphic>())
        if (RaycastableInCanvas(g)) out.push_back(g);
    for (size_t i = 0; i < n->childCount(); ++i)
        CollectGraphics(n->GetChild(i), out);
}

}  // namespace

Graphic* Canvas::RaycastUI(Vector2 screenPoint) {
    UpdateLayouts();  // hit what is about to be drawn
    std::vector<Canvas*>& roots = Reg().raycastRoots;
    roots = OrderedRootCanvases();
    // Front to back: overlays before world canvases, higher sortingOrder first, later first.
    std::reverse(roots.begin(), roots.end());
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (a->isOverlay() != b->isOverlay()) return a->isOverlay();
        return a->sortingOrder > b->sortingOrder;
    });
    std::vector<Graphic*> graphics;
    for (const Canvas* canvas : roots) {
        graphics.clear();
        CollectGraphics(canvas->node(), graphics);
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
            if ((*it)->HitTest(screenPoint)) return *it;
    }
    return nullptr;
}

void Canvas::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("renderMode", renderMode);
    v.Field("sortingOrder", sortingOrder);
    v.Field("uiScaleMode", uiScaleMode);
    v.Field("referenceResolution", referenceResolution);
    v.Field("screenMatchMode", screenMatchMode);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("constantScaleFactor", constantScaleFactor);
    v.Field("minControlPixels", minControlPixels);
}

void Canvas::OnEnable() {
    Registry& r = Reg();
    r.enabled.push_back(this);
    ++r.version;
    // Per engine instance: layouts settle after LateUpdate, and pointers reach the UI even when
    // the app forgot to install the dispatcher.
    if (r.hookGeneration != Engine::Generation()) {
        r.hookGeneration = Engine::Generation();
        Engine::Instance().AddLateUpdateHook([] { Canvas::UpdateLayouts(); });
    }
    if (Engine::Instance().pointerDispatcher() == nullptr) InstallPointerDispatcher();
    PointerDispatcher::SetUIRaycast([](Vector2 p) -> Node* {
        Graphic* g = RaycastUI(p);
        return g != nullptr ? g->node() : nullptr;
    });
}

void Canvas::OnDisable() {
    Registry& r = Reg();
    std::erase(r.enabled, this);
    ++r.version;
}

Canvas::~Canvas() {
    Registry& r = Reg();
    std::erase(r.enabled, this);
    ++r.version;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Canvas, "Canvas")
