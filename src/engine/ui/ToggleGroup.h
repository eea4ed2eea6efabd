// Keeps at most one of its toggles on (exactly one unless switching off is allowed).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    /// Turns every other registered toggle off.
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> toggles() const;

    void VisitFields(FieldVisitor& v) override;

private:
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
