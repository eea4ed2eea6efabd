/*
 * Plays a local video file by decoding it with FFmpeg on a worker thread, one per stream, while
 * the caller takes finished RGBA pictures by time. The worker first turns the sound track into a
 * WAV file, then rewinds and decodes the pictures into a small ring of frames, waiting whenever
 * the ring is full. The caller's side empties the ring, and that is what lets the worker go on.
 * The ring, the error text and the sound path are shared under one mutex, and one condition
 * variable wakes both sides. FFmpeg itself is loaded at run time on the first open, and its
 * functions are reached through a table of pointers.
 */
#include "platform/desktop/FfmpegVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "platform/desktop/SharedLibrary.h"

namespace platform::desktop {

namespace {

using engine::IVideoStream;

// FFmpeg's libraries, loaded with the first video rather than linked: with their codec
// libraries they are some seventy shared objects that a run without a video never needs.
#define WM_FFMPEG_FUNCTIONS(X)       \
    X(av_strerror)                   \
    X(av_log_set_level)              \
    X(av_dict_set)                   \
    X(av_dict_free)                  \
    X(avformat_open_input)           \
    X(avformat_close_input)          \
    X(avformat_find_stream_info)     \
    X(av_find_best_stream)           \
    X(avcodec_find_decoder)          \
    X(avcodec_get_name)              \
    X(avcodec_alloc_context3)        \
    X(avcodec_parameters_to_context) \
    X(avcodec_open2)                 \
    X(avcodec_free_context)          \
    X(av_channel_layout_default)     \
    X(swr_alloc_set_opts2)           \
    X(swr_init)                      \
    X(swr_free)                      \
    X(av_packet_alloc)               \
    X(av_frame_alloc)                \
    X(avcodec_receive_frame)         \
    X(swr_get_out_samples)           \
    X(swr_convert)                   \
    X(av_read_frame)                 \
    X(avcodec_send_packet)           \
    X(av_packet_unref)               \
    X(av_frame_free)                 \
    X(av_packet_free)                \
    X(av_seek_frame)                 \
    X(sws_getCachedContext)          \
    X(sws_scale)                     \
    X(avcodec_flush_buffers)         \
    X(sws_freeContext)

// The same macro list declares these pointers and looks them up, so an FFmpeg function must be
// added to the list before it can be called through Av(). Taking the type from the header's
// declaration keeps each call checked by the compiler.
struct AvLibrary {
#define WM_DECLARE(name) decltype(&::name) name = nullptr;
    WM_FFMPEG_FUNCTIONS(WM_DECLARE)
#undef WM_DECLARE
};

// The file names of the libraries the headers were built for.
#define WM_STR2(x) #x
// Two steps are needed so that the version macro is expanded before it is quoted: a major version
// of 60 gives "libavcodec.so.60", where WM_STR2 alone would give the macro's name.
#define WM_STR(x) WM_STR2(x)
// Libraries that others depend on come first, libavutil before all. The major version must match
// the headers because the code reads fields of FFmpeg's structs directly, and their layout may
// change between majors.
constexpr const char* kAvSonames[] = {
    "libavutil.so." WM_STR(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." WM_STR(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." WM_STR(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." WM_STR(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." WM_STR(LIBAVFORMAT_VERSION_MAJOR),
};
#undef WM_STR
#undef WM_STR2

struct AvLoaded {
    SharedLibraries libraries;
    AvLibrary table;
    std::string error;  // empty when every function was found
};

// The static's initialiser runs once even when threads race to it, and its outcome is kept: a
// failed load is not tried again in this process. On failure the table may be only partly filled,
// so callers check error before using it.
const AvLoaded& LoadAv() {
    static const AvLoaded* loaded = [] {
        auto* l = new AvLoaded;  // for the process's life, as the libraries are
        for (const char* soname : kAvSonames)
            if (!l->libraries.Open(soname, l->error)) return l;
#define WM_RESOLVE(name) \
    if (l->error.empty() && !l->libraries.Get(#name, l->table.name, l->error)) return l;
        WM_FFMPEG_FUNCTIONS(WM_RESOLVE)
#undef WM_RESOLVE
        l->table.av_log_set_level(AV_LOG_QUIET);  // failures are reported by the player, once
        return l;
    }();
    return *loaded;
}

// Only called once LoadAv has succeeded (no stream exists before).
const AvLibrary& Av() {
    return LoadAv().table;
}

constexpr size_t QUEUE_FRAMES = 6;
constexpr int SOUND_RATE = 44100;
constexpr int SOUND_CHANNELS = 2;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, text, sizeof text);
    return text;
}

// Writes the lowest byte first whatever the machine's own order: 44100 (0xAC44) in four bytes goes
// out as 44 AC 00 00.
void PutLE(std::ofstream& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// 16-bit stereo PCM in a RIFF file.
bool WriteWav(const std::string& file, const std::vector<int16_t>& samples) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The vector counts single channel values of two bytes each, so one second of stereo is 88200
    // values and 176400 bytes.
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, hence 36 plus
    // the data.
    PutLE(out, 36 + data, 4);
    out.write("WAVEfmt ", 8);
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, SOUND_CHANNELS, 2);
    PutLE(out, SOUND_RATE, 4);
    // Bytes per second, 44100 * 2 * 2 = 176400; the next field is the bytes of one stereo sample,
    // 4.
    PutLE(out, SOUND_RATE * SOUND_CHANNELS * 2, 4);
    PutLE(out, SOUND_CHANNELS * 2, 2);
    PutLE(out, 16, 2);
    out.write("data", 4);
    PutLE(out, data, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
    return static_cast<bool>(out);
}

// The time is on the playback clock and the number counts from 0; both carry on through loops, so
// a repeated picture still counts as a new frame.
struct Frame {
    double seconds = 0.0;
    int64_t number = 0;
    std::vector<uint8_t> rgba;
};

class FfmpegStream final : public IVideoStream {
public:
    FfmpegStream(std::string file, bool loop, int maxW, int maxH, std::string soundFolder)
        : file_(std::move(file)),
          loop_(loop),
          maxW_(std::max(1, maxW)),
          maxH_(std::max(1, maxH)),
          soundFolder_(std::move(soundFolder)) {
        // Started in the body, after the fields are initialised, because Run uses them at once.
        worker_ = std::thread([this] { Run(); });
    }
    // The join must come before the fields are destroyed, since the worker uses them to its last
    // step. It can take as long as the FFmpeg call in progress, as stop_ is looked at only between
    // calls and in the wait for a free slot.
    ~FfmpegStream() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }

    State state() const override { return state_.load(); }
    std::string error() const override {
        std::lock_guard lock(mutex_);
        return error_;
    }
    int width() const override { return width_.load(); }
    int height() const override { return height_.load(); }
    std::string soundFile() const override {
        std::lock_guard lock(mutex_);
        return sound_;
    }

    // Returns once a frame at or past the given time is queued, or when no more can come. A full
    // ring also ends the wait: the worker cannot go on until FrameAt frees slots, so waiting
    // longer would hang. With frames 0.00 to 0.20 queued, WaitFor(1.0) therefore returns at once,
    // and the caller has to take frames and ask again.
    void WaitFor(double seconds) override {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] {
            return state_ == State::Failed || finished_ || count_ >= QUEUE_FRAMES ||
                   (count_ > 0 && Queued(count_ - 1).seconds >= seconds);
        });
    }

