/*
 * Loads and caches sound clips, starts them on the installed mixer and lowers the music while
 * effects sound. Every start, from a source or from PlayUnowned, first passes the once-per-frame
 * check, then gets a voice from the mixer, may be handed to the ducking, and is logged. Sources
 * afterwards send changed settings to their voices once a frame, and music sources also move the
 * ducking level. Clips, log, mixer and ducking share one state object. A voice id has meaning only
 * for the mixer that gave it, and 0 stands for no voice.
 */
#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/RunRecord.h"
#include "engine/core/Time.h"
#include "engine/scene/DataRoot.h"

namespace engine {

namespace {
constexpr size_t kMaxSoundLog = 20000;
// Hold never prunes while it has fewer voices than this.
constexpr size_t kMinPruneAt = 64;
// levelDb is 0 at rest and negative while music is held down; gain is the same level as a linear
// factor. frame is the last one Update handled, with -1 for none.
struct Ducking {
    std::vector<int> voices;  // effects of the installed mixer that may still sound
    size_t pruneAt = kMinPruneAt;
    float levelDb = 0.0f;
    float gain = 1.0f;
    long frame = -1;
};
// Owns the clips, while `mixer` is only borrowed; when it is null, nullMixer takes its place.
struct AudioState {
    std::map<std::string, std::unique_ptr<AudioClip>> clips;
    // The clips started in the frame `startsFrame`.
    long startsFrame = -1;
    std::vector<std::string> started;
    RunRecord<SoundLogEntry> log{kMaxSoundLog};
    IAudioMixer* mixer = nullptr;
    NullMixer nullMixer;
    Ducking ducking;
};
// Built on first use, so it is ready even for a call made while other globals are being
// initialised.
AudioState& State() {
    static AudioState s;
    return s;
}
// True the first time `clip` starts in this frame. Two starts of one clip in the same frame
// (a hat and the head it lands on, a trolley and the lift car) would sound as one clip at
// twice the level: the later one is dropped.
bool FirstStartThisFrame(const AudioClip& clip) {
    AudioState& s = State();
    // The list is emptied by the first start of a new frame, so nothing has to run at a frame's
    // end. Clips are compared by path alone, whatever their source or volume. Asking also records
    // the start, so ask once for each attempt.
    if (s.startsFrame != Time::frameCount) {
        s.startsFrame = Time::frameCount;
        s.started.clear();
    }
    if (std::find(s.started.begin(), s.started.end(), clip.resourcePath) != s.started.end())
        return false;
    s.started.push_back(clip.resourcePath);
    return true;
}
}  // namespace

// Returns null only for an empty path. A missing or unreadable file gives a silent clip, which is
// cached like the others, so its error is logged once and not at every play.
AudioClip* AudioClip::Load(const std::string& resourcePath) {
    if (resourcePath.empty()) return nullptr;
    auto& clips = State().clips;
    if (auto it = clips.find(resourcePath); it != clips.end() && it->second)
        return it->second.get();
    auto clip = std::make_unique<AudioClip>();
    clip->resourcePath = resourcePath;
    clip->name = Resources::BaseName(resourcePath);
    clip->filePath = ResolveAudioFile(resourcePath);
    if (clip->filePath.empty()) {
        Log::Error("AudioClip: sound '" + resourcePath + "' not found (looked for " +
                   Resources::ResourcesRoot() + "/" + resourcePath + ".ogg/.wav); playing silence");
        clip->silent = true;
    } else if (!GetAudioMixer()->Prepare(*clip)) {
        Log::Error("AudioClip: cannot decode '" + clip->filePath + "'; playing silence");
        clip->silent = true;
    }
    // Set after both failure cases, so a clip that failed to decode does not keep a length left by
    // Prepare.
    if (clip->silent) clip->length = kFallbackLength;
    AudioClip* raw = clip.get();
    clips[resourcePath] = std::move(clip);
    return raw;
}

// Destroys the clip, so plain pointers that Load returned for this path are dangling afterwards.
// The next Load reads the file again.
void AudioClip::Forget(const std::string& resourcePath) {
    State().clips.erase(resourcePath);
}

void AudioClip::ClearCache() {
    State().clips.clear();
    // Makes the next start empty the list, so a clip loaded afresh can sound even in this same
    // frame.
    State().startsFrame = -1;
}

template <>
AudioClip* LoadAssetForField<AudioClip>(const std::string& path) {
    return AudioClip::Load(path);
}

void SetAudioMixer(IAudioMixer* mixer) {
    State().mixer = mixer;
    State().startsFrame = -1;
    // Voice ids belong to a mixer: the old one's must not hold the new one's music down.
    AudioDucking::Reset();
}
IAudioMixer* GetAudioMixer() {
    AudioState& s = State();
    return s.mixer != nullptr ? s.mixer : &s.nullMixer;
}

// No source keeps this voice, so its volume is settled here and does not follow later changes.
// `node` is only the text written to the log.
void PlayUnowned(const AudioClip& clip, float volume, const std::string& node) {
    if (!FirstStartThisFrame(clip)) return;
    const float heard = volume * AudioListener::Gain(false);
    const int voice = GetAudioMixer()->Play(clip, heard, false, 0);
    // An effect started at volume 0 is still logged, but it must not lower the music.
    if (heard > 0.0f) AudioDucking::Hold(voice);
    State().log.Add({Time::frameCount, node, clip.resourcePath});
}

const std::vector<SoundLogEntry>& SoundLog() {
    return State().log.items();
}
long SoundLogDropped() {
    return State().log.dropped();
}
void ClearSoundLog() {
    State().log.Clear();
    State().startsFrame = -1;  // a fresh record: nothing has started in this frame yet
}

// ---------------------------------------------------------------------------------------------

float AudioDucking::Gain() {
    return State().ducking.gain;
}

void AudioDucking::Hold(int voice) {
    if (voice == 0) return;
    Ducking& d = State().ducking;
    // Only music sources move the level on and forget the ended effects; a scene without music
    // must not pile voices up. Pruning when the list has doubled keeps a burst cheap.
    if (d.voices.size() >= d.pruneAt) {
        const IAudioMixer* mixer = GetAudioMixer();
        std::erase_if(d.voices, [&](int v) { return !mixer->IsPlaying(v); });
        // With 50 of 64 voices still sounding the next prune waits for 100; with 20 left it falls
        // back to 64.
        d.pruneAt = std::max(kMinPruneAt, 2 * d.voices.size());
    }
    d.voices.push_back(voice);
}

void AudioDucking::Update() {
    Ducking& d = State().ducking;
    // Several music sources may call this in one frame; only the first moves the level, or the
    // fade would speed up with their number.
    if (d.frame == Time::frameCount) return;
    d.frame = Time::frameCount;
    const IAudioMixer* mixer = GetAudioMixer();
    std::erase_if(d.voices, [&](int v) { return !mixer->IsPlaying(v); });
    // A positive depth counts as 0, so ducking can never make the music louder.
    const float depth = std::min(depthDb, 0.0f);
    const float dt = std::max(Time::unscaledDeltaTime, 0.0f);
    // The level moves in a straight line in decibels. With a depth of -12, an attack of 0.2 s and
    // frames of 0.05 s it falls 3 dB a frame and stops at -12 after four. With a release of 0.6 s
    // it climbs 1 dB a frame and stops at 0. A time of 0 jumps straight to the end and avoids the
    // division.
    if (!d.voices.empty()) {
        d.levelDb =
            attackSeconds > 0.0f ? std::max(depth, d.levelDb + depth * dt / attackSeconds) : depth;
    } else {
        d.levelDb =
            releaseSeconds > 0.0f ? std::min(0.0f, d.levelDb - depth * dt / releaseSeconds) : 0.0f;
    }
    // -20 dB gives 0.1 and -6 dB about 0.5; at rest the factor is exactly 1.
    d.gain = d.levelDb < 0.0f ? std::pow(10.0f, d.levelDb / 20.0f) : 1.0f;
}

void AudioDucking::Reset() {
    State().ducking = Ducking{};
}

void AudioSource::Duck(int voice, float heard) const {
    if (!music && heard > 0.0f) AudioDucking::Hold(voice);
}

void AudioSource::Record(const AudioClip& c) {
    State().log.Add(
        {Time::frameCount, node() != nullptr ? node()->Path() : std::string{}, c.resourcePath});
}

void AudioSource::Play() {
    AudioClip* c = clip.get();
    // This return comes before the stop below, so a dropped second start leaves the voice that is
    // already sounding alone. A null clip goes on and stops the voice.
    if (c != nullptr && !FirstStartThisFrame(*c)) return;
    IAudioMixer* mixer = GetAudioMixer();
    if (mainVoice_ != 0) mixer->Stop(mainVoice_);
    mainVoice_ = 0;
    if (c == nullptr) return;
    mainVoice_ = mixer->Play(*c, EffectiveVolume(), loop, GetInstanceID());
    // Remembers what the mixer was told, so that ApplySettings sends only differences.
    appliedVolume_ = EffectiveVolume();
    appliedLoop_ = loop;
    // A looping sound does not end by itself and would hold the music down until it was stopped.
    if (!loop) Duck(mainVoice_, appliedVolume_);
    Record(*c);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (oneShot == nullptr) {
        Log::Error("AudioSource on '" + (node() != nullptr ? node()->Path() : std::string("?")) +
                   "': PlayOneShot without a clip");
        return;
    }
    if (!FirstStartThisFrame(*oneShot)) return;
    IAudioMixer* mixer = GetAudioMixer();
    // Forget finished one-shots so the list stays short.
    std::erase_if(oneShots_, [&](const OneShot& o) { return !mixer->IsPlaying(o.voice); });
    const float heard = EffectiveVolume() * volumeScale;
    int voice = mixer->Play(*oneShot, heard, false, GetInstanceID());
    // The scale is kept with the voice so that a later volume change can be worked out for this
    // one-shot too.
    if (voice != 0) oneShots_.push_back({voice, volumeScale});
    Duck(voice, heard);
    Record(*oneShot);
}

// The ducking needs no word of this: its next prune drops voices that no longer play.
void AudioSource::Stop() {
    IAudioMixer* mixer = GetAudioMixer();
    if (mainVoice_ != 0) mixer->Stop(mainVoice_);
    mainVoice_ = 0;
    for (const OneShot& o : oneShots_)
        mixer->Stop(o.voice);
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    const IAudioMixer* mixer = GetAudioMixer();
    if (mainVoice_ != 0 && mixer->IsPlaying(mainVoice_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [&](const OneShot& o) { return mixer->IsPlaying(o.voice); });
}

void AudioSource::SetVolume(float v) {
    volume = v;
    ApplySettings();
}

// Talks to the mixer only when a value differs from the one last sent. At a new volume of 0.5, a
// one-shot with scale 0.8 is set to 0.4.
void AudioSource::ApplySettings() {
    IAudioMixer* mixer = GetAudioMixer();
    const float vol = EffectiveVolume();
    if (vol != appliedVolume_) {
        if (mainVoice_ != 0) mixer->SetVolume(mainVoice_, vol);
        for (const OneShot& o : oneShots_)
            mixer->SetVolume(o.voice, vol * o.scale);
        appliedVolume_ = vol;
    }
    if (loop != appliedLoop_) {
        if (mainVoice_ != 0) mixer->SetLoop(mainVoice_, loop);
        appliedLoop_ = loop;
    }
}

// Game code writes `volume`, `mute` and `loop` directly; the voices follow once per frame.
void AudioSource::Update() {
    // The level moves before the settings are sent, so a new gain need not wait for the next
    // frame.
    if (music) AudioDucking::Update();
    ApplySettings();
}

void AudioSource::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    Visit(v, "clip", clip);
    v.Field("loop", loop);
    v.Field("volume", volume);
    v.Field("playOnAwake", playOnAwake);
    v.Field("mute", mute);
    v.Field("music", music);
}

// Disabling stops the sound, so a source with playOnAwake starts from the beginning each time it
// is enabled.
void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}
// Harmless after OnDisable: Stop has already cleared the voice ids, so the second call finds
// nothing to stop.
void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::DumpState(nlohmann::json& out) const {
    out["clip"] = clip ? clip->resourcePath : "";
    out["playing"] = isPlaying();
    // `volume` is the value as set, `heardVolume` the one the voices are given.
    out["volume"] = volume;
    out["heardVolume"] = EffectiveVolume();
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::AudioSource, "AudioSource")
