/*
 * Downloads, caches and shows the promotions through routines that meet in a few flags. The
 * constructor starts the catalogue routine, which sets xmlReady once a catalogue has parsed, and
 * readyToDisplay when it ends, with or without one; the thumbnail routine polls the second flag,
 * the strip routine the first. A tap on the thumbnail advances the stored cycle position and leads
 * to the web view, whose redirect check records a store address under targetMutex_ and raises
 * canShow. The web view's closing event then shows the thumbnail again and, if canShow was raised,
 * starts the store dialog.
 */
#include "game/plugin/moreapps/MoreAppsThumb.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/DeviceClock.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/Utilities.h"
#include "game/plugin/ui/UIManager.h"
#include "game/plugin/webview/WebViewManager.h"

namespace OrvPlugin::MoreApps {

namespace fs = std::filesystem;
using engine::Log;
using engine::WebRequest;
using engine::WebResult;

namespace {

bool Online() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

// The file's bytes; empty when it cannot be read (the reader then refuses it with a reason).
std::string ReadFile(const std::string& path) {
    return engine::ReadFile(path).value_or(std::string());
}

// The search resumes where the last match was cut, so text joined by a removal is not matched
// again: taking "ab" out of "aabb" leaves "ab".
void EraseAll(std::string& s, const std::string& marker) {
    // An empty marker would be found at the same position for ever and erase nothing, so the loop
    // would not end.
    if (marker.empty()) return;
    for (size_t at = s.find(marker); at != std::string::npos; at = s.find(marker, at))
        s.erase(at, marker.size());
}

// The sprite of a whole downloaded picture, pivot at the lower-left corner.
engine::Sprite* PictureSprite(const engine::WebTexture& t) {
    return engine::Sprite::Create(t.imageFile,
                                  engine::Rect{0.0f, 0.0f, float(t.width), float(t.height)},
                                  engine::Vector2{0.0f, 0.0f});
}

// Screen sizes are in pixels and RectTransform sizes in canvas units; a scale factor of 2 gives
// 0.5 units per pixel. Without a canvas, or with a factor of zero or less, it falls back to 1 and
// so avoids a division by zero.
float CanvasUnitsPerPixel(engine::Node* canvasNode) {
    auto* c = canvasNode ? canvasNode->GetComponent<engine::Canvas>() : nullptr;
    const float f = c ? c->scaleFactor() : 1.0f;
    return f > 0.0f ? 1.0f / f : 1.0f;
}

}  // namespace

bool CatalogueServerSet() {
    if (!engine::Config::GetString("moreApps.catalogueHost").empty()) return true;
    static bool said = false;
    if (!said) engine::Log::Info("MoreApps: no catalogue server is set (moreApps.catalogueHost)");
    said = true;
    return false;
}

engine::RandomStream& PromoRandom() {
    // Seeded once, on the first call. Later calls get the same stream by reference and carry on
    // its sequence, so a caller must not copy it.
    static engine::RandomStream stream(static_cast<uint64_t>(engine::DeviceClock::Now()) ^
                                       0x9E3779B97F4A7C15ULL);
    return stream;
}

MoreAppsThumb::MoreAppsThumb() {
    localMoreAppsPath = engine::Application::persistentDataPath() + "/MoreApps";
    std::error_code ec;
    fs::create_directories(localMoreAppsPath, ec);
    if (ec) Log::Error("MoreApps: cannot make " + localMoreAppsPath + ": " + ec.message());
    Utilities::StartRoutine(CatalogueRoutine());
}

// The subscribed callback captures `this`, so it must be removed before the object goes. An id of
// -1 means that no thumbnail button was ever built and nothing was subscribed.
MoreAppsThumb::~MoreAppsThumb() {
    if (webViewClosedSubscription_ >= 0 && PluginManager::HasInstance())
        PluginManager::Instance()->webViewClosed.Remove(webViewClosedSubscription_);
}

std::string MoreAppsThumb::CataloguePath() const {
    return localMoreAppsPath + XML_FOLDER + "/" + XML_FILE;
}

std::string MoreAppsThumb::ThumbsFolder() const {
    return localMoreAppsPath + THUMBS_FOLDER;
}

// A refused text changes no field, so a catalogue read earlier stays in use. On success the cycle
// is built from the member list, which must therefore be filled first: c.xmlContents has been
// moved from by then.
bool MoreAppsThumb::ParseCatalogue(const std::string& text) {
    ThumbCatalogue c = ReadThumbCatalogue(text, OrvPluginConfig::XML_URL());
    if (!c.ok) {
        Log::Error("MoreApps: the catalogue is refused: " + c.error);
        return false;
    }
    xmlDocLoaded = true;
    xmlReady = true;
    xmlContents = std::move(c.xmlContents);
    xmlContentBottoms = std::move(c.xmlContentBottoms);
    totalDisplay = c.totalDisplay;
    priorities = BuildCycle(xmlContents);
    ShuffleCycle(priorities, PromoRandom());
    return true;
}

// A cached file that is refused is deleted, and xmlReady stays false, which makes CatalogueRoutine
// go on to the download. An unreadable file arrives here as empty text and takes the same path.
bool MoreAppsThumb::LoadCachedCatalogue() {
    const std::string cached = CataloguePath();
    std::error_code ec;
    if (!fs::is_regular_file(cached, ec)) return false;
    if (ParseCatalogue(ReadFile(cached))) return true;
    Log::Error("MoreApps: the cached catalogue " + cached + " is removed");
    fs::remove(cached, ec);
    return false;
}

void MoreAppsThumb::DropCache() {
    std::error_code ec;
    // Only folders go; files lying directly in the cache folder stay. is_directory follows
    // symbolic links, so the second test is what keeps a link's target from being emptied.
    for (const auto& entry : fs::directory_iterator(localMoreAppsPath, ec))
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) fs::remove_all(entry.path(), ec);
}

