#include "game/flow/LoadingScreen.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"

namespace Core {

namespace {
constexpr float PI = 3.14159265f;
// Each badge starts its hop this share of a hop after the one before it.
constexpr float STAGGER = 0.25f;
}  // namespace

void LoadingScreen::OnEnable() {
    elapsed_ = 0.0f;
    if (badges_.empty())
        for (engine::Node* c : node()->children())
            if (auto* rt = c->GetComponent<engine::RectTransform>())
                badges_.push_back({rt, rt->anchoredPosition});
    Pose();
}

void LoadingScreen::Update() {
    elapsed_ += engine::Time::deltaTime;
    Pose();
}

void LoadingScreen::Pose() {
    for (size_t i = 0; i < badges_.size(); ++i) {
        if (!badges_[i].rect) continue;
        const float phase =
            hopSeconds > 0.0f ? elapsed_ / hopSeconds - STAGGER * static_cast<float>(i) : 0.0f;
        // A hop (up and down in one hop's time), then as long a rest on the ground.
        const float t = phase - std::floor(phase / 2.0f) * 2.0f;
        const float lift = t < 1.0f ? std::sin(t * PI) * hopHeight : 0.0f;
        badges_[i].rect->anchoredPosition = {badges_[i].rest.x, badges_[i].rest.y + lift};
    }
}

void LoadingScreen::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("hopHeight", hopHeight);
    v.Field("hopSeconds", hopSeconds);
    v.Field("minimumSeconds", minimumSeconds);
}

void LoadingScreen::DumpState(nlohmann::json& out) const {
    out["shownFor"] = elapsed_;
}

}  // namespace Core

ENGINE_REGISTER_COMPONENT(Core::LoadingScreen, "LoadingScreen")
