// A small table: a chair that can also stand on raised surfaces, and that drops the characters
// sitting at it when the table itself is put onto a shelf.
#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "game/world/IOChair.h"

namespace Core::Enitites {

class IOSmallTable : public IOChair {
public:
    /// How far below the table's pivot a dropped character is placed.
    static constexpr float RELEASE_DROP = 2.0f;

    /// The table's record of child transforms: filled by ReleaseObjects, pruned when an
    /// entity child leaves.
    std::vector<engine::Ref<engine::Node>> children;

    /// The chair's start-up, plus GROUNDSURFACE in the filter; `children` starts empty.
    void Init() override;
    /// Drops the characters sitting at the table: each is put 2 units below the table's pivot
    /// at z 0, detached and released onto what lies below. Called by a shelf that takes the
    /// table (after it disabled the table's body).
    void ReleaseObjects();
    /// Forgets the transform of an object child that leaves (no log line).
    void OnChildRemoved(IEntity* child) override;

protected:
    /// As any object, then the body is enabled again (a shelf disables it).
    void OnSelected() override;
    bool IsOccupied() override;
};

}  // namespace Core::Enitites
