/*
 * Loads and shows adverts described by VAST documents, keeping one VastLoad per advert id in
 * `loads_`. Loads advance from the engine's pre-update hook: Step finds finished requests and
 * decoders and hands each to the handler of its stage, which follows a wrapper, starts the next
 * fetch, reports success or ends the load through Fail. Trackers gathered along the wrapper chain
 * stay with the load and go to the overlay on Show. Listener calls come last in the methods here,
 * since a listener that calls Release destroys the load they were working on.
 */
#include "platform/ads/VastSdk.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/TrackerPool.h"
#include "platform/ads/VastReader.h"

namespace platform::ads {

namespace fs = std::filesystem;

// The state of one advert from Load until it is erased from `loads_`. The Document stage repeats
// for every wrapper followed; then comes Creative for a fetched picture, or Video and
// VideoDecoding for a fetched video. Local files skip the fetching stages. Erasing the entry lets
// go of the request and the stream and removes the downloaded video.
struct VastLoad {
    enum class Stage { Document, Creative, Video, VideoDecoding, Loaded, Showing };
    struct Candidate {
        std::string url;  // absolute
        bool video = false;
    };
    int id = 0;
    engine::AdFormat format = engine::AdFormat::Interstitial;
    Stage stage = Stage::Document;
    long pick = 0;  // which advert of the first document (house adverts take turns)
    int wrappers = 0;
    bool fromServer = false;  // some document of the chain came over the network
    // Addresses of the wrapper documents followed so far, in the form they were fetched, so a loop
    // shows up by plain comparison.
    std::set<std::string> visited;
    std::string url;  // of the document or creative being fetched
    std::shared_ptr<engine::WebRequest> request;
    std::vector<std::string> errorTrackers;
    std::vector<Candidate> candidates;  // media files not tried yet, best first
    std::string lastError;              // why the last one tried was not usable
    AdShowing showing;
    engine::Ref<AdOverlay> overlay;
    std::string downloadedVideo;  // removed with the load (a decoder still reading keeps it open)

    ~VastLoad() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        if (!downloadedVideo.empty()) fs::remove(downloadedVideo, ec);
    }
};

namespace {

const char* FormatName(engine::AdFormat f) {
    return f == engine::AdFormat::Rewarded ? "rewarded" : "interstitial";
}

std::string PercentEncode(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep both table indexes within 0 to 15 for non-ASCII text too: a space
    // becomes "%20", and the bytes C3 A9 become "%C3%A9".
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
    // Drops the five characters of "file:"; what then still starts with "//" is already absolute.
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
    // Everything up to the last slash is kept: "a.png" named in ".../Ads/house.xml" becomes
    // ".../Ads/a.png".
    const size_t slash = base.rfind('/');
    return slash == std::string::npos ? std::string{} : base.substr(0, slash + 1) + ref;
}

/// `path` relative to data/Resources (links resolved); false when it lies outside.
bool InsideResources(const std::string& path, fs::path& rel) {
    // Both sides are made canonical first, so a link or ".." within the path cannot hide where it
    // leads. A path outside comes back starting with "..", and one that cannot be related to the
    // root comes back empty.
    rel = fs::weakly_canonical(path).lexically_relative(
        fs::weakly_canonical(engine::Resources::ResourcesRoot()));
    return !rel.empty() && *rel.begin() != "..";
}

/// A `file:` address inside data/Resources → its resource path without extension ("Ads/x").
bool LocalPicture(const std::string& fileUrl, std::string& resource, std::string& file) {
    fs::path rel;
    if (!InsideResources(fileUrl.substr(7), rel)) return false;
    const std::string ext = rel.extension().string();
    if (ext != ".svg" && ext != ".png") return false;
    resource = (rel.parent_path() / rel.stem()).generic_string();
    // The resource name no longer carries its extension, so the one from the address is the only
    // one offered to the lookup.
    auto found = engine::Resources::ResolveFile(resource, {ext});
    if (!found) return false;
    file = *found;
    return true;
}

constexpr int VIDEO_MAX_WIDTH = 1280, VIDEO_MAX_HEIGHT = 720;

/// WebM/Matroska (EBML header) or MP4 (an "ftyp" box first), by the file's first bytes.
bool IsWebmOrMp4(const std::string& file, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[12] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() < static_cast<std::streamsize>(sizeof head)) {
        why = "too short to be a video";
        return false;
    }
    const bool webm = head[0] == 0x1A && head[1] == 0x45 && head[2] == 0xDF && head[3] == 0xA3;
    // An MP4 box starts with a four-byte size, so its type sits in bytes 4 to 7.
    const bool mp4 = head[4] == 'f' && head[5] == 't' && head[6] == 'y' && head[7] == 'p';
    if (!webm && !mp4) why = "neither WebM nor MP4";
    return webm || mp4;
}

