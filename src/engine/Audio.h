// Sound: clips loaded by resource path ("Audio/drop" → data/Resources/Audio/drop.ogg) and the
// per-node source that plays them through the backend's mixer.
#pragma once

#include <string>

#include "engine/Asset.h"
#include "engine/Component.h"

namespace engine {

class AudioClip : public Asset {
public:
    /// Absolute file the clip was loaded from.
    std::string filePath;
    /// Seconds; known to the mixer that decoded it (exact in headless runs).
    double length = 0.0;
    static AudioClip* Load(const std::string& resourcePath);
};

/// What a backend's mixer implements. Voices are identified by positive ids.
class IAudioMixer {
public:
    virtual ~IAudioMixer() = default;
    /// Decodes (or measures) a clip file; false when unreadable.
    virtual bool Prepare(AudioClip& clip) = 0;
    virtual int Play(const AudioClip& clip, float volume, bool loop, int sourceId) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual void SetLoop(int voice, bool loop) { (void)voice, (void)loop; }
    virtual void PauseAll(bool paused) { (void)paused; }
};
void SetAudioMixer(IAudioMixer* mixer);
IAudioMixer* GetAudioMixer();

/// Every sound started in the run (frame, node path, clip), for the automation dump.
struct SoundLogEntry {
    long frame = 0;
    std::string node;
    std::string clip;
};
const std::vector<SoundLogEntry>& SoundLog();
void ClearSoundLog();

class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    bool playOnAwake = false;
    bool mute = false;

    /// Plays `clip` from the start on the source's own voice (stops what that voice played).
    void Play();
    /// Plays a clip once on a voice of its own; does not touch the source's main voice.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);
    void Stop();
    /// True while the main voice or any one-shot of this source is sounding.
    bool isPlaying() const;
    void SetVolume(float v);

    void VisitFields(FieldVisitor& v) override;
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace engine
