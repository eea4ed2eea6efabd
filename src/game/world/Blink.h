// Eyes that blink now and then: a child picture of closed lids is shown for a moment at random
// intervals. The intervals come from a stream of the blinker's own, seeded from the run's seed
// and the node's path, so a headless run repeats with its seed and nobody else's random draws
// (a gate's sum, a price) shift because something blinked.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/services/Random.h"

namespace Core {

class Blink : public engine::Component {
public:
    /// The closed lids, shown while the eyes are shut (a child drawn over the open eyes).
    engine::Ref<engine::Node> closedEyes;
    /// Seconds between blinks: drawn evenly from this range each time.
    float minInterval = 2.0f;
    float maxInterval = 6.0f;
    /// Seconds the eyes stay shut.
    float closedSeconds = 0.15f;

    bool EyesClosed() const { return closed_; }
    /// Seconds until the eyes next change.
    float NextChange() const { return untilChange_; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    float DrawInterval();
    void Show(bool closed);

    engine::RandomStream random_{0};
    float untilChange_ = 0.0f;
    bool closed_ = false;
};

}  // namespace Core
