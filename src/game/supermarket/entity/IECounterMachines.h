// The counter machines of the checkout and the café corner: the barcode scanner, the weighing
// scale and the drinks machine are shelves with a touch of their own (a beep and a scanning
// animation, a made-up weight on a display, a liquid tinted for the vessel standing in it); the
// moving belt is the picture of the checkout belt's surface, a quad whose texture scrolls as the
// belt carries its goods.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Text.h"
#include "game/supermarket/entity/IEShelf.h"

namespace SuperMarket::Entity {

/// Takes every good offered, whatever its height, beeps and plays its scanning animation.
class IEScanner : public IEShelf {
public:
    /// The node whose animator's "anim0" is the scanning animation; optional.
    engine::Ref<engine::Node> scanningAnim;

    /// The shelf's start-up; the accept sound "Audio/barcode scanner".
    void Init() override;
    /// Always places the good (no height test) and plays the scanning animation.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;

    void VisitFields(engine::FieldVisitor& v) override;
};

/// A scale showing a made-up weight: each good adds truncate(width × 20) while it lies there.
class IEWeighMachine : public IEShelf {
public:
    /// Units a good weighs per world unit of its width.
    static constexpr float UNITS_PER_WIDTH = 20.0f;

    /// The display; optional (the weight is still kept).
    engine::Ref<engine::Text> weighingText;
    /// The current weight; its scene value is the start.
    int w = 0;

    /// The shelf's start-up, the start weight shown, the accept sound "Audio/weight machine".
    void Init() override;
    /// Refuses goods below its bottom edge; otherwise places the good.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    /// However the good came (placed, or put back by the rooms' keeper), its weight goes on.
    void OnChildAttached(Core::Enitites::IEntity* child) override;
    /// Whatever took the good away, its weight comes off.
    void OnChildRemoved(Core::Enitites::IEntity* child) override;
    /// A good's weight: its body width × 20, truncated towards zero.
    static int WeightOf(Core::Enitites::IEntity* good);

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    /// "25.00", "-3.00", "0.00".
    void SetText(int weight);
};

/// The drinks machine: one cup or glass at a time, near its centre line; the poured liquid is
/// tinted for a cup and keeps the scene colour for a glass. Its tap fills the vessel.
class IETeaMachine : public IEShelf {
public:
    /// The colour of the liquid for cups: a fifth of the way from red to green.
    static constexpr engine::Color CUP_COLOR = {0.8f, 0.2f, 0.0f, 1.0f};

    /// The node whose sprite shows the poured drink; optional.
    engine::Ref<engine::Node> Liquid;
    /// The liquid's scene colour, taken at start-up (glasses).
    engine::Color color = engine::Color::white();
    /// The colour used for cups.
    engine::Color newColor = engine::Color::white();

    /// The shelf's start-up, the liquid's colour, a band a fifth of the width.
    void Init() override;
    /// Only cups and glasses, not below its bottom edge, and only while it holds none.
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    /// The vessel standing in the machine, or null.
    Core::Enitites::IObject* Vessel() const;

    void VisitFields(engine::FieldVisitor& v) override;

private:
    void TintLiquid(engine::Color c);
};

/// The checkout belt's surface: a quad between four corner nodes whose texture coordinates
/// scroll by the belt's movement, so the (repeating) picture runs with the goods. Takes nothing.
class IEMovingConveyorBelt : public Core::Enitites::IEntity {
public:
    engine::Ref<engine::MeshFilter> meshFilter;
    engine::Ref<engine::Node> topLeft;
    engine::Ref<engine::Node> bottomLeft;
    engine::Ref<engine::Node> bottomRight;
    engine::Ref<engine::Node> topRight;
    /// Texture coordinates set at start-up.
    std::vector<engine::Vector2> origUVs;

    /// Builds the quad from the corners' local positions. Sets no kind.
    void Init() override;
    /// Scrolls the texture by the belt's movement `x` (world units, positive: goods go left).
    void Move(float x);

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    /// Texture repeats per world unit of belt movement; 0 when the quad has no width.
    float uPerUnit_ = 0.0f;
};

}  // namespace SuperMarket::Entity
