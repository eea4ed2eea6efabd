/*
 * A lid that clears isClosed on the dustbin it leaves, then re-parents as a simple object.
 */
#include "game/world/IODustbinTop.h"

#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/world/IODustbin.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IODustbinTop, "IODustbinTop")

namespace Core::Enitites {

void IODustbinTop::Init() {
    IOSimple::Init();
    id = ID_Supermarket::DUSTBIN_TOP;
    onReleaseFilter.AddInteractors({ID_Supermarket::DUSTBIN});
}

void IODustbinTop::SetParent(IEntity* parent, engine::Node* parentTransform) {
    // The old parent must be read before the base call below replaces it; without a dustbin parent
    // no flag changes.
    if (IEntity* current = Parent(); current != nullptr && current->id == ID_Supermarket::DUSTBIN)
        if (auto* bin = dynamic_cast<IODustbin*>(current)) bin->isClosed = false;
    IOSimple::SetParent(parent, parentTransform);
}

}  // namespace Core::Enitites
