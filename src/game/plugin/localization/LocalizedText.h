// Puts the localised text of `id` into the label on its node when it starts; the label's own
// text is the default, so a missing id still shows the English words written in the prefab.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace OrvPlugin::Localization::CSV {

class LocalizedText : public engine::Component {
public:
    std::string id;
    /// Fills the label in the language shown now.
    void Apply();
    /// Every live label again, after the language changed (the parents' page's choice).
    static void RefreshAll();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    /// The label's own words, kept from before the first fill: the default in every language.
    std::optional<std::string> default_;
    static inline std::vector<LocalizedText*> live_;
};

}  // namespace OrvPlugin::Localization::CSV