bool IsVideoType(const std::string& type) {
    return type == "video/webm" || type == "video/mp4";
}

bool IsPictureType(const std::string& type, bool local) {
    // SVG counts as a picture only while the whole chain of documents is local.
    return type == "image/png" || type == "image/jpeg" || type == "image/gif" ||
           (local && type == "image/svg+xml");
}

}  // namespace

VastSdkSettings VastSdkSettings::FromConfig() {
    VastSdkSettings s;
    s.serverUrl = engine::Config::GetString("ads.serverUrl");
    s.timeoutSeconds = engine::Config::GetNumber("ads.timeoutSeconds", s.timeoutSeconds);
    // The negated comparison catches NaN along with zero and negative values. Anything out of
    // range falls back to 8 seconds, not to the nearest limit.
    if (!(s.timeoutSeconds > 0.0) || s.timeoutSeconds > 120.0) s.timeoutSeconds = 8.0;
    return s;
}

VastSdk::VastSdk(VastSdkSettings settings)
    : settings_(std::move(settings)),
      trackers_(std::make_shared<TrackerPool>()),
      alive_(std::make_shared<bool>(true)) {}

// The engine's hook may outlive this object, and clearing the flag makes it do nothing. Overlays
// still on screen are then taken off without a report to their listeners.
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
    // One hook per engine generation: a second one in the same generation would run Step twice per
    // update, and a new generation needs its own.
    if (pumpGeneration_ == engine::Engine::Generation()) return;
    pumpGeneration_ = engine::Engine::Generation();
    // The hook captures a bare `this`, so it first asks through a weak pointer whether the object
    // is still there.
    std::weak_ptr<bool> alive = alive_;
    engine::Engine::Instance().AddPreUpdateHook([this, alive] {
        auto a = alive.lock();
        if (a && *a) Step();
    });
}

std::string VastSdk::RequestUrl(engine::AdFormat format, const std::string& unitId,
                                const engine::AdRequest& request) const {
    const std::string& server = settings_.serverUrl;
    // A local document gets no query, so format, unit and extras have no effect on it.
    if (UrlScheme(server) == "file") return AbsoluteFileUrl(server);
    // The child-directed flags go on every request, whatever the caller asked; nothing that
    // could identify the device or the child is ever added.
    std::string url = server + (server.find('?') == std::string::npos ? "?" : "&");
    url += "coppa=1&tfcd=1&npa=1&max_ad_content_rating=G";
    url += std::string("&format=") + FormatName(format) + "&unit=" + PercentEncode(unitId);
    // Names already set above are skipped, so the caller's extras cannot repeat them with another
    // value. The rest are encoded on both sides of the equals sign.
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
    // Loads are numbered in the order they start, to choose among several adverts in the first
    // document: with three adverts, loads 3, 4, 5 and 6 take entries 0, 1, 2 and 0.
    load->pick = chainsStarted_++;
    load->showing.format = format;
    load->showing.listener = std::move(listener);
    load->showing.trackers = trackers_;
    // The reference stays good after the move below, because moving the unique_ptr does not move
    // the VastLoad it owns.
    VastLoad& l = *load;
    loads_[adId] = std::move(load);
    const std::string scheme = UrlScheme(settings_.serverUrl);
    // The listener hears of this failure before Load returns.
    if (scheme != "http" && scheme != "https" && scheme != "file")
        return Fail(l, 0, "no ad server set (ads.serverUrl: http, https or file address)");
    Fetch(l, RequestUrl(format, unitId, request));
}

// `stage` must be set before the call, since it selects both the kind of request and the byte
// limit. The new request replaces the one held by the load.
void VastSdk::Fetch(VastLoad& load, const std::string& url) {
    load.url = url;
    fetched_.push_back(url);
    load.request = load.stage == VastLoad::Stage::Creative ? engine::WebRequest::GetTexture(url)
                                                           : engine::WebRequest::Get(url);
    load.request->SetTimeout(settings_.timeoutSeconds);
    // One byte over the document limit, so the reader can tell "too large" from "malformed".
    load.request->SetMaxBytes(load.stage == VastLoad::Stage::Document
                                  ? VastReader::MAX_DOCUMENT_BYTES + 1
                              : load.stage == VastLoad::Stage::Video ? settings_.maxVideoBytes
                                                                     : settings_.maxCreativeBytes);
    load.request->Send();
}

