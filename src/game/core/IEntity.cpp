/*
 * Gives an entity its place in the play model: a parent entity, a room it is registered with, a
 * box collider as its body and a sound source of its own. Awake creates the source and joins the
 * nearest room above the node; from then on SetISystem moves the registration, and enabling or
 * disabling adds or withdraws it. SetParent keeps the node tree and the entity parent in step and
 * tells both parents. Geometry and the instance id are both read from the collider, which is
 * looked up on first use and then kept.
 */
#include "game/core/IEntity.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Physics2D.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/core/Layer.h"

namespace Core::Enitites {

using engine::Vector2;
using engine::Vector3;

IEntity::IEntity() = default;
IEntity::~IEntity() = default;

engine::BoxCollider2D* IEntity::MainCollider() {
    if (!mainCollider) mainCollider = GetComponent<engine::BoxCollider2D>();
    return mainCollider.get();
}

bool IEntity::OnHandleInteractee(IObject*) {
    return false;
}

bool IEntity::OnObstructInteractee(IObject*) {
    return false;
}

// Looks only at itself and its direct childrenIE entries, not deeper. The map is optional, and
// null means that nothing matched.
IEntity* IEntity::GetIEByInstanceId(int instanceId) {
    if (instanceId == GetIEInstanceID()) return this;
    if (childrenIE) {
        auto it = childrenIE->find(instanceId);
        if (it != childrenIE->end()) return it->second.get();
    }
    return nullptr;
}

// The node moves first, then the old parent is told, then the link changes, then the new parent is
// told. During OnChildRemoved, parent therefore still names the old one although the node already
// hangs elsewhere. parentTransform counts only together with a newParent.
void IEntity::SetParent(IEntity* newParent, engine::Node* parentTransform) {
    engine::Node* hangUnder = nullptr;
    if (newParent != nullptr) {
        hangUnder = parentTransform != nullptr ? parentTransform : newParent->node();
    } else {
        // The room has to be searched for while the node is still in its old place, since the
        // search climbs from there.
        if (!iSystem) SetISystem();
        // Without any room the node goes to the scene root.
        hangUnder = iSystem ? iSystem->node() : nullptr;
    }
    node()->SetParent(hangUnder, true);
    ++placeChanges;
    if (IEntity* old = parent.get()) old->OnChildRemoved(this);
    parent = newParent;
    if (newParent != nullptr) newParent->OnChildAttached(this);
}

void IEntity::OnChildAttached(IEntity* child) {
    engine::Log::Info("OnChildAttached(" + child->node()->name + ")");
}

void IEntity::OnChildRemoved(IEntity* child) {
    engine::Log::Info("OnChildRemoved(" + child->node()->name + ")");
}

// Waits one frame and moves nothing.
engine::Routine IEntity::ResetPosition() {
    co_await engine::NextFrame{};
}

Systems::InteractiveSystem* IEntity::GetISystem() const {
    return iSystem.get();
}

// The early return prevents a second registration with the same room. Otherwise the old room is
// left before the new one is joined, and passing null leaves the entity without a room.
void IEntity::SetISystem(Systems::InteractiveSystem* iSys) {
    if (iSystem.get() == iSys) return;
    if (Systems::InteractiveSystem* old = iSystem.get()) old->UnRegisterIEntity(this);
    iSystem = iSys;
    if (iSys != nullptr) iSys->RegisterIEntity(this);
}

void IEntity::SetISystem() {
    SetISystem(node() != nullptr ? GetComponentInParent<Systems::InteractiveSystem>(true)
                                 : nullptr);
}

int IEntity::GetIEInstanceID() {
    engine::BoxCollider2D* c = MainCollider();
    return c != nullptr ? c->GetInstanceID() : EMPTY;
}

// This and the other edge and size methods use the collider unchecked, so they may be called only
// on an entity that has one.
float IEntity::Left() {
    return MainCollider()->bounds().min().x;
}
float IEntity::Right() {
    return MainCollider()->bounds().max().x;
}
float IEntity::Top() {
    return MainCollider()->bounds().max().y;
}
float IEntity::Bottom() {
    return MainCollider()->bounds().min().y;
}
float IEntity::Width() {
    return MainCollider()->bounds().size().x;
}
float IEntity::Height() {
    return MainCollider()->bounds().size().y;
}

// The comparisons are strict, so boxes that merely touch do not overlap: spans 0 to 2 and 2 to 4
// on x give false.
bool IEntity::IsOverlapAABB(IEntity* other) {
    return other->Left() < Right() && other->Right() > Left() && other->Top() > Bottom() &&
           other->Bottom() < Top();
}

bool IEntity::IsOverlapPoint(Vector2 worldPoint) {
    engine::BoxCollider2D* c = MainCollider();
    return c != nullptr && c->OverlapPoint(worldPoint);
}

Vector3 IEntity::PositionAfterSettingBottom(float bottomInWorld) {
    const Vector3 p = node()->position();
    // The collider's centre lies offset.y above the node, so the offset is taken off again. For an
    // unscaled node with bottom 1, height 2 and offset 0.5, y is 1 + 1 - 0.5 = 1.5.
    return {p.x, bottomInWorld + Height() / 2.0f - MainCollider()->offset().y, p.z};
}

engine::RoutineHandle IEntity::LateExec(std::function<void()> action) {
    return StartRoutine(LateExecRoutine(std::move(action)));
}
engine::RoutineHandle IEntity::LateExec(std::function<void()> action, engine::Seconds wait) {
    return StartRoutine(LateExecRoutine(std::move(action), wait));
}
engine::RoutineHandle IEntity::LateExec(std::function<void()> action, engine::Until wait) {
    return StartRoutine(LateExecRoutine(std::move(action), wait));
}

// The action is taken by value and so lives in the coroutine while it waits; whatever it captured
// by pointer or reference must last that long too.
engine::Routine IEntity::LateExecRoutine(std::function<void()> action) {
    co_await engine::NextFrame{};
    action();
}
engine::Routine IEntity::LateExecRoutine(std::function<void()> action, engine::Seconds wait) {
    co_await wait;
    action();
}
engine::Routine IEntity::LateExecRoutine(std::function<void()> action, engine::Until wait) {
    co_await wait;
    action();
}

std::string IEntity::Describe() const {
    const std::string type = TypeName();
    return (node() != nullptr ? node()->name : std::string()) + " (" +
           (type.empty() ? std::string("IEntity") : type) + ")";
}

// audioSourceClip names the clip now sounding and is cleared once the source is silent, so a
// finished clip can be started again. Without force, a request for the clip already playing is
// ignored, but a different clip still cuts it off; with force, the same clip starts over.
void IEntity::PlaySound(engine::AudioClip* clip, bool force, bool loop) {
    if (clip == nullptr || !soundEnabled) return;
    engine::AudioSource* source = EnsureAudioSource();
    if (source == nullptr) return;
    if (!source->isPlaying()) audioSourceClip.reset();
    if (!force && audioSourceClip.get() == clip) return;
    if (source->isPlaying()) {
        source->Stop();
        audioSourceClip.reset();
    }
    audioSourceClip = clip;
    // Set on each start, so a one-shot after a looping clip does not inherit the loop.
    source->loop = loop;
    // One-shots never repeat: a looping clip (a speaker's tune) plays on the source's own voice.
    if (loop) {
        source->clip = clip;
        source->Play();
    } else {
        source->PlayOneShot(clip);
    }
}

// Forgetting the clip lets PlaySound start the same one again at once, even without force.
void IEntity::StopSound() {
    if (audioSource) audioSource->Stop();
    audioSourceClip.reset();
}

engine::AudioSource* IEntity::EnsureAudioSource() {
    // A source of its own, even when the node already carries one (another entity's, say):
    // a forced sound of one entity must not cut off another's.
    if (!audioSource && node() != nullptr)
        audioSource = node()->AddComponent<engine::AudioSource>();
    return audioSource.get();
}

void IEntity::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("id", id);
    engine::Visit(v, "audioSource", audioSource);
}

std::string IEntity::MissingRequirement() const {
    if (GetComponent<engine::BoxCollider2D>() != nullptr) return {};
    return "an entity needs a BoxCollider2D (its body) on the same node";
}

void IEntity::DumpState(nlohmann::json& out) const {
    out["id"] = id;
    out["parent"] = parent ? parent->node()->Path() : std::string();
    out["iSystem"] = iSystem ? iSystem->node()->Path() : std::string();
}

void IEntity::Awake() {
    node()->SetLayer(engine::Physics2D::NameToLayer(Layer::INTERACTABLE_8));
    EnsureAudioSource();
    SetISystem();
}

void IEntity::OnEnable() {
    if (iSystem) iSystem->RegisterIEntity(this);
}

// iSystem is kept while disabled, so OnEnable can return the entity to the same room.
void IEntity::OnDisable() {
    if (iSystem) iSystem->UnRegisterIEntity(this);
}

}  // namespace Core::Enitites