engine::Routine MoreAppsThumb::CatalogueRoutine() {
    if (!CatalogueServerSet()) {
        // Set here too, or DisplayRoutine would wait for ever. xmlReady stays false, so the strip
        // is not built.
        readyToDisplay = true;
        co_return;
    }
    // 1. Version check.
    std::shared_ptr<WebRequest> version = WebRequest::Get(OrvPluginConfig::VERSION_URL());
    version->SetMaxBytes(4096);
    co_await version->Send();
    std::string remote;
    if (version->result() != WebResult::Success) {
        PluginManager::Log("Error");
        Log::Info("MoreApps: the version text could not be read (" + version->error() +
                  "); the cached catalogue is used");
    } else {
        remote = version->text();
        const std::string stored = engine::PlayerPrefs::GetString(VERSION_KEY, "0.0");
        PluginManager::Log("versionInfo = " + remote + " currentVersion = " + stored);
        // Any difference counts, a lower number included, since the texts are compared and not
        // ordered. On a first run "0.0" stands in for the stored version, so a remote "1.2" sets
        // versionIncreased. If the version request fails the flag stays false and the cache is
        // tried first.
        if (remote != stored) {
            PluginManager::Log("version not matched - download xml");
            versionIncreased = true;
        }
    }
    // 2. The cached catalogue, unless a new version is out.
    if (!versionIncreased) LoadCachedCatalogue();
    // 3. Download. The old cache goes, and the new version is stored, only once the new
    // catalogue has arrived and reads: a failed or broken download keeps what worked, and the
    // next start tries again.
    if (!xmlReady) {
        std::shared_ptr<WebRequest> xml = WebRequest::Get(OrvPluginConfig::XML_URL());
        xml->SetMaxBytes(MAX_CATALOGUE_BYTES);
        co_await xml->Send();
        if (xml->result() != WebResult::Success) {
            PluginManager::Log("Error");
            Log::Info("MoreApps: the catalogue could not be downloaded (" + xml->error() + ")");
        } else if (ParseCatalogue(xml->text())) {
            // Must run before the save below, because it removes the folder the new catalogue is
            // written to. It also clears the cached icons, so the strip fetches them again for the
            // new version.
            if (versionIncreased) DropCache();
            Utilities::SaveDataInPersistantStorage(
                std::string("MoreApps") + XML_FOLDER + "/" + XML_FILE, xml->data());
            if (versionIncreased) {
                engine::PlayerPrefs::SetString(VERSION_KEY, remote);
                engine::PlayerPrefs::Save();
            }
        }
        if (!xmlReady && versionIncreased && LoadCachedCatalogue())
            Log::Info("MoreApps: the new catalogue is not usable; the cached one stays");
    }
    // 4. Ready, whatever the outcome.
    readyToDisplay = true;
}

