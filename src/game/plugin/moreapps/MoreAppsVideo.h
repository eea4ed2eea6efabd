// A start-screen panel that plays a short promotional video of another of the maker's games,
// picked at random from the video catalogue, with the game's name beneath it. A tap goes through
// the parental check to that game's store page, tagged with this game's referrer. The panel's
// parts are found among its descendants: the first text label (the name), the first raw image
// (the picture) and the first video player.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/input/PointerHandlers.h"
#include "game/plugin/moreapps/Catalogue.h"

namespace engine {
class RawImage;
class Text;
class VideoPlayer;
}  // namespace engine

namespace OrvPlugin::MoreApps {

class MoreAppsVideo : public engine::Component, public engine::IPointerClickHandler {
public:
    /// The picture the video plays into (a dynamic picture; made when the panel starts).
    std::string vidTexture;
    bool xmlDocLoaded = false;
    int CurrentPlaying = 0;
    std::vector<MoreApps::URL> URL;
    bool isPlaying = false;

    void Start() override;
    void Update() override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void DumpState(nlohmann::json& out) const override;

private:
    engine::Routine DownloadRoutine();
    void PrepareVideo();
    void ShowChildren(bool shown);

    engine::Ref<engine::Text> GameText;
    engine::Ref<engine::RawImage> ImageObj;
    engine::Ref<engine::VideoPlayer> Screen;
};

}  // namespace OrvPlugin::MoreApps
