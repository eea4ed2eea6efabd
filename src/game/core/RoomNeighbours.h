// What a room and its core objects need of the two neighbours that live above the core: the
// main ground (world/IEGround) and the character palette (world/IEPalette). Those classes
// implement these, so the core never includes the world.
#pragma once

namespace Core::Enitites {
class IEntity;
}

namespace Core::Systems {

/// The room's main ground, as the room and every released object see it.
class RoomGround {
public:
    virtual ~RoomGround() = default;
    /// The ground itself: the room registers it first, and it takes what nobody else took.
    virtual Enitites::IEntity* GroundEntity() = 0;
    /// The depth for an object whose bottom edge is at world y `bottom` (not clamped).
    virtual float GetZOrder(float bottom) = 0;
};

/// The character palette, as the room and its scrolling object see it.
class RoomPalette {
public:
    virtual ~RoomPalette() = default;
    /// The palette itself, for the room's start-up of it and to hang it under the camera.
    virtual Enitites::IEntity* PaletteEntity() = 0;
    /// True while the palette is slid out.
    virtual bool IsShowing() const = 0;
    virtual void TogglePalette(bool lerp) = 0;
    /// The room's view changed width: the palette lays itself out for it again.
    virtual void OnViewResized() {}
};

}  // namespace Core::Systems
