/*
 * Plays clips through SDL_mixer channels and shapes their loudness in two audio-thread callbacks.
 * Play picks a channel and hands its Ramp to ApplyRamp, which scales that channel's samples
 * towards a target; LimitMix then runs the finished mix through the limiter. The game thread
 * steers a sounding voice by storing a new target, which the next buffer picks up. A stopped
 * channel goes to draining_ and is halted later, from Update or the next Play. Voices that get no
 * channel still receive a number and end by the game clock, so callers need not tell the two kinds
 * apart.
 */
#include "platform/sdl/SdlMixer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace platform::sdl {

namespace {
// The device's sample layout, read by the audio thread's ramps; set before any is registered.
struct DeviceFormat {
    bool isFloat = false;
    int channels = 2;
    // Size of one sample of one channel, so a frame takes bytes * channels.
    int bytes = 2;
    float rampFrames = 1.0f;
};
// A global because ApplyRamp is handed only a Ramp and has no way to reach the mixer.
DeviceFormat gDevice;
// Stopped channels are halted once the ramp and the device buffer in flight have played out.
constexpr Uint64 kDrainMs = 80;

float Volume01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Scales interleaved samples in place, moving the gain one step per frame so that all channels of
// a frame share the same gain. The min and max make the gain land exactly on the target, which the
// exact comparisons here and in ApplyRamp rely on.
template <typename Sample>
void Scale(Sample* s, int frames, int channels, SdlMixer::Ramp& r, float target) {
    for (int f = 0; f < frames; ++f) {
        if (r.gain < target)
            r.gain = std::min(target, r.gain + r.step);
        else if (r.gain > target)
            r.gain = std::max(target, r.gain - r.step);
        for (int c = 0; c < channels; ++c) {
            Sample& x = s[f * channels + c];
            x = static_cast<Sample>(static_cast<float>(x) * r.gain);
        }
    }
}
}  // namespace

void SdlMixer::LimitMix(void* self, Uint8* stream, int len) {
    auto& limiter = static_cast<SdlMixer*>(self)->limiter_;
    // len is in bytes: 4096 bytes of 16-bit stereo are 4096 / (2 * 2) = 1024 frames.
    const int frames = len / (gDevice.bytes * gDevice.channels);
    // The channels were mixed at PRE_GAIN, so they could not clip on the way: the rest of the
    // master gain is applied here, before limiting.
    const float rest = engine::MasterLimiter::MASTER_GAIN / PRE_GAIN;
    if (gDevice.isFloat)
        limiter.Process(reinterpret_cast<float*>(stream), frames, gDevice.channels, rest);
    else
        limiter.Process(reinterpret_cast<Sint16*>(stream), frames, gDevice.channels, rest);
}

// Runs on the audio thread for each buffer of a channel. It compares the target with the one it
// last saw, works out a new step only when they differ, and otherwise carries on with the ramp
// under way.
void SdlMixer::ApplyRamp(int /*channel*/, void* stream, int len, void* ramp) {
    Ramp& r = *static_cast<Ramp*>(ramp);
    const float target = r.target.load(std::memory_order_relaxed);
    // The flag is cleared as it is read, so a new sound jumps once and its later volume changes
    // ramp.
    if (r.jump.exchange(false)) {
        r.gain = r.seen = target;
        r.step = 0.0f;
    }
    if (target != r.seen) {
        // Every change takes the same short time, whatever its size.
        r.seen = target;
        // At 44100 Hz the ramp lasts 0.016 * 44100 = 705.6 frames, so going from 1 to 0.25 takes
        // steps of about 0.00106. The lower bound keeps a tiny change from getting a step too
        // small to move the gain.
        r.step = std::max(std::abs(target - r.gain) / gDevice.rampFrames, 1e-6f);
    }
    // At full gain with nothing to change, the samples can stay as they are.
    if (r.gain == 1.0f && target == 1.0f) return;
    const int frames = len / (gDevice.bytes * gDevice.channels);
    if (gDevice.isFloat)
        Scale(static_cast<float*>(stream), frames, gDevice.channels, r, target);
    else
        Scale(static_cast<Sint16*>(stream), frames, gDevice.channels, r, target);
}

