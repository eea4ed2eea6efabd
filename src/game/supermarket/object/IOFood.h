// Food a character eats: eating turns it transparent and parks it out of reach; 5 s later it
// is opaque again at its start position and settles onto what lies below. Candy and
// supermarket fruit are food of their own kinds.
#pragma once

#include "engine/core/Math.h"
#include "game/supermarket/object/IOEatable.h"

namespace SuperMarket::Object {

class IOFood : public IOEatable {
public:
    /// The sprite colour at start-up, restored when the food comes back.
    engine::Color color;
    /// Working copy whose alpha goes to 0 when the food is eaten.
    engine::Color color1;

    /// The edible start-up, kind FOOD, PLATE in the filter, the colours taken from the sprite.
    void Init() override;
    /// Fully transparent, but still active where it is; its touch area is off until it is
    /// back, so an invisible good cannot be grabbed.
    void OnConsume() override;
    /// Consumed and always back at the start 5 s later (`cannotGoInDustBin` is not asked).
    bool OnTrashed() override;
    /// True from being eaten or trashed until it is back.
    bool IsConsumed() const { return consumed; }

    void DumpState(nlohmann::json& out) const override;

protected:
    /// Opaque again, active, touchable.
    void OnReturning() override;

private:
    bool consumed = false;
};

class IOCandy : public IOFood {
public:
    /// Food's start-up, then kind CANDY.
    void Init() override;
};

class IOSuperMarketFruit : public IOFood {
public:
    /// Food's start-up, then kind FRUIT.
    void Init() override;
};

}  // namespace SuperMarket::Object