// Turns the stored position into an entry by way of the shuffled cycle. Priorities 3 and 1 give a
// cycle of 3, 3, 3, 1 in some order, so the first entry holds three of four positions. The value
// looked up is the priority itself, so among entries with equal priority the first in catalogue
// order is returned.
const XmlContent* MoreAppsThumb::GetXmlContent() {
    if (priorities.empty()) return nullptr;
    int idx = engine::PlayerPrefs::GetInt(INDEX_KEY, 0);
    // OpenWebView raises the index without a bound, and a new catalogue may have a shorter cycle.
    // With four positions, a stored 4 is put back to 0 here, and the preference with it.
    if (idx < 0 || idx >= static_cast<int>(priorities.size())) {
        idx = 0;
        engine::PlayerPrefs::SetInt(INDEX_KEY, 0);
        engine::PlayerPrefs::Save();
    }
    const int32_t want = priorities[size_t(idx)];
    for (const XmlContent& c : xmlContents)
        if (c.priority == want) return &c;
    return nullptr;
}

engine::Node* MoreAppsThumb::ChooseCanvas(engine::Node* tempCanvas) {
    // A canvas passed in is remembered and replaces the earlier one; later calls may then pass
    // null.
    if (tempCanvas != nullptr) canvas = tempCanvas;
    if (!canvas) canvas = PluginManager::FetchCanvas();
    engine::Node* n = canvas.get();
    if (n == nullptr) return nullptr;
    if (auto* c = n->GetComponent<engine::Canvas>())
        c->renderMode = engine::Canvas::RenderMode::ScreenSpaceOverlay;
    return n;
}

void MoreAppsThumb::DisplayMoreAppsThumb(engine::Node* tempCanvas, int sceneBuildIndex) {
    if (ChooseCanvas(tempCanvas) == nullptr) {
        Log::Error("MoreApps: no canvas to show the thumbnail on");
        return;
    }
    buildIndex = sceneBuildIndex;
    displayRoutine_ = Utilities::StartRoutine(DisplayRoutine());
}

engine::Routine MoreAppsThumb::DisplayRoutine() {
    while (!readyToDisplay) {
        PluginManager::Log("readyToDisplay = False");
        co_await engine::NextFrame{};
    }
    if (const XmlContent* entry = GetXmlContent()) {
        std::shared_ptr<WebRequest> pic = WebRequest::GetTexture(entry->buttonDownloadLink);
        pic->SetMaxBytes(MAX_PICTURE_BYTES);
        co_await pic->Send();
        // A request can succeed and still bring something that is no picture, so the texture is
        // tested as well.
        if (pic->result() != WebResult::Success || !pic->texture().valid()) {
            PluginManager::Log("error = " + pic->error());
            Log::Error("MoreApps: the thumbnail picture " + pic->url() + " was not shown: " +
                       (pic->error().empty() ? "not a picture" : pic->error()));
        } else {
            buttonThumbSprite = PictureSprite(pic->texture());
        }
    }
    // Waiting for the catalogue and the picture may take many frames. The canvas may be gone or
    // another scene active by now, so both are checked again before anything is built.
    if (!canvas || engine::Scenes::GetActiveScene().buildIndex != buildIndex) co_return;
    if (!moreAppButton) {
        engine::Node* n = engine::Node::Create("MoreApps", canvas.get());
        n->AddComponent<engine::RectTransform>();
        moreAppButtonImage = n->AddComponent<engine::Image>();
        moreAppButtonComp = n->AddComponent<engine::Button>();
        moreAppButtonComp->targetGraphic = moreAppButtonImage.get();
        moreAppButton = n;
        // The button may have to be built again for a later scene, but the subscription belongs to
        // this object and is made once. A second one would handle each closing twice.
        if (webViewClosedSubscription_ < 0)
            webViewClosedSubscription_ = PluginManager::Instance()->webViewClosed.Add(
                [this](bool s) { OnWebViewClosed(s); });
    }
    ShowThumb();
}

