/*
 * Counts down to the next change of the eyes and flips the closed-lids picture when the time runs
 * out. Enabling opens the eyes and draws the first wait; Update then alternates between a short
 * closed spell and a newly drawn open one.
 */
#include "game/world/Blink.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Text.h"
#include "engine/core/Time.h"

ENGINE_REGISTER_COMPONENT(Core::Blink, "Blink")

namespace Core {

namespace {}  // namespace

void Blink::Awake() {
    const auto seed = static_cast<uint64_t>(static_cast<int64_t>(engine::Random::Seed()));
    random_ = engine::RandomStream(seed ^ engine::Fnv1a64(node()->Path()));
    if (!closedEyes)
        engine::Log::Error(node()->Path() + " (Blink): no closedEyes; it never blinks");
}

// A blink cut short by disabling does not leave the eyes shut afterwards.
void Blink::OnEnable() {
    Show(false);
    untilChange_ = DrawInterval();
}

// Bounds in the wrong order are swapped and negative ones count as 0. With 2 and 6 the call is
// Range(2000, 6001), and a draw of 2500 gives 2.5 s.
float Blink::DrawInterval() {
    const float lo = std::max(0.0f, std::min(minInterval, maxInterval));
    const float hi = std::max(lo, std::max(minInterval, maxInterval));
    // Whole milliseconds are fine-grained enough and keep the draw in integers.
    const int ms = random_.Range(static_cast<int>(std::lround(lo * 1000.0f)),
                                 static_cast<int>(std::lround(hi * 1000.0f)) + 1);
    return static_cast<float>(ms) / 1000.0f;
}

void Blink::Show(bool closed) {
    closed_ = closed;
    if (closedEyes) closedEyes->SetActive(closed);
}

void Blink::Update() {
    if (!closedEyes) return;
    untilChange_ -= engine::Time::deltaTime;
    if (untilChange_ > 0.0f) return;
    if (closed_) {
        Show(false);
        untilChange_ += DrawInterval();
    } else {
        Show(true);
        // Adding keeps the overshoot: at -0.02 s, a closed time of 0.15 leaves 0.13.
        untilChange_ += std::max(closedSeconds, 0.0f);
    }
    // After a long stall (a paused window) the next change is never already due.
    untilChange_ = std::max(untilChange_, 0.0f);
}

void Blink::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "closedEyes", closedEyes);
    v.Field("minInterval", minInterval);
    v.Field("maxInterval", maxInterval);
    v.Field("closedSeconds", closedSeconds);
}

void Blink::DumpState(nlohmann::json& out) const {
    out["eyesClosed"] = closed_;
    out["nextChange"] = untilChange_;
}

}  // namespace Core
