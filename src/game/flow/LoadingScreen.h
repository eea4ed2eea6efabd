// The full-screen cover while the play scene loads: its children (monster badges) hop one after
// another, so the screen is visibly alive. It also tells the loader how long it has been up, so
// that the cover is seen moving before it goes.
#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace Core {

class LoadingScreen : public engine::Component {
public:
    /// How high (canvas pixels) a badge hops, and the time of one hop.
    float hopHeight = 60.0f;
    float hopSeconds = 0.5f;
    /// The shortest time the cover stays up, so its motion is seen even when loading is quick.
    float minimumSeconds = 0.75f;

    /// Seconds since the cover was last shown.
    float shownFor() const { return elapsed_; }

    void OnEnable() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void Pose();

    float elapsed_ = 0.0f;
    struct Badge {
        engine::Ref<engine::RectTransform> rect;
        engine::Vector2 rest;
    };
    std::vector<Badge> badges_;
};

}  // namespace Core
