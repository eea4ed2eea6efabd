// The dustbin's lid: released onto an open bin it closes it; lifted off, the bin opens again.
#pragma once

#include "game/world/IOSimple.h"

namespace Core::Enitites {

class IODustbinTop : public IOSimple {
public:
    /// The simple object's start-up, then kind DUSTBIN_TOP and DUSTBIN in the filter.
    void Init() override;
    /// Leaving a dustbin (any re-parenting, such as the pick-up) opens it; then as any entity.
    void SetParent(IEntity* parent, engine::Node* parentTransform) override;
};

}  // namespace Core::Enitites