void MoreAppsThumb::ShowThumb() {
    const XmlContent* entry = GetXmlContent();
    if (entry != nullptr) {
        url = entry->buttonClickLink;
        // Read on the main thread; the redirect check runs on the web view's.
        {
            std::lock_guard<std::mutex> lock(targetMutex_);
            storeHosts_ = WebView::WebViewManager::StoreHosts();
            marker_ = engine::Config::GetString("moreApps.markerText");
        }
        // The page is loaded while the thumbnail is being shown; it is displayed later, once the
        // parental dialog has been passed.
        PluginManager::Instance()->webView()->loadWebView(
            url, [this](const std::string& a) { return RedirectCheck(a); },
            [](const std::string&) {});
    }
    // This method runs again after the web view closes. Without clearing, listeners would add up
    // and one tap would advance the cycle several times.
    moreAppButtonComp->onClick.RemoveAllListeners();
    if (buttonThumbSprite && entry != nullptr) {
        moreAppButtonComp->onClick.AddListener([this] { OpenWebView(); });
        moreAppButtonImage->SetEnabled(true);
        moreAppButtonImage->sprite = buttonThumbSprite;
    } else {
        moreAppButtonImage->SetEnabled(false);
    }
    auto* rt = moreAppButton->GetComponent<engine::RectTransform>();
    const std::string align = entry ? entry->align : std::string();
    // Negative values mark "no corner recognised"; zero could not, since (0, 0) is the bottom
    // left.
    engine::Vector2 corner{-1.0f, -1.0f};
    if (align == "bottomright")
        corner = {1.0f, 0.0f};
    else if (align == "topright")
        corner = {1.0f, 1.0f};
    else if (align == "bottomleft")
        corner = {0.0f, 0.0f};
    else if (align == "topleft")
        corner = {0.0f, 1.0f};
    else if (entry != nullptr)
        Log::Error("MoreApps: unknown corner '" + align + "'; the thumbnail stays where it was");
    if (corner.x >= 0.0f) {
        // Anchors and pivot share the corner, so the zero anchoredPosition below puts the picture
        // flush into it.
        rt->anchorMin = rt->anchorMax = rt->pivot = corner;
    }
    rt->anchoredPosition = {0.0f, 0.0f};
    // `scale` is a share of the screen's height. With scale 0.2, a height of 1000 pixels and a
    // canvas factor of 2, the side is 0.2 * 1000 * 0.5 = 100 units.
    const float side = (entry ? entry->scale : 0.0f) * float(engine::Screen::height) *
                       CanvasUnitsPerPixel(canvas.get());
    rt->sizeDelta = {side, side};
}

void MoreAppsThumb::OpenWebView() {
    if (moreAppsButtonClickedHandler.HasSubscribers()) moreAppsButtonClickedHandler.Raise();
    if (moreAppButtonImage) moreAppButtonImage->SetEnabled(false);
    PluginManager::Instance()->ui()->showParentalDialog({3, 8}, {3, 8}, [](bool passed) {
        if (passed) PluginManager::Instance()->webView()->displayWebView();
    });
    // Outside the dialog's callback, so the cycle moves on whatever the answer is, and the next
    // display takes the next position.
    engine::PlayerPrefs::SetInt(INDEX_KEY, engine::PlayerPrefs::GetInt(INDEX_KEY, 0) + 1);
    engine::PlayerPrefs::Save();
}

// Returning the address lets the navigation go on; returning nothing stops it. May run off the
// main thread, so it works on the host list and marker that ShowThumb copied under the lock
// instead of reading the configuration.
std::optional<std::string> MoreAppsThumb::RedirectCheck(const std::string& address) {
    if (address.find("back") != std::string::npos) {
        CloseWebView();
        return std::nullopt;
    }
    {
        std::lock_guard<std::mutex> lock(targetMutex_);
        if (!WebView::WebViewManager::IsStoreLink(address, storeHosts_)) return address;
        targetUrl = address;
        EraseAll(targetUrl, marker_);
    }
    // Raised after targetUrl is written and before the view is closed, so the closing handler
    // finds both in place. The lock is already released here, because that handler takes the same
    // mutex, which is not recursive.
    canShow = true;
    CloseWebView();
    return std::nullopt;
}

void MoreAppsThumb::CloseWebView() {
    PluginManager::Instance()->webView()->closeWebView();
    PluginManager::Instance()->moreAppsClose = true;
}

void MoreAppsThumb::OnWebViewClosed(bool status) {
    if (!status || !CatalogueReachable()) return;
    DisplayMoreAppsThumb(canvas.get(), 0);
    // Reads and clears the flag in one step, so one caught store link leads to one dialog, and a
    // plain closing of the view to none.
    if (canShow.exchange(false)) {
        std::string address;
        {
            std::lock_guard<std::mutex> lock(targetMutex_);
            address = targetUrl;
        }
        Utilities::StartRoutine(StoreRoutine(std::move(address)));
    }
}

