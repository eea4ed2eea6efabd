/*
 * Turns pointer down, drag and up events into calls on the handler components of nodes. Dispatch
 * sends an event to Down, Drag or Up; Down picks the receivers through Target and stores them in
 * pointers_ under the pointer's id, and later drags and the up go to those nodes. Release ends a
 * press, whether for Up, CancelAll or a repeated down, and keeps clicks_ for counting clicks in a
 * row. Handlers may end a pointer while being called, so Down and Drag look its record up again
 * for each call.
 */
#include "engine/input/PointerDispatcher.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/PointerHandlers.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {

constexpr double DOUBLE_CLICK_SECONDS = 0.3;

// The handler mixins are not Components, so dynamic_cast looks for one beside Component in the
// object's real type. Disabled components and those waiting to be destroyed do not count.
template <class H>
bool NodeHas(const Node* n) {
    for (const auto& c : n->components())
        if (c->isActiveAndEnabled() && !c->IsDestroyPending() &&
            dynamic_cast<H*>(c.get()) != nullptr)
            return true;
    return false;
}

bool HasPress(const Node* n) {
    return NodeHas<IPointerDownHandler>(n) || NodeHas<IPointerUpHandler>(n) ||
           NodeHas<IPointerClickHandler>(n);
}
bool HasDrag(const Node* n) {
    return NodeHas<IBeginDragHandler>(n) || NodeHas<IDragHandler>(n) || NodeHas<IEndDragHandler>(n);
}
bool HasAny(const Node* n) {
    return HasPress(n) || HasDrag(n);
}

template <class P>
Node* InParents(Node* n, P&& pred) {
    for (; n != nullptr; n = n->parent())
        if (!n->IsDestroyPending() && pred(n)) return n;
    return nullptr;
}

// Every active and enabled handler on the node, with the list copied first so that handlers may
// add, remove or destroy components while being called.
template <class H, class F>
void Deliver(Node* n, F&& f) {
    if (n == nullptr || !Object::IsAlive(n->GetInstanceID())) return;
    // A snapshot, since a handler may add or remove components; on the stack for the usual
    // handful, so that a drag allocates nothing.
    constexpr size_t kOnStack = 16;
    std::pair<Component*, int> onStack[kOnStack];
    std::vector<std::pair<Component*, int>> spilled;
    const auto& components = n->components();
    const size_t count = components.size();
    std::pair<Component*, int>* list = onStack;
    if (count > kOnStack) {
        spilled.resize(count);
        list = spilled.data();
    }
    for (size_t i = 0; i < count; ++i)
        list[i] = {components[i].get(), components[i]->GetInstanceID()};
    for (size_t i = 0; i < count; ++i) {
        auto [c, id] = list[i];
        // IsAlive goes first: an earlier handler may have destroyed c, so it must not be touched
        // before its stored id has passed.
        if (!Object::IsAlive(id) || !c->isActiveAndEnabled() || c->IsDestroyPending()) continue;
        if (H* h = dynamic_cast<H*>(c)) f(*h);
    }
}

}  // namespace

// After an engine reset the held pointers and click memory are dropped with no up sent to their
// receivers. The UI hit test lives apart and stays installed.
PointerDispatcher& PointerDispatcher::Instance() {
    static PointerDispatcher d;
    if (d.generation_ != Engine::Generation()) {
        d.pointers_.clear();
        d.clicks_.clear();
        d.generation_ = Engine::Generation();
    }
    return d;
}

void InstallPointerDispatcher() {
    Engine::Instance().SetPointerDispatcher(&PointerDispatcher::Instance());
}

// At 192 dpi the threshold is 20 pixels; a dpi of zero or less leaves it at 10.
float PointerDispatcher::DragThresholdPixels() {
    return DRAG_THRESHOLD * (Screen::dpi > 0.0f ? Screen::dpi / 96.0f : 1.0f);
}

const PointerEventData* PointerDispatcher::GetPointerEventData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

PointerDispatcher::UIRaycast& PointerDispatcher::UIRaycastHook() {
    static UIRaycast hook = nullptr;
    return hook;
}

void PointerDispatcher::SetUIRaycast(UIRaycast raycast) {
    UIRaycastHook() = raycast;
}

Node* PointerDispatcher::RaycastUI(Vector2 screenPoint) {
    return UIRaycastHook() != nullptr ? UIRaycastHook()(screenPoint) : nullptr;
}

