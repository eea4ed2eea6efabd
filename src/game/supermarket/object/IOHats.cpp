/*
 * Readies a good with two poses and leaves the pose switching to the base; the base start-up runs
 * first because it writes its own kind, which is then replaced.
 */
#include "game/supermarket/object/IOHats.h"

#include "engine/core/Reflection.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOHats, "IOHats")

namespace SuperMarket::Object {

using Core::ID_Supermarket;

void IOHats::Init() {
    IOSObject::Init();
    id = ID_Supermarket::HAT;
    onReleaseFilter.AddInteractors({ID_Supermarket::HATSTAND});
    touchColliderHat = SetUpPoses(straightHat.get(), "straightHat", "StraightHatCollider",
                                  tiltedHat.get(), "tiltedHat", "TiltedHatCollider");
    StraightHatCollider = Collider1;
    TiltedHatCollider = Collider2;
}

void IOHats::OnSelected() {
    IOSObject::OnSelected();
    // The base skips this reset for a container, so a hat with a sorting group needs it here.
    if (spriteRenderer) spriteRenderer->sortingOrder = 0;
}

void IOHats::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    v.Field("canGoOnHead", canGoOnHead);
    engine::Visit(v, "straightHat", straightHat);
    engine::Visit(v, "tiltedHat", tiltedHat);
}

}  // namespace SuperMarket::Object
