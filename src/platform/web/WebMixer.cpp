/*
 * Passes every sound call to the book first and then to the page's audio functions, while
 * questions about what is playing are answered by the book alone.
 */
#include "platform/web/WebMixer.h"

#include "platform/web/WebBridge.h"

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
