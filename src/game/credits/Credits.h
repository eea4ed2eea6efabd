// The credits screen: one long block of rich text that drifts upwards by itself, wraps around
// endlessly and follows a finger (through Playvale::UI::CreditsScroller).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Camera;
class Node;
class Text;
}  // namespace engine

class Credits : public engine::Component {
public:
    /// Drift per frame while nothing holds the screen, in world units.
    static constexpr float DRIFT = 0.01f;
    /// Text units per world unit (the template's canvas scale).
    static constexpr float UNITS_PER_WORLD = 100.0f;

    engine::Ref<engine::Camera> camera;
    /// The text element the content is shown in; copied once at start.
    engine::Ref<engine::Node> titleTemplate;
    engine::Ref<engine::Text> textElement;
    /// The text element's box in its own units (pivot origin), refreshed every frame.
    engine::Rect bounds;
    /// The upper and lower edge of the view.
    float bottomLimit = 0.0f;
    float topLimit = 0.0f;

    /// Moves the block by dy world units (up is positive).
    void OnDrag(float dy);
    /// Home to the start screen (the back button; the back key too when no start screen
    /// manager is running).
    void Back();
    /// The game's privacy policy over the credits, behind the gate.
    void OpenPrivacyPolicy();

    /// The whole credits text.
    static std::string Content();

    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    bool leaving_ = false;
};
