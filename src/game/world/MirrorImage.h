// A mirror's glass shows the monster standing in front of it, turned left to right and drawn
// live: each frame the pictures of the monster nearest the glass (its body, face, what it wears
// and holds, sitting or standing) are copied, smaller, onto a fixed set of picture nodes inside
// the glass. Nothing is made after the start, so a frame with a reflection allocates nothing.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
class SpriteRenderer;
}  // namespace engine
namespace Core::Systems {
class InteractiveSystem;
}
namespace Core::Enitites {
class IObject;
}

namespace Core {

class MirrorImage : public engine::Component {
public:
    /// Picture nodes made at the start: the most pictures one reflection shows.
    static constexpr int POOL = 40;

    /// The glass: its centre and size in the mirror's own units.
    engine::Vector2 glassCentre;
    engine::Vector2 glassSize = {1.2f, 2.4f};
    /// How much smaller the reflection is than the monster (it stands farther away).
    float reflectionScale = 0.6f;
    /// How far beside the glass's edges a monster still shows in it.
    float reach = 1.5f;
    /// Laid over every reflected picture: a reflection is a little paler and bluer.
    engine::Color tint = {0.86f, 0.93f, 1.0f, 0.9f};

    /// The monster shown now, if any.
    Enitites::IObject* Reflected() const { return reflected_.get(); }
    /// How many pictures the reflection shows now.
    int ShownParts() const { return shown_; }

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    Enitites::IObject* Nearest() const;
    void Copy(const engine::Node& n, const engine::Node& body, float anchor);
    void HideFrom(int first);

    engine::Ref<Systems::InteractiveSystem> room_;
    engine::Ref<engine::Node> glass_;
    engine::Ref<engine::SpriteRenderer> parts_[POOL];
    engine::Ref<Enitites::IObject> reflected_;
    int sortingOrder_ = 0;
    int shown_ = 0;
};

}  // namespace Core
