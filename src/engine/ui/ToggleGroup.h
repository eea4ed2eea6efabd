// Keeps at most one of its toggles on (exactly one unless switching off is allowed).
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    /// Each costs constant time (amortised), however many toggles the group has: a scene may
    /// hang thousands of toggles on one group.
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    /// Turns every other registered toggle off.
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn() const;
    /// The registered toggles in the order they registered.
    std::vector<Toggle*> toggles() const;

    void VisitFields(FieldVisitor& v) override;

private:
    /// Registration order; an unregistered toggle leaves an empty slot until enough of them
    /// pile up to be worth closing.
    std::vector<Ref<Toggle>> slots_;
    /// Instance id → its slot.
    std::unordered_map<int, size_t> slotOf_;
    size_t emptySlots_ = 0;
    /// The toggles that were on when last heard of: only these can need switching off.
    std::vector<Ref<Toggle>> on_;
};

}  // namespace engine
