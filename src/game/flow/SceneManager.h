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
    /// lives with the entities that read it.
    static inline bool& soundEnabled = Enitites::IEntity::soundEnabled;

    engine::Ref<engine::AudioClip> backgroundMusic;
    std::vector<engine::Ref<Systems::InteractiveSystem>> iSystems;
    /// Each room's own music, in the order of `iSystems` (a floor's tune, the garden's birds);
    /// a room without one plays `backgroundMusic`.
    std::vector<engine::Ref<engine::AudioClip>> roomMusic;
    engine::Ref<Systems::InteractiveSystem> currentISystem;
    engine::Ref<Enitites::IEPalette> palette;

    static SceneManager* Instance();
    /// Makes `iSystem` the active room (no-op when it already is).
    static void SetScene(Systems::InteractiveSystem* iSystem);

    void StopAudio();
    void ResumeAudio();
    /// Loads "StartScene" asynchronously, replacing the play scene.
    void BackButton();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

    /// The gate routine: closed at once, open again once `seconds` of frames have passed.
    engine::Routine DisableSound(float seconds);
    /// One frame from now, puts the active room's camera (and its scrolling target) at
    /// `point.x`. Run here because the switch that asks for it has just been deactivated.
    void StartCameraRoutine(engine::Vector2 point);

    /// For tests: forgets the instance and opens the gate.
    static void Reset();

private:
    engine::Routine CameraRoutine(engine::Vector2 point);
    void SwitchTo(Systems::InteractiveSystem* iSystem);
    /// The music of `iSystem`: its own, else the background music.
    engine::AudioClip* MusicOf(const Systems::InteractiveSystem* iSystem) const;
    /// Plays the active room's music on the music source, from the top when it changes.
    void PlayRoomMusic();
    engine::Ref<engine::AudioSource> musicSource;
    static inline engine::Ref<SceneManager> instance;
};

}  // namespace Core