Node* PointerDispatcher::RaycastWorld(Vector2 screenPoint) {
    Camera* cam = Camera::main();
    if (cam == nullptr) return nullptr;
    const Vector3 w = cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0.0f});
    std::vector<BoxCollider2D*> hits(64, nullptr);
    const int n = Physics2D::OverlapPoint({w.x, w.y}, hits, Physics2D::AllLayers);
    std::vector<Node*> candidates;
    float bestZ = 0.0f;
    for (int i = 0; i < n; ++i) {
        Node* node = hits[i] != nullptr ? hits[i]->node() : nullptr;
        if (node == nullptr || !HasAny(node)) continue;
        const float z = node->position().z;
        // Depths 5, 2, 2 leave the last two nodes: the first 2 replaces the 5, the second joins
        // it. A node with several colliders is listed once.
        if (candidates.empty() || z < bestZ) {
            candidates.assign(1, node);
            bestZ = z;
        } else if (z == bestZ &&
                   std::find(candidates.begin(), candidates.end(), node) == candidates.end()) {
            candidates.push_back(node);
        }
    }
    if (candidates.size() <= 1) return candidates.empty() ? nullptr : candidates.front();
    // Equal depth: the one later in hierarchy order is drawn above, so it wins.
    std::unordered_map<const Node*, long> order;
    long k = 0;
    for (Node* root : Engine::Instance().Roots())
        root->Walk([&](Node* x) { order[x] = k++; });
    return *std::max_element(candidates.begin(), candidates.end(),
                             [&](Node* a, Node* b) { return order[a] < order[b]; });
}

// Press and drag are chosen separately, so a button may take the press while a list around it
// takes the drag. In the UI the nearest fitting ancestor is used; in the world only the collider's
// own node counts.
void PointerDispatcher::Target(Vector2 p, Pointer& ptr) const {
    if (Node* g = RaycastUI(p)) {
        // The UI takes the pointer even when nothing above the graphic handles it.
        ptr.hit = g;
        ptr.press = InParents(g, HasPress);
        ptr.drag = InParents(g, HasDrag);
        ptr.data.overUI = true;
        return;
    }
    Node* n = RaycastWorld(p);
    ptr.hit = n;
    ptr.press = n != nullptr && HasPress(n) ? n : nullptr;
    ptr.drag = n != nullptr && HasDrag(n) ? n : nullptr;
    ptr.data.overUI = false;
}

// Asks for a click handler alone, where Target also accepts a down or up handler for the press. A
// UI node with only a down handler therefore gets no click, and neither does a clickable parent
// above it, since Release wants both answers to be equal.
Node* PointerDispatcher::ClickTarget(Vector2 p) const {
    if (Node* g = RaycastUI(p)) return InParents(g, NodeHas<IPointerClickHandler>);
    Node* n = RaycastWorld(p);
    return n != nullptr && NodeHas<IPointerClickHandler>(n) ? n : nullptr;
}

// Handlers read raw node pointers from data; this renews them from the refs, and has to run after
// a ref changes or other handlers have run.
void PointerDispatcher::Refresh(Pointer& ptr) {
    ptr.data.pointerPress = ptr.press.get();
    ptr.data.pointerDrag = ptr.drag.get();
    ptr.data.hitNode = ptr.hit.get();
}

void PointerDispatcher::Dispatch(const InputEvent& event) {
    const bool pointer = event.kind == InputEvent::Kind::PointerDown ||
                         event.kind == InputEvent::Kind::PointerDrag ||
                         event.kind == InputEvent::Kind::PointerUp;
    InputEvent e = event;
    if (pointer && !(std::isfinite(e.screenPosition.x) && std::isfinite(e.screenPosition.y))) {
        // A NaN here would be copied into whatever the pointer drags. A down or drag is
        // dropped; an up still ends the press, at the pointer's last good position.
        auto held = pointers_.find(e.pointerId);
        Log::Error("PointerDispatcher: pointer " + std::to_string(e.pointerId) +
                   " event with a non-finite position " +
                   (e.kind == InputEvent::Kind::PointerUp && held != pointers_.end()
                        ? "ends at its last position"
                        : "dropped"));
        if (e.kind != InputEvent::Kind::PointerUp || held == pointers_.end()) return;
        e.screenPosition = held->second.data.position;
    }
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
            Down(e);
            break;
        case InputEvent::Kind::PointerDrag:
            Drag(e);
            break;
        case InputEvent::Kind::PointerUp:
            Up(e);
            break;
        default:
            break;
    }
}

void PointerDispatcher::Down(const InputEvent& e) {
    // A down for a pointer that never went up: finish the old press first.
    if (auto it = pointers_.find(e.pointerId); it != pointers_.end())
        Release(e.pointerId, it->second.data.position, false);
    Pointer ptr;
    ptr.data.pointerId = e.pointerId;
    ptr.data.position = ptr.data.pressPosition = e.screenPosition;
    Target(e.screenPosition, ptr);
    // Lets a down handler see the latest click: on the second press of a double click clickCount
    // is already 1. Its age is not checked here.
    if (auto c = clicks_.find(e.pointerId); c != clicks_.end()) {
        ptr.data.clickTime = c->second.time;
        ptr.data.clickCount = c->second.count;
    }
    Refresh(ptr);
    pointers_[e.pointerId] = ptr;
    const int id = e.pointerId;
    Deliver<IPointerDownHandler>(ptr.press.get(), [&](IPointerDownHandler& h) {
        // Looked up per call: a handler may end the pointer (pause) while others wait.
        auto f = pointers_.find(id);
        if (f == pointers_.end()) return;
        Refresh(f->second);
        h.OnPointerDown(f->second.data);
    });
}

