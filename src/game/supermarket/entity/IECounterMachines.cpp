/*
 * Builds the checkout and café machines on the shelf's placement code. Scanner, scale and drinks
 * machine decide in OnHandleInteractee whether to take a good and call HandleInteractee to place
 * it; scanner and drinks machine then add their effect there, while the scale's weight follows the
 * attach and remove hooks. The belt surface makes a four-corner mesh in Init and shifts its
 * texture coordinates in Move. Missing scene pieces are reported at start-up, and the effects that
 * need them are skipped later.
 */
#include "game/supermarket/entity/IECounterMachines.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/render/Animator.h"
#include "engine/render/Sprite.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEScanner, "IEScanner")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEWeighMachine, "IEWeighMachine")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IETeaMachine, "IETeaMachine")
ENGINE_REGISTER_COMPONENT(SuperMarket::Entity::IEMovingConveyorBelt, "IEMovingConveyorBelt")

namespace SuperMarket::Entity {

using Core::ID_Supermarket;
using Core::Enitites::IEntity;
using Core::Enitites::IObject;

namespace {
/// One error line naming the machine's node and what goes without the missing piece.
void Report(const IEntity& machine, const std::string& text) {
    engine::Log::Error(machine.Describe() + " at " + machine.node()->Path() + ": " + text);
}
}  // namespace

// --- scanner ----------------------------------------------------------------------------------

void IEScanner::Init() {
    IEShelf::Init();
    // Set after the shelf's Init, so the shelf's own start-up cannot replace it.
    acceptInterateeSound = engine::AudioClip::Load("Audio/barcode scanner");
    if (!scanningAnim)
        Report(*this, "no scanningAnim; goods are scanned without the animation");
    else if (scanningAnim->GetComponent<engine::Animator>() == nullptr)
        Report(*this, "scanningAnim has no Animator; goods are scanned without the animation");
}

bool IEScanner::OnHandleInteractee(IObject* interactee) {
    HandleInteractee(interactee);
    // The animation is an extra: without a node or animator the good is still placed and reported
    // as taken.
    if (scanningAnim)
        if (auto* animator = scanningAnim->GetComponent<engine::Animator>())
            animator->Play("anim0");
    return true;
}

void IEScanner::VisitFields(engine::FieldVisitor& v) {
    IEShelf::VisitFields(v);
    engine::Visit(v, "scanningAnim", scanningAnim);
}

// --- scale ------------------------------------------------------------------------------------

void IEWeighMachine::Init() {
    IEShelf::Init();
    if (!weighingText) Report(*this, "no weighingText; the weight is kept but not shown");
    // Shows the scene's start weight at once; otherwise the display would keep its own text until
    // a good comes or goes.
    SetText(w);
    acceptInterateeSound = engine::AudioClip::Load("Audio/weight machine");
}

int IEWeighMachine::WeightOf(IEntity* good) {
    // A width of 1.27 gives 25.4, truncated to 25 and shown as "25.00".
    return static_cast<int>(std::trunc(good->Width() * UNITS_PER_WIDTH));
}

bool IEWeighMachine::OnHandleInteractee(IObject* interactee) {
    // The test comes before placing, so a refused good changes nothing here. A good level with the
    // machine's bottom edge is accepted.
    if (interactee->Bottom() < Bottom()) return false;
    // The weight is left to OnChildAttached; adding it here as well would count the good twice.
    HandleInteractee(interactee);
    return true;
}

void IEWeighMachine::OnChildAttached(IEntity* child) {
    IEShelf::OnChildAttached(child);
    w += WeightOf(child);
    SetText(w);
}

void IEWeighMachine::OnChildRemoved(IEntity* child) {
    IEShelf::OnChildRemoved(child);
    // The weight is worked out again from the width, not remembered, so a good must have the same
    // width on leaving as on arrival for `w` to return to its earlier value.
    w -= WeightOf(child);
    SetText(w);
}

// Weights are whole numbers; the ".00" is fixed text.
void IEWeighMachine::SetText(int weight) {
    if (weighingText) weighingText->text = std::to_string(weight) + ".00";
}

void IEWeighMachine::VisitFields(engine::FieldVisitor& v) {
    IEShelf::VisitFields(v);
    engine::Visit(v, "weighingText", weighingText);
    v.Field("w", w);
}

void IEWeighMachine::DumpState(nlohmann::json& out) const {
    IEShelf::DumpState(out);
    out["w"] = w;
}

// --- drinks machine ---------------------------------------------------------------------------

void IETeaMachine::Init() {
    IEShelf::Init();
    engine::SpriteRenderer* picture =
        Liquid ? Liquid->GetComponent<engine::SpriteRenderer>() : nullptr;
    // The scene colour has to be saved before the first cup, because TintLiquid overwrites it in
    // the picture.
    if (picture != nullptr)
        color = picture->color;
    else
        Report(*this, "no Liquid picture; vessels are filled without the tinted drink");
    // Follows the shelf's Init so that this narrower value is the one that stays.
    placementRange = 0.2f;
}

// Looks at direct children only and returns the first that is a good.
IObject* IETeaMachine::Vessel() const {
    // The machine's own pictures may hang below it too: only a good counts as its vessel.
    for (size_t i = 0; i < node()->childCount(); ++i)
        if (auto* o = node()->GetChild(i)->GetComponent<IObject>()) return o;
    return nullptr;
}

bool IETeaMachine::OnHandleInteractee(IObject* interactee) {
    if (interactee->id != ID_Supermarket::GLASS && interactee->id != ID_Supermarket::CUP)
        return false;
    // Vessel() must be asked before HandleInteractee: once the good hangs below the machine, it
    // would be found itself.
    if (interactee->Bottom() < Bottom() || Vessel() != nullptr) return false;
    HandleInteractee(interactee);
    if (interactee->id == ID_Supermarket::CUP) {
        newColor = CUP_COLOR;
        TintLiquid(newColor);
    } else {
        // A glass needs its tint written too, since an earlier cup may have left the liquid in the
        // cup colour.
        TintLiquid(color);
    }
    return true;
}

void IETeaMachine::TintLiquid(engine::Color c) {
    if (!Liquid) return;
    if (auto* picture = Liquid->GetComponent<engine::SpriteRenderer>()) picture->color = c;
}

void IETeaMachine::VisitFields(engine::FieldVisitor& v) {
    IEShelf::VisitFields(v);
    engine::Visit(v, "Liquid", Liquid);
}

// --- belt surface -----------------------------------------------------------------------------

void IEMovingConveyorBelt::Init() {
    meshFilter = GetComponent<engine::MeshFilter>();
    // Added ahead of the corner check, so the node has a mesh filter even when Init returns early.
    if (!meshFilter) meshFilter = node()->AddComponent<engine::MeshFilter>();
    if (!topLeft || !bottomLeft || !bottomRight || !topRight) {
        Report(*this,
               "a corner (topLeft, bottomLeft, bottomRight, topRight) is missing; the "
               "belt surface keeps its mesh and does not scroll");
        // `uPerUnit_` is still 0 here, which makes Move return at once.
        return;
    }
    // The order is top left, bottom left, bottom right, top right; the texture coordinates and
    // triangle indexes below depend on it.
    meshFilter->vertices = {topLeft->localPosition(), bottomLeft->localPosition(),
                            bottomRight->localPosition(), topRight->localPosition()};
    // The engine's v runs downwards over the picture: the top corners sample its top row.
    origUVs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    meshFilter->uv = origUVs;
    // Two triangles share the diagonal from corner 0 to corner 2, top left to bottom right.
    meshFilter->triangles = {0, 2, 1, 0, 3, 2};
    // Negative when the left corner has the smaller x. Corners at -2 and 2 give a span of -4 and
    // so 0.25 repeats per unit: four units of movement scroll the picture once.
    const float span = topLeft->localPosition().x - topRight->localPosition().x;
    if (span == 0.0f)
        Report(*this, "its left and right corners share one x; the surface does not scroll");
    else
        // Goods travel left by x; the pattern must travel with them, so u grows.
        uPerUnit_ = -1.0f / span;
}

// Shifts add up in the mesh itself: at 0.25 repeats per unit, a movement of 0.4 raises each u by
// 0.1. Equal steps for all the corners slide the picture without stretching it, and u may grow
// past 1 because the picture repeats.
void IEMovingConveyorBelt::Move(float x) {
    if (!meshFilter || uPerUnit_ == 0.0f) return;
    const float du = x * uPerUnit_;
    for (engine::Vector2& t : meshFilter->uv)
        t.x += du;
}

void IEMovingConveyorBelt::VisitFields(engine::FieldVisitor& v) {
    IEntity::VisitFields(v);
    engine::Visit(v, "topLeft", topLeft);
    engine::Visit(v, "bottomLeft", bottomLeft);
    engine::Visit(v, "bottomRight", bottomRight);
    engine::Visit(v, "topRight", topRight);
}

void IEMovingConveyorBelt::DumpState(nlohmann::json& out) const {
    IEntity::DumpState(out);
    // This corner's u starts at 0, so the value is the total scroll since Init as long as only
    // Move changes it.
    if (meshFilter && !meshFilter->uv.empty()) out["u0"] = meshFilter->uv[0].x;
}

}  // namespace SuperMarket::Entity
