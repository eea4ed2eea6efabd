/*
 * Takes a video through a chain of states that Update advances once per call. Prepare checks the
 * address and sends the request; when the bytes are in, StartDecoding writes them to a file and
 * opens a stream on it, and once that stream is ready Play may start the clock that picks frames.
 * Prepare reports its own refusals through its return value, while later failures go through Fail.
 * The decoder and the reproducible switch are shared by all players.
 */
#include "engine/media/VideoPlayer.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "engine/render/DynamicImage.h"
#include "engine/scene/Resources.h"

namespace engine {

namespace {

IVideoDecoder*& Decoder() {
    static IVideoDecoder* decoder = nullptr;
    return decoder;
}

bool& Reproducible() {
    static bool reproducible = false;
    return reproducible;
}

bool Fetchable(const std::string& url) {
    for (const char* scheme : {"http://", "https://", "file://"})
        if (url.rfind(scheme, 0) == 0) return true;
    return false;
}

// The fetched bytes as a file the decoder can open, in the download folder (which is also the
// only place outside the data folder that sounds may be loaded from).
std::string Store(const std::vector<uint8_t>& bytes, const std::string& url, std::string& error) {
    const std::string folder = Resources::DownloadFolder().empty() ? WebRequest::cacheFolder()
                                                                   : Resources::DownloadFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Within a run the same address gives the same name, so fetching it again overwrites the file
    // instead of adding one.
    const std::string file =
        folder + "/video-" + std::to_string(std::hash<std::string>{}(url)) + ".bin";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Tested after the close, because buffered bytes may reach the disk only then. The empty path
    // returned below is the sign of failure.
    if (!out) {
        error = "cannot write " + file;
        std::filesystem::remove(file, ec);
        return {};
    }
    return file;
}

}  // namespace

void VideoPlayer::SetDecoder(IVideoDecoder* decoder) {
    Decoder() = decoder;
}

IVideoDecoder* VideoPlayer::decoder() {
    return Decoder();
}

void VideoPlayer::SetReproducible(bool reproducible) {
    Reproducible() = reproducible;
}

bool VideoPlayer::reproducible() {
    return Reproducible();
}

VideoPlayer::~VideoPlayer() {
    ReleaseTexture();
}

bool VideoPlayer::Prepare(std::string* error) {
    // Silences the sound of an earlier video before its stream is dropped.
    Stop();
    stream_.reset();
    request_.reset();
    frameNumber_ = -1;
    std::string why;
    if (url.empty())
        why = "no address";
    else if (!Fetchable(url))
        why = "'" + url + "' is not an http(s) or file address";
    else if (Decoder() == nullptr)
        why = "no video decoder is installed";
    if (!why.empty()) {
        state_ = State::Failed;
        if (error) *error = why;
        return false;
    }
    // A dynamic picture already set is kept, whether the caller's or one made by an earlier
    // Prepare. Otherwise the player's own old picture is released before a new one is made.
    if (targetTexture.empty() || !DynamicImage::IsDynamic(targetTexture)) {
        ReleaseTexture();
        madeTexture_ = DynamicImage::Create(maxWidth, maxHeight).path();
        targetTexture = madeTexture_;
    }
    request_ = WebRequest::Get(url);
    request_->SetMaxBytes(MAX_VIDEO_BYTES);
    request_->Send();
    state_ = State::Fetching;
    return true;
}

// Takes the reason by value: Update passes the request's own error string, which may die with the
// request reset here.
void VideoPlayer::Fail(std::string why) {
    state_ = State::Failed;
    request_.reset();
    stream_.reset();
    // A copy: the handler may prepare another video and replace itself. Without one, the
    // failure is logged here.
    const auto handler = errorReceived;
    if (handler)
        handler(*this, why);
    else
        Log::Error("VideoPlayer: '" + url + "': " + why);
}

void VideoPlayer::StartDecoding() {
    std::string error;
    file_ = Store(request_->data(), url, error);
    // The bytes are on disk now, so the request and its copy of them can go before decoding
    // starts.
    request_.reset();
    if (file_.empty()) return Fail(error);
    const std::string folder = std::filesystem::path(file_).parent_path().string();
    stream_ = Decoder()->Open(file_, isLooping, maxWidth, maxHeight, folder);
    if (!stream_) return Fail("the decoder refused it");
    state_ = State::Decoding;
}

void VideoPlayer::Play() {
    if (!isPrepared()) {
        Log::Error("VideoPlayer: Play before the video is prepared; ignored");
        return;
    }
    time_ = 0.0;
    framesShown_ = 0;
    // Below any real frame number, so the first frame counts as new even on a replay.
    frameNumber_ = -1;
    state_ = State::Playing;
    const std::string sound = stream_->soundFile();
    if (!sound.empty()) {
        if (!sound_) sound_ = node()->AddComponent<AudioSource>();
        sound_->clip = AudioClip::Load(sound);
        sound_->loop = isLooping;
        sound_->volume = volume;
        sound_->Play();
    }
}

// Falls back to Prepared and keeps the stream, so Play can start over. A fetch or decode under way
// is not interrupted.
void VideoPlayer::Stop() {
    if (sound_) sound_->Stop();
    if (state_ == State::Playing) state_ = State::Prepared;
}

void VideoPlayer::Update() {
    switch (state_) {
        case State::Fetching:
            if (!request_->isDone()) return;
            if (request_->result() != WebResult::Success) return Fail(request_->error());
            return StartDecoding();
        case State::Decoding:
            if (Reproducible()) stream_->WaitFor(0.0);
            if (stream_->state() == IVideoStream::State::Failed) return Fail(stream_->error());
            if (stream_->state() != IVideoStream::State::Ready) return;
            // Set before the handler runs, so that the handler can call Play at once.
            state_ = State::Prepared;
            if (const auto handler = prepareCompleted) handler(*this);
            return;
        case State::Playing:
            // Game time picks the frame: four updates of 0.25 s ask for the one due at 1.0 s. When
            // none newer is due, the picture keeps the last one.
            time_ += Time::deltaTime;
            if (Reproducible()) stream_->WaitFor(time_);
            if (stream_->FrameAt(time_, frame_, frameNumber_)) {
                DynamicImage::Update(ImageId(targetTexture), frame_.data(), stream_->width(),
                                     stream_->height());
                ++framesShown_;
            }
            // Passed on every frame, so a change of volume is heard during playback.
            if (sound_) sound_->SetVolume(volume);
            return;
        default:
            return;
    }
}

void VideoPlayer::ReleaseTexture() {
    if (madeTexture_.empty()) return;
    DynamicImage::Destroy(ImageId(madeTexture_));
    // Cleared only while it still names the destroyed picture; one the caller has set since stays.
    if (targetTexture == madeTexture_) targetTexture.clear();
    madeTexture_.clear();
}

void VideoPlayer::OnDestroy() {
    Stop();
    stream_.reset();
    request_.reset();
    ReleaseTexture();
}

void VideoPlayer::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("url", url);
    v.Field("isLooping", isLooping);
    v.Field("volume", volume);
    v.Field("maxWidth", maxWidth);
    v.Field("maxHeight", maxHeight);
}

void VideoPlayer::DumpState(nlohmann::json& out) const {
    out["prepared"] = isPrepared();
    out["playing"] = isPlaying();
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::VideoPlayer, "VideoPlayer")
