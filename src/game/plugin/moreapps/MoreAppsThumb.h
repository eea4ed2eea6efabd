// Cross-promotion on the start screen: one corner thumbnail of another of the maker's games,
// chosen by weight from a remote catalogue that is cached on the device and downloaded again only
// when the remote version text changes; and a strip of three icons along the bottom. A tap goes
// through the parental check to the entry's page in the web view; a store link caught there
// closes it and, after a second check, opens the store outside the game.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/plugin/PluginEvent.h"
#include "game/plugin/moreapps/Catalogue.h"

namespace engine {
class Node;
class Button;
class Image;
class Sprite;
class Canvas;
}  // namespace engine

namespace OrvPlugin::MoreApps {

class MoreAppsThumb {
public:
    /// The bottom strip's height at most, as a share of the screen's height: the band below the
    /// start screen's play button.
    static constexpr float STRIP_MAX_HEIGHT = 0.12f;
    /// Makes the cache folder and starts the catalogue routine on the plug-in's front object.
    MoreAppsThumb();
    ~MoreAppsThumb();
    MoreAppsThumb(const MoreAppsThumb&) = delete;
    MoreAppsThumb& operator=(const MoreAppsThumb&) = delete;

    /// Shows the corner thumbnail on `tempCanvas` (else the remembered canvas, else the first
    /// one found) while scene `sceneBuildIndex` is active.
    void DisplayMoreAppsThumb(engine::Node* tempCanvas, int sceneBuildIndex);
    /// Builds the bottom strip of three icons on the canvas chosen the same way.
    void DisplayMoreAppsThumbBottom(engine::Node* tempCanvas);
    /// The thumbnail's click action.
    void OpenWebView();

    /// Asked by the web view before every navigation, possibly off the main thread: the address
    /// to load, or nothing to stay. Touches no engine object.
    std::optional<std::string> RedirectCheck(const std::string& address);

    // Fields, in the order the service declares them.
    std::string localMoreAppsPath;
    std::string url;
    std::string targetUrl;  // guarded by targetMutex_
    bool xmlDocLoaded = false;
    std::vector<XmlContent> xmlContents;
    std::vector<XmlContentBottom> xmlContentBottoms;
    int64_t totalDisplay = 0;
    int buildIndex = 0;
    std::vector<int32_t> priorities;
    bool versionIncreased = false;
    bool readyToDisplay = false;
    std::atomic<bool> canShow{false};
    bool xmlReady = false;
    engine::Ref<engine::Node> moreAppButton;
    engine::Ref<engine::Button> moreAppButtonComp;
    engine::Ref<engine::Image> moreAppButtonImage;
    engine::Ref<engine::Node> canvas;
    engine::Ref<engine::Sprite> buttonThumbSprite;
    /// The thumbnail was tapped (no arguments).
    PluginEvent<> moreAppsButtonClickedHandler;

    /// The entry for the stored cycle position, or none (all weights 0, no catalogue).
    const XmlContent* GetXmlContent();
    /// Where the catalogue and pictures are cached.
    std::string CataloguePath() const;
    std::string ThumbsFolder() const;

    /// Preference keys and cache names, as stored on devices.
    static constexpr const char* VERSION_KEY = "version";
    static constexpr const char* INDEX_KEY = "index";
    static constexpr const char* XML_FOLDER = "/XmlForThumbs";
    static constexpr const char* THUMBS_FOLDER = "/Thumbs";
    static constexpr const char* XML_FILE = "moreApps.xml";
    /// Largest thumbnail or icon picture accepted.
    static constexpr size_t MAX_PICTURE_BYTES = 4u << 20;

private:
    engine::Routine CatalogueRoutine();
    engine::Routine DisplayRoutine();
    engine::Routine StripRoutine();
    engine::Routine StoreRoutine(std::string address);
    engine::Node* ChooseCanvas(engine::Node* tempCanvas);
    bool ParseCatalogue(const std::string& text);
    bool LoadCachedCatalogue();
    /// Removes every folder below the cache folder (catalogue and pictures).
    void DropCache();
    void ShowThumb();
    void CloseWebView();
    void OnWebViewClosed(bool status);
    void BuildStrip(const std::vector<engine::Sprite*>& icons,
                    const std::vector<std::string>& links);

    std::mutex targetMutex_;  // guards targetUrl, storeHosts_ and marker_
    std::vector<std::string> storeHosts_;
    std::string marker_;
    int webViewClosedSubscription_ = -1;
    engine::RoutineHandle displayRoutine_;
};

/// A component on a UI canvas that shows the corner thumbnail there when the device is online.
class MoreAppsHandler : public engine::Component {
public:
    void Start() override;
    static bool IsInternetOn();
};

/// A component on the start screen's canvas that builds the bottom strip there.
class MoreAppsBottomHandler : public engine::Component {
public:
    void Start() override;
};

/// The random choices of the cross-promotion (the cycle's order, the strip's icons, the video):
/// a stream of their own, so that showing them moves no other random choice of the game;
/// seeded from the device clock, so each run shuffles anew (and a headless run, whose clock
/// stands still, the same way every time).
engine::RandomStream& PromoRandom();

/// False (with one log line per run) when no catalogue server is set: nothing is asked for.
bool CatalogueServerSet();

/// Whether the catalogue can be had: the device is online, or the catalogue is shipped with the
/// game (a file address), as the house catalogue is.
bool CatalogueReachable();

}  // namespace OrvPlugin::MoreApps
