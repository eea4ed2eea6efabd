// Sound through Web Audio. Timing comes from the recording mixer's book-keeping (clip lengths
// read from the file headers against the engine's clock), so `isPlaying` is exactly what it is
// in a headless run; the browser only makes the sound.
#pragma once

#include "engine/audio/Audio.h"
#include "platform/shared/RecordingMixer.h"

namespace platform::web {

class WebMixer final : public engine::IAudioMixer {
public:
    bool Prepare(engine::AudioClip& clip) override;
    int Play(const engine::AudioClip& clip, float volume, bool loop, int sourceId) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;
    void SetLoop(int voice, bool loop) override;
    void PauseAll(bool paused) override;

    const shared::RecordingMixer& book() const { return book_; }

private:
    shared::RecordingMixer book_;
};

}  // namespace platform::web
