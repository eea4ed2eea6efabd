// A mixer without a sound device: it measures each clip from its file header and keeps a
// record of every voice, so `isPlaying` follows the clip's exact length against Time::time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace platform::shared {

class RecordingMixer final : public engine::IAudioMixer {
public:
    struct Voice {
        int id = 0;
        std::string clip;  // resource path
        int sourceId = 0;
        double start = 0;  // Time::time when it started
        double length = 0;
        bool loop = false;
        float volume = 1.0f;
        bool stopped = false;
    };

    bool Prepare(engine::AudioClip& clip) override;
    int Play(const engine::AudioClip& clip, float volume, bool loop, int sourceId) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;
    void SetLoop(int voice, bool loop) override;
    /// Time stands still for paused voices: their end moves by the length of the pause.
    void PauseAll(bool paused) override;

    /// Voices kept at most; past it the oldest finished ones are dropped.
    static constexpr size_t MAX_VOICES = 20000;

    /// The voices started, in order (finished ones included), the oldest finished ones dropped
    /// past MAX_VOICES.
    const std::vector<Voice>& voices() const { return voices_; }
    /// How many finished voices were dropped.
    long dropped() const { return dropped_; }
    const Voice* Find(int voice) const;

private:
    Voice* FindMutable(int voice);
    void DropFinished();
    bool Sounding(const Voice& v) const;
    std::vector<Voice> voices_;
    long dropped_ = 0;
    int nextId_ = 1;
    bool paused_ = false;
    double pausedAt_ = 0;
};

}  // namespace platform::shared
