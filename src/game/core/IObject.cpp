/*
 * Carries a draggable object from press to rest. A pointer press records the grab offset and
 * detaches the object; drag events just store the touch point, and the per-frame update moves the
 * node towards it through OnPositionUpdate, which also renews the hovered receiver. On release the
 * object is offered to that receiver, then to the entities its body overlaps, and falls back to
 * the room's main ground. Glides and falls run as routines whose handle is kept in moveRoutine, so
 * that a new pick-up or a new motion can stop the one under way.
 */
#include "game/core/IObject.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics2D.h"
#include "game/core/ID.h"
#include "game/core/IInputSystem.h"
#include "game/core/InteractiveSystem.h"
#include "game/core/Layer.h"
#include "game/library/EasingFunction.h"
#include "game/library/VectorExtension.h"
#include "game/plugin/Stub.h"

namespace Core::Enitites {

using engine::Node;
using engine::Vector2;
using engine::Vector3;
using Library::EasingFunction;
using Library::LerpFunction;
using Library::Extensions::Vector3Extension;

IObject::IObject() : colliders(COLLIDER_BUFFER, nullptr) {}
IObject::~IObject() = default;

void IObject::Awake() {
    IEntity::Awake();
    // The default is loaded just when no clip is set yet, so a clip assigned to the field
    // beforehand is kept.
    if (!groundHitClip) groundHitClip = engine::AudioClip::Load("Audio/ground_hit");
}

// --- touch area and registration -------------------------------------------------------------

engine::BoxCollider2D* IObject::TouchCollider() {
    // Looks in the cache, then for a direct child named TouchCollider, and creates what is
    // lacking. A child that exists without a box gets one added but keeps its own layer and
    // position.
    if (touchCollider) return touchCollider.get();
    Node* child = nullptr;
    for (size_t i = 0; i < node()->childCount(); ++i)
        if (node()->GetChild(i)->name == "TouchCollider") {
            child = node()->GetChild(i);
            break;
        }
    if (child != nullptr) touchCollider = child->GetComponent<engine::BoxCollider2D>();
    if (touchCollider) return touchCollider.get();
    // A missing touch area is made from the body, so every object can be grabbed.
    if (child == nullptr) {
        child = Node::Create("TouchCollider", node());
        // Input finds objects through the touch-area layer, so a new child must be put on it to be
        // grabbable.
        child->SetLayer(engine::Physics2D::NameToLayer(Layer::TOUCHABLE_9));
        child->SetLocalPosition(Vector3(0.0f, 0.0f, 0.0f));
    }
    engine::BoxCollider2D* c = child->AddComponent<engine::BoxCollider2D>();
    // Size and offset are copied once; a later change of the body does not reach the touch area.
    if (engine::BoxCollider2D* body = MainCollider()) {
        c->SetSize(body->size());
        c->SetOffset(body->offset());
    }
    touchCollider = c;
    return c;
}

int IObject::GetTouchableInstanceID() {
    return TouchCollider()->GetInstanceID();
}

void IObject::OnRegistered() {
    if (!iSystem) return;
    iSystem->RegisterIObject(this);
    // TouchCollider() creates a lacking touch area here, so an object is grabbable from the moment
    // it joins a room.
    iSystem->RegisterTouchCollider(TouchCollider(), this);
    contactFilter.useTriggers = true;
}

void IObject::OnUnRegistered() {
    if (!iSystem) return;
    iSystem->UnRegisterIObject(this);
    // Uses the cached reference instead of TouchCollider(), so leaving a room does not create a
    // touch area.
    iSystem->UnRegisterTouchCollider(touchCollider.get(), this);
}

// --- comparison, position ---------------------------------------------------------------------

int IObject::CompareTo(IObject* other) {
    // Smaller z is nearer to the camera: z 2 compared with z 5 gives 1, the reverse gives -1, and
    // equal depths give -1.
    return other->node()->position().z > node()->position().z ? 1 : -1;
}

Vector3 IObject::OnPositionUpdate(Vector3 newPosition) {
    const Vector3 current = node()->position();
    // OnMoved runs while the node is still at its old place, so the hover query starts from the
    // position before this step.
    OnMoved(Vector2(newPosition.x - current.x, newPosition.y - current.y));
    node()->SetPosition(newPosition);
    return newPosition;
}

Vector3 IObject::Position() const {
    return node()->position();
}
Vector3 IObject::LocalPosition() const {
    return node()->localPosition();
}
void IObject::LocalPosition(Vector3 p) {
    node()->SetLocalPosition(p);
}
Vector3 IObject::LocalScale() const {
    return node()->localScale();
}
void IObject::LocalScale(Vector3 s) {
    node()->SetLocalScale(s);
}

// --- pointer ----------------------------------------------------------------------------------

IObject* IObject::OnPointerDown(Vector2 worldPoint, int pointerId) {
    // One pointer at a time: a second finger gets null until OnPointerUp sets the id back to
    // EMPTY.
    if (draggingPointerId != EMPTY) return nullptr;
    touchPoint = worldPoint;
    const Vector3 pos = node()->position();
    // Keeps the grabbed spot under the finger instead of snapping the centre to it: a node at (3,
    // 2) touched at (2.5, 1.5) gets the offset (0.5, 0.5).
    offset = Vector2(pos.x, pos.y) - worldPoint;
    prevPos = currPos = Vector2(pos.x, pos.y);
    draggingPointerId = pointerId;
    OnSelected();
    return this;
}

void IObject::OnSelected() {
    OrvPlugin::Stub::LogEvent("Object Selected", {"Name", node()->name});
    // A static object still takes the pointer and is logged, but it keeps its parent, place and
    // depth.
    if (isStatic) return;
    SetParent(nullptr, nullptr);
    OnPositionUpdate(
        Vector3Extension::SetZ(node()->position(), Systems::InteractiveSystem::DRAG_Z_ORDER));
    // A glide or fall still running would keep writing the position against the drag.
    if (moveRoutine) StopRoutine(moveRoutine);
    moveRoutine = {};
    StartRoutine(LiftRoutine());
    PlayPickSound();
}

// After half a second of holding nearly still, raises the grab offset by one unit so the object
// rises above the finger. It changes offset.y alone; IUpdate turns that into movement.
engine::Routine IObject::LiftRoutine() {
    const Vector2 start = touchPoint;
    co_await engine::Seconds{0.5};
    if (!IsSelected()) co_return;
    // Squared length against 1 means at most one world unit. Just the two end points are compared,
    // so a finger that strayed and came back counts as still.
    if ((start - touchPoint).sqrMagnitude() > 1.0f) co_return;
    const float orig = offset.y;
    const float target = orig + 1.0f;
    float progress = 0.0f;
    while (true) {
        offset.y = EasingFunction::EaseOutCirc(orig, target, progress);
        if (progress == 1.0f) co_return;
        // The clamp makes progress land on exactly 1, which the equality test above needs to end
        // the loop.
        progress = std::min(progress + 0.1f, 1.0f);
        co_await engine::NextFrame{};
    }
}

IObject* IObject::OnPointerDrag(Vector2 worldPoint, int pointerId) {
    if (pointerId != draggingPointerId) return nullptr;
    // The node does not move here; IUpdate reads the stored point on the next frame, however many
    // drag events arrive in between.
    touchPoint = worldPoint;
    if (iSystem && iSystem->iInputSystem) iSystem->iInputSystem->AutoScroll();
    return this;
}

IObject* IObject::OnPointerUp(Vector2, int pointerId) {
    if (pointerId != draggingPointerId) return nullptr;
    draggingPointerId = EMPTY;
    OnReleased();
    return this;
}

bool IObject::OnTap(Vector2, int) {
    return false;
}

// --- drag follow and hover --------------------------------------------------------------------

// NOLINTNEXTLINE(bugprone-virtual-near-miss): IUpdate and IEntity::IEUpdate are two hooks
void IObject::IUpdate() {
    if (isStatic || !IsSelected()) return;
    currPos = touchPoint + offset;
    // The speed is measured from the position before the previous step, since prevPos is stored
    // before the node moves. With speedMultiplier times dt at 0.2, a node at 0 and a target at 1,
    // x goes to 0.2, then 0.4 (speed still 1), then 0.56 (speed 0.8).
    speed = currPos - prevPos;
    const Vector3 pos = node()->position();
    prevPos = Vector2(pos.x, pos.y);
    const float dt = engine::Time::deltaTime;
    OnPositionUpdate(Vector3(pos.x + speed.x * speedMultiplier.x * dt,
                             pos.y + speed.y * speedMultiplier.y * dt, pos.z));
}

// Finds the hovered receiver afresh on each move: the first overlapping entity that passes the
// filter and that OnHover accepts. The base OnHover refuses, so without an override nothing is
// hovered.
void IObject::OnMoved(Vector2) {
    if (isStatic || !IsSelected()) return;
    hoverInteractor.reset();
    GetCastedInteractors([this](IEntity* e) {
        if (onReleaseFilter.IsMatch(e->id) && OnHover(e)) {
            hoverInteractor = e;
            return true;
        }
        return false;
    });
}

bool IObject::OnHover(IEntity*) {
    return false;
}

// --- release ----------------------------------------------------------------------------------

bool IObject::OnHandleInteractor(IEntity* intercator) {
    return intercator->OnHandleInteractee(this);
}

void IObject::OnReleased() {
    if (isStatic) return;
    // Counted before a receiver is known, so a release back onto the same place counts too.
    ++placeChanges;
    IEntity* receiver = nullptr;
    // The hovered receiver has first claim, even over a nearer candidate. If it refuses, it can be
    // offered the object again in the search below.
    if (IEntity* hover = hoverInteractor.get(); hover != nullptr && OnHandleInteractor(hover))
        receiver = hover;
    if (receiver == nullptr) {
        GetCastedInteractors([&](IEntity* e) {
            if (onReleaseFilter.IsMatch(e->id) && OnHandleInteractor(e)) {
                receiver = e;
                return true;
            }
            // Also asked of a matching entity that has just refused. Returning true ends the
            // search with receiver still null, which leads to the main ground.
            if (e->OnObstructInteractee(this)) {
                engine::Log::Info(node()->name + " obstructed By " + e->Describe());
                return true;
            }
            return false;
        });
    }
    if (receiver != nullptr) {
        // Walls and grounds are where things land by default: not worth an event.
        if (!receiver->IsFloorOrWall())
            OrvPlugin::Stub::LogEvent(node()->name, {"handled by", receiver->Describe()});
        engine::Log::Info(node()->name + " handled By " + receiver->Describe());
        PlaySound(releasedClip.get(), true, false);
    } else if (iSystem && iSystem->mainGround) {
        // Without a room or a main ground, the object simply stays where it was let go.
        iSystem->mainGround->GroundEntity()->OnHandleInteractee(this);
    }
    hoverInteractor.reset();
}

IObject* IObject::PickForClick(Vector2, int) {
    return nullptr;
}

void IObject::KeepState(nlohmann::json&) const {}

void IObject::RestoreState(const nlohmann::json&) {}

bool IObject::IsAtRest() const {
    // FallRoutine ends without clearing moveRoutine, so the handle has to be asked whether it is
    // running, not whether it is set.
    return !IsSelected() && !moveRoutine.IsRunning();
}

void IObject::GetCastedInteractors(const EntityVisitor& visit) {
    engine::BoxCollider2D* body = MainCollider();
    if (body == nullptr || !iSystem) return;
    const int n = engine::Physics2D::OverlapCollider(*body, colliders);
    const Vector3 me = node()->position();
    auto zOf = [this](int i) { return colliders[i]->node()->position().z; };
    auto distOf = [&](int i) { return (colliders[i]->node()->position() - me).sqrMagnitude(); };
    // Colliders come nearest to the camera first; runs of nearly equal depth are re-ordered by
    // distance to this object with a swap sort (equally near entries keep their places).
    int runStart = 0;
    for (int i = 0; i < n; ++i) {
        // Depth is compared between neighbours, so a run can span more than Z_RUN: with a Z_RUN of
        // 0.08, depths 1.00, 1.05 and 1.10 form one run and 2.00 starts the next.
        const bool endsRun = i == n - 1 || !(zOf(i + 1) - zOf(i) < Z_RUN);
        if (!endsRun) continue;
        for (int a = runStart; a < i; ++a)
            for (int b = a + 1; b <= i; ++b)
                if (distOf(b) < distOf(a)) std::swap(colliders[a], colliders[b]);
        runStart = i + 1;
    }
    // Ids are copied first: a candidate may move things and run queries of its own.
    std::array<int, COLLIDER_BUFFER> ids{};
    for (int i = 0; i < n; ++i)
        ids[i] = colliders[i]->GetInstanceID();
    for (int i = 0; i < n; ++i) {
        // A visit may have taken this object out of its room, so the room is checked again before
        // each lookup.
        if (!iSystem) return;
        if (IEntity* e = iSystem->GetIEntityByInstanceId(ids[i]))
            if (visit(e)) return;
    }
}

// --- sounds -----------------------------------------------------------------------------------

void IObject::PlayGroundHitSound() {
    PlaySound(groundHitClip.get(), true, false);
}
void IObject::PlayPickSound() {
    PlaySound(pickClip.get(), true, false);
}

// --- motion -----------------------------------------------------------------------------------

void IObject::MoveTo(Vector3 newPos, std::optional<LerpFunction> lerpFunction, bool isLocal) {
    // The final depth is taken at once, before the glide reads its start, so the glide itself
    // changes just x and y.
    if (isLocal)
        node()->SetLocalPosition(Vector3Extension::SetZ(node()->localPosition(), newPos.z));
    else
        node()->SetPosition(Vector3Extension::SetZ(node()->position(), newPos.z));
    if (moveRoutine) StopRoutine(moveRoutine);
    moveRoutine = {};
    if (!isActiveAndEnabled()) {
        // No routine can run on an inactive object: place it at once.
        if (isLocal)
            node()->SetLocalPosition(newPos);
        else
            node()->SetPosition(newPos);
        // Called here as well, so a caller's follow-up does not depend on the object being active.
        if (lerpFunction && lerpFunction->OnFinish) lerpFunction->OnFinish(this);
        return;
    }
    moveRoutine = StartRoutine(GlideRoutine(newPos, std::move(lerpFunction), isLocal));
}

engine::Routine IObject::GlideRoutine(Vector3 newPos, std::optional<LerpFunction> lerp,
                                      bool isLocal) {
    const Vector3 start = isLocal ? node()->localPosition() : node()->position();
    // The default step is fixed from the frame time at the start: at 0.02 s it is 0.1, about ten
    // steps or a fifth of a second. Later frame times do not alter it.
    float step = 5.0f * engine::Time::deltaTime;
    EasingFunction::Function curve = EasingFunction::Linear;
    std::optional<float> wait;
    bool sound = false;
    if (lerp) {
        step = lerp->step;
        curve = lerp->function;
        wait = lerp->wait;
        sound = lerp->playGroundHitSound;
    }
    float progress = 0.0f;
    while (true) {
        const Vector3 pos = Vector3Extension::Lerp(start, newPos, progress, curve);
        if (isLocal)
            node()->SetLocalPosition(pos);
        else
            node()->SetPosition(pos);
        // Sound and finish exclude each other within one step; if both fall due together, the move
        // finishes one step later.
        if (progress > GROUND_HIT_PROGRESS && sound) {
            PlayGroundHitSound();
            sound = false;
        } else if (progress >= 1.0f) {
            // Cleared before OnFinish, so a callback that starts another move does not stop the
            // routine it is being called from.
            moveRoutine = {};
            if (lerp && lerp->OnFinish) lerp->OnFinish(this);
            co_return;
        }
        if (wait)
            co_await engine::Seconds{*wait};
        else
            co_await engine::NextFrame{};
        progress += step;
    }
}

void IObject::DropTo(float worldBotton, float zOrder, std::optional<float> x) {
    Vector3 target = PositionAfterSettingBottom(worldBotton);
    if (x) target.x = *x;
    // Over two units of height, in either direction, the object falls with a bounce; otherwise it
    // glides. From y 5 to 1 it falls, from 2.5 to 1.5 it glides.
    if (std::abs(node()->position().y - target.y) > 2.0f) {
        // The recorded routine is stopped first: two motions on one object would fight, and
        // the lost handle could no longer be stopped by a pick-up.
        if (moveRoutine) StopRoutine(moveRoutine);
        moveRoutine = {};
        const Vector3 fallTarget(target.x, target.y, zOrder);
        if (!isActiveAndEnabled()) {
            OnPositionUpdate(fallTarget);
            return;
        }
        moveRoutine = StartRoutine(FallRoutine(fallTarget));
    } else {
        MoveTo(Vector3(target.x, target.y, zOrder), std::nullopt, false);
    }
}

engine::Routine IObject::FallRoutine(Vector3 target) {
    const Vector3 start = node()->position();
    float value = 0.0f;
    bool soundPending = true;
    while (true) {
        // x arrives at the half-way mark and then stays, because the bounce part of the curve
        // would push it sideways by a unit.
        const float x = EaseOutSingleBounce(start.x, target.x, value < 0.5f ? value : 1.0f);
        const float y = EaseOutSingleBounce(start.y, target.y, value);
        OnPositionUpdate(Vector3(x, y, target.z));
        if (value == 1.0f) co_return;
        // Paced by frames, not by time: about 25 frames whatever the height.
        value = std::min(value + 0.04f, 1.0f);
        co_await engine::NextFrame{};
        // Plays once just after touchdown at 0.5; with steps of 0.04 that is at 0.52.
        if (value > 0.5f && soundPending) {
            PlayGroundHitSound();
            soundPending = false;
        }
    }
}

float IObject::EaseOutSingleBounce(float start, float end, float value) {
    const float d = end - start;
    // The sign points the rebound back to where the motion came from: upwards after a fall,
    // downwards after a rise.
    const float s = -d >= 0.0f ? 1.0f : -1.0f;
    if (value < 0.5f) return EasingFunction::EaseInQuad(start, end, 2.0f * value);
    if (value < 0.75f) {
        const float t = (value - 0.5f) * 4.0f;
        return end + s * EasingFunction::EaseOutQuad(0.0f, 1.0f, t);
    }
    const float t = (value - 0.75f) * 4.0f;
    return end + s * EasingFunction::EaseInQuad(1.0f, 0.0f, t);
}

// --- editor fields and dump -------------------------------------------------------------------

void IObject::VisitFields(engine::FieldVisitor& v) {
    IEntity::VisitFields(v);
    v.Field("isStatic", isStatic);
    v.Field("onRelease", onRelease);
    engine::Visit(v, "pickClip", pickClip);
    engine::Visit(v, "groundHitClip", groundHitClip);
    engine::Visit(v, "releasedClip", releasedClip);
    engine::Visit(v, "touchCollider", touchCollider);
}

void IObject::DumpState(nlohmann::json& out) const {
    IEntity::DumpState(out);
    out["isStatic"] = isStatic;
    out["held"] = IsSelected();
    // Reads -999 (EMPTY) after a release, while no pointer holds the object.
    out["draggingPointerId"] = draggingPointerId;
}

}  // namespace Core::Enitites
