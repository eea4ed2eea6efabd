#include "engine/audio/MasterLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

MasterLimiter::MasterLimiter(int sampleRate) {
    const float rate = static_cast<float>(std::max(sampleRate, 1));
    release_ = std::exp(-1.0f / (RELEASE_SECONDS * rate));
}

void MasterLimiter::Reset() {
    envelope_ = 0.0f;
    peak_ = 0.0f;
}

float MasterLimiter::Curve(float level) {
    if (!(level > THRESHOLD)) return level;
    // A knee that leaves the line with its slope and flattens out towards the ceiling.
    // The knee flattens out a little below the ceiling: in floats tanh reaches 1 exactly.
    const float room = CEILING - 0.001f - THRESHOLD;
    return THRESHOLD + room * std::tanh((level - THRESHOLD) / room);
}

float MasterLimiter::Gain(float level) {
    // The envelope jumps up at once, so no sample ever passes the curve, and falls back slowly,
    // so the gain does not flutter with the waveform.
    envelope_ = level > envelope_ ? level : level + release_ * (envelope_ - level);
    return envelope_ > THRESHOLD ? Curve(envelope_) / envelope_ : 1.0f;
}

void MasterLimiter::Process(float* samples, int frames, int channels, float inputGain) {
    if (samples == nullptr || channels <= 0) return;
    for (int f = 0; f < frames; ++f) {
        float* frame = samples + static_cast<long>(f) * channels;
        float level = 0.0f;
        for (int c = 0; c < channels; ++c) {
            float& x = frame[c];
            x = std::isfinite(x) ? x * inputGain : 0.0f;
            level = std::max(level, std::abs(x));
        }
        const float g = Gain(level);
        for (int c = 0; c < channels; ++c) {
            frame[c] *= g;
            peak_ = std::max(peak_, std::abs(frame[c]));
        }
    }
}

void MasterLimiter::Process(short* samples, int frames, int channels, float inputGain) {
    if (samples == nullptr || channels <= 0) return;
    constexpr float kScale = 32768.0f;
    float frame[8];
    const int n = std::min(channels, 8);
    for (int f = 0; f < frames; ++f) {
        short* s = samples + static_cast<long>(f) * channels;
        for (int c = 0; c < n; ++c)
            frame[c] = static_cast<float>(s[c]) / kScale;
        Process(frame, 1, n, inputGain);
        for (int c = 0; c < n; ++c)
            s[c] = static_cast<short>(std::lround(frame[c] * kScale));
        for (int c = n; c < channels; ++c)
            s[c] = 0;
    }
}

}  // namespace engine
