#include "game/world/IODecoration.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/core/IInputSystem.h"
#include "game/core/IOScrollingObject.h"
#include "game/core/InteractiveSystem.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IODecoration, "IODecoration")

namespace Core::Enitites {

void IODecoration::Init() {
    id = ID_Supermarket::SIMPLETAP;
    isStatic = true;
    onRelease = false;
    wiggle = GetComponent<Wiggle>();
    if (!wiggle)
        engine::Log::Error(node()->Path() +
                           " (IODecoration): no Wiggle on the node; taps do nothing");
    // The touch area was made from the body when the room registered it; the body itself would
    // only be one more thing under every dragged good.
    TouchCollider();
    if (engine::BoxCollider2D* body = MainCollider()) body->SetEnabled(false);
}

bool IODecoration::OnTap(engine::Vector2 worldPoint, int pointerId) {
    if (!wiggle) return false;
    if (iSystem && iSystem->iInputSystem) {
        const Systems::PointerEvent* slot = iSystem->iInputSystem->Slot(pointerId);
        IObject* press = slot != nullptr ? slot->pressObject.get() : nullptr;
        if (press != nullptr && press != this && press != iSystem->scrollingListner.get())
            return false;
    }
    wiggle->Play();
    // Scenery is part of the room: the tap also does what a tap on the empty room does (an open
    // palette goes away).
    if (iSystem && iSystem->scrollingListner)
        iSystem->scrollingListner->OnTap(worldPoint, pointerId);
    return true;
}

bool IODecoration::IsAtRest() const {
    return !(wiggle && wiggle->IsWiggling()) && IObject::IsAtRest();
}

}  // namespace Core::Enitites
