/*
 * Lets the keyboard play a room by steering a hand that acts as one more pointer. Update reads the
 * keys, MoveHand jumps between the points Targets collects, and Act presses or releases through
 * Send, which queues ordinary pointer events. Because those events are queued, the result of a
 * press is not known at once: pending_ marks the wait, and AfterPick asks the input system on a
 * later update who took it. The hand's position at_ and the carried object holding_ are shared by
 * all these steps and start afresh when the room changes.
 */
#include "game/flow/AccessHand.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/input/Keyboard.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/services/Application.h"
#include "game/core/IEntity.h"
#include "game/core/IInputSystem.h"
#include "game/core/IOScrollingObject.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/SceneManager.h"
#include "game/world/IEPalette.h"

ENGINE_REGISTER_COMPONENT(Core::AccessHand, "AccessHand")

namespace Core {

using engine::Keyboard;
using engine::KeyCode;
using engine::Vector2;
using engine::Vector3;
using Enitites::IEntity;
using Enitites::IEPalette;
using Enitites::IObject;
using Systems::InteractiveSystem;

namespace {

Vector2 Middle(const engine::BoxCollider2D* c) {
    const Vector3 m = c->bounds().center;
    return {m.x, m.y};
}

// Accepts null, so colliders can be passed in unchecked; Middle does not, so this test has to come
// first.
bool Usable(const engine::BoxCollider2D* c) {
    return c != nullptr && c->enabled() && c->node()->activeInHierarchy();
}

// Where the hand may go next: the things a finger could take when the hand is empty (the
// copies in a shown palette among them), the places that could take what it holds otherwise.
std::vector<Vector2> Targets(InteractiveSystem* room, IObject* holding) {
    std::vector<Vector2> out;
    IEPalette* palette = nullptr;
    if (SceneManager* m = SceneManager::Instance()) palette = m->palette.get();
    // Half the width of the view: with a view 20 units wide, a body wider than 10 is no target,
    // while one of exactly 10 still is.
    const float tooBig = room->cameraSize.x / 2.0f;
    if (holding == nullptr) {
        for (const auto& [id, o] : room->touchColliders) {
            // Empty entries are dropped first, so a null palette or scrolling listener cannot
            // match one by accident. The palette itself is left out because its copies are added
            // separately below.
            if (!o || o.get() == room->scrollingListner.get() || o.get() == palette) continue;
            if (engine::BoxCollider2D* c = o->TouchCollider(); Usable(c)) out.push_back(Middle(c));
        }
        if (palette != nullptr && palette->isShowing)
            for (const auto& copy : palette->list)
                if (copy && Usable(copy->TouchCollider()))
                    out.push_back(Middle(copy->TouchCollider()));
        return out;
    }
    for (const auto& [key, e] : room->iEntities) {
        if (!e || e.get() == holding || e.get() == room->scrollingListner.get()) continue;
        // Whatever hangs under the held object moves along with it, so it cannot be a place to put
        // it down.
        if (e->node()->IsChildOf(holding->node())) continue;
        if (e.get() == palette && !palette->isShowing) continue;
        engine::BoxCollider2D* body = e->MainCollider();
        if (!Usable(body) || body->bounds().size().x > tooBig) continue;  // floors and walls
        out.push_back(Middle(body));
    }
    // Added without the width test, which would drop a strip wider than half the view. If the loop
    // has added it as well, the duplicate does not change which target is chosen.
    if (palette != nullptr && palette->isShowing) out.push_back(Middle(palette->MainCollider()));
    return out;
}

}  // namespace

void AccessHand::Update() {
    SceneManager* manager = SceneManager::Instance();
    InteractiveSystem* room = manager != nullptr ? manager->currentISystem.get() : nullptr;
    // Send and AfterPick use the camera and the input system unchecked, so this test must stay
    // ahead of them.
    if (room == nullptr || room->Camera() == nullptr || !room->iInputSystem) return;
    if (room != room_.get()) {
        // Another room: the hand starts afresh there.
        room_ = room;
        holding_.reset();
        pending_ = Pending::None;
        shown_ = false;
    }
    // Runs before the keys are read, so a press settled here frees the hand for a key in the same
    // update. It also runs while a dialog is open, so a press already sent does not stay
    // unanswered.
    if (pending_ != Pending::None) AfterPick(room);
    // A dialog or the parental gate takes the keyboard while it is open.
    if (!engine::Application::HasModal()) {
        const bool any =
            Keyboard::GetKeyDown(KeyCode::LeftArrow) || Keyboard::GetKeyDown(KeyCode::RightArrow) ||
            Keyboard::GetKeyDown(KeyCode::UpArrow) || Keyboard::GetKeyDown(KeyCode::DownArrow) ||
            Keyboard::GetKeyDown(KeyCode::Space) || Keyboard::GetKeyDown(KeyCode::Return);
        if (any && !shown_) {
            Show(room);  // the first press only brings the hand up
        } else if (shown_ && pending_ == Pending::None) {
            if (Keyboard::GetKeyDown(KeyCode::LeftArrow)) MoveHand(room, {-1.0f, 0.0f});
            if (Keyboard::GetKeyDown(KeyCode::RightArrow)) MoveHand(room, {1.0f, 0.0f});
            if (Keyboard::GetKeyDown(KeyCode::UpArrow)) MoveHand(room, {0.0f, 1.0f});
            if (Keyboard::GetKeyDown(KeyCode::DownArrow)) MoveHand(room, {0.0f, -1.0f});
            if (Keyboard::GetKeyDown(KeyCode::Space) || Keyboard::GetKeyDown(KeyCode::Return))
                Act(room);
        }
        // Outside the branches above, so it works while the hand is hidden and does not bring it
        // up.
        if (Keyboard::GetKeyDown(KeyCode::Tab) && manager->palette)
            manager->palette->TogglePalette(true);
    }
    if (holding_ && !holding_->IsSelected()) holding_.reset();  // taken away (a pause)
    PlacePicture();
}

void AccessHand::Show(InteractiveSystem* room) {
    shown_ = true;
    const Vector2 c = room->CameraPosition();
    at_ = c;
    // Onto the touchable thing nearest the middle of the view.
    float best = std::numeric_limits<float>::max();
    for (const Vector2& t : Targets(room, nullptr)) {
        const float d = (t - c).sqrMagnitude();
        // Only the horizontal distance is limited, which keeps the hand from starting on something
        // scrolled out of view. If nothing qualifies, it stays in the middle.
        if (d < best && std::abs(t.x - c.x) < room->cameraSize.x / 2.0f) {
            best = d;
            at_ = t;
        }
    }
}

void AccessHand::MoveHand(InteractiveSystem* room, Vector2 direction) {
    // The nearest target that way, within a cone about the arrow; else one step.
    float best = std::numeric_limits<float>::max();
    Vector2 next = at_ + direction * STEP;
    for (const Vector2& t : Targets(room, holding_.get())) {
        const Vector2 d = t - at_;
        // The direction is a unit vector along one axis, so these are plain distances: along is
        // how far ahead the target lies, across how far to the side.
        const float along = d.x * direction.x + d.y * direction.y;
        const float across = std::abs(d.x * direction.y - d.y * direction.x);
        // The first test drops what lies behind and the target the hand is already on; the second
        // leaves a cone of about 56 degrees to either side of the arrow.
        if (along < 0.1f || across > along * 1.5f) continue;
        // Sideways distance counts double, so the hand prefers to go straight: a target 4 ahead
        // scores 4 and beats one 2 ahead and 1.5 aside, which scores 5 although it is nearer.
        const float score = along + 2.0f * across;
        if (score < best) {
            best = score;
            next = t;
        }
    }
    // Keeps a blind step, or a target beyond the edge, within the room's own box.
    if (auto* box = room->GetComponent<engine::BoxCollider2D>()) {
        const engine::Bounds b = box->bounds();
        next.x = std::clamp(next.x, b.min().x, b.max().x);
        next.y = std::clamp(next.y, b.min().y, b.max().y);
    }
    at_ = next;
    // A carried object follows through the same drag events a finger would send; an empty hand
    // moves without the room being told.
    if (holding_) Send(room, static_cast<int>(engine::InputEvent::Kind::PointerDrag), at_);
    KeepInView(room);
}

void AccessHand::Act(InteractiveSystem* room) {
    using Kind = engine::InputEvent::Kind;
    if (IObject* held = holding_.get()) {
        // Put down where the hand is, not where the trailing good has got to.
        const Vector3 p = held->Position();
        held->OnPositionUpdate(Vector3(at_.x + held->offset.x, at_.y + held->offset.y, p.z));
        // The drag comes before the release so that the pointer's last reported position is the
        // place of release.
        Send(room, static_cast<int>(Kind::PointerDrag), at_);
        Send(room, static_cast<int>(Kind::PointerUp), at_);
        holding_.reset();
        return;
    }
    Send(room, static_cast<int>(Kind::PointerDown), at_);
    // The press is only queued at this point. Until AfterPick has settled it, Update ignores the
    // arrow and action keys, so a second press cannot overlap the first.
    pending_ = Pending::Picked;
}

void AccessHand::AfterPick(InteractiveSystem* room) {
    using Kind = engine::InputEvent::Kind;
    IObject* h = room->iInputSystem->GetPointerEventListener(ACCESS_POINTER);
    // Limited to the Picked stage, so the pull is sent once per press. After it, the pointer's
    // listener is looked up again on the next update, when the copy may have taken over from the
    // palette.
    if (pending_ == Pending::Picked && h != nullptr && dynamic_cast<IEPalette*>(h) != nullptr) {
        // A copy in the strip comes out as a finger pulling it upwards would take it.
        Send(room, static_cast<int>(Kind::PointerDrag),
             at_ + Vector2(0.0f, IEPalette::DRAG_THRESHOLD + 0.1f));
        pending_ = Pending::PulledOut;
        return;
    }
    pending_ = Pending::None;
    // Only a movable, selected object counts as carried; the scrolling listener is excluded
    // because it moves the view.
    if (h != nullptr && !h->isStatic && h->IsSelected() && h != room->scrollingListner.get()) {
        holding_ = h;
        // The hand moves to the object's own touch point, so the next step starts from where the
        // object is held.
        at_ = {h->touchPoint.x, h->touchPoint.y};
        return;
    }
    // Nothing to carry: the press ends at once, a tap on what is there.
    Send(room, static_cast<int>(Kind::PointerUp), at_);
}

void AccessHand::Send(InteractiveSystem* room, int kind, Vector2 world) {
    // Input events carry screen positions, so the world point is converted with the room's camera
    // at the moment of sending.
    const Vector3 s = room->Camera()->WorldToScreenPoint(Vector3(world.x, world.y, 0.0f));
    engine::InputEvent e;
    e.kind = static_cast<engine::InputEvent::Kind>(kind);
    // This fixed id is what lets AfterPick find the listener of the hand's press among those of
    // other pointers.
    e.pointerId = ACCESS_POINTER;
    e.screenPosition = {s.x, s.y};
    engine::Engine::Instance().QueueInput(e);
}

void AccessHand::KeepInView(InteractiveSystem* room) {
    Enitites::IOScrollingObject* scrolling = room->ScrollingListner();
    if (scrolling == nullptr) return;
    const Vector2 c = room->CameraPosition();
    // With a view 20 units wide the margin is 8.5. A hand at x 12 with the camera at 0 asks for a
    // view centred on 12 - 8.5 = 3.5, which leaves the hand 1.5 units inside the edge; to the
    // left, copysign mirrors the sum.
    const float margin = room->cameraSize.x / 2.0f - 1.5f;
    if (std::abs(at_.x - c.x) > margin)
        scrolling->SetTargetPosition({at_.x - std::copysign(margin, at_.x - c.x), c.y});
}

void AccessHand::PlacePicture() {
    engine::Node* p = picture.get();
    if (p == nullptr) return;
    // Compared first, so the node is switched only when the visibility changes, not on every
    // update.
    if (p->activeSelf() != shown_) p->SetActive(shown_);
    if (shown_) p->SetPosition(Vector3(at_.x + PICTURE_DX, at_.y + PICTURE_DY, -48.0f));
}

void AccessHand::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "picture", picture);
}

void AccessHand::DumpState(nlohmann::json& out) const {
    out["shown"] = shown_;
    out["x"] = at_.x;
    out["y"] = at_.y;
    // An empty name means that nothing is carried.
    out["holding"] = holding_ ? holding_->node()->name : std::string();
}

}  // namespace Core
