// A lock on a character template: a padlock over the character in the palette and a stored
// flag under the character's name. A tap on it in the palette asks for the parental check, then
// plays a rewarded advert; watched to the end, the character is unlocked for good. When no
// advert can be played, an error pop-up shows for 2.5 s and the character stays locked.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Serialization.h"

namespace Core::Enitites::Character {

class CharacterLock : public engine::Component {
public:
    /// Where the padlock sits above the character's pivot, and its drawing order.
    static constexpr float LOCK_HEIGHT = 1.103f;
    static constexpr int LOCK_SORTING_ORDER = 21;
    /// How long the error pop-up stays.
    static constexpr float ERROR_SECONDS = 2.5f;

    /// The pop-up shown when the advert cannot be played.
    engine::Ref<engine::Prefab> errorUI;
    /// The padlock picture.
    engine::Ref<engine::Sprite> lockSprite;
    /// The padlock's picture holder, made at start while locked.
    engine::Ref<engine::SpriteRenderer> lockRenderer;

    /// Locked when the flag under `name` is 1 or missing.
    static bool IsLocked(const std::string& name);

    /// The unlock flow: the parental check, the rewarded advert, then unlocked on a reward.
    void TryRemoveLock();
    engine::Routine ShowErrorPopUp();

    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void Unlock();
};

}  // namespace Core::Enitites::Character
