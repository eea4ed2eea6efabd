// The in-game rate-us dialog: pops in with an elastic scale, and its two buttons close it and
// report the choice (rate now: true, later: false).
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/render/Sprite.h"
#include "engine/services/Application.h"

namespace OrvPlugin::UI::RateUs {

class RateUsDialog : public engine::Component {
public:
    std::function<void(bool)> handler;
    /// The panel the entry animation scales.
    engine::Ref<engine::Node> rateUsDialog;
    engine::Ref<engine::Sprite> bg;
    engine::Ref<engine::Sprite> okBtn;
    engine::Ref<engine::Sprite> laterBtn;

    /// The first active label of the dialog gets `ok`, the second `later`.
    void SetButtonText(const std::string& ok, const std::string& later);
    void RateNow();
    void Later();

    static float EaseOutElastic(float start, float end, float value);

    /// Frames the entry animation has shown so far.
    int animationFrames() const { return animationFrames_; }

    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Routine Animate();
    void LoadPictures();
    void Close(bool rate);

    int animationFrames_ = 0;
    engine::ModalToken modal_;
    bool closed_ = false;
};

}  // namespace OrvPlugin::UI::RateUs
