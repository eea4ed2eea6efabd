// Puts the localised text of `id` into the label on its node when it starts; the label's own
// text is the default, so a missing id still shows the English words written in the prefab.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace OrvPlugin::Localization::CSV {

class LocalizedText : public engine::Component {
public:
    std::string id;
    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace OrvPlugin::Localization::CSV
