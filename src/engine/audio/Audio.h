// Sound: clips loaded by resource path ("Audio/drop" → data/Resources/Audio/drop.ogg) and the
// per-node source that plays them through the backend's mixer.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class AudioClip : public Asset {
public:
    /// Absolute file the clip was loaded from.
    std::string filePath;
    /// Seconds; known to the mixer that decoded it (exact in headless runs).
    double length = 0.0;
    /// True when the file is missing or unreadable: it "plays" silence for `length` seconds.
    bool silent = false;

    /// Cached by path. A missing or broken file logs one error and gives a silent clip of
    /// kFallbackLength seconds (never null for a non-empty path).
    static AudioClip* Load(const std::string& resourcePath);
    /// Drops every cached clip (their Refs go dead); for tests and data reloads.
    static void ClearCache();
    /// Drops one cached clip (of an unloaded asset bundle); its handles go dead.
    static void Forget(const std::string& resourcePath);
    static constexpr double kFallbackLength = 0.5;
};

template <>
AudioClip* LoadAssetForField<AudioClip>(const std::string& path);

/// What a backend's mixer implements. Voices are identified by positive ids; 0 is "no voice".
class IAudioMixer {
public:
    virtual ~IAudioMixer() = default;
    /// Decodes (or measures) a clip file and sets its length; false when unreadable.
    virtual bool Prepare(AudioClip& clip) = 0;
    virtual int Play(const AudioClip& clip, float volume, bool loop, int sourceId) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual void SetLoop(int voice, bool loop) { (void)voice, (void)loop; }
    virtual void PauseAll(bool paused) { (void)paused; }
};

/// The mixer when no backend installed one: accepts everything, never sounds, so nothing
/// is ever playing. Clip lengths stay 0.
class NullMixer final : public IAudioMixer {
public:
    bool Prepare(AudioClip&) override { return true; }
    int Play(const AudioClip&, float, bool, int) override { return 0; }
    void Stop(int) override {}
    bool IsPlaying(int) const override { return false; }
    void SetVolume(int, float) override {}
};

/// Installs a backend's mixer; null restores the NullMixer.
void SetAudioMixer(IAudioMixer* mixer);
/// Never null.
IAudioMixer* GetAudioMixer();

/// Plays `clip` once as an effect that no source owns, so it sounds to its end even when the
/// node that asked for it goes away at once (a button that changes the scene). The effects
/// volume applies; `node` is the path the sound log shows. Like every start, it is dropped when
/// the same clip has already started in this frame.
void PlayUnowned(const AudioClip& clip, float volume, const std::string& node);

/// The sounds started in the run (frame, node path, clip), for the automation dump: the newest
/// 20 000, with a count of the older ones dropped.
struct SoundLogEntry {
    long frame = 0;
    std::string node;
    std::string clip;
};
const std::vector<SoundLogEntry>& SoundLog();
long SoundLogDropped();
void ClearSoundLog();

/// The listener's volumes (0…1). `volume` multiplies every source: the parents' sound switch
/// sets it to 0 or 1. `musicVolume` multiplies the sources marked as music, `effectsVolume`
/// every other one (the settings "music-volume" and "effects-volume"). `mute` (the setting
/// "mute") silences everything whatever the others say. Sounds still start and count as
/// playing, so the game behaves the same with or without sound.
class AudioListener {
public:
    static inline float volume = 1.0f;
    static inline float musicVolume = 1.0f;
    static inline float effectsVolume = 1.0f;
    static inline bool mute = false;
    /// What a source's own volume is multiplied by.
    static float Gain(bool music) {
        return mute ? 0.0f : volume * (music ? musicVolume : effectsVolume);
    }
    static void Reset() {
        volume = musicVolume = effectsVolume = 1.0f;
        mute = false;
    }
};

/// Effects stay audible over the music: while an effect sounds (any sound of a source not
/// marked as music, except a looping one such as a speaker's tune), every music source is
/// lowered by `depthDb`. The level moves linearly in dB, reaching the depth in `attackSeconds`
/// and coming back in `releaseSeconds` once the last effect has ended. It moves once per frame
/// and the mixers spread each change over a few milliseconds, so nothing clicks. The
/// listener's volumes and mute apply on top: ducking only ever lowers the music.
class AudioDucking {
public:
    static inline float depthDb = -5.0f;
    static inline float attackSeconds = 0.06f;
    static inline float releaseSeconds = 0.4f;
    /// What music sources are multiplied by now: 1 when nothing ducks them.
    static float Gain();
    /// The music stays ducked while `voice` of the installed mixer sounds.
    static void Hold(int voice);
    /// Moves the level on by this frame's time; further calls in the same frame do nothing.
    /// Music sources call it from their Update.
    static void Update();
    /// Back to no ducking and no effects held (a mixer was installed).
    static void Reset();
};

/// A clip starts at most once per frame, whichever sources ask: a second start of it in the
/// same frame is dropped (not played, not logged), so one event never sounds doubled.
class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    /// Plays `clip` each time the source becomes enabled.
    bool playOnAwake = false;
    /// Keeps playing (and counting as playing) at zero volume.
    bool mute = false;
    /// Plays music: the listener's music volume applies instead of the effects volume.
    bool music = false;

    /// Plays `clip` from the start on the source's own voice (stops what that voice played).
    void Play();
    /// Plays a clip once on a voice of its own; does not touch the source's main voice.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);
    /// Stops the main voice and every one-shot.
    void Stop();
    /// True while the main voice or any one-shot of this source is sounding.
    bool isPlaying() const;
    void SetVolume(float v);

    void VisitFields(FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct OneShot {
        int voice = 0;
        float scale = 1.0f;
    };
    void Record(const AudioClip& c);
    float EffectiveVolume() const {
        return mute ? 0.0f
                    : volume * AudioListener::Gain(music) * (music ? AudioDucking::Gain() : 1.0f);
    }
    /// An effect that sounds ducks the music.
    void Duck(int voice, float heard) const;
    void ApplySettings();

    int mainVoice_ = 0;
    std::vector<OneShot> oneShots_;
    float appliedVolume_ = -1.0f;
    bool appliedLoop_ = false;
};

}  // namespace engine
