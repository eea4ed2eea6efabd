/*
 * Drives a component's life from its own enabled flag and its node's active state. RefreshState
 * compares what should hold with what was last reported and calls Awake, OnEnable or OnDisable for
 * the difference, while RunStart carries out the queued Start. Destruction has two steps:
 * RequestDestroy marks and queues, then DestroyNow runs the last callbacks and gives up the
 * object.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

Component::~Component() {
    if (slots_[0] >= 0) Engine::Instance().UnregisterBehaviour(this);
}

void Component::WatchNode(bool on) {
    // Repeated calls with the same value change nothing, so the node counts each component at most
    // once.
    if (on == watchesNode_ || node_ == nullptr) return;
    watchesNode_ = on;
    node_->watchers_ += on ? 1 : -1;
    node_->soleWatcher_ = on && node_->watchers_ == 1 ? this : nullptr;
}

const std::string& Component::name() const {
    static const std::string empty;
    return node_ != nullptr ? node_->name : empty;
}

std::string Component::TypeName() const {
    return ComponentRegistry::NameOf(*this);
}

void Component::VisitFields(FieldVisitor& /*visitor*/) {}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    RefreshState();
}

void Component::RefreshState() {
    if (destroyed_ || node_ == nullptr) return;
    // Awake may destroy this component. The id is taken beforehand and IsAlive is asked first,
    // because after that call even destroyed_ may no longer be readable.
    const int self = GetInstanceID();
    if (node_->activeInHierarchy() && !awoken_) {
        awoken_ = true;
        Awake();
        if (!Object::IsAlive(self) || destroyed_) return;
    }
    bool shouldBeEnabled = enabled_ && node_->activeInHierarchy();
    if (shouldBeEnabled && !enabledState_) {
        // Set before the callback, so a nested RefreshState from OnEnable does not enable twice.
        enabledState_ = true;
        if (!started_) Engine::Instance().QueueStart(this);
        OnEnable();
    } else if (!shouldBeEnabled && enabledState_) {
        enabledState_ = false;
        StopAllRoutines();
        OnDisable();
    }
}

void Component::RunStart() {
    startQueued_ = false;
    // A component disabled before its turn keeps started_ false and is queued again when next
    // enabled.
    if (started_ || destroyed_ || !enabledState_) return;
    started_ = true;
    Start();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // Awake may start routines too: what counts is that the component is enabled on an active
    // node, even before its OnEnable has run.
    if (destroyed_ || !enabled_ || node_ == nullptr || !node_->activeInHierarchy()) {
        Log::Error("StartRoutine on '" + name() +
                   "' refused: the component is not active and enabled");
        return {};
    }
    return Engine::Instance().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    Engine::Instance().routines().Stop(handle);
}

void Component::StopAllRoutines() {
    Engine::Instance().routines().StopAllOf(this);
}

void Component::RequestDestroy() {
    destroyPending_ = true;
    Node::MarkHierarchyChanged();
    Engine::Instance().QueueDestroy(this);
    if (watchesNode_) OnNodeChanged();
}

void Component::DestroyNow() {
    if (destroyed_) return;
    if (enabledState_) {
        enabledState_ = false;
        StopAllRoutines();
        OnDisable();
    }
    // Routines may have been started inside OnDisable, where enabled_ can still be true.
    StopAllRoutines();
    if (awoken_) OnDestroy();
    destroyed_ = true;
    destroyPending_ = true;
    MarkDead();
    if (slots_[0] >= 0) Engine::Instance().UnregisterBehaviour(this);
    // A component destroyed on its own leaves its node now; one destroyed with its node goes
    // when the node is freed.
    if (node_ != nullptr && !node_->IsDestroyPending()) {
        auto& v = node_->components_;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == this) {
                // Ownership is taken out before erasing; otherwise erase would delete this object
                // while its own method is running. The erase also invalidates the iterator, hence
                // the break.
                std::unique_ptr<Object> self(it->release());
                v.erase(it);
                Node::MarkHierarchyChanged();
                Engine::Instance().Bury(std::move(self));
                break;
            }
    }
}

}  // namespace engine
