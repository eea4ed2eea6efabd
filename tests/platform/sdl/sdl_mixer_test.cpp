// The SDL2_mixer voice on a real (file-backed) audio device: volume changes and stops ramp
// instead of jumping, and the shipped music loops join end to start without a click.
#include "platform/sdl/SdlMixer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "platform/shared/AudioLength.h"

namespace {

using platform::sdl::SdlMixer;

// SDL's "disk" driver writes what the device would play to a file.
class SdlMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("wm_sdl_mixer_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
        out_ = (dir_ / "device.raw").string();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        std::filesystem::remove_all(dir_);
    }
    /// The device's output so far, as 16-bit stereo frames (left channel).
    std::vector<float> Left() const {
        std::ifstream in(out_, std::ios::binary);
        std::vector<float> left;
        int16_t frame[2];
        while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
            left.push_back(static_cast<float>(frame[0]) / 32768.0f);
        return left;
    }
    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::filesystem::path dir_;
    std::string out_;
};

TEST_F(SdlMixerTest, VolumeChangesAndStopsRampWithoutAJump) {
    const std::string tone = (dir_ / "tone.wav").string();
    // 440 Hz at full scale: the steepest step between neighbouring samples is 2π·440/44100.
    const std::string cmd =
        "sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 1 sine 441 vol 0.9 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sox is not installed";
    SdlMixer mixer;
    if (!mixer.ok()) GTEST_SKIP() << "no disk audio driver in this SDL";
    engine::AudioClip clip;
    clip.filePath = tone;
    ASSERT_TRUE(mixer.Prepare(clip));
    const int voice = mixer.Play(clip, 1.0f, true, 1);
    Wait(150);
    mixer.SetVolume(voice, 0.3f);
    Wait(150);
    mixer.SetVolume(voice, 1.0f);
    Wait(150);
    mixer.Stop(voice);
    EXPECT_FALSE(mixer.IsPlaying(voice));
    Wait(200);
    mixer.Update();
    Wait(100);
    const std::vector<float> x = Left();
    ASSERT_GT(x.size(), 44100u / 2);
    const float steepest = 0.9f * 2.0f * 3.14159265f * 441.0f / 44100.0f;
    float worst = 0.0f;
    for (size_t i = 1; i < x.size(); ++i)
        worst = std::max(worst, std::abs(x[i] - x[i - 1]));
    EXPECT_LT(worst, steepest * 1.1f) << "a volume change or the stop jumped";
    float loudest = 0.0f, last = 0.0f;
    for (float v : x)
        loudest = std::max(loudest, std::abs(v));
    for (size_t i = x.size() - 4410; i < x.size(); ++i)
        last = std::max(last, std::abs(x[i]));
    EXPECT_GT(loudest, 0.85f);
    EXPECT_EQ(last, 0.0f) << "silent once stopped";
}

// What SDL_mixer loops is the decoded file as a whole: its last sample must run into its first
// as smoothly as neighbouring samples run into each other, and no sample may be lost.
TEST_F(SdlMixerTest, TheShippedMusicLoopsJoinEndToStartWithoutAClick) {
    SdlMixer mixer;
    if (!mixer.ok()) GTEST_SKIP() << "no disk audio driver in this SDL";
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    ASSERT_EQ(format, AUDIO_S16SYS);
    for (const char* name :
         {"background music", "start music", "speaker tune 1", "speaker tune 2"}) {
        const std::string file =
            std::string(WOBBLEMART_SOURCE_DIR "/data/Resources/Audio/") + name + ".ogg";
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        ASSERT_NE(chunk, nullptr) << name;
        const auto* s = reinterpret_cast<const int16_t*>(chunk->abuf);
        const size_t frames = chunk->alen / (2u * static_cast<unsigned>(channels));
        double seconds = 0;
        ASSERT_TRUE(platform::shared::ReadAudioLength(file, seconds));
        EXPECT_NEAR(static_cast<double>(frames) / freq, seconds, 1.0 / freq) << name;
        std::vector<int> steps;
        for (size_t i = 1; i < frames; ++i)
            steps.push_back(std::abs(s[i * channels] - s[(i - 1) * channels]));
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        const int median = steps[steps.size() / 2];
        const int seam = std::abs(s[0] - s[(frames - 1) * channels]);
        EXPECT_LE(seam, median) << name;
        Mix_FreeChunk(chunk);
    }
}

// A machine without a sound card: ALSA's own complaints stay off the terminal and the game says
// so in one line of its own, not as an error.
TEST(SdlMixerWithoutADevice, SaysSoInOneLineAndKeepsAlsaQuiet) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "hw:97", 1);  // no such card
    engine::Log::Reset();
    char path[] = "/tmp/wm_alsa_stderrXXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    const int saved = ::dup(2);
    ::dup2(file, 2);
    bool ok = true;
    {
        SdlMixer mixer;
        ok = mixer.ok();
    }
    ::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    std::ifstream in(path);
    const std::string printed((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    std::remove(path);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("AUDIODEV");
    if (ok) GTEST_SKIP() << "this machine has a sound card 97";
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    int lines = 0;
    for (const auto& e : engine::Log::Captured())
        lines += e.text.rfind("Audio:", 0) == 0;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(engine::Log::Contains("Audio: no sound device ("));
    EXPECT_FALSE(engine::Log::ContainsError("Audio:"));
}

}  // namespace