// The address is taken by value: the routine outlives its caller's string during the wait. A
// refused check brings the web view back.
engine::Routine MoreAppsThumb::StoreRoutine(std::string address) {
    co_await engine::Seconds{0.05f};
    PluginManager::Instance()->ui()->showParentalDialog({1, 5}, {1, 9}, [address](bool passed) {
        if (passed)
            engine::Application::OpenURL(address);
        else
            PluginManager::Instance()->webView()->displayWebView();
    });
}

// ---- the bottom strip ----

void MoreAppsThumb::DisplayMoreAppsThumbBottom(engine::Node* tempCanvas) {
    if (ChooseCanvas(tempCanvas) == nullptr) {
        Log::Error("MoreApps: no canvas to show the strip on");
        return;
    }
    Utilities::StartRoutine(StripRoutine());
}

engine::Routine MoreAppsThumb::StripRoutine() {
    // Waits for a parsed catalogue and not for readyToDisplay, which is also set when there is
    // none.
    while (!xmlReady)
        co_await engine::NextFrame{};
    // Fill the icon cache. The catalogue's own list is the source; the service's list is rebuilt
    // from it, as far as the pictures could be had.
    ThumbCatalogue again =
        ReadThumbCatalogue(ReadFile(CataloguePath()), OrvPluginConfig::XML_URL());
    // A copy, because the member list is cleared and refilled below. Reading the file again brings
    // back entries that an earlier run of this routine dropped; if it does not read, the list in
    // memory serves.
    std::vector<XmlContentBottom> all = again.ok ? again.xmlContentBottoms : xmlContentBottoms;
    xmlContentBottoms.clear();
    for (const XmlContentBottom& b : all) {
        const std::string name = CacheFileName(b.buttonDownloadLink);
        if (name.empty()) {
            Log::Error("MoreApps: the icon address " + b.buttonDownloadLink +
                       " has no usable file name; skipped");
            continue;
        }
        xmlContentBottoms.push_back(b);
        std::error_code ec;
        // An icon already on disk is used without a request; DropCache is what makes it be fetched
        // anew.
        if (fs::is_regular_file(ThumbsFolder() + "/" + name, ec)) continue;
        std::shared_ptr<WebRequest> pic = WebRequest::Get(b.buttonDownloadLink);
        pic->SetMaxBytes(MAX_PICTURE_BYTES);
        co_await pic->Send();
        int w = 0;
        int h = 0;
        // The bytes must be recognisable as an image before they are stored; otherwise an error
        // page would be cached and taken for the icon on later starts.
        if (pic->result() != WebResult::Success ||
            !engine::ReadImageSize(pic->data().data(), pic->data().size(), w, h)) {
            const std::string why = pic->error().empty() ? "not a picture" : pic->error();
            PluginManager::Log("error = " + why);
            Log::Error("MoreApps: the icon " + pic->url() + " was not cached: " + why);
            // The entry was added before its download, so it is taken back. The loop then stops:
            // the strip makes do with the entries gathered so far.
            xmlContentBottoms.pop_back();
            break;
        }
        Utilities::SaveDataInPersistantStorage(std::string("MoreApps") + THUMBS_FOLDER + "/" + name,
                                               pic->data());
    }
    if (xmlContentBottoms.empty() || engine::Scenes::GetActiveScene().buildIndex != 0) co_return;

    // Three different entries (fewer when the catalogue has fewer).
    const int count = static_cast<int>(xmlContentBottoms.size());
    std::vector<int> picked;
    // Draws until the indices are distinct. The goal never exceeds `count`, so it can be reached:
    // with two entries both are picked, in random order.
    while (static_cast<int>(picked.size()) < std::min(count, 3)) {
        const int i = PromoRandom().Range(0, count);
        if (std::find(picked.begin(), picked.end(), i) == picked.end()) picked.push_back(i);
    }
    std::vector<engine::Sprite*> icons;
    std::vector<std::string> links;
    for (int i : picked) {
        const XmlContentBottom& b = xmlContentBottoms[size_t(i)];
        links.push_back(b.buttonClickLink);
        const std::string file = ThumbsFolder() + "/" + CacheFileName(b.buttonDownloadLink);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            // A null keeps icons and links the same length, as BuildStrip pairs them by index.
            icons.push_back(nullptr);
            continue;
        }
        std::shared_ptr<WebRequest> pic = WebRequest::GetTexture(Utilities::FileUrl(file));
        co_await pic->Send();
        if (pic->result() != WebResult::Success || !pic->texture().valid()) {
            PluginManager::Log("error = " + pic->error());
            Log::Error("MoreApps: the cached icon " + file +
                       " does not read; the strip stays hidden");
            co_return;
        }
        icons.push_back(PictureSprite(pic->texture()));
    }
    if (!canvas) co_return;
    BuildStrip(icons, links);
}

