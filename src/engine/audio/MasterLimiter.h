// The last stage of every mixer's output: a soft limiter on the master mix. Below its threshold
// the mix passes unchanged; above it the level bends smoothly towards the ceiling, which it never
// reaches, so no pile-up of sounds can clip. The SDL, browser and headless mixers all run their
// mixed samples through it, so the game sounds the same everywhere.
#pragma once

namespace engine {

class MasterLimiter {
public:
    /// What the whole mix is multiplied by before limiting (-3 dB): a single effect, made at
    /// -3 dBFS, reaches the threshold and no more, so only sounds heard together are limited.
    static constexpr float MASTER_GAIN = 0.70794578f;
    /// Levels up to this (-6 dBFS) pass untouched.
    static constexpr float THRESHOLD = 0.5f;
    /// The output never reaches this (-1 dBFS).
    static constexpr float CEILING = 0.8912509f;
    /// Seconds the gain takes to come back (to 1/e of the way) once a loud passage has ended.
    static constexpr float RELEASE_SECONDS = 0.08f;

    explicit MasterLimiter(int sampleRate = 48000);
    /// Limits interleaved float samples in place, after multiplying them by `inputGain`. The
    /// gain follows the loudest channel, so the stereo image stays put.
    void Process(float* samples, int frames, int channels, float inputGain = MASTER_GAIN);
    /// The same for 16-bit samples (full scale 32768).
    void Process(short* samples, int frames, int channels, float inputGain = MASTER_GAIN);
    /// The output level for a steady input level `level` (both linear, full scale 1).
    static float Curve(float level);
    /// The loudest output sample so far (linear).
    float peak() const { return peak_; }
    void Reset();

private:
    float Gain(float level);
    float envelope_ = 0.0f;
    float release_ = 0.0f;
    float peak_ = 0.0f;
};

}  // namespace engine
