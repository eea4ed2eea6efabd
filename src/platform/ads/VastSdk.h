// The ads SDK on the desktop and headless: an IAB VAST client. A load asks the ad server
// (a setting) for a VAST document with the child-directed flags, follows wrappers up to five
// deep, picks a creative it can show (a video, else a picture) and fetches it; a showing draws it
// full screen through the engine's UI (prefab "AdOverlay") with a close control after the skip
// offset, and fires the impression, progress and completion trackers. Everything runs on the main
// thread through engine web requests, so the game never waits on the network. Video creatives
// (WebM, MP4) go to the engine's video decoder (FFmpeg on the desktop).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/Ads.h"

namespace platform::ads {

struct VastSdkSettings {
    /// The ad server: http(s), or "file:" + a path in the data folder (the house adverts);
    /// empty: every load fails.
    std::string serverUrl;
    /// Each document or creative fetch, in seconds.
    double timeoutSeconds = 8.0;
    /// Largest picture and video fetched from a server.
    size_t maxCreativeBytes = 4u << 20;
    size_t maxVideoBytes = 16u << 20;

    /// From data/config.json: ads.serverUrl, ads.timeoutSeconds.
    static VastSdkSettings FromConfig();
};

class TrackerPool;
struct VastLoad;

class VastSdk final : public engine::IAdsBackend {
public:
    /// Wrappers followed before the inline advert, at most.
    static constexpr int MAX_WRAPPER_DEPTH = 5;

    explicit VastSdk(VastSdkSettings settings);
    ~VastSdk() override;
    VastSdk(const VastSdk&) = delete;
    VastSdk& operator=(const VastSdk&) = delete;

    void Initialize(std::function<void()> done) override;
    void Load(int adId, engine::AdFormat format, const std::string& unitId,
              const engine::AdRequest& request,
              std::shared_ptr<engine::IAdListener> listener) override;
    void Show(int adId) override;
    void Release(int adId) override;

    /// The address one load of `format` for `unitId` asks first (the flags appended).
    std::string RequestUrl(engine::AdFormat format, const std::string& unitId,
                           const engine::AdRequest& request) const;
    /// Every document, creative and tracker address fetched since start, in order.
    const std::vector<std::string>& fetched() const { return fetched_; }

    /// Advances loads whose fetch finished; the engine calls it once a frame.
    void Step();

private:
    void Fetch(VastLoad& load, const std::string& url);
    void OnDocument(VastLoad& load);
    void OnCreative(VastLoad& load);
    /// Tries the next media file of the inline advert; fails the load when none is left.
    void NextCandidate(VastLoad& load);
    /// Hands a local video file to the engine's decoder; false (lastError set) when refused.
    bool StartVideo(VastLoad& load, const std::string& file);
    void OnVideoDecoding(VastLoad& load);
    void Fail(VastLoad& load, int vastCode, std::string message);
    void EnsurePump();

    VastSdkSettings settings_;
    std::map<int, std::unique_ptr<VastLoad>> loads_;
    std::shared_ptr<TrackerPool> trackers_;
    std::vector<std::string> fetched_;
    long chainsStarted_ = 0;
    std::shared_ptr<bool> alive_;
    int pumpGeneration_ = -1;
};

}  // namespace platform::ads