namespace {
// ALSA's own complaints while SDL looks for a device ("cannot find card '0'", …).
void Silent(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void SdlMixer::QuietAlsa() {
    // A machine without a sound card gets our one line instead of ALSA's many: its messages go
    // through a handler that SDL's ALSA driver (which loads the same library) shares with us.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // If the library lacks this symbol, ALSA keeps its own handler.
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&Silent);
    // Kept loaded: the handler must stay in place while SDL uses the library.
}

// On either early return open_ stays false, and from then on Play hands out silent voices only.
SdlMixer::SdlMixer() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Info(std::string("Audio: no sound device (") + SDL_GetError() +
                          "); the game plays silently");
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        engine::Log::Info(std::string("Audio: no sound device (") + Mix_GetError() +
                          "); the game plays silently");
        return;
    }
    Mix_AllocateChannels(kChannels);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // Mix_QuerySpec tells what the device really got, which may differ from the request. Scale and
    // the limiter read samples as native Sint16 or float, so a format in the other byte order does
    // not qualify.
    ramped_ = (format == AUDIO_S16SYS || format == AUDIO_F32SYS) && channels > 0 && freq > 0;
    if (ramped_) {
        // The format and the limiter must be set before Mix_SetPostMix, since LimitMix may run on
        // the audio thread as soon as it is registered.
        gDevice.isFloat = format == AUDIO_F32SYS;
        gDevice.channels = channels;
        gDevice.bytes = SDL_AUDIO_BITSIZE(format) / 8;
        gDevice.rampFrames = static_cast<float>(kRampSeconds * freq);
        limiter_ = engine::MasterLimiter(freq);
        // 0.25 of MIX_MAX_VOLUME (128) is 32. Without ramps this is skipped along with the
        // limiter, so that mix keeps its normal level.
        Mix_MasterVolume(static_cast<int>(std::lround(PRE_GAIN * MIX_MAX_VOLUME)));
        Mix_SetPostMix(&SdlMixer::LimitMix, this);
    } else {
        engine::Log::Info("Audio: device format " + std::to_string(format) +
                          "; volume changes are applied in steps");
    }
    open_ = true;
}

