// Video playback into a picture: the player fetches its address (http(s), or a confined file://
// read), hands the file to the platform's decoder, and once prepared shows one decoded frame per
// game frame in a dynamic picture (engine::DynamicImage) that a RawImage draws; the sound track
// plays through the mixer, so the listener volume mutes it with the rest of the game. Decoding
// runs on the decoder's own thread; the frame loop only copies the newest due frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class WebRequest;
class AudioSource;

/// One video being decoded. Thread-safe: the decoder fills it from its own thread.
class IVideoStream {
public:
    enum class State { Preparing, Ready, Failed };
    virtual ~IVideoStream() = default;
    virtual State state() const = 0;
    /// Why it failed (empty otherwise).
    virtual std::string error() const = 0;
    /// Frame size in pixels once Ready.
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// The newest frame due at `seconds` after the start (a looping stream keeps counting),
    /// written as RGBA into `rgba`; false when no newer frame than `frameNumber` is due.
    virtual bool FrameAt(double seconds, std::vector<uint8_t>& rgba, int64_t& frameNumber) = 0;
    /// A WAV file of the sound track once Ready, empty when the video has none.
    virtual std::string soundFile() const = 0;
    /// Blocks until the frames due by `seconds` are decoded (or the stream failed or ended):
    /// for reproducible runs, where what is shown may not depend on the decoder's speed.
    virtual void WaitFor(double seconds) = 0;
};

/// Implemented by the platform (FFmpeg on the desktop).
class IVideoDecoder {
public:
    virtual ~IVideoDecoder() = default;
    /// Starts decoding `file`. Frames are scaled to fit within maxWidth × maxHeight.
    /// `soundFolder` is where the sound track's WAV goes.
    virtual std::unique_ptr<IVideoStream> Open(const std::string& file, bool loop, int maxWidth,
                                               int maxHeight, const std::string& soundFolder) = 0;
};

class VideoPlayer : public Component {
public:
    /// http(s) or file:// address of the video.
    std::string url;
    bool isLooping = true;
    /// The dynamic picture the frames go to; made by Prepare when empty.
    std::string targetTexture;
    float volume = 1.0f;
    int maxWidth = 640;
    int maxHeight = 480;

    /// Called once prepared, and with the reason when fetching or decoding failed.
    std::function<void(VideoPlayer&)> prepareCompleted;
    std::function<void(VideoPlayer&, const std::string&)> errorReceived;

    /// Starts fetching and decoding `url`. False, with `error` set, when it cannot even start
    /// (no address, an address of another kind, no decoder installed).
    bool Prepare(std::string* error = nullptr);
    bool isPrepared() const { return state_ == State::Prepared || state_ == State::Playing; }
    bool isPlaying() const { return state_ == State::Playing; }
    /// Starts (prepared) playback from the beginning.
    void Play();
    void Stop();
    /// Seconds played.
    double time() const { return time_; }
    /// Frames shown so far.
    int64_t framesShown() const { return framesShown_; }

    static void SetDecoder(IVideoDecoder* decoder);
    static IVideoDecoder* decoder();
    /// Headless runs: each frame waits for the decoder, so a run shows the same frames, and
    /// finishes preparing on the same frame, every time.
    static void SetReproducible(bool reproducible);
    /// Whether streams should be waited for (anyone drawing a stream's frames asks this).
    static bool reproducible();
    /// Largest video file fetched.
    static constexpr size_t MAX_VIDEO_BYTES = 64u << 20;

    void Update() override;
    void OnDestroy() override;
    void VisitFields(FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
    ~VideoPlayer() override;

private:
    enum class State { Idle, Fetching, Decoding, Prepared, Playing, Failed };
    void Fail(std::string why);
    void StartDecoding();
    void ReleaseTexture();

    State state_ = State::Idle;
    std::shared_ptr<WebRequest> request_;
    std::unique_ptr<IVideoStream> stream_;
    std::string file_;
    std::string madeTexture_;
    std::vector<uint8_t> frame_;
    int64_t frameNumber_ = -1;
    int64_t framesShown_ = 0;
    double time_ = 0.0;
    Ref<AudioSource> sound_;
};

}  // namespace engine
