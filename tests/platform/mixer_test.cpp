#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/scene/Resources.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/shared/AudioLength.h"

using namespace engine;
using platform::headless::HeadlessBackend;

namespace {

// A PCM WAV of `seconds` of silence.
void WriteWav(const std::filesystem::path& file, double seconds, int rate = 8000,
              int channels = 1) {
    const uint32_t data =
        static_cast<uint32_t>(seconds * rate) * 2u * static_cast<uint32_t>(channels);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + data);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out << "data";
    u32(data);
    out << std::string(data, '\0');
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("wm_mixer_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_ / "Resources/Audio");
        WriteWav(dir_ / "Resources/Audio/beep.wav", 0.5);
        oldRoot_ = Resources::DataRoot();
        Resources::SetDataRoot(dir_.string());
        AudioClip::ClearCache();
        ClearSoundLog();
    }
    void TearDown() override {
        AudioClip::ClearCache();
        Resources::SetDataRoot(oldRoot_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string oldRoot_;
};

TEST_F(MixerTest, WavAndSoxOggLengthsComeFromTheHeaders) {
    double seconds = 0;
    ASSERT_TRUE(
        platform::shared::ReadAudioLength((dir_ / "Resources/Audio/beep.wav").string(), seconds));
    EXPECT_DOUBLE_EQ(seconds, 0.5);
    WriteWav(dir_ / "stereo.wav", 1.25, 44100, 2);
    ASSERT_TRUE(platform::shared::ReadAudioLength((dir_ / "stereo.wav").string(), seconds));
    EXPECT_DOUBLE_EQ(seconds, 1.25);
    EXPECT_FALSE(platform::shared::ReadAudioLengthFromBytes("OggS but not really", seconds));
    EXPECT_FALSE(platform::shared::ReadAudioLength((dir_ / "none.ogg").string(), seconds));

    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    const std::string ogg = (dir_ / "tone.ogg").string();
    const std::string cmd = "sox -n -r 22050 -c 1 '" + ogg + "' synth 0.75 sine 440 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sox cannot write OGG Vorbis here";
    ASSERT_TRUE(platform::shared::ReadAudioLength(ogg, seconds));
    EXPECT_NEAR(seconds, 0.75, 1.0 / 22050);
}

TEST_F(MixerTest, IsPlayingIsExactAgainstTheClipLength) {
    HeadlessBackend backend(64, 64);
    Engine::Instance().SetBackend(&backend);
    Node* n = Node::Create("Speaker");
    auto* src = n->AddComponent<AudioSource>();
    src->clip = AudioClip::Load("Audio/beep");
    ASSERT_DOUBLE_EQ(src->clip->length, 0.5);

    // Frames of 0.1 s: started at t = 0.1, the 0.5 s clip sounds for frames 1–5 (t < 0.6).
    struct Row {
        int frame;
        bool playing;
    };
    const Row rows[] = {{1, true}, {4, true}, {5, true}, {6, false}, {8, false}};
    Engine::Instance().Step(0.1f);
    src->Play();
    int frame = 1;
    for (const Row& r : rows) {
        while (frame < r.frame)
            Engine::Instance().Step(0.1f), ++frame;
        EXPECT_EQ(src->isPlaying(), r.playing) << "frame " << r.frame << " t " << Time::time;
    }
    ASSERT_EQ(backend.mixer().voices().size(), 1u);
    EXPECT_EQ(backend.mixer().voices()[0].clip, "Audio/beep");
    EXPECT_EQ(SoundLog().at(0).node, "Speaker");
    EXPECT_EQ(SoundLog().at(0).frame, 1);
}

// The shipped music loops last a minute or more, so a child does not hear them come round
// every few bars.
TEST(ShippedMusic, EveryLoopLastsAMinuteOrMore) {
    for (const char* name :
         {"background music", "start music", "speaker tune 1", "speaker tune 2"}) {
        double seconds = 0;
        ASSERT_TRUE(platform::shared::ReadAudioLength(
            std::string(WOBBLEMART_SOURCE_DIR "/data/Resources/Audio/") + name + ".ogg", seconds))
            << name;
        EXPECT_GE(seconds, 60.0) << name;
    }
}

TEST_F(MixerTest, LoopsOneShotsAndStopOnTheRecordingMixer) {
    HeadlessBackend backend(64, 64);
    Engine::Instance().SetBackend(&backend);
    Node* n = Node::Create("Radio");
    auto* src = n->AddComponent<AudioSource>();
    src->clip = AudioClip::Load("Audio/beep");
    src->loop = true;
    src->volume = 0.8f;
    src->Play();
    Engine::Instance().Step(0.1f);  // the same clip starts at most once a frame
    src->PlayOneShot(AudioClip::Load("Audio/beep"), 0.5f);
    for (int i = 0; i < 9; ++i)
        Engine::Instance().Step(0.1f);  // 1 s: the one-shot ended
    EXPECT_TRUE(src->isPlaying());
    const auto& voices = backend.mixer().voices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_TRUE(voices[0].loop);
    EXPECT_FLOAT_EQ(voices[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(voices[1].volume, 0.4f);
    EXPECT_TRUE(backend.mixer().IsPlaying(voices[0].id));
    EXPECT_FALSE(backend.mixer().IsPlaying(voices[1].id));

    // Turning the loop off lets the pass in progress finish: 1.0 s in, it ends at 1.5 s.
    src->loop = false;
    Engine::Instance().Step(0.1f);
    EXPECT_TRUE(src->isPlaying());
    for (int i = 0; i < 5; ++i)
        Engine::Instance().Step(0.1f);
    EXPECT_FALSE(src->isPlaying());

    src->Play();
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(SoundLog().size(), 3u);
}

}  // namespace

namespace {

// Hours of play start tens of thousands of sounds: the records keep the newest, count the
// dropped, and never drop a voice that still sounds.
TEST_F(MixerTest, RunLongSoundRecordsStayBounded) {
    HeadlessBackend backend(64, 64);
    Engine::Instance().SetBackend(&backend);
    Node* n = Node::Create("Radio");
    auto* music = n->AddComponent<AudioSource>();
    music->clip = AudioClip::Load("Audio/beep");
    music->loop = true;
    music->Play();
    Engine::Instance().Step(0.001f);  // the effects are the same clip: not in the tune's frame
    auto* effects = Node::Create("Shelf")->AddComponent<AudioSource>();
    AudioClip* beep = AudioClip::Load("Audio/beep");
    const int plays = 50000;
    for (int i = 0; i < plays; ++i) {
        effects->PlayOneShot(beep);
        // A start a frame (a clip starts at most once in one): a hundred overlap, then they end.
        Engine::Instance().Step(i % 100 == 0 ? 1.0f : 0.001f);
    }
    const auto& mixer = backend.mixer();
    EXPECT_LE(mixer.voices().size(), platform::shared::RecordingMixer::MAX_VOICES);
    EXPECT_EQ(static_cast<long>(mixer.voices().size()) + mixer.dropped(), plays + 1);
    EXPECT_TRUE(mixer.voices().front().loop);  // the tune still plays, so it is kept
    EXPECT_TRUE(music->isPlaying());
    EXPECT_LE(SoundLog().size(), 20000u);
    EXPECT_EQ(static_cast<long>(SoundLog().size()) + SoundLogDropped(), plays + 1);
    EXPECT_EQ(SoundLog().back().node, "Shelf");
}

}  // namespace

namespace {

// The music dips by a few dB while an effect sounds and comes back after it, in small steps;
// the listener's switches still win, and a looping or unheard effect ducks nothing.
TEST_F(MixerTest, MusicIsDuckedWhileAnEffectSoundsAndRecoversSmoothly) {
    HeadlessBackend backend(64, 64);
    Engine::Instance().SetBackend(&backend);
    auto* music = Node::Create("Music")->AddComponent<AudioSource>();
    music->clip = AudioClip::Load("Audio/beep");
    music->loop = true;
    music->music = true;
    music->Play();
    auto* shelf = Node::Create("Shelf")->AddComponent<AudioSource>();
    const auto& voices = backend.mixer().voices();
    const auto heard = [&] { return voices.front().volume; };
    const auto dB = [](float gain) { return 20.0f * std::log10(gain); };
    const float dt = 1.0f / 60.0f;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            Engine::Instance().Step(dt);
    };

    frames(10);
    EXPECT_FLOAT_EQ(heard(), 1.0f);
    shelf->PlayOneShot(AudioClip::Load("Audio/beep"));  // 0.5 s
    std::vector<float> levels;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        levels.push_back(dB(heard()));
    }
    // Down within the attack (0.06 s: 4 frames), held while the effect lasts, then back up
    // over the release (0.4 s: 24 frames), never by more than the attack's step.
    EXPECT_LT(levels[1], 0.0f);
    EXPECT_GT(levels[1], AudioDucking::depthDb);
    EXPECT_NEAR(levels[4], AudioDucking::depthDb, 1e-3);
    EXPECT_NEAR(levels[25], AudioDucking::depthDb, 1e-3) << "the effect still sounds";
    EXPECT_LT(levels[40], 0.0f) << "on the way back";
    EXPECT_GT(levels[40], AudioDucking::depthDb);
    EXPECT_FLOAT_EQ(levels[59], 0.0f);
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LE(std::abs(levels[i] - levels[i - 1]),
                  -AudioDucking::depthDb * dt / AudioDucking::attackSeconds + 1e-3f)
            << "frame " << i;

    // The music volume and mute apply on top of the ducking.
    AudioListener::musicVolume = 0.5f;
    shelf->PlayOneShot(AudioClip::Load("Audio/beep"));
    frames(6);
    EXPECT_NEAR(heard(), 0.5f * std::pow(10.0f, AudioDucking::depthDb / 20.0f), 1e-4);
    AudioListener::mute = true;
    frames(1);
    EXPECT_FLOAT_EQ(heard(), 0.0f);
    AudioListener::Reset();
    frames(60);
    EXPECT_FLOAT_EQ(heard(), 1.0f);

    // A speaker's looping tune and an effect nobody hears (effects volume 0) duck nothing.
    shelf->clip = AudioClip::Load("Audio/beep");
    shelf->loop = true;
    shelf->Play();
    frames(10);
    EXPECT_FLOAT_EQ(heard(), 1.0f);
    shelf->Stop();
    AudioListener::effectsVolume = 0.0f;
    shelf->PlayOneShot(AudioClip::Load("Audio/beep"));
    frames(10);
    EXPECT_FLOAT_EQ(heard(), 1.0f);
    AudioListener::Reset();
}

}  // namespace