void MoreAppsThumb::BuildStrip(const std::vector<engine::Sprite*>& icons,
                               const std::vector<std::string>& links) {
    const float perPixel = CanvasUnitsPerPixel(canvas.get());
    // The strip follows the width of the screen, but never grows taller than a strip band at
    // the bottom of the screen: on a wide screen it would reach up over the play button.
    const float w =
        std::min(float(engine::Screen::width) * perPixel,
                 STRIP_MAX_HEIGHT * float(engine::Screen::height) * perPixel * 3.0f / 0.25f);
    engine::Node* bg = engine::Node::Create("Background", canvas.get());
    // Kept inactive until the buttons are in place, so that no half-built strip appears.
    bg->SetActive(false);
    auto* rt = bg->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.0f};
    rt->anchoredPosition = {0.0f, 10.0f};
    // On a 1920 by 1080 screen at one unit per pixel, w is min(1920, 0.12 * 1080 * 3 / 0.25) =
    // 1555.2. The panel is then about 544 wide and 129.6 high, exactly 0.12 of the screen's
    // height.
    rt->sizeDelta = {0.35f * w, 0.25f * w / 3.0f};
    auto* panel = bg->AddComponent<engine::Image>();
    panel->sprite = engine::Sprite::Load("Art/UI/panel_moreApps");
    panel->color = engine::Color{1.0f, 1.0f, 1.0f, 0.5f};
    auto* row = bg->AddComponent<engine::HorizontalLayoutGroup>();
    row->childAlignment = engine::TextAlign::MiddleCenter;
    // The same margin all round, so the icons sit in the middle of the panel.
    const int margin = int(w * 0.3f / 40.0f);
    // The margin is cut to a whole number, and the spacing below is cut the same way so that they
    // match: w = 1555.2 gives 11.664, hence 11 for both.
    row->padding = {margin, margin, margin, margin};
    row->spacing = float(int(w * 0.3f / 40.0f));
    for (size_t j = 0; j < links.size(); ++j) {
        engine::Node* n = engine::Node::Create("MoreAppsBottom_" + std::to_string(j), bg);
        n->AddComponent<engine::RectTransform>();
        auto* button = n->AddComponent<engine::Button>();
        // The link is copied into the listener, since `links` belongs to the routine and is gone
        // when a tap comes.
        button->onClick.AddListener([link = links[j]] {
            PluginManager::Instance()->ui()->showParentalDialog(
                {1, 5}, {1, 9}, [link](bool passed) {
                    if (passed) engine::Application::OpenURL(link);
                });
        });
        if (icons[j] != nullptr) {
            auto* img = n->AddComponent<engine::Image>();
            img->sprite = icons[j];
            img->preserveAspect = true;
            button->targetGraphic = img;
        }
    }
    bg->SetActive(true);
}

// ---- the handler component ----

bool CatalogueReachable() {
    // A kiosk shows no promotion: everything in it leads out of the game.
    if (engine::Application::kioskMode()) return false;
    // rfind with position 0 tests the start of the address alone, so "file:" further inside it
    // does not count.
    return Online() || OrvPluginConfig::XML_URL().rfind("file:", 0) == 0;
}

bool MoreAppsHandler::IsInternetOn() {
    return Online();
}

void MoreAppsHandler::Start() {
    if (!CatalogueReachable()) return;
    // The component's own node is passed as the canvas, and 0 as the scene in which the thumbnail
    // may appear.
    if (auto* thumb = PluginManager::Instance()->moreAppsThumb())
        thumb->DisplayMoreAppsThumb(node(), 0);
}

void MoreAppsBottomHandler::Start() {
    if (!CatalogueReachable()) return;
    if (auto* thumb = PluginManager::Instance()->moreAppsThumb())
        thumb->DisplayMoreAppsThumbBottom(node());
}

}  // namespace OrvPlugin::MoreApps

ENGINE_REGISTER_COMPONENT(OrvPlugin::MoreApps::MoreAppsHandler, "MoreAppsHandler")
ENGINE_REGISTER_COMPONENT(OrvPlugin::MoreApps::MoreAppsBottomHandler, "MoreAppsBottomHandler")