void PointerDispatcher::Drag(const InputEvent& e) {
    auto it = pointers_.find(e.pointerId);
    if (it == pointers_.end()) return;  // a drag without a down (it went to nobody)
    const int id = e.pointerId;
    // A handler may end this pointer and erase its record, so ptr is not used after a delivery
    // until alive() has found the record again.
    auto alive = [&]() -> Pointer* {
        auto f = pointers_.find(id);
        return f == pointers_.end() ? nullptr : &f->second;
    };
    Pointer* ptr = &it->second;
    // The position moves on below the threshold too. Press at x 100, then events at 106 and 112
    // with a threshold of 10: the second starts the drag, with a delta of 6 rather than 12.
    ptr->data.delta = e.screenPosition - ptr->data.position;
    ptr->data.position = e.screenPosition;
    if (!ptr->data.dragging) {
        // With no drag receiver the press stays eligible for a click, however far the pointer
        // travels.
        if (!ptr->drag) return;
        if (Vector2::Distance(e.screenPosition, ptr->data.pressPosition) <= DragThresholdPixels())
            return;
        ptr->data.dragging = true;
        ptr->data.eligibleForClick = false;
        // Another node takes the drag (a list under a button): the press ends without a click.
        if (ptr->press && ptr->press.get() != ptr->drag.get()) {
            Node* press = ptr->press.get();
            // Cleared before the up is sent, so Release will not send this node a second one; the
            // handler already sees pointerPress as null.
            ptr->press = nullptr;
            Refresh(*ptr);
            Deliver<IPointerUpHandler>(press, [&](IPointerUpHandler& h) {
                if (Pointer* p = alive()) h.OnPointerUp(p->data);
            });
            if ((ptr = alive()) == nullptr) return;
        }
        Refresh(*ptr);
        Deliver<IBeginDragHandler>(ptr->drag.get(), [&](IBeginDragHandler& h) {
            if (Pointer* p = alive()) h.OnBeginDrag(p->data);
        });
        if ((ptr = alive()) == nullptr) return;
    }
    // The event that begins a drag falls through to here, so OnBeginDrag is followed at once by
    // OnDrag for the same movement.
    Refresh(*ptr);
    Deliver<IDragHandler>(ptr->drag.get(), [&](IDragHandler& h) {
        if (Pointer* p = alive()) h.OnDrag(p->data);
    });
}

void PointerDispatcher::Up(const InputEvent& e) {
    if (pointers_.count(e.pointerId) == 0) return;
    Release(e.pointerId, e.screenPosition, true);
}

// The order is up, then click, then end of drag. Handlers get the data by reference, so one that
// clears eligibleForClick on down or up prevents the click.
void PointerDispatcher::Release(int pointerId, Vector2 position, bool allowClick) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;
    // The record leaves the table first, so handlers that send new events see a clean state.
    Pointer ptr = it->second;
    pointers_.erase(it);
    ptr.data.delta = position - ptr.data.position;
    ptr.data.position = position;
    Refresh(ptr);
    Node* press = ptr.press.get();
    Deliver<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(ptr.data); });
    if (allowClick && ptr.data.eligibleForClick && ptr.press &&
        ClickTarget(position) == ptr.press.get()) {
        ClickMemory& m = clicks_[pointerId];
        // Clicks on one node at 1.0, 1.25 and 1.75 seconds give counts 1, 2 and 1, since the last
        // gap is 0.5. Another node also starts again at 1.
        const bool again =
            m.node.get() == ptr.press.get() && Time::time - m.time <= DOUBLE_CLICK_SECONDS;
        m.count = again ? m.count + 1 : 1;
        m.time = Time::time;
        m.node = ptr.press.get();
        ptr.data.clickCount = m.count;
        ptr.data.clickTime = m.time;
        Refresh(ptr);
        Deliver<IPointerClickHandler>(ptr.press.get(),
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(ptr.data); });
    }
    if (ptr.data.dragging) {
        Refresh(ptr);
        Deliver<IEndDragHandler>(ptr.drag.get(),
                                 [&](IEndDragHandler& h) { h.OnEndDrag(ptr.data); });
    }
}

void PointerDispatcher::CancelAll() {
    // Ids are copied first, because Release erases from pointers_ and its handlers may change the
    // map further. A pointer that a handler ended meanwhile is skipped.
    std::vector<int> ids;
    for (const auto& [id, p] : pointers_)
        ids.push_back(id);
    for (int id : ids) {
        auto it = pointers_.find(id);
        if (it != pointers_.end()) Release(id, it->second.data.position, false);
    }
}

}  // namespace engine
