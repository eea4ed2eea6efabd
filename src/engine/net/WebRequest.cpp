#include "engine/net/WebRequest.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/PictureHeader.h"
#include "engine/core/Text.h"
#include "engine/services/Application.h"

namespace engine {

namespace fs = std::filesystem;

/// The part of a request that a transfer in flight may outlive its request with. Its fields are
/// written by the pump on the main thread only; the worker touches `control` alone.
struct WebRequest::Shared {
    std::shared_ptr<WebTransferControl> control = std::make_shared<WebTransferControl>();
    bool done = false;
    WebResponse response;
    WebTexture texture;
};

namespace {

constexpr size_t MAX_URL_LENGTH = 2048;
constexpr double MAX_CONNECT_TIMEOUT = 10.0;

IWebTransport* installedTransport = nullptr;
std::string cacheFolderSetting;
// True while the current Engine instance carries our pre-update hook.
bool pumpInstalled = false;

struct Delivery {
    std::shared_ptr<WebRequest::Shared> shared;
    WebResponse response;
    WebTexture texture;
};

/// Completed transfers waiting for the main thread. Workers post; the engine's pre-update hook
/// drains, so `isDone()` flips only between frames' input and Update phases.
class Inbox {
public:
    void Post(Delivery d) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(d));
    }
    void Drain() {
        std::vector<Delivery> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(items_);
        }
        for (Delivery& d : batch) {
            d.shared->response = std::move(d.response);
            d.shared->texture = std::move(d.texture);
            d.shared->done = true;
        }
    }

private:
    std::mutex mutex_;
    std::vector<Delivery> items_;
};

Inbox& TheInbox() {
    // Never destroyed: a worker may still post while statics are torn down at exit.
    static Inbox* inbox = new Inbox();
    return *inbox;
}

/// Lives inside the hook, so it dies with the Engine instance (Engine::Reset) and the next
/// request installs the pump on the new instance.
struct PumpToken {
    ~PumpToken() { pumpInstalled = false; }
};

void EnsurePump() {
    if (pumpInstalled) return;
    pumpInstalled = true;
    auto token = std::make_shared<PumpToken>();
    Engine::Instance().AddPreUpdateHook([token] { TheInbox().Drain(); });
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool IsFileUrl(const std::string& url) {
    return StartsWithNoCase(url, "file://");
}

/// Accepts http(s) addresses with a host and no spaces or control characters.
bool CheckNetworkUrl(const std::string& url, std::string& why) {
    size_t schemeEnd = 0;
    if (StartsWithNoCase(url, "http://"))
        schemeEnd = 7;
    else if (StartsWithNoCase(url, "https://"))
        schemeEnd = 8;
    else {
        why = "unsupported URL (http, https or file expected)";
        return false;
    }
    if (url.size() > MAX_URL_LENGTH) {
        why = "URL too long";
        return false;
    }
    if (url.size() == schemeEnd || url[schemeEnd] == '/') {
        why = "URL without a host";
        return false;
    }
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) {
            why = "URL with spaces or control characters";
            return false;
        }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// "file:///a/b%20c" → "/a/b c". Also "file://localhost/…" and extra leading slashes
/// ("file:///" + an absolute path).
bool FilePathFromUrl(const std::string& url, std::string& path, std::string& why) {
    std::string rest = url.substr(7);
    if (StartsWithNoCase(rest, "localhost/")) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') {
        why = "file URL with a host or without an absolute path";
        return false;
    }
    std::string decoded;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            int lo = hi >= 0 ? HexValue(rest[i + 2]) : -1;
            if (lo < 0 || (hi == 0 && lo == 0)) {
                why = "bad escape in file URL";
                return false;
            }
            decoded.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            decoded.push_back(c);
        }
    }
    size_t firstNonSlash = decoded.find_first_not_of('/');
    path = firstNonSlash == std::string::npos ? "/" : "/" + decoded.substr(firstNonSlash);
    return true;
}