void VastSdk::Step() {
    // Ids are collected first and looked up again below, because handlers erase loads and
    // listeners may add or release some; walking the map meanwhile could leave the iterator dead.
    std::vector<int> ready;
    if (engine::VideoPlayer::reproducible())
        for (auto& [id, load] : loads_)
            if (load->stage == VastLoad::Stage::VideoDecoding) load->showing.video->WaitFor(0.0);
    for (auto& [id, load] : loads_)
        if ((load->request && load->request->isDone()) ||
            (load->stage == VastLoad::Stage::VideoDecoding &&
             load->showing.video->state() != engine::IVideoStream::State::Preparing))
            ready.push_back(id);
    for (int id : ready) {
        auto it = loads_.find(id);
        if (it == loads_.end()) continue;
        VastLoad& load = *it->second;
        // After the tests for VideoDecoding and Document, what is left is a finished Creative or
        // Video download.
        if (load.stage == VastLoad::Stage::VideoDecoding)
            OnVideoDecoding(load);
        else if (load.stage == VastLoad::Stage::Document)
            OnDocument(load);
        else
            OnCreative(load);
    }
}

// Destroys the load, so `load` is a dangling reference afterwards and a caller must return at
// once. Code 0 stands for a failure that no tracker is told about.
void VastSdk::Fail(VastLoad& load, int vastCode, std::string message) {
    // By value: the message may live in the load, which goes first.
    if (vastCode != 0) trackers_->Fire(load.errorTrackers, vastCode);
    // The copy keeps the listener alive once the load is gone. Erasing before the call matters as
    // well: a listener that at once starts a new load under the same id would otherwise have it
    // wiped out.
    auto listener = load.showing.listener;
    loads_.erase(load.id);
    listener->FailedToLoad(message);
}

