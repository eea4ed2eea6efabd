// The sound device through SDL2_mixer: every voice is a channel (32 of them); loops loop on
// the channel. A channel→voice map tells a voice apart from a later one on the same channel.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <map>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace platform::sdl {

class SdlMixer final : public engine::IAudioMixer {
public:
    static constexpr int kChannels = 32;
    /// Opens the audio device; `ok()` is false when there is none.
    SdlMixer();
    ~SdlMixer() override;
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;
    bool ok() const { return open_; }

    bool Prepare(engine::AudioClip& clip) override;
    int Play(const engine::AudioClip& clip, float volume, bool loop, int sourceId) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;
    /// SDL_mixer cannot change the loop count of a sounding channel; a change applies from
    /// the next Play.
    void PauseAll(bool paused) override;

private:
    Mix_Chunk* Chunk(const std::string& file);
    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<int> channelVoice_ = std::vector<int>(kChannels, 0);
    std::map<int, int> voiceChannel_;
    /// Voices of silent clips (or with no free channel) end by the clock instead.
    std::map<int, double> silentUntil_;
    int nextVoice_ = 1;
    bool open_ = false;
};

}  // namespace platform::sdl
