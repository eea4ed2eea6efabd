// The members of the shelf family that differ from the plain shelf only in the kinds they take,
// their own kind, the width of their band, a picture switch, a scale or the sound: bread
// baskets, brush containers, candy shelves, clock walls, cutlery stands, gift-paper handles,
// hat and headphone stands, musical platforms, table shelves and the trolley's and the bag's
// containers.
#pragma once

#include "engine/core/Math.h"
#include "game/supermarket/entity/IEShelf.h"

namespace SuperMarket::Entity {

/// Takes anything; kind BREADBASKET (no plain-shelf start-up: its sound comes from the scene).
class IEBreadBasket : public IEShelf {
public:
    void Init() override;
};

/// Takes anything (only brushes name its kind) on a band half the width; no stacking offset.
class IEBrushContainer : public IEShelf {
public:
    /// Kind BRUSH_CONTAINER, band 0.5 (no plain-shelf start-up).
    void Init() override;

protected:
    /// Always `localZ`.
    float SetZ() override;
};

/// A plain shelf that takes only candy.
class IECandyShelf : public IEShelf {
public:
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
};

/// A plain shelf that takes only clocks, wherever they are released over it.
class IEClockWall : public IEShelf {
public:
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
};

/// Takes only cutlery, wherever released over it, and stands it up (second pose).
class IECutleryStand : public IEShelf {
public:
    /// Kind CUTLERYSTAND (no plain-shelf start-up).
    void Init() override;
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
};

/// Takes only gift paper: hangs it straight (second pose) at its own x on the line, without a
/// sound. The paper switches picture and loses its body before the height test, so a paper
/// refused for being too low keeps both changes.
class IEGiftPaperHandle : public IEShelf {
public:
    /// Kind GIFTPAPERSTAND (no plain-shelf start-up).
    void Init() override;
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
    /// A paper hanging here (also one put back by the rooms' keeper) has its body off: nothing
    /// is wrapped on the stand.
    void OnChildAttached(Core::Enitites::IEntity* child) override;
};

/// Takes one hat at a time, wherever released over it: scaled to the stand's scale, tilted
/// (second pose), at its own x on the line, without a sound.
class IEHatStand : public IEShelf {
public:
    /// The hat's x scale on the stand; left unset (0) in the scene it is reported and 1.
    float scaleX = 0.0f;
    /// (scaleX, 1, 1), computed at start-up.
    engine::Vector3 scale = {1.0f, 1.0f, 1.0f};

    /// Kind HATSTAND (no plain-shelf start-up), the scale.
    void Init() override;
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;

    void VisitFields(engine::FieldVisitor& v) override;
};

/// A plain shelf that takes any number of hats, wherever released over it.
class IEHeadphoneStand : public IEShelf {
public:
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
};

/// A plain shelf that takes anything but musical instruments (those stand on it fixed).
class IEMusicalPlatform : public IEShelf {
public:
    bool OnHandleInteractee(Core::Enitites::IObject* interactee) override;
};

/// A plain shelf of kind TABLE_SHELF.
class IETableShelf : public IEShelf {
public:
    void Init() override;
};

/// The inside of a trolley: takes anything; kind TROLLY_CONTAINER (no plain-shelf start-up).
class IETrollyContainer : public IEShelf {
public:
    void Init() override;
};

/// The inside of a bag: kind BAG_CONTAINER (runs neither start-up of its bases).
class IEBagContainer : public IETrollyContainer {
public:
    void Init() override;
};

}  // namespace SuperMarket::Entity