/// Local reads serve the game's own files only: the shipped data, the user folder and the
/// download cache. The path is resolved first, so neither ".." nor a symlink can leave them.
bool AllowedLocalFile(const std::string& path, std::string& resolved) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    resolved = real.string();
    for (const std::string& folder :
         {Application::dataPath(), Application::persistentDataPath(), WebRequest::cacheFolder()})
        if (IsInsideFolder(resolved, folder)) return true;
    return false;
}

std::string HashName(const std::string& s) {
    uint64_t h = Fnv1a64(s);  // stable across runs, so the cache is reused
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4)
        out[i] = digits[h & 0xf];
    return out;
}

const char* PictureExtension(const std::vector<uint8_t>& b) {
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return ".jpg";
    if (b.size() >= 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return ".gif";
    return ".png";
}

/// Runs on the worker: checks the picture and writes it under the cache folder (temporary file,
/// then rename, so a reader never sees half a picture).
void StorePicture(Delivery& d, const std::string& folder, const std::string& url) {
    WebResponse& r = d.response;
    int w = 0, h = 0;
    if (!ReadImageSize(r.body.data(), r.body.size(), w, h)) {
        r.result = WebResult::DataProcessingError;
        r.error = "not a picture (PNG, JPEG or GIF expected)";
        return;
    }
    static std::atomic<unsigned> tempCounter{0};
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path target =
        fs::absolute(fs::path(folder) / (HashName(url) + PictureExtension(r.body)), ec);
    fs::path temp = target;
    temp += ".part" + std::to_string(tempCounter++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(r.body.data()),
                  static_cast<std::streamsize>(r.body.size()));
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            r.result = WebResult::DataProcessingError;
            r.error = "cannot write picture file " + target.string();
            return;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        r.result = WebResult::DataProcessingError;
        r.error = "cannot write picture file " + target.string();
        return;
    }
    d.texture = WebTexture{target.string(), w, h};
}

/// The file a download streams into: written on the transport's thread, finished (closed, and
/// removed unless the transfer succeeded) in its completion.
struct DownloadFile {
    std::FILE* f = nullptr;
    std::string path;
    std::string error;
    uint64_t written = 0;

    bool Open(const std::string& p) {
        path = p;
        f = std::fopen(p.c_str(), "wb");
        if (f == nullptr) error = "cannot write " + p + ": " + std::strerror(errno);
        return f != nullptr;
    }
    bool Write(const uint8_t* data, size_t n) {
        if (f == nullptr || !error.empty()) return false;
        if (n != 0 && std::fwrite(data, 1, n, f) != n) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        written += n;
        return true;
    }
    void Finish(WebResponse& r) {
        // What the transport collected itself (a transport without streaming) goes in now.
        if (r.result == WebResult::Success && !r.body.empty()) Write(r.body.data(), r.body.size());
        r.body.clear();
        r.body.shrink_to_fit();
        if (f != nullptr) {
            if (std::fflush(f) != 0 && error.empty())
                error = "cannot write " + path + ": " + std::strerror(errno);
            if (std::fclose(f) != 0 && error.empty())
                error = "cannot write " + path + ": " + std::strerror(errno);
            f = nullptr;
        }
        if (!error.empty()) {
            r.result = WebResult::DataProcessingError;
            r.error = error;
        }
        if (r.result != WebResult::Success) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
};

}  // namespace

bool ReadImageSize(const uint8_t* b, size_t n, int& width, int& height) {
    const PictureHeader p = ReadPictureHeader(b, n);
    if (p.kind != PictureKind::Png && p.kind != PictureKind::Gif && p.kind != PictureKind::Jpeg)
        return false;
    width = p.width;
    height = p.height;
    return true;
}

WebRequest::WebRequest(std::string url, Kind kind)
    : url_(std::move(url)), kind_(kind), shared_(std::make_shared<Shared>()) {}

WebRequest::~WebRequest() {
    // Nobody can read the answer any more: let the transport stop early.
    if (!shared_->done) shared_->control->cancelled = true;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Kind::Bytes));
}
std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Kind::Texture));
}
std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Kind::Head));
}
std::shared_ptr<WebRequest> WebRequest::GetFile(std::string url, std::string path) {
    auto r = std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Kind::File));
    r->filePath_ = std::move(path);
    return r;
}

