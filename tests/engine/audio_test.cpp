#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/scene/Resources.h"

using namespace engine;

namespace {

// Counts what the source asks of the mixer; every clip lasts until told to stop.
class FakeMixer final : public IAudioMixer {
public:
    // Any path containing "broken" stands for a file that can't be decoded. The length is set even
    // then, so the test can tell that a failed clip gets the fallback length instead.
    bool Prepare(AudioClip& clip) override {
        clip.length = 2.0;
        return clip.filePath.find("broken") == std::string::npos;
    }
    // A voice number is its index plus one, which leaves 0 free to mean no voice. Entries are
    // never reused, so the vectors keep the history of all starts.
    int Play(const AudioClip&, float volume, bool loop, int) override {
        playing.push_back(true);
        volumes.push_back(volume);
        loops.push_back(loop);
        return static_cast<int>(playing.size());
    }
    // The number must have come from Play, because it is used as an index directly.
    void Stop(int v) override { playing[v - 1] = false; }
    bool IsPlaying(int v) const override { return v > 0 && playing[v - 1]; }
    void SetVolume(int v, float volume) override { volumes[v - 1] = volume; }
    std::vector<bool> playing;
    std::vector<float> volumes;
    std::vector<bool> loops;
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test so that different tests never share a directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("wm_audio_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_ / "Resources/Audio");
        // The contents don't matter: the files just have to exist, and FakeMixer decides which of
        // them are good.
        std::ofstream(dir_ / "Resources/Audio/drop.ogg") << "x";
        std::ofstream(dir_ / "Resources/Audio/broken.wav") << "x";
        oldRoot_ = Resources::DataRoot();
        Resources::SetDataRoot(dir_.string());
        AudioClip::ClearCache();
        ClearSoundLog();
        // The mixer is registered by address and is a member of the fixture, so TearDown has to
        // unregister it before it is destroyed.
        SetAudioMixer(&mixer_);
    }
    void TearDown() override {
        SetAudioMixer(nullptr);
        AudioClip::ClearCache();
        ClearSoundLog();
        Resources::SetDataRoot(oldRoot_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string oldRoot_;
    FakeMixer mixer_;
};

TEST_F(AudioTest, ClipsLoadOnceAndBadFilesBecomeSilence) {
    struct Row {
        const char* path;
        bool silent;
        double length;
        bool error;
    };
    const Row rows[] = {{"Audio/drop", false, 2.0, false},
                        {"Audio/missing", true, AudioClip::kFallbackLength, true},
                        {"Audio/broken", true, AudioClip::kFallbackLength, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        Log::Reset();
        Log::SetConsole(false);
        AudioClip* c = AudioClip::Load(r.path);
        ASSERT_NE(c, nullptr);
        // Asking again must give the same object, for bad files too; that is why three requests
        // leave a single log line below.
        EXPECT_EQ(AudioClip::Load(r.path), c);
        EXPECT_EQ(LoadAssetForField<AudioClip>(r.path), c);
        EXPECT_EQ(c->silent, r.silent);
        EXPECT_DOUBLE_EQ(c->length, r.length);
        EXPECT_EQ(Log::ContainsError(r.path), r.error);
        EXPECT_EQ(Log::Captured().size(), r.error ? 1u : 0u);
    }
}

TEST_F(AudioTest, SourcePlaysStopsAndLogsEveryStart) {
    Node* n = Node::Create("Room");
    Node* child = Node::Create("Banana", n);
    auto* src = child->AddComponent<AudioSource>();
    src->clip = AudioClip::Load("Audio/drop");
    src->volume = 0.5f;
    Time::frameCount = 12;
    src->Play();
    src->PlayOneShot(AudioClip::Load("Audio/missing"), 0.5f);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(mixer_.volumes, (std::vector<float>{0.5f, 0.25f}));
    ASSERT_EQ(SoundLog().size(), 2u);
    EXPECT_EQ(SoundLog()[0].frame, 12);
    EXPECT_EQ(SoundLog()[0].node, "Room/Banana");
    EXPECT_EQ(SoundLog()[0].clip, "Audio/drop");
    EXPECT_EQ(SoundLog()[1].clip, "Audio/missing");

    // Play again (a frame later) replaces the main voice only.
    Time::frameCount = 13;
    src->Play();
    EXPECT_EQ(mixer_.playing, (std::vector<bool>{false, true, true}));
    // Muting keeps it playing at zero volume; the voices follow field writes each frame.
    src->mute = true;
    Engine::Instance().Step(0.02f);
    EXPECT_EQ(mixer_.volumes[2], 0.0f);
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(mixer_.playing, (std::vector<bool>{false, false, false}));

    src->PlayOneShot(nullptr);
    EXPECT_TRUE(Log::ContainsError("PlayOneShot without a clip"));
}

TEST_F(AudioTest, MusicAndEffectsFollowTheirOwnVolumesAndMuteSilencesBoth) {
    Node* n = Node::Create("Room");
    auto* music = n->AddComponent<AudioSource>();
    music->clip = AudioClip::Load("Audio/drop");
    music->music = true;
    auto* effect = Node::Create("Banana", n)->AddComponent<AudioSource>();
    effect->clip = AudioClip::Load("Audio/drop");
    AudioListener::musicVolume = 0.5f;
    AudioListener::effectsVolume = 0.25f;
    music->Play();
    ++Time::frameCount;
    effect->Play();
    EXPECT_EQ(mixer_.volumes, (std::vector<float>{0.5f, 0.25f}));
    // Live: the voices follow the listener on the next frame, and still count as playing.
    AudioListener::mute = true;
    Engine::Instance().Step(0.02f);
    EXPECT_EQ(mixer_.volumes, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_TRUE(music->isPlaying() && effect->isPlaying());
    AudioListener::Reset();
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabledAndDisableStops) {
    Node* n = Node::Create("Music");
    // Inactive while the source is set up, so that playOnAwake takes effect on activation, with
    // clip and loop already in place.
    n->SetActive(false);
    auto* src = n->AddComponent<AudioSource>();
    src->clip = AudioClip::Load("Audio/drop");
    src->loop = true;
    src->playOnAwake = true;
    EXPECT_TRUE(mixer_.playing.empty());
    n->SetActive(true);
    ASSERT_EQ(mixer_.playing.size(), 1u);
    EXPECT_TRUE(mixer_.loops[0]);
    n->SetActive(false);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, AClipStartsOncePerFrameWhoeverAsks) {
    std::ofstream(dir_ / "Resources/Audio/pop.ogg") << "x";
    auto* hat = Node::Create("Hat")->AddComponent<AudioSource>();
    auto* head = Node::Create("Head")->AddComponent<AudioSource>();
    AudioClip* drop = AudioClip::Load("Audio/drop");
    hat->clip = drop;
    Time::frameCount = 40;
    hat->Play();
    // The same landing heard again in the same frame, by every way of starting a sound.
    head->PlayOneShot(drop);
    hat->PlayOneShot(drop);
    head->clip = drop;
    head->Play();
    PlayUnowned(*drop, 1.0f, "Button");
    EXPECT_EQ(mixer_.playing.size(), 1u);
    EXPECT_FALSE(head->isPlaying());
    // Another clip in the same frame, and the same clip a frame later, both sound.
    head->PlayOneShot(AudioClip::Load("Audio/pop"));
    Time::frameCount = 41;
    head->PlayOneShot(drop);
    EXPECT_EQ(mixer_.playing.size(), 3u);
    ASSERT_EQ(SoundLog().size(), 3u);
    EXPECT_EQ(SoundLog()[0].node, "Hat");
    EXPECT_EQ(SoundLog()[1].clip, "Audio/pop");
    EXPECT_EQ(SoundLog()[2].frame, 41);
}

TEST_F(AudioTest, NullMixerIsTheDefaultAndNothingPlays) {
    // Passing null installs the default mixer rather than leaving none, so GetAudioMixer still
    // returns an object.
    SetAudioMixer(nullptr);
    ASSERT_NE(GetAudioMixer(), nullptr);
    Node* n = Node::Create("n");
    auto* src = n->AddComponent<AudioSource>();
    src->clip = AudioClip::Load("Audio/drop");
    src->Play();
    EXPECT_FALSE(src->isPlaying());
    // The start is logged even though no voice plays, so sounds can be checked without an audio
    // device.
    EXPECT_EQ(SoundLog().size(), 1u);
}

}  // namespace

// The clip cache is a function-local static like the object registry, and statics go in the
// reverse order of first use, so the registry must outlive every cache whatever that order: a
// fresh run of this binary loads a clip and leaves through the static destructors. (GCC's
// library tolerates erasing from a destroyed, emptied map; the browser's does not.)
TEST(AudioExitTest, AClipLoadedBeforeAnyObjectExitsCleanly) {
    // This style runs the test binary again for the child instead of just forking, so its statics
    // are first used in the order this test needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Code 0 needs both a silent clip from Load and an undisturbed run through the static
    // destructors that std::exit triggers; 3 marks a wrong clip, and a crash on the way out gives
    // neither.
    EXPECT_EXIT(
        {
            Log::SetConsole(false);
            AudioClip* clip = AudioClip::Load("Audio/not-there-at-all");
            std::exit(clip != nullptr && clip->silent ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
