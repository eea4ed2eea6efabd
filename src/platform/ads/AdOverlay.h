// One advert on screen: the prefab "AdOverlay" over everything (a backdrop that takes every
// touch, the creative (a picture, or a video's frames) letterboxed in the middle, a countdown, the
// close control once the skip offset has passed). It fires the advert's trackers as it plays and
// tells the SDK's listener how it went. The back key closes it, like the close control, at any
// time: an advert never keeps a child from leaving it, and an interstitial closes by itself a
// little after its creative has finished, for a child who cannot find the cross.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/DrawList.h"
#include "engine/services/Ads.h"
#include "engine/services/Application.h"

namespace engine {
class Node;
}

namespace platform::ads {

class TrackerPool;

/// Everything a showing needs, resolved by the load.
struct AdShowing {
    engine::AdFormat format = engine::AdFormat::Interstitial;
    std::shared_ptr<engine::IAdListener> listener;
    std::string picture;  // a resource path, or a downloaded file's absolute path
    int width = 0, height = 0;
    std::shared_ptr<engine::IVideoStream> video;  // instead of the picture, decoding
    std::string title;
    double durationSeconds = 0.0;
    double skipOffsetSeconds = -1.0;
    std::vector<std::string> impressions;
    std::map<std::string, std::vector<std::string>> tracking;
    std::shared_ptr<TrackerPool> trackers;
};

class AdOverlay final : public engine::Component {
public:
    /// Shortest and longest time a picture is shown before it counts as watched.
    static constexpr double MIN_DURATION = 3.0;
    static constexpr double MAX_DURATION = 60.0;
    /// Seconds an interstitial stays once its creative has finished, before it closes itself.
    static constexpr double AUTO_CLOSE_AFTER = 5.0;

    /// Puts the advert on screen; null with `error` when the prefab is unusable.
    static AdOverlay* Open(AdShowing showing, std::string& error);

    /// Closes it as the viewer does (close control, back key).
    void Close();
    /// Takes it off the screen without raising anything (the advert was dropped).
    void Release();

    bool closable() const { return closable_; }
    bool completed() const { return completed_; }
    double elapsed() const { return elapsed_; }
    /// Video frames drawn so far (0 for a picture).
    long videoFramesShown() const { return framesShown_; }

    void Update() override;
    /// Taken away by anything else (the engine shutting down): still reported as closed.
    void OnDestroy() override;
    void DumpState(nlohmann::json& out) const override;

private:
    void Fire(const std::string& event);
    void Layout();

    AdShowing showing_;
    engine::ImageId frames_;  // the video's dynamic picture
    std::vector<uint8_t> frame_;
    int64_t frameNumber_ = -1;
    long framesShown_ = 0;
    engine::ModalToken modal_;
    double duration_ = 0.0;
    double closeAt_ = 0.0;
    double elapsed_ = 0.0;
    int quartiles_ = 0;
    bool closable_ = false;
    bool completed_ = false;
    bool done_ = false;
};

}  // namespace platform::ads
