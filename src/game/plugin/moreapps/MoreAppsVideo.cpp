/*
 * Plays a randomly chosen promotion video in a panel and opens its store link after a parental
 * check. Start finds the child components and launches the download; the catalogue's entries then
 * go to PrepareVideo, which picks one and starts preparing it. Update polls the player and reveals
 * the panel once the video is ready. CurrentPlaying indexes the URL list, which shrinks as entries
 * fail, so later uses check it against the size.
 */
#include "game/plugin/moreapps/MoreAppsVideo.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/WebRequest.h"
#include "engine/render/DynamicImage.h"
#include "engine/services/Application.h"
#include "engine/services/Random.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/moreapps/MoreAppsThumb.h"
#include "game/plugin/ui/UIManager.h"

namespace OrvPlugin::MoreApps {

// Switches the children and not the node itself, so that Update keeps running while the panel is
// hidden.
void MoreAppsVideo::ShowChildren(bool shown) {
    for (engine::Node* child : node()->children())
        child->SetActive(shown);
}

void MoreAppsVideo::Start() {
    if (engine::Application::kioskMode()) {
        // A kiosk shows no promotion: the panel's tap leads to a store.
        engine::Log::Info("Kiosk mode: the promotion video stays hidden");
        node()->SetActive(false);
        return;
    }
    GameText = node()->GetComponentInChildren<engine::Text>(true);
    ImageObj = node()->GetComponentInChildren<engine::RawImage>(true);
    Screen = node()->GetComponentInChildren<engine::VideoPlayer>(true);
    ShowChildren(false);
    // The text is optional and tested where it is used; without the image or the player there is
    // nothing to show.
    if (!Screen || !ImageObj) {
        engine::Log::Error("MoreAppsVideo: '" + node()->name +
                           "' needs a raw image and a video player below it");
        return;
    }
    // The player's node is switched back on so that it can prepare, while the image's zero alpha
    // keeps the panel unseen until Update sets it to white.
    Screen->node()->SetActive(true);
    ImageObj->color.a = 0.0f;
    // A build without a video decoder (the browser's) keeps the panel empty, as offline.
    if (engine::VideoPlayer::decoder() == nullptr) {
        engine::Log::Info("MoreAppsVideo: this build plays no video; the panel stays empty");
        return;
    }
    StartRoutine(DownloadRoutine());
}

engine::Routine MoreAppsVideo::DownloadRoutine() {
    if (!CatalogueServerSet()) co_return;
    const std::string address = OrvPluginConfig::VIDEO_XML_URL();
    std::shared_ptr<engine::WebRequest> req = engine::WebRequest::Get(address);
    req->SetMaxBytes(MAX_CATALOGUE_BYTES);
    co_await req->Send();
    if (req->result() != engine::WebResult::Success) {
        PluginManager::Log(req->error());
        engine::Log::Info("MoreAppsVideo: the video catalogue could not be read (" + req->error() +
                          "); the panel stays empty");
        co_return;
    }
    VideoCatalogue catalogue = ReadVideoCatalogue(req->text(), address);
    // A refused catalogue is logged but does not end the routine; PrepareVideo copes with an empty
    // list.
    if (!catalogue.ok) engine::Log::Error("MoreAppsVideo: " + catalogue.error);
    xmlDocLoaded = catalogue.ok;
    URL = std::move(catalogue.entries);
    PrepareVideo();
}

// Each failed attempt removes its entry before the next draw, so the loop ends with a video being
// prepared or with an empty list.
void MoreAppsVideo::PrepareVideo() {
    while (!URL.empty()) {
        CurrentPlaying = PromoRandom().Range(0, static_cast<int>(URL.size()));
        // The type needs its namespace here because the member list named URL hides it.
        const MoreApps::URL& entry = URL[size_t(CurrentPlaying)];
        if (GameText) GameText->text = entry.AppName;
        Screen->url = entry.VideoLink;
        // A video that fails later (does not download, does not decode) is dropped like one
        // that cannot even start, and another one is tried.
        Screen->errorReceived = [this](engine::VideoPlayer&, const std::string& why) {
            engine::Log::Error("VideoLink error: " + why);
            if (CurrentPlaying < static_cast<int>(URL.size()))
                URL.erase(URL.begin() + CurrentPlaying);
            PrepareVideo();
        };
        // Lets Update start the newly chosen video; while this is true it returns at once.
        isPlaying = false;
        std::string why;
        if (Screen->Prepare(&why)) return;
        engine::Log::Error("VideoLink error: " + why);
        URL.erase(URL.begin() + CurrentPlaying);
    }
    engine::Log::Error("Bad XML");
}

void MoreAppsVideo::Update() {
    if (isPlaying || !Screen || !Screen->isPrepared()) return;
    ShowChildren(true);
    vidTexture = Screen->targetTexture;
    ImageObj->color = engine::Color::white();
    ImageObj->texture = vidTexture;
    Screen->Play();
    isPlaying = true;
}

void MoreAppsVideo::OnPointerClick(engine::PointerEventData&) {
    PluginManager::Instance()->ui()->showParentalDialog(
        {3, 8}, {3, 8}, [self = engine::Ref<MoreAppsVideo>(this)](bool passed) {
            if (!passed || !self || !self->isPlaying) return;
            if (self->CurrentPlaying < static_cast<int>(self->URL.size()))
                engine::Application::OpenURL(self->URL[size_t(self->CurrentPlaying)].AppLink);
        });
}

void MoreAppsVideo::DumpState(nlohmann::json& out) const {
    out["isPlaying"] = isPlaying;
    out["entries"] = URL.size();
    // Names an entry only while one plays and the index still fits the list.
    if (isPlaying && CurrentPlaying < static_cast<int>(URL.size()))
        out["showing"] = URL[size_t(CurrentPlaying)].AppName;
}

}  // namespace OrvPlugin::MoreApps

ENGINE_REGISTER_COMPONENT(OrvPlugin::MoreApps::MoreAppsVideo, "MoreAppsVideo")