SdlMixer::~SdlMixer() {
    if (open_) {
        draining_.clear();
        // The callback holds a pointer to this object, so it goes first; the channels are then
        // halted before the chunks they play from are freed.
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        for (auto& [f, c] : chunks_)
            if (c != nullptr) Mix_FreeChunk(c);
        Mix_CloseAudio();
        Mix_Quit();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Loads each file once and keeps ownership of the chunk until the destructor. A failed load is
// stored as null too, so it is not tried again.
Mix_Chunk* SdlMixer::Chunk(const std::string& file) {
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = open_ ? Mix_LoadWAV(file.c_str()) : nullptr;
    chunks_[file] = c;
    return c;
}

bool SdlMixer::Prepare(engine::AudioClip& clip) {
    Mix_Chunk* c = Chunk(clip.filePath);
    if (c == nullptr) return false;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
    // Mix_LoadWAV has already converted the clip to the device format, so bytes give the time:
    // 176400 bytes at 44100 Hz, stereo, 16-bit last 1 second.
    if (freq > 0 && channels > 0 && bytes > 0)
        clip.length = static_cast<double>(c->alen) / (static_cast<double>(freq) * channels * bytes);
    return true;
}

int SdlMixer::FreeChannel() const {
    // A draining channel counts as taken even if its sound has already ended; otherwise
    // HaltDrained would later cut off the new sound placed on it.
    for (int ch = 0; ch < kChannels; ++ch)
        if (Mix_Playing(ch) == 0 && draining_.count(ch) == 0) return ch;
    return -1;
}

int SdlMixer::Play(const engine::AudioClip& clip, float volume, bool loop, int /*sourceId*/) {
    // Frees channels whose ramp has run out before one is looked for.
    HaltDrained(false);
    // Numbers start at 1, which leaves 0 in channelVoice_ to mean no voice.
    const int voice = nextVoice_++;
    Mix_Chunk* c = clip.silent ? nullptr : Chunk(clip.filePath);
    int channel = c != nullptr ? FreeChannel() : -1;
    if (channel >= 0) {
        if (ramped_) {
            Ramp& r = ramps_[static_cast<size_t>(channel)];
            r.target = Volume01(volume);
            r.jump = true;
            // The channel's own volume stays at full, so the ramp alone sets the loudness.
            Mix_Volume(channel, MIX_MAX_VOLUME);
            Mix_UnregisterEffect(channel, &SdlMixer::ApplyRamp);  // a failed play may leave it
            Mix_RegisterEffect(channel, &SdlMixer::ApplyRamp, nullptr, &r);
        } else {
            Mix_Volume(channel, static_cast<int>(std::lround(Volume01(volume) * MIX_MAX_VOLUME)));
        }
        // A failed play returns -1 and falls through to the silent case below.
        channel = Mix_PlayChannel(channel, c, loop ? -1 : 0);
    }
    if (channel < 0 || channel >= kChannels) {
        // No device, no decoded clip or every channel busy: count the time, stay silent.
        silentUntil_[voice] = loop ? INFINITY : engine::Time::time + clip.length;
        return voice;
    }
    // A sound that ended by itself leaves its voice in the maps; it is dropped here, when the
    // channel is reused.
    const int previous = channelVoice_[channel];
    if (previous != 0) voiceChannel_.erase(previous);
    channelVoice_[channel] = voice;
    voiceChannel_[voice] = channel;
    return voice;
}

void SdlMixer::Stop(int voice) {
    silentUntil_.erase(voice);
    auto it = voiceChannel_.find(voice);
    if (it == voiceChannel_.end()) return;
    const int channel = it->second;
    // Only a sounding channel needs the ramp. A loop would run on silently at zero gain, so it too
    // depends on the later halt.
    if (ramped_ && Mix_Playing(channel) != 0) {
        ramps_[static_cast<size_t>(channel)].target = 0.0f;
        draining_[channel] = SDL_GetTicks64() + kDrainMs;
    } else {
        Mix_HaltChannel(channel);
    }
    // The voice is forgotten at once, while its channel still fades: IsPlaying turns false and
    // SetVolume can no longer raise the target.
    channelVoice_[channel] = 0;
    voiceChannel_.erase(it);
}

void SdlMixer::HaltDrained(bool all) {
    const Uint64 now = SDL_GetTicks64();
    for (auto it = draining_.begin(); it != draining_.end();) {
        if (!all && now < it->second) {
            ++it;
            continue;
        }
        Mix_HaltChannel(it->first);
        // erase returns the next entry, so the iterator is advanced by hand only for entries that
        // stay.
        it = draining_.erase(it);
    }
}

void SdlMixer::Update() {
    if (open_) HaltDrained(false);
}

// Silent voices are judged by game time, the others by their channel. A paused channel still
// counts as playing.
bool SdlMixer::IsPlaying(int voice) const {
    if (auto s = silentUntil_.find(voice); s != silentUntil_.end())
        return engine::Time::time < s->second;
    auto it = voiceChannel_.find(voice);
    return it != voiceChannel_.end() && channelVoice_[it->second] == voice &&
           Mix_Playing(it->second) != 0;
}

// Stopped and silent voices have no channel entry, so the call does nothing for them.
void SdlMixer::SetVolume(int voice, float volume) {
    auto it = voiceChannel_.find(voice);
    if (it == voiceChannel_.end()) return;
    if (ramped_)
        ramps_[static_cast<size_t>(it->second)].target = Volume01(volume);
    else
        Mix_Volume(it->second, static_cast<int>(std::lround(Volume01(volume) * MIX_MAX_VOLUME)));
}

void SdlMixer::PauseAll(bool paused) {
    if (!open_) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

}  // namespace platform::sdl
