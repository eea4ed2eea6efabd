/*
 * Drives the world one frame at a time and owns its root nodes, behaviour lists and the start and
 * destroy queues. Nodes and components enter and leave these through the private bookkeeping
 * calls, and Step works through them in a fixed order. The lists are changed while they are being
 * walked, so a removal only blanks a slot, queues are swapped out before they are processed, and
 * instance ids tell whether a queued object still exists. Packing the lists waits until no pass is
 * running.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
std::unique_ptr<Engine>& Slot() {
    static std::unique_ptr<Engine> engine;
    return engine;
}
}  // namespace

namespace {
int generation = 0;
}  // namespace

Engine::Engine() : routines_(std::make_unique<RoutineScheduler>()) {
    ++generation;
}

int Engine::Generation() {
    return generation;
}

Engine::~Engine() {
    Teardown();
}

void Engine::Teardown() {
    // Routines go while the nodes they may refer to still exist.
    routines_->Clear();
    // Roots go first (their components unregister), then whatever waited for the frame end.
    for (auto& r : roots_)
        r->DestroyTree();
    roots_.clear();
    graveyard_.clear();
}

Engine& Engine::Instance() {
    auto& slot = Slot();
    if (!slot) slot.reset(new Engine());
    return *slot;
}

void Engine::Reset() {
    // Tear down while the instance is still reachable: destructors call back into it.
    auto& slot = Slot();
    if (slot) slot->Teardown();
    // The destructor calls Teardown a second time, now over emptied lists. The next Instance call
    // builds a new engine.
    slot.reset();
    Time::Reset();
}

// The scene handle and the world flag are set on the tree, and the root is listed, before
// UpdateActivation, so code that runs as the tree wakes can already find it through Roots.
Node* Engine::AttachRoot(std::unique_ptr<Node> root, int sceneHandle) {
    Node* raw = root.get();
    raw->parent_ = nullptr;
    raw->inWorld_ = true;
    raw->Walk([&](Node* n) { n->sceneHandle_ = sceneHandle; });
    Node::MarkHierarchyChanged();
    raw->MarkTransformChanged();
    roots_.push_back(std::move(root));
    raw->UpdateActivation();
    return raw;
}

std::vector<Node*> Engine::Roots() const {
    std::vector<Node*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_)
        if (!r->IsDestroyPending()) out.push_back(r.get());
    return out;
}

void Engine::RemoveRoot(Node* node, std::unique_ptr<Node>* out) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->get() == node) {
            if (out != nullptr) *out = std::move(*it);
            roots_.erase(it);
            node->inWorld_ = false;
            return;
        }
}

void Engine::DestroyScene(int sceneHandle) {
    // Collected first, because destroying a root can change roots_ and break a loop over it.
    std::vector<Node*> doomed;
    for (auto& r : roots_)
        if (r->sceneHandle_ == sceneHandle) doomed.push_back(r.get());
    for (Node* n : doomed)
        Object::DestroyImmediate(n);
}

void Engine::RegisterBehaviour(Component* c) {
    for (int l = 0; l < 4; ++l) {
        // List l uses bit l - 1 of the mask: with passes_ = 5 a component joins lists 0, 1 and 3
        // but not the Update list.
        if (l != kAllList && (c->passes_ & (1u << (l - 1))) == 0) continue;
        BehaviourList& list = behaviours_[l];
        c->slots_[l] = static_cast<int>(list.items.size());
        list.items.push_back(c);
    }
}

void Engine::UnregisterBehaviour(Component* c) {
    for (int l = 0; l < 4; ++l) {
        BehaviourList& list = behaviours_[l];
        const int slot = c->slots_[l];
        if (slot >= 0 && slot < static_cast<int>(list.items.size()) &&
            list.items[static_cast<size_t>(slot)] == c) {
            // The slot is blanked, not erased, so the indexes stored in other components and the
            // one a running pass holds stay right.
            list.items[static_cast<size_t>(slot)] = nullptr;
            ++list.holes;
        }
        // With the slot back at -1, unregistering again does nothing and adds no second hole.
        c->slots_[l] = -1;
    }
    if (c->startQueued_)
        startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), c),
                          startQueue_.end());
}

void Engine::QueueStart(Component* c) {
    // The flag keeps a component from being queued twice, and tells UnregisterBehaviour whether
    // the queue needs searching.
    if (c->startQueued_) return;
    c->startQueued_ = true;
    startQueue_.push_back(c);
}

void Engine::QueueDestroy(Object* o) {
    destroyQueue_.push_back(o);
}

void Engine::Bury(std::unique_ptr<Object> object) {
    graveyard_.push_back(std::move(object));
}

void Engine::RunStarts() {
    // Start may enable more components; they start in the same pass.
    while (!startQueue_.empty()) {
        std::vector<Component*> batch;
        batch.swap(startQueue_);
        // Ids are read before any Start runs: one Start may destroy a later component of the
        // batch, whose pointer must then not be followed.
        std::vector<int> ids;
        for (Component* c : batch)
            ids.push_back(c->GetInstanceID());
        for (size_t i = 0; i < batch.size(); ++i)
            if (Object::IsAlive(ids[i])) batch[i]->RunStart();
    }
}

void Engine::FlushDestroys() {
    while (!destroyQueue_.empty()) {
        std::vector<Object*> batch;
        batch.swap(destroyQueue_);
        // Destroying one object can take others of the batch with it, such as a node's children,
        // so ids are again taken up front. The outer loop picks up whatever gets queued meanwhile.
        std::vector<int> ids;
        for (Object* o : batch)
            ids.push_back(o->GetInstanceID());
        for (size_t i = 0; i < batch.size(); ++i)
            if (Object::IsAlive(ids[i])) Object::DestroyImmediate(batch[i]);
    }
    graveyard_.clear();
    // Packing moves entries to lower indexes, so during a pass it would make RunPass skip
    // behaviours.
    if (iterating_) return;
    for (int l = 0; l < 4; ++l) {
        BehaviourList& list = behaviours_[l];
        // Packs only with more than 64 holes that fill over half the list: 100 holes in 150 slots
        // are packed, 65 in 200 are left. Order is kept, and each survivor learns its new slot.
        if (list.holes <= 64 || list.holes * 2 <= list.items.size()) continue;
        size_t kept = 0;
        for (Component* c : list.items)
            if (c != nullptr) {
                c->slots_[l] = static_cast<int>(kept);
                list.items[kept++] = c;
            }
        list.items.resize(kept);
        list.holes = 0;
    }
}

void Engine::SetPaused(bool paused) {
    // A repeated pause or resume stops here, so components hear only real changes. The flag is set
    // before they are told, so paused() already gives the new value in their callbacks.
    if (paused_ == paused) return;
    paused_ = paused;
    if (paused && pointerDispatcher_ != nullptr) pointerDispatcher_->CancelAll();
    const std::vector<Component*>& all = behaviours_[kAllList].items;
    const size_t n = all.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = all[i];
        if (c != nullptr && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
    }
}

bool Engine::keyDown(int key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

void Engine::HandleInput(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
        case InputEvent::Kind::PointerDrag:
        case InputEvent::Kind::PointerUp:
            // Negative ids are the mouse; touches leave the mouse position alone.
            if (e.pointerId < 0) mousePosition_ = e.screenPosition;
            if (pointerDispatcher_ != nullptr) pointerDispatcher_->Dispatch(e);
            break;
        case InputEvent::Kind::PointerMove:
            mousePosition_ = e.screenPosition;
            break;
        case InputEvent::Kind::BackKey:
            // An ignored press does not move the reference time: after one that counts at 10.0, a
            // press at 10.3 is dropped and one at 10.6 counts.
            if (lastBackKeyTime_ >= 0.0 && Time::time - lastBackKeyTime_ < BACK_KEY_REPEAT_IGNORED)
                break;
            lastBackKeyTime_ = Time::time;
            backKeyDown_ = true;
            break;
        case InputEvent::Kind::Key:
            keysDown_.push_back(e.key);
            break;
        case InputEvent::Kind::Pause:
            SetPaused(true);
            break;
        case InputEvent::Kind::Resume:
            SetPaused(false);
            break;
        case InputEvent::Kind::Quit:
            if (quitLocked_) {
                Log::Info("Kiosk mode: the window stays open; a grown-up quits from the corner");
                break;
            }
            quitRequested_ = true;
            break;
        case InputEvent::Kind::Resize:
            break;  // the backend updates the screen size itself
    }
}

template <void (Component::*Pass)()>
void Engine::RunPass(int list) {
    // By index, and only as far as the list reached when the pass began: a behaviour may add
    // components (they wait for their Start anyway) or remove them (their slot turns null)
    // while the pass runs.
    const std::vector<Component*>& items = behaviours_[list].items;
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        // State is checked at each slot, so a behaviour disabled by an earlier one is skipped in
        // the same pass.
        if (c != nullptr && c->enabledState_ && c->started_) (c->*Pass)();
    }
}

void Engine::Step(float deltaTime) {
    // A long stall is cut to maximumDeltaTime and a negative step becomes 0, which also bounds the
    // fixed steps run below; unscaledDeltaTime keeps the raw value.
    float dt = std::clamp(deltaTime, 0.0f, Time::maximumDeltaTime);
    Time::unscaledDeltaTime = deltaTime;
    Time::deltaTime = dt;
    Time::frameCount += 1;
    Time::time += dt;
    backKeyDown_ = false;
    keysDown_.clear();

    RunStarts();

    polled_.clear();
    if (backend_ != nullptr) backend_->PollEvents(polled_);
    // Queued events go ahead of the polled ones. The queue is emptied before delivery, so events
    // queued by a handler wait for the next frame.
    polled_.insert(polled_.begin(), queuedInput_.begin(), queuedInput_.end());
    queuedInput_.clear();
    for (const InputEvent& e : polled_)
        HandleInput(e);
    // Starts what the input handlers enabled, so it takes part in this frame's passes.
    RunStarts();

    for (auto& hook : preHooks_)
        hook();

    iterating_ = true;
    // Fixed steps catch up with frame time; a small tolerance keeps 0.02 s frames at one step.
    fixedAccumulator_ += dt;
    const double fixedDt = Time::fixedDeltaTime;
    // With a 0.02 s fixed step, a 0.05 s frame runs two steps and carries about 0.01 s over.
    // FixedUpdate sees the fixed step as deltaTime; the frame's own value is put back after each
    // step.
    while (fixedAccumulator_ + 1e-7 >= fixedDt) {
        fixedAccumulator_ -= fixedDt;
        Time::fixedTime += fixedDt;
        Time::inFixedStep = true;
        Time::deltaTime = static_cast<float>(fixedDt);
        RunPass<&Component::FixedUpdate>(kFixedList);
        Time::inFixedStep = false;
        Time::deltaTime = dt;
    }

    RunPass<&Component::Update>(kUpdateList);

    routines_->ResumeAll();

    RunPass<&Component::LateUpdate>(kLateList);
    for (auto& hook : lateHooks_)
        hook();
    iterating_ = false;

    FlushDestroys();

    if (backend_ != nullptr) {
        backend_->Render();
        backend_->UpdateAudio();
    }
}

}  // namespace engine
