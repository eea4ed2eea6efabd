#include "platform/ads/VastSdk.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/web/WebRequest.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/TrackerPool.h"
#include "platform/ads/VastReader.h"

namespace platform::ads {

namespace fs = std::filesystem;

struct VastLoad {
    enum class Stage { Document, Creative, Loaded, Showing };
    int id = 0;
    engine::AdFormat format = engine::AdFormat::Interstitial;
    Stage stage = Stage::Document;
    long pick = 0;  // which advert of the first document (house adverts take turns)
    int wrappers = 0;
    bool fromServer = false;  // some document of the chain came over the network
    std::set<std::string> visited;
    std::string url;  // of the document or creative being fetched
    std::shared_ptr<engine::WebRequest> request;
    std::vector<std::string> errorTrackers;
    AdShowing showing;
    engine::Ref<AdOverlay> overlay;
};

namespace {

const char* FormatName(engine::AdFormat f) {
    return f == engine::AdFormat::Rewarded ? "rewarded" : "interstitial";
}

std::string PercentEncode(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

/// "file:Resources/Ads/house.xml" (relative to the data folder) → "file:///…/data/Resources/…".
std::string AbsoluteFileUrl(const std::string& url) {
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) return url;
    return "file://" +
           (fs::absolute(engine::Application::dataPath()) / rest).lexically_normal().string();
}

/// `ref` as found in a document at `base`: absolute addresses stay; a relative one is taken
/// beside a local document only (servers must give absolute addresses). Empty when refused.
std::string Resolve(const std::string& base, const std::string& ref) {
    if (!UrlScheme(ref).empty()) return ref;
    if (UrlScheme(base) != "file" || !engine::IsSafeRelativePath(ref)) return {};
    const size_t slash = base.rfind('/');
    return slash == std::string::npos ? std::string{} : base.substr(0, slash + 1) + ref;
}

/// A `file:` address inside data/Resources → its resource path without extension ("Ads/x").
bool LocalPicture(const std::string& fileUrl, std::string& resource, std::string& file) {
    std::string path = fileUrl.substr(7);
    const fs::path real = fs::weakly_canonical(path);
    const fs::path root = fs::weakly_canonical(engine::Resources::ResourcesRoot());
    const fs::path rel = real.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return false;
    const std::string ext = rel.extension().string();
    if (ext != ".svg" && ext != ".png") return false;
    resource = (rel.parent_path() / rel.stem()).generic_string();
    auto found = engine::Resources::ResolveFile(resource, {ext});
    if (!found) return false;
    file = *found;
    return true;
}

bool IsPictureType(const std::string& type, bool local) {
    return type == "image/png" || type == "image/jpeg" || type == "image/gif" ||
           (local && type == "image/svg+xml");
}

}  // namespace

VastSdkSettings VastSdkSettings::FromConfig() {
    VastSdkSettings s;
    s.serverUrl = engine::Config::GetString("ads.serverUrl");
    s.timeoutSeconds = engine::Config::GetNumber("ads.timeoutSeconds", s.timeoutSeconds);
    if (!(s.timeoutSeconds > 0.0) || s.timeoutSeconds > 120.0) s.timeoutSeconds = 8.0;
    return s;
}

VastSdk::VastSdk(VastSdkSettings settings)
    : settings_(std::move(settings)),
      trackers_(std::make_shared<TrackerPool>()),
      alive_(std::make_shared<bool>(true)) {}

VastSdk::~VastSdk() {
    *alive_ = false;
    for (auto& [id, load] : loads_)
        if (load->overlay) load->overlay->Release();
}

void VastSdk::Initialize(std::function<void()> done) {
    // Nothing to set up: no account, no identifier, no consent string to fetch.
    if (done) done();
}

void VastSdk::EnsurePump() {
    if (pumpGeneration_ == engine::Engine::Generation()) return;
    pumpGeneration_ = engine::Engine::Generation();
    std::weak_ptr<bool> alive = alive_;
    engine::Engine::Instance().AddPreUpdateHook([this, alive] {
        auto a = alive.lock();
        if (a && *a) Step();
    });
}

std::string VastSdk::RequestUrl(engine::AdFormat format, const std::string& unitId,
                                const engine::AdRequest& request) const {
    const std::string& server = settings_.serverUrl;
    if (UrlScheme(server) == "file") return AbsoluteFileUrl(server);
    // The child-directed flags go on every request, whatever the caller asked; nothing that
    // could identify the device or the child is ever added.
    std::string url = server + (server.find('?') == std::string::npos ? "?" : "&");
    url += "coppa=1&tfcd=1&npa=1&max_ad_content_rating=G";
    url += std::string("&format=") + FormatName(format) + "&unit=" + PercentEncode(unitId);
    for (const auto& [key, value] : request.extras) {
        if (key == "coppa" || key == "tfcd" || key == "npa" || key == "max_ad_content_rating" ||
            key == "format" || key == "unit")
            continue;
        url += "&" + PercentEncode(key) + "=" + PercentEncode(value);
    }
    return url;
}

void VastSdk::Load(int adId, engine::AdFormat format, const std::string& unitId,
                   const engine::AdRequest& request,
                   std::shared_ptr<engine::IAdListener> listener) {
    EnsurePump();
    auto load = std::make_unique<VastLoad>();
    load->id = adId;
    load->format = format;
    load->pick = chainsStarted_++;
    load->showing.format = format;
    load->showing.listener = std::move(listener);
    load->showing.trackers = trackers_;
    VastLoad& l = *load;
    loads_[adId] = std::move(load);
    const std::string scheme = UrlScheme(settings_.serverUrl);
    if (scheme != "http" && scheme != "https" && scheme != "file")
        return Fail(l, 0, "no ad server set (ads.serverUrl: http, https or file address)");
    Fetch(l, RequestUrl(format, unitId, request));
}

void VastSdk::Fetch(VastLoad& load, const std::string& url) {
    load.url = url;
    fetched_.push_back(url);
    load.request = load.stage == VastLoad::Stage::Document ? engine::WebRequest::Get(url)
                                                           : engine::WebRequest::GetTexture(url);
    load.request->SetTimeout(settings_.timeoutSeconds);
    // One byte over the document limit, so the reader can tell "too large" from "malformed".
    load.request->SetMaxBytes(load.stage == VastLoad::Stage::Document
                                  ? VastReader::MAX_DOCUMENT_BYTES + 1
                                  : settings_.maxCreativeBytes);
    load.request->Send();
}

void VastSdk::Step() {
    std::vector<int> ready;
    for (auto& [id, load] : loads_)
        if (load->request && load->request->isDone()) ready.push_back(id);
    for (int id : ready) {
        auto it = loads_.find(id);
        if (it == loads_.end()) continue;
        VastLoad& load = *it->second;
        if (load.stage == VastLoad::Stage::Document)
            OnDocument(load);
        else
            OnCreative(load);
    }
}

void VastSdk::Fail(VastLoad& load, int vastCode, const std::string& message) {
    if (vastCode != 0) trackers_->Fire(load.errorTrackers, vastCode);
    auto listener = load.showing.listener;
    loads_.erase(load.id);
    listener->FailedToLoad(message);
}

void VastSdk::OnDocument(VastLoad& load) {
    auto request = std::move(load.request);
    const std::string url = load.url;
    if (UrlScheme(url) != "file") load.fromServer = true;
    if (request->result() != engine::WebResult::Success) {
        if (request->error() == "response too large")
            return Fail(load, VAST_XML_PARSE,
                        "VAST answer too large (over " +
                            std::to_string(VastReader::MAX_DOCUMENT_BYTES) + " bytes) from " + url);
        return Fail(load, load.wrappers > 0 ? VAST_WRAPPER_TIMEOUT : 0,
                    "VAST request failed (" + request->error() + ") for " + url);
    }
    VastDocument doc;
    std::string error;
    int code = 0;
    const std::string text = request->text();
    if (!VastReader::Read(text, doc, error, code)) return Fail(load, code, error + " from " + url);
    if (doc.ads.empty()) {
        load.errorTrackers.insert(load.errorTrackers.end(), doc.errors.begin(), doc.errors.end());
        return Fail(load, VAST_NO_ADS_AFTER_WRAPPER, "no advert in the VAST answer from " + url);
    }
    // The first document may hold several adverts (the house file does): they take turns.
    const VastAd& ad =
        doc.ads[load.wrappers == 0 ? static_cast<size_t>(load.pick) % doc.ads.size() : 0];
    load.errorTrackers.insert(load.errorTrackers.end(), ad.errors.begin(), ad.errors.end());
    AdShowing& s = load.showing;
    s.impressions.insert(s.impressions.end(), ad.impressions.begin(), ad.impressions.end());
    for (const auto& [event, urls] : ad.tracking)
        s.tracking[event].insert(s.tracking[event].end(), urls.begin(), urls.end());

    if (ad.wrapper) {
        if (load.wrappers >= MAX_WRAPPER_DEPTH)
            return Fail(load, VAST_WRAPPER_LIMIT,
                        "VAST wrapper chain deeper than " + std::to_string(MAX_WRAPPER_DEPTH) +
                            " at " + url);
        load.visited.insert(url);
        const std::string next = Resolve(url, ad.adTagUri);
        const std::string scheme = UrlScheme(next);
        const bool allowed =
            scheme == "http" || scheme == "https" || (scheme == "file" && !load.fromServer);
        if (!allowed)
            return Fail(load, VAST_WRAPPER,
                        "VAST wrapper points at a refused address (" +
                            (scheme.empty() ? std::string("relative") : scheme) + ") from " + url);
        const std::string nextUrl = scheme == "file" ? AbsoluteFileUrl(next) : next;
        if (load.visited.count(nextUrl))
            return Fail(load, VAST_WRAPPER, "VAST wrapper loop: " + nextUrl + " asked for twice");
        ++load.wrappers;
        return Fetch(load, nextUrl);
    }

    // The inline advert: a picture we can show, from where the chain allows.
    const bool local = !load.fromServer;
    std::string refused;
    for (const VastMediaFile& m : ad.mediaFiles) {
        if (!IsPictureType(m.type, local)) continue;
        const std::string media = Resolve(url, m.url);
        const std::string scheme = UrlScheme(media);
        const bool ok = scheme == "http" || scheme == "https" || (local && scheme == "file");
        if (!ok) {
            refused = scheme.empty() ? std::string("relative") : scheme;
            continue;
        }
        s.title = ad.title;
        s.durationSeconds = ad.durationSeconds;
        s.skipOffsetSeconds = ad.skipOffsetSeconds;
        s.width = m.width;
        s.height = m.height;
        if (scheme == "file") {
            std::string resource, file;
            if (!LocalPicture(AbsoluteFileUrl(media), resource, file))
                return Fail(load, VAST_FILE_NOT_FOUND,
                            "house advert picture missing or outside data/Resources: " + media);
            int w = 0, h = 0;
            if (!engine::Sprite::ReadPictureSize(file, w, h))
                return Fail(load, VAST_FILE_NOT_FOUND, "house advert picture unreadable: " + file);
            s.picture = resource;
            s.width = w;
            s.height = h;
            load.stage = VastLoad::Stage::Loaded;
            load.showing.listener->Loaded();
            return;
        }
        load.stage = VastLoad::Stage::Creative;
        return Fetch(load, media);
    }
    if (!refused.empty())
        return Fail(load, VAST_NO_SUPPORTED_MEDIA,
                    "VAST creative address refused (" + refused + ") from " + url);
    return Fail(
        load, VAST_NO_SUPPORTED_MEDIA,
        "no creative we can show (PNG, JPEG or GIF picture) in the VAST answer from " + url);
}

void VastSdk::OnCreative(VastLoad& load) {
    auto request = std::move(load.request);
    if (request->result() != engine::WebResult::Success || !request->texture().valid())
        return Fail(
            load, VAST_FILE_NOT_FOUND,
            "advert creative could not be fetched (" + request->error() + ") from " + load.url);
    load.showing.picture = request->texture().imageFile;
    load.showing.width = request->texture().width;
    load.showing.height = request->texture().height;
    load.stage = VastLoad::Stage::Loaded;
    load.showing.listener->Loaded();
}

void VastSdk::Show(int adId) {
    auto it = loads_.find(adId);
    if (it == loads_.end() || it->second->stage != VastLoad::Stage::Loaded) {
        if (it != loads_.end()) it->second->showing.listener->FailedToShow("advert not loaded");
        return;
    }
    VastLoad& load = *it->second;
    std::string error;
    AdShowing showing = load.showing;
    AdOverlay* overlay = AdOverlay::Open(std::move(showing), error);
    if (overlay == nullptr) {
        auto listener = load.showing.listener;
        loads_.erase(it);
        listener->FailedToShow(error);
        return;
    }
    load.stage = VastLoad::Stage::Showing;
    load.overlay = overlay;
}

void VastSdk::Release(int adId) {
    auto it = loads_.find(adId);
    if (it == loads_.end()) return;
    if (it->second->overlay) it->second->overlay->Release();
    loads_.erase(it);  // dropping a request in flight aborts it
}

}  // namespace platform::ads
