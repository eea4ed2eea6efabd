// A bare fruit: its own kind and no release rules, so only the room's main ground takes it.
#pragma once

#include "game/core/IObject.h"

namespace Core::Enitites {

class IOFruit : public IObject {
public:
    /// Kind FRUIT; the filter stays empty.
    void Init() override;
};

}  // namespace Core::Enitites
