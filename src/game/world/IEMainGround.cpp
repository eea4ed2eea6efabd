#include "game/world/IEMainGround.h"

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/Reflection.h"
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
    if (engine::Camera* cam = iSystem->Camera())
        bottomLimit = cam->node()->position().y - cam->orthographicSize;
}

bool IEMainGround::OnHandleInteractee(IObject* interactee) {
    IEGround::OnHandleInteractee(interactee);
    Vector3 correction;
    if (interactee->Bottom() < bottomLimit) {
        correction = interactee->PositionAfterSettingBottom(bottomLimit);
    }
    const float halfWidth = interactee->Width() / 2.0f;
    if (interactee->Left() < leftLimit) {
        correction.x = leftLimit + halfWidth;
        if (correction.y == 0.0f) correction.y = interactee->Position().y;
    } else if (interactee->Right() > rightLimit) {
        correction.x = rightLimit - halfWidth;
        if (correction.y == 0.0f) correction.y = interactee->Position().y;
    }
    if (!(correction == Vector3())) {
        const float z = GetZOrder(interactee->Bottom());
        interactee->MoveTo(Vector3(correction.x, correction.y, z), std::nullopt, false);
    }
    return true;
}

}  // namespace Core::Enitites
