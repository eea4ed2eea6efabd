#include "platform/sdl/SdlMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace platform::sdl {

SdlMixer::SdlMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Error(std::string("Audio: no audio subsystem: ") + SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        engine::Log::Error(std::string("Audio: cannot open the audio device: ") + Mix_GetError());
        return;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
}

SdlMixer::~SdlMixer() {
    if (open_) {
        Mix_HaltChannel(-1);
        for (auto& [f, c] : chunks_)
            if (c != nullptr) Mix_FreeChunk(c);
        Mix_CloseAudio();
        Mix_Quit();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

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
    if (freq > 0 && channels > 0 && bytes > 0)
        clip.length = static_cast<double>(c->alen) / (static_cast<double>(freq) * channels * bytes);
    return true;
}

int SdlMixer::Play(const engine::AudioClip& clip, float volume, bool loop, int /*sourceId*/) {
    const int voice = nextVoice_++;
    Mix_Chunk* c = clip.silent ? nullptr : Chunk(clip.filePath);
    const int channel = c != nullptr ? Mix_PlayChannel(-1, c, loop ? -1 : 0) : -1;
    if (channel < 0 || channel >= kChannels) {
        // No device, no decoded clip or every channel busy: count the time, stay silent.
        silentUntil_[voice] = loop ? INFINITY : engine::Time::time + clip.length;
        return voice;
    }
    const int previous = channelVoice_[channel];
    if (previous != 0) voiceChannel_.erase(previous);
    channelVoice_[channel] = voice;
    voiceChannel_[voice] = channel;
    Mix_Volume(channel,
               static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    return voice;
}

void SdlMixer::Stop(int voice) {
    silentUntil_.erase(voice);
    auto it = voiceChannel_.find(voice);
    if (it == voiceChannel_.end()) return;
    Mix_HaltChannel(it->second);
    channelVoice_[it->second] = 0;
    voiceChannel_.erase(it);
}

bool SdlMixer::IsPlaying(int voice) const {
    if (auto s = silentUntil_.find(voice); s != silentUntil_.end())
        return engine::Time::time < s->second;
    auto it = voiceChannel_.find(voice);
    return it != voiceChannel_.end() && channelVoice_[it->second] == voice &&
           Mix_Playing(it->second) != 0;
}

void SdlMixer::SetVolume(int voice, float volume) {
    auto it = voiceChannel_.find(voice);
    if (it != voiceChannel_.end())
        Mix_Volume(it->second,
                   static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void SdlMixer::PauseAll(bool paused) {
    if (!open_) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

}  // namespace platform::sdl
