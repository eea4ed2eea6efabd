#include "game/world/IEMainGround.h"

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IEMainGround, "IEMainGround")

namespace Core::Enitites {

using engine::Vector3;

void IEMainGround::Init() {
    IEGround::Init();
    if (!iSystem) return;
    if (auto* roomBox = iSystem->GetComponent<engine::BoxCollider2D>()) {
        leftLimit = roomBox->bounds().min().x;
        rightLimit = roomBox->bounds().max().x;
    }
    if (engine::Camera* cam = iSystem->Camera()) {
        bottomLimit = cam->node()->position().y - cam->orthographicSize;
        topLimit = cam->node()->position().y + cam->orthographicSize;
    }
}

bool IEMainGround::OnHandleInteractee(IObject* interactee) {
    // Above the view nothing overlaps it, and the floor alone would leave it there, behind the
    // wall art, where a child can neither see nor reach it. Brought down to the view's top edge,
    // it meets the wall or shelf below and is released again; the second pass cannot come back
    // here from above.
    if (!releasingFromAbove && topLimit > bottomLimit && interactee->Top() > topLimit) {
        Vector3 p = interactee->Position();
        p.y -= interactee->Top() - topLimit;
        interactee->OnPositionUpdate(p);
        releasingFromAbove = true;
        interactee->OnReleased();
        releasingFromAbove = false;
        return true;
    }
    IEGround::OnHandleInteractee(interactee);
    // Which parts of the correction were set is tracked apart from the values: a corrected
    // position may well be 0 in x or y.
    Vector3 correction;
    bool corrected = false;
    bool hasY = false;
    if (interactee->Bottom() < bottomLimit) {
        correction = interactee->PositionAfterSettingBottom(bottomLimit);
        corrected = hasY = true;
    }
    correction.x = InsideX(interactee);
    if (correction.x != interactee->Position().x) corrected = true;
    if (corrected) {
        if (!hasY) correction.y = interactee->Position().y;
        const float z = GetZOrder(interactee->Bottom());
        interactee->MoveTo(Vector3(correction.x, correction.y, z), std::nullopt, false);
    }
    return true;
}

float IEMainGround::InsideX(IObject* interactee) const {
    const float halfWidth = interactee->Width() / 2.0f;
    // Left first: an object wider than the room goes to the left side.
    if (interactee->Left() < leftLimit) return leftLimit + halfWidth;
    if (interactee->Right() > rightLimit) return rightLimit - halfWidth;
    return interactee->Position().x;
}

void IEMainGround::DumpState(nlohmann::json& out) const {
    IEGround::DumpState(out);
    out["leftLimit"] = leftLimit;
    out["rightLimit"] = rightLimit;
    out["bottomLimit"] = bottomLimit;
    out["topLimit"] = topLimit;
}

}  // namespace Core::Enitites
