// The play scene's manager: keeps exactly one room active, hands the character palette to it,
// plays the scene's background music and holds the global sound gate of every entity sound.
#pragma once

#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/core/IEntity.h"

namespace Core::Systems {
class InteractiveSystem;
}
namespace Core::Enitites {
class IEPalette;
}

namespace Core {

class SceneManager : public engine::Component {
public:
    /// While false, no entity starts a sound. Open when the program starts. The gate itself
    /// lives with the entities that read it; this manager holds it for room switches.
    static constexpr Enitites::IEntity::SoundGate soundEnabled{};

    engine::Ref<engine::AudioClip> backgroundMusic;
    std::vector<engine::Ref<Systems::InteractiveSystem>> iSystems;
    engine::Ref<Systems::InteractiveSystem> currentISystem;
    engine::Ref<Enitites::IEPalette> palette;

    static SceneManager* Instance();
    /// Makes `iSystem` the active room (no-op when it already is).
    static void SetScene(Systems::InteractiveSystem* iSystem);

    /// Holds entity sounds off until `ResumeAudio` (a second call of either changes nothing).
    void StopAudio();
    void ResumeAudio();
    /// Loads "StartScene" asynchronously, replacing the play scene.
    void BackButton();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    /// No entity sound starts while the app is paused.
    void OnApplicationPause(bool paused) override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

    /// The gate routine: holds entity sounds off at once, and gives its hold back once
    /// `seconds` of frames have passed (or when the routine is stopped).
    engine::Routine DisableSound(float seconds);
    /// One frame from now, puts the active room's camera (and its scrolling target) at
    /// `point.x`. Run here because the switch that asks for it has just been deactivated.
    void StartCameraRoutine(engine::Vector2 point);

    /// For tests: forgets the instance.
    static void Reset();

private:
    engine::Routine CameraRoutine(engine::Vector2 point);
    void SwitchTo(Systems::InteractiveSystem* iSystem);
    static inline engine::Ref<SceneManager> instance;
    Core::SoundHold stopped_{SoundHoldReason::Advert, SoundHold::Now::Later};
    Core::SoundHold paused_{SoundHoldReason::Pause, SoundHold::Now::Later};
};

}  // namespace Core