    // frameNumber goes in as the last frame the caller has and comes out as the one delivered; as
    // numbers start at 0, a first call needs a negative value. With frames at 0.00, 0.04 and 0.08
    // queued, asking for 0.05 finds two due, delivers the one at 0.04 and leaves 0.08 queued. When
    // nothing newer is due, the caller's picture is untouched and the result is false.
    bool FrameAt(double seconds, std::vector<uint8_t>& rgba, int64_t& frameNumber) override {
        std::unique_lock lock(mutex_);
        // The newest frame that is due; older due ones are dropped (the loop fell behind).
        size_t due = 0;
        while (due < count_ && Queued(due).seconds <= seconds)
            ++due;
        if (due == 0) return false;
        Frame& f = Queued(due - 1);
        const bool fresh = f.number > frameNumber;
        if (fresh) {
            // The caller's last picture goes back into the ring, to be written over.
            rgba.swap(f.rgba);
            frameNumber = f.number;
        }
        head_ = (head_ + due) % QUEUE_FRAMES;
        count_ -= due;
        lock.unlock();
        // Freed slots may let the worker out of its wait in Emit.
        cv_.notify_all();
        return fresh;
    }

private:
    /// The `i`th queued frame, oldest first; guarded by mutex_.
    Frame& Queued(size_t i) { return ring_[(head_ + i) % QUEUE_FRAMES]; }