void VastSdk::OnDocument(VastLoad& load) {
    // Taking the request out keeps Step from handling it twice and leaves the place free for the
    // next Fetch.
    auto request = std::move(load.request);
    const std::string url = load.url;
    // Never set back: after one document from the network, the rest of the chain may no longer
    // name local files.
    if (UrlScheme(url) != "file") load.fromServer = true;
    if (request->result() != engine::WebResult::Success) {
        if (request->error() == "response too large")
            return Fail(load, VAST_XML_PARSE,
                        "VAST answer too large (over " +
                            std::to_string(VastReader::MAX_DOCUMENT_BYTES) + " bytes) from " + url);
        // When the first document fails no trackers have been gathered yet, hence code 0; a later
        // failure is told to those of the wrappers before it.
        return Fail(load, load.wrappers > 0 ? VAST_WRAPPER_TIMEOUT : 0,
                    "VAST request failed (" + request->error() + ") for " + url);
    }
    VastDocument doc;
    std::string error;
    int code = 0;
    const std::string text = request->text();
    if (!VastReader::Read(text, doc, error, code)) return Fail(load, code, error + " from " + url);
    // The document's own error trackers are used only when it holds no advert. They join those of
    // the wrappers that led here.
    if (doc.ads.empty()) {
        load.errorTrackers.insert(load.errorTrackers.end(), doc.errors.begin(), doc.errors.end());
        return Fail(load, VAST_NO_ADS_AFTER_WRAPPER, "no advert in the VAST answer from " + url);
    }
    // The first document may hold several adverts (the house file does): they take turns.
    const VastAd& ad =
        doc.ads[load.wrappers == 0 ? static_cast<size_t>(load.pick) % doc.ads.size() : 0];
    load.errorTrackers.insert(load.errorTrackers.end(), ad.errors.begin(), ad.errors.end());
    AdShowing& s = load.showing;
    // Lists are appended to, not replaced, so the trackers of every wrapper are kept beside those
    // of the inline advert. An event named at two levels ends up with one joint list.
    s.impressions.insert(s.impressions.end(), ad.impressions.begin(), ad.impressions.end());
    for (const auto& [event, urls] : ad.tracking)
        s.tracking[event].insert(s.tracking[event].end(), urls.begin(), urls.end());

    if (ad.wrapper) {
        // `wrappers` counts those already followed, so MAX_WRAPPER_DEPTH of them are accepted and
        // the next one fails.
        if (load.wrappers >= MAX_WRAPPER_DEPTH)
            return Fail(load, VAST_WRAPPER_LIMIT,
                        "VAST wrapper chain deeper than " + std::to_string(MAX_WRAPPER_DEPTH) +
                            " at " + url);
        // The current address goes in before the comparison below, so a wrapper that points at
        // itself is caught.
        load.visited.insert(url);
        const std::string next = Resolve(url, ad.adTagUri);
        const std::string scheme = UrlScheme(next);
        const bool allowed =
            scheme == "http" || scheme == "https" || (scheme == "file" && !load.fromServer);
        if (!allowed)
            return Fail(load, VAST_WRAPPER,
                        "VAST wrapper points at a refused address (" +
                            (scheme.empty() ? std::string("relative") : scheme) + ") from " + url);
        // Made absolute so that it can match the addresses already visited.
        const std::string nextUrl = scheme == "file" ? AbsoluteFileUrl(next) : next;
        if (load.visited.count(nextUrl))
            return Fail(load, VAST_WRAPPER, "VAST wrapper loop: " + nextUrl + " asked for twice");
        ++load.wrappers;
        // The stage is still Document, so the answer comes back to this method.
        return Fetch(load, nextUrl);
    }

    // The inline advert: a video or picture we can show, from where the chain allows.
    const bool local = !load.fromServer;
    s.title = ad.title;
    s.durationSeconds = ad.durationSeconds;
    s.skipOffsetSeconds = ad.skipOffsetSeconds;
    load.candidates.clear();
    for (int pass = 0; pass < 2; ++pass)  // videos first, then pictures
        for (const VastMediaFile& m : ad.mediaFiles) {
            const bool video = IsVideoType(m.type);
            // Each pass keeps document order. Entries of other types are passed over before their
            // address is looked at, so a refused address there does not end the load.
            if (pass == 0 ? !video : !IsPictureType(m.type, local)) continue;
            const std::string media = Resolve(url, m.url);
            const std::string scheme = UrlScheme(media);
            const bool ok = scheme == "http" || scheme == "https" || (local && scheme == "file");
            // A document that points at a local file, inline data or script is refused whole.
            if (!ok)
                return Fail(load, VAST_NO_SUPPORTED_MEDIA,
                            "VAST creative address refused (" +
                                (scheme.empty() ? std::string("relative") : scheme) + ") from " +
                                url);
            load.candidates.push_back({scheme == "file" ? AbsoluteFileUrl(media) : media, video});
        }
    // Stands as the reason when the list stays empty; a candidate that proves unusable puts its
    // own in place.
    load.lastError =
        "no creative we can show (WebM or MP4 video, PNG, JPEG or GIF picture) in "
        "the VAST answer from " +
        url;
    NextCandidate(load);
}

// Goes through the list until one candidate is ready or has work pending, and is called again when
// that work yields nothing usable. An unusable local file goes round the loop, while a remote
// address leaves it and returns through Step. Once the list is used up, the last reason is
// reported.
void VastSdk::NextCandidate(VastLoad& load) {
    AdShowing& s = load.showing;
    while (!load.candidates.empty()) {
        // A copy, because the erase below would leave a reference dangling.
        const VastLoad::Candidate c = load.candidates.front();
        load.candidates.erase(load.candidates.begin());
        if (UrlScheme(c.url) != "file") {
            load.stage = c.video ? VastLoad::Stage::Video : VastLoad::Stage::Creative;
            return Fetch(load, c.url);
        }
        if (c.video) {
            const std::string file = c.url.substr(7);
            fs::path rel;
            if (!InsideResources(file, rel)) {
                load.lastError = "house advert video outside data/Resources: " + c.url;
                continue;
            }
            // Success means only that decoding has begun; OnVideoDecoding reports Loaded later.
            if (StartVideo(load, file)) return;
            continue;
        }
        std::string resource, file;
        if (!LocalPicture(c.url, resource, file)) {
            load.lastError = "house advert picture missing or outside data/Resources: " + c.url;
            continue;
        }
        int w = 0, h = 0;
        if (!engine::Sprite::ReadPictureSize(file, w, h)) {
            load.lastError = "house advert picture unreadable: " + file;
            continue;
        }
        s.picture = resource;
        s.width = w;
        s.height = h;
        load.stage = VastLoad::Stage::Loaded;
        return s.listener->Loaded();
    }
    Fail(load, VAST_NO_SUPPORTED_MEDIA, load.lastError);
}

