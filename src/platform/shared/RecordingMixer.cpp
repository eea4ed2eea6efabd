#include "platform/shared/RecordingMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "platform/shared/AudioLength.h"

namespace platform::shared {

namespace {
// Floating frame times must not end a clip a frame early.
constexpr double kTolerance = 1e-9;
}  // namespace

bool RecordingMixer::Prepare(engine::AudioClip& clip) {
    double seconds = 0;
    if (!ReadAudioLength(clip.filePath, seconds)) return false;
    clip.length = seconds;
    return true;
}

int RecordingMixer::Play(const engine::AudioClip& clip, float volume, bool loop, int sourceId) {
    Voice v;
    v.id = nextId_++;
    v.clip = clip.resourcePath;
    v.sourceId = sourceId;
    v.start = paused_ ? pausedAt_ : engine::Time::time;
    v.length = clip.length;
    v.loop = loop;
    v.volume = volume;
    if (voices_.size() >= MAX_VOICES) DropFinished();
    voices_.push_back(v);
    return v.id;
}

void RecordingMixer::DropFinished() {
    // The older half's finished voices go; any still playing there (a looping tune) stays.
    const auto half = voices_.begin() + static_cast<std::ptrdiff_t>(voices_.size() / 2);
    const auto kept = std::stable_partition(voices_.begin(), half,
                                            [this](const Voice& v) { return Sounding(v); });
    dropped_ += half - kept;
    voices_.erase(kept, half);
}

RecordingMixer::Voice* RecordingMixer::FindMutable(int voice) {
    // Ids grow with the index and dropping keeps the order, so the list is sorted by id: a
    // voice long since dropped is not looked for through the whole list.
    const auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                                     [](const Voice& v, int id) { return v.id < id; });
    return it != voices_.end() && it->id == voice ? &*it : nullptr;
}

const RecordingMixer::Voice* RecordingMixer::Find(int voice) const {
    return const_cast<RecordingMixer*>(this)->FindMutable(voice);
}

void RecordingMixer::Stop(int voice) {
    if (Voice* v = FindMutable(voice)) v->stopped = true;
}

bool RecordingMixer::IsPlaying(int voice) const {
    const Voice* v = Find(voice);
    return v != nullptr && Sounding(*v);
}

bool RecordingMixer::Sounding(const Voice& v) const {
    if (v.stopped) return false;
    if (v.loop) return true;
    const double now = paused_ ? pausedAt_ : engine::Time::time;
    return now - v.start < v.length - kTolerance;
}

void RecordingMixer::SetVolume(int voice, float volume) {
    if (Voice* v = FindMutable(voice)) v->volume = volume;
}

void RecordingMixer::SetLoop(int voice, bool loop) {
    Voice* v = FindMutable(voice);
    if (v == nullptr || v->loop == loop) return;
    if (!loop && v->length > 0) {
        // The loop finishes the pass it is in.
        const double now = paused_ ? pausedAt_ : engine::Time::time;
        const double passes = std::floor((now - v->start) / v->length);
        v->start += passes * v->length;
    }
    v->loop = loop;
}

void RecordingMixer::PauseAll(bool paused) {
    if (paused == paused_) return;
    if (paused) {
        pausedAt_ = engine::Time::time;
    } else {
        const double pause = engine::Time::time - pausedAt_;
        for (Voice& v : voices_)
            v.start += pause;
    }
    paused_ = paused;
}

}  // namespace platform::shared
