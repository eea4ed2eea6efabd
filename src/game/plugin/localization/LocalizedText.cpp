/*
 * Replaces a label's text once, when the component starts, and exposes the id as a scene field.
 */
#include "game/plugin/localization/LocalizedText.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"

namespace OrvPlugin::Localization::CSV {

void LocalizedText::Start() {
    auto* label = GetComponent<engine::Text>();
    if (label == nullptr) {
        engine::Log::Error("LocalizedText '" + node()->name + "' has no label to fill");
        return;
    }
    // The label's current text is passed as the default, so without localisation data or a
    // matching entry it stays unchanged.
    if (auto* l = PluginManager::Instance()->localization())
        label->text = l->GetText(id, label->text);
}

void LocalizedText::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("id", id);
}

}  // namespace OrvPlugin::Localization::CSV

ENGINE_REGISTER_COMPONENT(OrvPlugin::Localization::CSV::LocalizedText, "LocalizedText")