// On false `lastError` is set while stage and stream are untouched, so the caller can go on to the
// next candidate.
bool VastSdk::StartVideo(VastLoad& load, const std::string& file) {
    engine::IVideoDecoder* decoder = engine::VideoPlayer::decoder();
    if (decoder == nullptr) {
        load.lastError = "no video decoder installed for " + file;
        return false;
    }
    // The file came from outside: only the two containers adverts use reach the decoder, so
    // nothing else (a playlist naming other files, say) is ever opened.
    std::string why;
    if (!IsWebmOrMp4(file, why)) {
        load.lastError = "advert video " + load.url + " refused: " + why;
        return false;
    }
    const std::string sounds = fs::path(file).parent_path().string();
    auto stream = decoder->Open(file, false, VIDEO_MAX_WIDTH, VIDEO_MAX_HEIGHT, sounds);
    if (!stream) {
        load.lastError = "advert video " + file + ": the decoder refused it";
        return false;
    }
    load.showing.video = std::move(stream);
    load.stage = VastLoad::Stage::VideoDecoding;
    return true;
}

void VastSdk::OnCreative(VastLoad& load) {
    auto request = std::move(load.request);
    if (request->result() != engine::WebResult::Success)
        return Fail(
            load, VAST_FILE_NOT_FOUND,
            "advert creative could not be fetched (" + request->error() + ") from " + load.url);
    AdShowing& s = load.showing;
    if (load.stage == VastLoad::Stage::Video) {
        // FFmpeg reads only local files: the download is kept in the web cache.
        std::error_code ec;
        const fs::path folder = fs::path(engine::WebRequest::cacheFolder()) / "adverts";
        fs::create_directories(folder, ec);
        // Named after the load's id, so a second video tried by the same load overwrites the
        // first.
        const fs::path file = folder / ("video-" + std::to_string(load.id));
        // Recorded before the write, so that a half-written file is also removed with the load.
        load.downloadedVideo = file.string();
        {
            // The inner block closes the file, which flushes it, before StartVideo reads its first
            // bytes.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const auto& bytes = request->data();
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                load.lastError = "advert video could not be stored in " + folder.string();
                return NextCandidate(load);
            }
        }
        if (!StartVideo(load, file.string())) return NextCandidate(load);
        return;
    } else {
        // The transfer succeeded but gave no usable picture, so the next candidate gets its turn.
        if (!request->texture().valid()) {
            load.lastError = "advert picture from " + load.url + ": " + request->error();
            return NextCandidate(load);
        }
        s.picture = request->texture().imageFile;
        s.width = request->texture().width;
        s.height = request->texture().height;
    }
    load.stage = VastLoad::Stage::Loaded;
    s.listener->Loaded();
}

void VastSdk::OnVideoDecoding(VastLoad& load) {
    AdShowing& s = load.showing;
    if (s.video->state() == engine::IVideoStream::State::Failed) {
        load.lastError = "advert video " + load.url + ": " + s.video->error();
        // The failed stream has to go, because a video is played instead of a picture and the next
        // candidate may be a picture.
        s.video.reset();
        return NextCandidate(load);
    }
    // The size is taken only now, once the stream has left Preparing without failing.
    s.width = s.video->width();
    s.height = s.video->height();
    load.stage = VastLoad::Stage::Loaded;
    s.listener->Loaded();
}

void VastSdk::Show(int adId) {
    auto it = loads_.find(adId);
    // Only the Loaded stage can be shown, so a second Show for an advert already on screen is
    // answered with a failure. An unknown id has no listener to tell and is ignored.
    if (it == loads_.end() || it->second->stage != VastLoad::Stage::Loaded) {
        if (it != loads_.end()) it->second->showing.listener->FailedToShow("advert not loaded");
        return;
    }
    VastLoad& load = *it->second;
    std::string error;
    // The overlay gets a copy, so the load still has its listener if opening fails.
    AdShowing showing = load.showing;
    AdOverlay* overlay = AdOverlay::Open(std::move(showing), error);
    if (overlay == nullptr) {
        // The same order as in Fail: keep the listener, erase the load, then report.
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
    // Has to come before the erase, which drops the reference to the overlay held here.
    if (it->second->overlay) it->second->overlay->Release();
    loads_.erase(it);  // dropping a request in flight aborts it
}

}  // namespace platform::ads
