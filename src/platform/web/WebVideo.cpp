/*
 * Hands the engine video streams that the browser decodes, each known to the bridge by an integer
 * id. Open chooses the id and the sound path, asks the bridge to start, and wraps both in a stream
 * whose destructor closes that id. The stream caches no playback state: readiness, size and sound
 * are asked of the bridge on each call, so answers can change between frames.
 */
#include "platform/web/WebVideo.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/web/WebBridge.h"

namespace platform::web {

namespace {

class WebVideoStream final : public engine::IVideoStream {
public:
    WebVideoStream(int id, std::string sound) : id_(id), sound_(std::move(sound)) {}
    ~WebVideoStream() override { wm_video_close(id_); }
    WebVideoStream(const WebVideoStream&) = delete;
    WebVideoStream& operator=(const WebVideoStream&) = delete;

    State state() const override {
        switch (wm_video_state(id_)) {
            case 1:
                return State::Ready;
            case 2:
                return State::Failed;
            default:
                return State::Preparing;
        }
    }
    std::string error() const override {
        return state() == State::Failed ? "the browser cannot play this video" : std::string();
    }
    int width() const override { return Size().first; }
    int height() const override { return Size().second; }
    // True only for a frame newer than `frameNumber`: with 4 passed in, a 4 from the bridge gives
    // false and 5 is accepted and stored. The buffer is resized first, 640 × 360 needing 921600
    // bytes, so it may change size even when the result is false.
    bool FrameAt(double seconds, std::vector<uint8_t>& rgba, int64_t& frameNumber) override {
        const auto [w, h] = Size();
        if (w <= 0 || h <= 0) return false;
        rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        const double n = wm_video_frame(id_, seconds, rgba.data(), w, h);
        if (n < 0 || static_cast<int64_t>(n) <= frameNumber) return false;
        frameNumber = static_cast<int64_t>(n);
        return true;
    }
    std::string soundFile() const override {
        return wm_video_has_sound(id_) != 0 ? sound_ : std::string();
    }
    // The browser cannot be waited on inside a frame: the seek starts here, and the scripted
    // run steps its next frame once the element has the frame.
    void WaitFor(double seconds) override { wm_video_seek(id_, seconds); }

private:
    std::pair<int, int> Size() const {
        int w = 0, h = 0;
        // An unknown size becomes 0 × 0, which FrameAt takes as no frame yet.
        if (wm_video_size(id_, &w, &h) == 0) return {0, 0};
        return {w, h};
    }

    int id_;
    std::string sound_;
};

}  // namespace

std::unique_ptr<engine::IVideoStream> WebVideoDecoder::Open(const std::string& file, bool loop,
                                                            int maxWidth, int maxHeight,
                                                            const std::string& soundFolder) {
    // Ids start at 1, and a failed open uses one up too.
    static int next = 0;
    const int id = ++next;
    const std::string sound =
        soundFolder + "/video-sound-" + std::to_string(std::hash<std::string>{}(file)) + ".wav";
    // Limits of 0 or less become 1 and 5000 becomes 4096. On refusal no stream is made, so no
    // close is sent for the id.
    if (wm_video_open(id, file.c_str(), loop ? 1 : 0, std::clamp(maxWidth, 1, MAX_SIDE),
                      std::clamp(maxHeight, 1, MAX_SIDE), sound.c_str(),
                      engine::VideoPlayer::reproducible() ? 1 : 0) == 0)
        return nullptr;
    return std::make_unique<WebVideoStream>(id, sound);
}

}  // namespace platform::web
