/*
 * Fills the label on the same node with the text for its id. Awake enters the component in the
 * shared list live_ and OnDestroy takes it out, so RefreshAll can reapply the texts after a
 * language change.
 */
#include "game/plugin/localization/LocalizedText.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"

namespace OrvPlugin::Localization::CSV {

void LocalizedText::Awake() {
    live_.push_back(this);
}

void LocalizedText::OnDestroy() {
    live_.erase(std::remove(live_.begin(), live_.end(), this), live_.end());
}

void LocalizedText::Start() {
    if (GetComponent<engine::Text>() == nullptr) {
        engine::Log::Error("LocalizedText '" + node()->name + "' has no label to fill");
        return;
    }
    Apply();
}

void LocalizedText::Apply() {
    auto* label = GetComponent<engine::Text>();
    if (label == nullptr) return;
    // Taken on the first run only: later the label may hold a translation, which must not become
    // the default.
    if (!default_) default_ = label->text;
    if (auto* l = PluginManager::Instance()->localization())
        label->text = l->GetText(id, *default_);
}

void LocalizedText::RefreshAll() {
    // Walks a copy, so a change to live_ during Apply cannot invalidate the loop.
    for (LocalizedText* t : std::vector<LocalizedText*>(live_))
        t->Apply();
}

void LocalizedText::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("id", id);
}

}  // namespace OrvPlugin::Localization::CSV

ENGINE_REGISTER_COMPONENT(OrvPlugin::Localization::CSV::LocalizedText, "LocalizedText")
