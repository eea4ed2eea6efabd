/*
 * Keeps toggles in registration order and, when one reports itself on, switches off the others
 * known to be on. An id-to-slot map makes lookup constant time, and a separate list of toggles
 * last heard to be on spares a notification the walk over the whole group. Unregistering leaves
 * gaps that are closed in batches.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>
#include <utility>

#include "engine/core/Reflection.h"
#include "engine/ui/Toggle.h"

namespace engine {

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (toggle == nullptr) return;
    // A second registration stops here, since emplace refuses a known id; otherwise the stored
    // index is the slot about to be appended.
    if (!slotOf_.emplace(toggle->GetInstanceID(), slots_.size()).second) return;
    slots_.emplace_back(toggle);
    if (toggle->isOn()) on_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    if (toggle == nullptr) return;
    auto it = slotOf_.find(toggle->GetInstanceID());
    if (it == slotOf_.end()) return;
    slots_[it->second] = nullptr;
    slotOf_.erase(it);
    // Closing the gaps costs the group's size, so it waits until they are half of it.
    if (++emptySlots_ * 2 <= slots_.size()) return;
    // With 5 slots, the second removal (4 <= 5) only leaves a gap and the third (6 > 5) compacts.
    // Erasing shifts the later slots, so the map is rebuilt from the new positions.
    std::erase_if(slots_, [](const Ref<Toggle>& t) { return !t; });
    slotOf_.clear();
    for (size_t i = 0; i < slots_.size(); ++i)
        slotOf_.emplace(slots_[i]->GetInstanceID(), i);
    emptySlots_ = 0;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
    // Taken first: switching one off runs its listeners, which may switch another on.
    std::vector<Ref<Toggle>> were = std::exchange(on_, {});
    if (toggle != nullptr) on_.emplace_back(toggle);
    for (const Ref<Toggle>& t : were) {
        Toggle* p = t.get();
        if (p == nullptr || p == toggle || !p->isOn()) continue;
        if (slotOf_.count(p->GetInstanceID()) == 0) continue;  // left the group meanwhile
        p->SetIsOn(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (const Ref<Toggle>& t : slots_)
        if (t && t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    out.reserve(slotOf_.size());
    for (const Ref<Toggle>& t : slots_)
        if (Toggle* p = t.get()) out.push_back(p);
    return out;
}

void ToggleGroup::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("allowSwitchOff", allowSwitchOff);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::ToggleGroup, "ToggleGroup")
