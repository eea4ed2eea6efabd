/*
 * Tracks the toggles that joined a group and switches the others off when one turns on. Members
 * are held as Ref entries that can go null, so lookups skip empty ones.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/ui/Toggle.h"

namespace engine {

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    for (const Ref<Toggle>& t : toggles_)
        if (t.get() == toggle) return;
    toggles_.push_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Also drops entries that have gone null.
    std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
    // toggles() returns a separate vector, so a value-change listener that registers or
    // unregisters toggles cannot upset this loop.
    for (Toggle* t : toggles())
        if (t != toggle && t->isOn()) t->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (const Ref<Toggle>& t : toggles_)
        if (t && t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const Ref<Toggle>& t : toggles_)
        if (Toggle* p = t.get()) out.push_back(p);
    return out;
}

void ToggleGroup::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("allowSwitchOff", allowSwitchOff);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::ToggleGroup, "ToggleGroup")