void WebRequest::SetTimeout(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) {
        Log::Error("WebRequest: timeout must be a positive number of seconds; keeping " +
                   std::to_string(timeout_));
        return;
    }
    timeout_ = seconds;
}

void WebRequest::SetMaxBytes(size_t bytes) {
    if (bytes == 0) {
        Log::Error("WebRequest: max bytes must be positive; keeping " + std::to_string(maxBytes_));
        return;
    }
    maxBytes_ = bytes;
}

void WebRequest::Fail(WebResult result, std::string error) {
    WebResponse r;
    r.result = result;
    r.error = std::move(error);
    TheInbox().Post(Delivery{shared_, std::move(r), {}});
}

WebRequestAwaiter WebRequest::Send() {
    if (sent_) {
        Log::Error("WebRequest: Send called twice for " + url_ + "; ignored");
        return WebRequestAwaiter{this};
    }
    sent_ = true;
    EnsurePump();
    if (IsFileUrl(url_)) {
        SendFile();
    } else {
        SendNetwork();
    }
    return WebRequestAwaiter{this};
}

bool WebRequestAwaiter::await_ready() const noexcept {
    return request->isDone();
}

void WebRequestAwaiter::await_suspend(Routine::Handle h) const {
    // A named Until outside any coroutine frame: the scheduler keeps its own copy.
    Until wait{[shared = request->shared_] { return shared->done; }};
    wait.await_suspend(h);
}

void WebRequest::Abort() {
    if (!sent_) {
        sent_ = true;
        EnsurePump();
        Fail(WebResult::ConnectionError, "aborted");
        return;
    }
    shared_->control->cancelled = true;
}

void WebRequest::SendFile() {
    // Local reads are small cached files: done here, delivered by the pump like any answer.
    std::string path, why;
    if (!FilePathFromUrl(url_, path, why)) {
        Log::Error("WebRequest: " + why + ": " + url_);
        Fail(WebResult::ConnectionError, why);
        return;
    }
    std::string resolved;
    if (!AllowedLocalFile(path, resolved)) {
        Log::Error("WebRequest: file URL outside the data and user folders refused: " + url_);
        return Fail(WebResult::ConnectionError, "file outside the data and user folders: " + path);
    }
    path = resolved;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return Fail(WebResult::ConnectionError, "file not found: " + path);
    // Only real files: a device or pipe could block or never end.
    if (!fs::is_regular_file(st))
        return Fail(WebResult::ConnectionError, "not a regular file: " + path);
    uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > maxBytes_) return Fail(WebResult::DataProcessingError, "response too large");

    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(WebResult::ConnectionError, "cannot read file: " + path);
    if (kind_ == Kind::File) return CopyFile(in, path);
    Delivery d{shared_, {}, {}};
    WebResponse& r = d.response;
    // Read to the end rather than trusting the size: it may grow, and /proc files report 0.
    constexpr size_t CHUNK = 64 * 1024;
    while (in && r.body.size() <= maxBytes_) {
        size_t at = r.body.size();
        r.body.resize(at + CHUNK);
        in.read(reinterpret_cast<char*>(r.body.data() + at), static_cast<std::streamsize>(CHUNK));
        r.body.resize(at + static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return Fail(WebResult::ConnectionError, "cannot read file: " + path);
    if (r.body.size() > maxBytes_)
        return Fail(WebResult::DataProcessingError, "response too large");
    r.result = WebResult::Success;
    r.responseCode = 200;
    if (kind_ == Kind::Head) r.body.clear();
    if (kind_ == Kind::Texture) {
        int w = 0, h = 0;
        const std::string absolute = fs::absolute(path, ec).lexically_normal().string();
        if (!ReadImageSize(r.body.data(), r.body.size(), w, h)) {
            r.result = WebResult::DataProcessingError;
            r.error = "not a picture (PNG, JPEG or GIF expected)";
        } else if (IsInsideFolder(absolute, cacheFolder())) {
            // Already in the download cache: the renderer reads it where it is.
            d.texture = WebTexture{absolute, w, h};
        } else {
            // Pictures are drawn from the download cache only: a local one is copied there.
            StorePicture(d, cacheFolder(), url_);
        }
    }
    shared_->control->receivedBytes = r.body.size();
    TheInbox().Post(std::move(d));
}

void WebRequest::CopyFile(std::ifstream& in, const std::string& path) {
    DownloadFile file;
    if (!file.Open(filePath_)) return Fail(WebResult::DataProcessingError, file.error);
    Delivery d{shared_, {}, {}};
    std::vector<char> chunk(256 * 1024);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto n = static_cast<size_t>(in.gcount());
        if (n == 0) break;
        if (file.written + n > maxBytes_) {
            file.error = "response too large";
            break;
        }
        if (!file.Write(reinterpret_cast<const uint8_t*>(chunk.data()), n)) break;
    }
    d.response.result = in.bad() ? WebResult::ConnectionError : WebResult::Success;
    if (in.bad()) d.response.error = "cannot read file: " + path;
    d.response.responseCode = 200;
    shared_->control->receivedBytes = file.written;
    file.Finish(d.response);
    TheInbox().Post(std::move(d));
}

