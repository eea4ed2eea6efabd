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
    slot.reset();
    Time::Reset();
}

Node* Engine::AttachRoot(std::unique_ptr<Node> root, int sceneHandle) {
    Node* raw = root.get();
    raw->parent_ = nullptr;
    raw->inWorld_ = true;
    raw->Walk([&](Node* n) { n->sceneHandle_ = sceneHandle; });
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
    std::vector<Node*> doomed;
    for (auto& r : roots_)
        if (r->sceneHandle_ == sceneHandle) doomed.push_back(r.get());
    for (Node* n : doomed)
        Object::DestroyImmediate(n);
}

void Engine::RegisterBehaviour(Component* c) {
    c->updateSlot_ = static_cast<int>(behaviours_.size());
    behaviours_.push_back(c);
}

void Engine::UnregisterBehaviour(Component* c) {
    if (c->updateSlot_ >= 0 && c->updateSlot_ < static_cast<int>(behaviours_.size()) &&
        behaviours_[c->updateSlot_] == c) {
        behaviours_[c->updateSlot_] = nullptr;
        ++behaviourHoles_;
    }
    c->updateSlot_ = -1;
    if (c->startQueued_)
        startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), c),
                          startQueue_.end());
}

void Engine::QueueStart(Component* c) {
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
        std::vector<int> ids;
        for (Object* o : batch)
            ids.push_back(o->GetInstanceID());
        for (size_t i = 0; i < batch.size(); ++i)
            if (Object::IsAlive(ids[i])) Object::DestroyImmediate(batch[i]);
    }
    graveyard_.clear();
    if (behaviourHoles_ > 64 && behaviourHoles_ * 2 > behaviours_.size() && !iterating_) {
        std::vector<Component*> packed;
        packed.reserve(behaviours_.size() - behaviourHoles_);
        for (Component* c : behaviours_)
            if (c != nullptr) {
                c->updateSlot_ = static_cast<int>(packed.size());
                packed.push_back(c);
            }
        behaviours_.swap(packed);
        behaviourHoles_ = 0;
    }
}

void Engine::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    if (paused && pointerDispatcher_ != nullptr) pointerDispatcher_->CancelAll();
    size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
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
            if (pointerDispatcher_ != nullptr) pointerDispatcher_->Dispatch(e);
            break;
        case InputEvent::Kind::BackKey:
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
            quitRequested_ = true;
            break;
        case InputEvent::Kind::Resize:
            break;  // the backend updates the screen size itself
    }
}

void Engine::Step(float deltaTime) {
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
    polled_.insert(polled_.begin(), queuedInput_.begin(), queuedInput_.end());
    queuedInput_.clear();
    for (const InputEvent& e : polled_)
        HandleInput(e);
    RunStarts();

    for (auto& hook : preHooks_)
        hook();

    iterating_ = true;
    // Fixed steps catch up with frame time; a small tolerance keeps 0.02 s frames at one step.
    fixedAccumulator_ += dt;
    const double fixedDt = Time::fixedDeltaTime;
    while (fixedAccumulator_ + 1e-7 >= fixedDt) {
        fixedAccumulator_ -= fixedDt;
        Time::fixedTime += fixedDt;
        Time::inFixedStep = true;
        Time::deltaTime = static_cast<float>(fixedDt);
        size_t n = behaviours_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = behaviours_[i];
            if (c != nullptr && c->enabledState_ && c->started_) c->FixedUpdate();
        }
        Time::inFixedStep = false;
        Time::deltaTime = dt;
    }

    size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (c != nullptr && c->enabledState_ && c->started_) c->Update();
    }

    routines_->ResumeAll();

    n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (c != nullptr && c->enabledState_ && c->started_) c->LateUpdate();
    }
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
