// The sound device through SDL2_mixer: every voice is a channel (32 of them); loops loop on
// the channel. A channel→voice map tells a voice apart from a later one on the same channel.
// Volumes are applied sample by sample on the audio thread, and every change (a fade, the
// music ducking under an effect, a stop) is spread over a few milliseconds, so none clicks.
// The channels are mixed low and the whole mix then goes through the master limiter.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/MasterLimiter.h"

namespace platform::sdl {

class SdlMixer final : public engine::IAudioMixer {
public:
    static constexpr int kChannels = 32;
    /// How long one volume change takes on the device: about one frame at 60 fps.
    static constexpr double kRampSeconds = 0.016;
    /// The gain the channels are mixed at, so that their sum stays clear of full scale until
    /// the master limiter has had its say.
    static constexpr float PRE_GAIN = 0.25f;
    /// Opens the audio device; `ok()` is false when there is none (one line says so).
    SdlMixer();
    /// Keeps ALSA's own messages off the terminal while a device is looked for.
    static void QuietAlsa();
    ~SdlMixer() override;
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;
    bool ok() const { return open_; }

    bool Prepare(engine::AudioClip& clip) override;
    int Play(const engine::AudioClip& clip, float volume, bool loop, int sourceId) override;
    /// The voice ramps down to silence, then its channel is halted (by Update or a later Play).
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    void SetVolume(int voice, float volume) override;
    /// SDL_mixer cannot change the loop count of a sounding channel; a change applies from
    /// the next Play.
    void PauseAll(bool paused) override;
    /// Once per frame: halts the channels whose stop ramp has run out.
    void Update();

    /// One channel's gain, shared with the audio thread.
    struct Ramp {
        std::atomic<float> target{1.0f};
        /// A new sound starts at its volume at once: no ramp from the previous sound's.
        std::atomic<bool> jump{true};
        // Audio thread only.
        float gain = 1.0f;
        float seen = 1.0f;
        float step = 0.0f;
    };

private:
    Mix_Chunk* Chunk(const std::string& file);
    int FreeChannel() const;
    void HaltDrained(bool all);
    static void ApplyRamp(int channel, void* stream, int len, void* ramp);
    /// The whole mix through the master limiter (audio thread).
    static void LimitMix(void* self, Uint8* stream, int len);
    engine::MasterLimiter limiter_;

    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<int> channelVoice_ = std::vector<int>(kChannels, 0);
    std::map<int, int> voiceChannel_;
    /// Voices of silent clips (or with no free channel) end by the clock instead.
    std::map<int, double> silentUntil_;
    /// Stopped channels still ramping down, and when (SDL ticks) they may be halted.
    std::map<int, Uint64> draining_;
    std::array<Ramp, kChannels> ramps_;
    int nextVoice_ = 1;
    bool open_ = false;
    /// True when the device's sample format is one the ramp can scale (16-bit or float);
    /// otherwise SDL_mixer's own channel volume is used, in steps.
    bool ramped_ = false;
};

}  // namespace platform::sdl