void WebRequest::SendNetwork() {
    std::string why;
    if (!CheckNetworkUrl(url_, why)) {
        Log::Error("WebRequest: " + why + ": '" + url_ + "'");
        return Fail(WebResult::ConnectionError, why);
    }
    if (installedTransport == nullptr)
        return Fail(WebResult::ConnectionError, "no web transport installed");

    WebTransfer t;
    t.url = url_;
    t.method = kind_ == Kind::Head ? WebTransfer::Method::Head : WebTransfer::Method::Get;
    t.timeoutSeconds = timeout_;
    t.connectTimeoutSeconds = std::min(timeout_, MAX_CONNECT_TIMEOUT);
    t.maxBytes = maxBytes_;
    std::shared_ptr<DownloadFile> file;
    if (kind_ == Kind::File) {
        file = std::make_shared<DownloadFile>();
        if (!file->Open(filePath_)) return Fail(WebResult::DataProcessingError, file->error);
        t.sink = [file](const uint8_t* data, size_t n) { return file->Write(data, n); };
    }

    // The completion owns the shared state, never the request: a stopped routine may drop the
    // request while the worker still runs.
    auto done = [shared = shared_, texture = kind_ == Kind::Texture, folder = cacheFolder(),
                 url = url_, file](WebResponse response) {
        Delivery d{shared, std::move(response), {}};
        if (texture && d.response.result == WebResult::Success) StorePicture(d, folder, url);
        if (file) file->Finish(d.response);
        TheInbox().Post(std::move(d));
    };
    installedTransport->Start(t, shared_->control, std::move(done));
}

bool WebRequest::isDone() const {
    return shared_->done;
}
WebResult WebRequest::result() const {
    return shared_->done ? shared_->response.result : WebResult::InProgress;
}
const std::string& WebRequest::error() const {
    return shared_->response.error;
}
long WebRequest::responseCode() const {
    return shared_->response.responseCode;
}
const std::vector<uint8_t>& WebRequest::data() const {
    return shared_->response.body;
}
const WebTexture& WebRequest::texture() const {
    return shared_->texture;
}

std::string WebRequest::text() const {
    const auto& b = shared_->response.body;
    size_t skip = b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(skip), b.end());
}

float WebRequest::downloadProgress() const {
    if (shared_->done) return 1.0f;
    uint64_t expected = shared_->control->expectedBytes;
    if (expected == 0) return 0.0f;
    double f = static_cast<double>(shared_->control->receivedBytes) / static_cast<double>(expected);
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

uint64_t WebRequest::downloadedBytes() const {
    if (shared_->done && kind_ != Kind::File) return shared_->response.body.size();
    return shared_->control->receivedBytes.load();
}

void WebRequest::SetTransport(IWebTransport* transport) {
    installedTransport = transport;
}
IWebTransport* WebRequest::transport() {
    return installedTransport;
}

void WebRequest::SetCacheFolder(const std::string& folder) {
    cacheFolderSetting = folder;
}
std::string WebRequest::cacheFolder() {
    if (!cacheFolderSetting.empty()) return cacheFolderSetting;
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    return ((ec ? fs::path("/tmp") : tmp) / "wobblemart-web").string();
}

}  // namespace engine
