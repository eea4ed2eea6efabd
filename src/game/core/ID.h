// Kind ids: the closed table of integers that name what kind of entity something is. Many
// entities share a kind; receivers and release filters recognise each other through them.
#pragma once

namespace Core {

/// Kinds of the core play model.
class ID {
public:
    static constexpr int CHARACTER = 0;
    static constexpr int CHARACTER_HAND = 1;
    static constexpr int GROUND = 2;
    static constexpr int FRUIT = 3;
    static constexpr int WALL = 4;
    static constexpr int PALETTE = 5;
    static constexpr int GROUNDSURFACE = 6;
    static constexpr int SIMPLE = 7;
    static constexpr int CHAIR = 8;
    static constexpr int CHARACTER_EYES = 9;
    static constexpr int CHARACTER_MOUTH = 10;
};

/// The supermarket's kinds; every kind is reachable through this class.
class ID_Supermarket : public ID {
public:
    static constexpr int BRUSH_CONTAINER = 11;
    static constexpr int BRUSH = 12;
    static constexpr int BAG_CONTAINER = 13;
    static constexpr int TROLLY_CONTAINER = 14;
    static constexpr int BAG = 15;
    static constexpr int TROLLY = 16;
    static constexpr int BASKET = 17;
    static constexpr int SIMPLETAP = 18;
    static constexpr int BREADBASKET = 19;
    static constexpr int HAT = 20;
    static constexpr int HATSTAND = 21;
    static constexpr int EYEGLASS = 22;
    static constexpr int CUTLERYSTAND = 23;
    static constexpr int CUTLERY = 24;
    static constexpr int GIFTPAPER = 25;
    static constexpr int GIFTPAPERSTAND = 26;
    static constexpr int TOY = 27;
    static constexpr int CANDLE = 28;
    static constexpr int ELEVATOR = 29;
    static constexpr int LIFT = 30;
    static constexpr int FOOD = 31;
    static constexpr int PLATE = 32;
    static constexpr int MUSICAL_iNSTRUMENT = 33;
    static constexpr int CONVEYOR_BELT = 34;
    static constexpr int BLANKET = 35;
    static constexpr int GLASS = 36;
    static constexpr int CUP = 37;
    static constexpr int DUSTBIN = 38;
    static constexpr int DUSTBIN_TOP = 39;
    static constexpr int CLOCK = 40;
    static constexpr int TABLE_SHELF = 41;
    static constexpr int CANDY = 42;
    /// A plant pot of the roof garden: seeds and the watering can are offered to it.
    static constexpr int POT = 43;
    /// Clothes worn at a character's neck (scarves, bow ties, capes).
    static constexpr int CLOTHES = 44;
};

}  // namespace Core
