#include "game/world/IEGround.h"

#include "engine/Node.h"
#include "engine/Reflection.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IEGround, "IEGround")

namespace Core::Enitites {

void IEGround::Init() {
    id = ID::GROUND;
    if (depth <= 0.0f) depth = Top() - Bottom();
    startZ = node()->position().z - depth;
    MainCollider()->SetSize(engine::Vector2(width, height));
    MainCollider()->SetOffset(engine::Vector2(0.0f, 0.0f));
}

float IEGround::GetZOrder(float bottom) {
    return startZ + depth * (bottom - Bottom()) / height;
}

bool IEGround::OnHandleInteractee(IObject* interactee) {
    const float bottom = interactee->Bottom();
    if (bottom < Bottom()) return false;
    engine::Vector3 p = interactee->Position();
    p.z = GetZOrder(bottom);
    interactee->OnPositionUpdate(p);
    return true;
}

void IEGround::VisitFields(engine::FieldVisitor& v) {
    IEntity::VisitFields(v);
    v.Field("width", width);
    v.Field("height", height);
    v.Field("depth", depth);
}

}  // namespace Core::Enitites
