// The plain supermarket goods, which add little to the good's base: bags (containers that never
// go into a bag container), blankets, brushes (their container takes them), candles (a tap
// lights the next picture), musical instruments and clocks (a tap plays their animation),
// eyeglasses (worn on a character's eyes) and toys (a tap plays their animation; they can copy
// themselves).
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Animator.h"
#include "engine/render/Sprite.h"
#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Object {

class IOBag : public IOSObject {
public:
    /// Kind BAG, BAG_CONTAINER out of the filter, always a container.
    void Init() override;
};

class IOBlanket : public IOSObject {
public:
    /// Kind BLANKET.
    void Init() override;
};

class IOBrush : public IOSObject {
public:
    /// Kind BRUSH, BRUSH_CONTAINER in the filter.
    void Init() override;
};

class IOCandle : public IOSObject {
public:
    /// The pictures a tap steps through; at least one.
    std::vector<engine::Ref<engine::Sprite>> sprites;
    /// Index of the picture shown.
    int currentSprite = 0;

    /// Kind CANDLE; a candle without pictures is reported and taps only sound.
    void Init() override;
    /// The next picture (wrapping round) and the tap sound; true.
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;
    /// The picture shown (a candle left lit) is kept.
    void KeepState(nlohmann::json& out) const override;
    void RestoreState(const nlohmann::json& in) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
};

class IOMusicalInstrument : public IOSObject {
public:
    /// Kind MUSICAL_iNSTRUMENT; the animator on its own node.
    void Init() override;
    /// Plays "anim0" and the tap sound when it has an animator; true in any case, so a tap on
    /// an instrument without animator is swallowed silently.
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;

protected:
    engine::Ref<engine::Animator> animator;
};

class IOClock : public IOMusicalInstrument {
public:
    /// The instrument's start-up, then kind CLOCK (the clock wall takes only this kind).
    void Init() override;
};

class IOEyeGlass : public IOSObject {
public:
    /// Kind EYEGLASS.
    void Init() override;

protected:
    /// The good's pick-up, then drawing order 0 even for a container.
    void OnSelected() override;
};

class IOToys : public IOSObject {
public:
    /// Seconds until a copy of the toy shows up.
    static constexpr float COPY_DELAY = 2.0f;

    /// Kind TOY, GIFTPAPER in the filter, the first animator on it or below, the tap sound
    /// "Audio/gift wrap sound".
    void Init() override;
    /// Plays "anim0" and the tap sound when it has an animator (true); without one, false, so
    /// the tap goes on to what lies behind.
    bool OnTap(engine::Vector2 worldPos, int pointerId) override;
    /// 2 s later a copy of the toy appears at its start position under its start parent, with
    /// its exact name. Bound in the scene (no game code calls it).
    void CreateToyFunc();

private:
    engine::Routine CopyRoutine();
    engine::Ref<engine::Animator> animator;
};

}  // namespace SuperMarket::Object