    // Must be called without mutex_ held, as the lock is not recursive. Changing state_ under the
    // lock keeps WaitFor from missing the wake-up between its test and its sleep.
    void Fail(const std::string& why) {
        {
            std::lock_guard lock(mutex_);
            error_ = why;
            state_ = State::Failed;
        }
        cv_.notify_all();
    }

    // finished_ is set whichever way the decoder returned, so WaitFor cannot hang on a stream that
    // has ended. Frames still queued can be taken afterwards.
    void Run() {
        RunDecoder();
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        cv_.notify_all();
    }

    void RunDecoder() {
        // Only a local file, and only the containers the game's videos come in: a playlist or
        // a format that names other files or addresses is never followed.
        AVDictionary* options = nullptr;
        Av().av_dict_set(&options, "protocol_whitelist", "file", 0);
        Av().av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm", 0);
        AVFormatContext* format = nullptr;
        const int opened = Av().avformat_open_input(&format, file_.c_str(), nullptr, &options);
        Av().av_dict_free(&options);
        if (opened < 0) return Fail("not an MP4 or WebM video (" + AvError(opened) + ")");
        // Set up only after the check above, since a failed open leaves no context to close. From
        // here on every return closes the file.
        std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatGuard(
            format, [](AVFormatContext* f) { Av().avformat_close_input(&f); });
        if (int e = Av().avformat_find_stream_info(format, nullptr); e < 0)
            return Fail("unreadable streams (" + AvError(e) + ")");
        const int video = Av().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video < 0) return Fail("no video track");
        const int audio =
            Av().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
        // Sound goes first, so its file is already known when the first picture turns the state to
        // Ready. Both passes read through the same format context, one after the other.
        if (audio >= 0) DecodeSound(format, audio);
        if (stop_) return;
        DecodeVideo(format, video);
    }

