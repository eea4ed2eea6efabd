#include "platform/web/WebMixer.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <vector>

#include "engine/audio/MasterLimiter.h"
#include "platform/web/WebBridge.h"

namespace {
// The master limiter of the page's one audio graph, run by its audio callback.
std::vector<float>& LimitBuffer() {
    static std::vector<float> samples;
    return samples;
}
std::unique_ptr<engine::MasterLimiter>& PageLimiter() {
    static std::unique_ptr<engine::MasterLimiter> limiter;
    return limiter;
}
}  // namespace

extern "C" {
// Where the page puts the samples it wants limited (interleaved), at least `samples` long.
EMSCRIPTEN_KEEPALIVE float* wm_audio_limit_buffer(int samples) {
    if (samples > 0 && LimitBuffer().size() < static_cast<size_t>(samples))
        LimitBuffer().resize(static_cast<size_t>(samples));
    return LimitBuffer().data();
}
// Limits the buffer in place: `frames` frames of `channels` samples at `rate` Hz.
EMSCRIPTEN_KEEPALIVE void wm_audio_limit(int frames, int channels, int rate) {
    if (frames <= 0 || channels <= 0 ||
        LimitBuffer().size() < static_cast<size_t>(frames) * static_cast<size_t>(channels))
        return;
    if (!PageLimiter()) PageLimiter() = std::make_unique<engine::MasterLimiter>(rate);
    PageLimiter()->Process(LimitBuffer().data(), frames, channels);
}
}

namespace platform::web {

bool WebMixer::Prepare(engine::AudioClip& clip) {
    if (!book_.Prepare(clip)) return false;
    wm_audio_prepare(clip.filePath.c_str());  // decoding takes a while: start it now
    return true;
}

int WebMixer::Play(const engine::AudioClip& clip, float volume, bool loop, int sourceId) {
    const int voice = book_.Play(clip, volume, loop, sourceId);
    // The book's voice number is shared with the page, so later calls reach the same sound. A
    // silent clip keeps its voice in the book but is never sent on.
    if (voice > 0 && !clip.silent) wm_audio_play(voice, clip.filePath.c_str(), volume, loop);
    return voice;
}

void WebMixer::Stop(int voice) {
    book_.Stop(voice);
    wm_audio_stop(voice);
}

bool WebMixer::IsPlaying(int voice) const {
    return book_.IsPlaying(voice);
}

void WebMixer::SetVolume(int voice, float volume) {
    book_.SetVolume(voice, volume);
    wm_audio_volume(voice, volume);
}

void WebMixer::SetLoop(int voice, bool loop) {
    book_.SetLoop(voice, loop);
    wm_audio_loop(voice, loop);
}

void WebMixer::PauseAll(bool paused) {
    book_.PauseAll(paused);
    wm_audio_pause(paused);
}

}  // namespace platform::web