    // On success the caller owns the context and must free it; on failure the result is null and
    // error says why.
    static AVCodecContext* OpenCodec(AVStream* stream, std::string& error) {
        const AVCodec* codec = Av().avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec == nullptr) {
            error =
                std::string("no decoder for ") + Av().avcodec_get_name(stream->codecpar->codec_id);
            return nullptr;
        }
        AVCodecContext* ctx = Av().avcodec_alloc_context3(codec);
        if (ctx == nullptr || Av().avcodec_parameters_to_context(ctx, stream->codecpar) < 0 ||
            Av().avcodec_open2(ctx, codec, nullptr) < 0) {
            Av().avcodec_free_context(&ctx);
            error = std::string("cannot open the ") + codec->name + " decoder";
            return nullptr;
        }
        return ctx;
    }

    // The whole sound track, resampled to 16-bit stereo, into a WAV file; a track that does not
    // decode leaves the video silent rather than failing it.
    void DecodeSound(AVFormatContext* format, int index) {
        std::string error;
        AVCodecContext* ctx = OpenCodec(format->streams[index], error);
        if (ctx == nullptr) return;
        SwrContext* swr = nullptr;
        AVChannelLayout outLayout;
        Av().av_channel_layout_default(&outLayout, SOUND_CHANNELS);
        if (Av().swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, SOUND_RATE,
                                     &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, 0,
                                     nullptr) < 0 ||
            Av().swr_init(swr) < 0) {
            Av().swr_free(&swr);
            Av().avcodec_free_context(&ctx);
            return;
        }
        std::vector<int16_t> samples;
        // Counted in single channel values, 88200 for each second. It is tested between packets,
        // so the track may run past it by what one packet decodes to.
        const size_t limit = size_t(MAX_SOUND_SECONDS_) * SOUND_RATE * SOUND_CHANNELS;
        AVPacket* packet = Av().av_packet_alloc();
        AVFrame* frame = Av().av_frame_alloc();
        auto drain = [&] {
            while (Av().avcodec_receive_frame(ctx, frame) == 0) {
                // An upper bound, also covering samples the resampler still holds. The vector
                // grows by that much and is cut back to what was written: with room for 1200 and
                // 1024 converted, it grows by 2400 values and keeps 2048.
                const int room = Av().swr_get_out_samples(swr, frame->nb_samples);
                if (room <= 0) continue;
                const size_t at = samples.size();
                samples.resize(at + size_t(room) * SOUND_CHANNELS);
                // Taken after the resize, which may have moved the buffer.
                uint8_t* out[] = {reinterpret_cast<uint8_t*>(samples.data() + at)};
                const int got = Av().swr_convert(swr, out, room,
                                                 const_cast<const uint8_t**>(frame->extended_data),
                                                 frame->nb_samples);
                // A negative result is a failed conversion; it adds nothing and decoding goes on.
                samples.resize(at + size_t(std::max(got, 0)) * SOUND_CHANNELS);
            }
        };
        while (!stop_ && samples.size() < limit && Av().av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && Av().avcodec_send_packet(ctx, packet) >= 0)
                drain();
            Av().av_packet_unref(packet);
        }
        // A null packet marks the end, which makes the decoder give up the frames it was holding
        // back.
        Av().avcodec_send_packet(ctx, nullptr);
        drain();
        Av().av_frame_free(&frame);
        Av().av_packet_free(&packet);
        Av().swr_free(&swr);
        Av().avcodec_free_context(&ctx);
        // The sound pass has read through the file, so DecodeVideo needs it back at the start.
        Av().av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
        if (samples.empty() || stop_) return;
        // Within a run the same path gives the same name, so opening a video again rewrites its
        // WAV instead of adding another.
        const std::string file = soundFolder_ + "/video-sound-" +
                                 std::to_string(std::hash<std::string>{}(file_)) + ".wav";
        if (WriteWav(file, samples)) {
            std::lock_guard lock(mutex_);
            sound_ = file;
        }
    }

    // What one decoding pass over the file carries from frame to frame.
    struct Pass {
        AVCodecContext* ctx = nullptr;
        SwsContext* sws = nullptr;
        AVFrame* frame = nullptr;
        int w = 0, h = 0;
        // The step of 0.04 s, 25 frames a second, stands when the stream states no average rate.
        double timeBase = 0.0, frameStep = 0.04;
        double loopOffset = 0.0, lastSeconds = 0.0;
        int64_t number = 0, framesThisPass = 0;
        bool failed = false;
    };

    // Converts every frame the decoder has ready and queues it, waiting while the queue is full.
    void Emit(Pass& p) {
        while (!stop_ && Av().avcodec_receive_frame(p.ctx, p.frame) == 0) {
            AVFrame* frame = p.frame;
            // Reuses the converter while the frame's size and format stay the same and replaces it
            // when they change mid-stream. The output size is fixed for the pass, so the reported
            // width and height hold.
            p.sws = Av().sws_getCachedContext(
                p.sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), p.w,
                p.h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (p.sws == nullptr) {
                p.failed = true;
                return;
            }
            // The next free slot of the ring is the decoder's alone until it is counted in; its
            // picture buffer is reused, so a steady video allocates none.
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return stop_ || count_ < QUEUE_FRAMES; });
            if (stop_) return;
            Frame& f = ring_[(head_ + count_) % QUEUE_FRAMES];
            // Converting without the lock keeps FrameAt from waiting on it. The slot stays the
            // right one, because FrameAt moves head_ up by as much as it lowers count_: head 1
            // with count 4 points at slot 5, and after two frames are taken, head 3 with count 2
            // still does.
            lock.unlock();
            const int64_t pts = frame->best_effort_timestamp;
            // A timestamp counts units of the stream's time base: 1536 at 1/12800 s is 0.12 s.
            f.seconds = p.loopOffset + (pts == AV_NOPTS_VALUE ? double(p.number) * p.frameStep
                                                              : double(pts) * p.timeBase);
            p.lastSeconds = std::max(p.lastSeconds, f.seconds);
            f.number = p.number++;
            ++p.framesThisPass;
            // The buffer may be one the caller swapped in, of whatever size, so it is sized before
            // sws_scale writes into it.
            f.rgba.resize(size_t(p.w) * size_t(p.h) * 4);
            uint8_t* dst[] = {f.rgba.data()};
            const int stride[] = {p.w * 4};
            Av().sws_scale(p.sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            lock.lock();
            // Only now can the caller see the frame, with its picture complete.
            ++count_;
            // The size is stored before the state, so a reader that sees Ready also sees the right
            // width and height without taking the lock.
            if (state_ == State::Preparing) {
                width_ = p.w;
                height_ = p.h;
                state_ = State::Ready;
            }
            lock.unlock();
            cv_.notify_all();
        }
    }

    void DecodeVideo(AVFormatContext* format, int index) {
        AVStream* stream = format->streams[index];
        std::string error;
        Pass p;
        p.ctx = OpenCodec(stream, error);
        if (p.ctx == nullptr) return Fail(error);
        std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctxGuard(
            p.ctx, [](AVCodecContext* c) { Av().avcodec_free_context(&c); });
        const int cw = p.ctx->width, ch = p.ctx->height;
        // Zero must be ruled out here because the fit below divides by both sides.
        if (cw <= 0 || ch <= 0 || cw > MAX_SIDE_ || ch > MAX_SIDE_)
            return Fail("frame size " + std::to_string(cw) + "x" + std::to_string(ch) + " refused");
        // Fit inside the player's box, keeping the shape.
        const double fit = std::min({1.0, double(maxW_) / cw, double(maxH_) / ch});
        // A 1920x1080 video in a 960x960 box has a fit of 0.5 and becomes 960x540; the 1.0 in the
        // fit means a small video is never enlarged. A side that would round down to 0 is kept at
        // 1.
        p.w = std::max(1, int(cw * fit));
        p.h = std::max(1, int(ch * fit));
        p.timeBase = av_q2d(stream->time_base);
        if (stream->avg_frame_rate.num > 0) p.frameStep = 1.0 / av_q2d(stream->avg_frame_rate);
        const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        AVPacket* packet = Av().av_packet_alloc();
        p.frame = Av().av_frame_alloc();
        while (!stop_ && !p.failed) {
            if (Av().av_read_frame(format, packet) >= 0) {
                // Packets of other tracks are passed over, and so is one the decoder refuses. Emit
                // empties the decoder after each accepted packet, leaving it able to take the
                // next.
                if (packet->stream_index == index && Av().avcodec_send_packet(p.ctx, packet) >= 0)
                    Emit(p);
                Av().av_packet_unref(packet);
                continue;
            }
            // Reading has ended, so the decoder is drained of its last frames before the pass is
            // judged.
            Av().avcodec_send_packet(p.ctx, nullptr);
            Emit(p);
            // A pass that gave no frame would loop for ever.
            if (!loop_ || p.framesThisPass == 0) break;
            // Timestamps restart at the file's start; the clock goes on from the last frame.
            p.loopOffset = p.lastSeconds + p.frameStep - double(start) * p.timeBase;
            p.framesThisPass = 0;
            Av().av_seek_frame(format, index, start, AVSEEK_FLAG_BACKWARD);
            // A drained decoder accepts no packets until it is flushed.
            Av().avcodec_flush_buffers(p.ctx);
        }
        Av().av_frame_free(&p.frame);
        Av().av_packet_free(&packet);
        Av().sws_freeContext(p.sws);
        // Still Preparing means that no picture ever reached the ring. Once Ready, a stream that
        // stops early keeps that state and simply ends.
        if (state_ == State::Preparing)
            Fail(p.failed ? "cannot convert its frames" : "no frame decoded");
    }

    static constexpr int MAX_SIDE_ = FfmpegVideoDecoder::MAX_SIDE;
    static constexpr int MAX_SOUND_SECONDS_ = FfmpegVideoDecoder::MAX_SOUND_SECONDS;

    std::string file_;
    bool loop_;
    int maxW_, maxH_;
    std::string soundFolder_;
    std::atomic<State> state_{State::Preparing};
    std::atomic<int> width_{0}, height_{0};
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> stop_{false};         // set under mutex_ so that the waits see it
    bool finished_ = false;                 // the decoding thread is done; guarded by mutex_
    std::array<Frame, QUEUE_FRAMES> ring_;  // decoded frames waiting: count_ from head_
    size_t head_ = 0, count_ = 0;           // guarded by mutex_
    // The error text and the sound path are written by the worker and read by the caller, both
    // guarded by mutex_.
    std::string error_;
    std::string sound_;
    std::thread worker_;
};

}  // namespace

// Null means FFmpeg itself could not be loaded. A missing or unsuitable file still gives a stream,
// whose state turns to Failed once the worker has tried it.
std::unique_ptr<engine::IVideoStream> FfmpegVideoDecoder::Open(const std::string& file, bool loop,
                                                               int maxWidth, int maxHeight,
                                                               const std::string& soundFolder) {
    if (const AvLoaded& av = LoadAv(); !av.error.empty()) {
        // The static's initialiser logs the failure on the first call only, however many videos
        // are asked for.
        static const bool reported = [&] {
            engine::Log::Error("Video: FFmpeg cannot be loaded (" + av.error + ")");
            return true;
        }();
        (void)reported;
        return nullptr;
    }
    return std::make_unique<FfmpegStream>(file, loop, maxWidth, maxHeight, soundFolder);
}

}  // namespace platform::desktop
