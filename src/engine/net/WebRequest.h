// Web requests: text, bytes and pictures over http(s), and local `file://` reads (confined to the
// data folder, the user folder and the download cache), with results delivered on the main
// thread. The network itself is a backend behind `IWebTransport`.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

enum class WebResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

/// A downloaded picture: a file the renderer can load by path, and its pixel size.
struct WebTexture {
    std::string imageFile;  // absolute path
    int width = 0;
    int height = 0;
    bool valid() const { return !imageFile.empty() && width > 0 && height > 0; }
};

/// What the engine asks a transport to fetch.
struct WebTransfer {
    enum class Method { Get, Head };
    std::string url;  // http or https only
    Method method = Method::Get;
    double timeoutSeconds = 20.0;
    double connectTimeoutSeconds = 10.0;
    size_t maxBytes = 16u << 20;
    int maxRedirects = 5;
    /// When set, the transport may hand the body over piece by piece (from its thread) instead
    /// of collecting it; a false return aborts the transfer as DataProcessingError. Whatever a
    /// transport collects anyway is handed over by the engine when it completes.
    std::function<bool(const uint8_t*, size_t)> sink;
};

/// What a transport answers. `body` is kept for protocol errors too (error pages).
struct WebResponse {
    WebResult result = WebResult::ConnectionError;
    std::string error;
    long responseCode = 0;
    std::vector<uint8_t> body;
};

/// Shared between the main thread and a transport's worker for one transfer.
struct WebTransferControl {
    std::atomic<bool> cancelled{false};
    std::atomic<uint64_t> receivedBytes{0};
    std::atomic<uint64_t> expectedBytes{0};  // 0 while unknown
};

/// Implemented by the platform (libcurl on desktop). Thread-safe.
class IWebTransport {
public:
    using Completion = std::function<void(WebResponse)>;
    virtual ~IWebTransport() = default;
    /// Starts a transfer. `done` is called exactly once, from any thread (possibly inside Start),
    /// also when the transfer is cancelled through `control` or the transport shuts down.
    virtual void Start(const WebTransfer& transfer, std::shared_ptr<WebTransferControl> control,
                       Completion done) = 0;
};

class WebRequest;

/// What `Send()` returns: `co_await req->Send();` resumes the routine on the first frame after
/// the answer arrived. It holds a plain pointer on purpose: GCC 12 destroys non-trivial
/// temporaries of a co_await expression twice, so awaiters must stay trivially destructible.
/// The routine's own `req` keeps the request alive.
struct WebRequestAwaiter {
    const WebRequest* request = nullptr;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// One request. Made by `Get`/`GetTexture`/`Head`, configured, then `Send()`; results appear on
/// the main thread at the start of a later frame. Dropping the last reference aborts a transfer
/// still in flight. Main-thread only.
class WebRequest {
public:
    using Result = WebResult;
    static constexpr double DEFAULT_TIMEOUT = 20.0;
    static constexpr size_t DEFAULT_MAX_BYTES = 16u << 20;

    /// Text or bytes.
    static std::shared_ptr<WebRequest> Get(std::string url);
    /// A picture (PNG, JPEG or GIF), saved under the cache folder and exposed by `texture()`.
    static std::shared_ptr<WebRequest> GetTexture(std::string url);
    /// Headers only (reachability probes).
    static std::shared_ptr<WebRequest> Head(std::string url);
    /// Bytes (over http(s), or a local file address) written to the file `path` as they arrive,
    /// never held in memory
    /// (`data()` stays empty). The file is created or replaced; whenever the request does not
    /// succeed it is removed again, so no partial file is left. A write error (a full disk)
    /// ends the request as DataProcessingError with the system's reason.
    static std::shared_ptr<WebRequest> GetFile(std::string url, std::string path);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// Whole transfer, in seconds; values ≤ 0 or not finite are refused with a log line.
    void SetTimeout(double seconds);
    double timeout() const { return timeout_; }
    /// Largest body accepted; a bigger one ends with DataProcessingError "response too large".
    void SetMaxBytes(size_t bytes);
    size_t maxBytes() const { return maxBytes_; }

    /// Starts the request; a second call is refused with a log line. The result may be ignored
    /// (poll `isDone()`) or awaited in a routine.
    WebRequestAwaiter Send();
    /// Ends a request in flight; it completes (on the main thread) as ConnectionError "aborted".
    void Abort();

    const std::string& url() const { return url_; }
    bool isDone() const;
    Result result() const;
    /// Empty on success.
    const std::string& error() const;
    /// HTTP status; 200 for a file read; 0 when nothing answered.
    long responseCode() const;
    /// The body as text (a UTF-8 byte-order mark is dropped).
    std::string text() const;
    const std::vector<uint8_t>& data() const;
    /// 0..1; 1 once done.
    float downloadProgress() const;
    uint64_t downloadedBytes() const;
    /// The picture of a successful `GetTexture`; invalid otherwise.
    const WebTexture& texture() const;

    /// The transport used for http(s); not owned. Null fails those requests with
    /// ConnectionError "no web transport installed".
    static void SetTransport(IWebTransport* transport);
    static IWebTransport* transport();
    /// Folder for downloaded pictures (created on demand). Default: <temp>/wobblemart-web; the app
    /// points it into the user data folder.
    static void SetCacheFolder(const std::string& folder);
    static std::string cacheFolder();

    struct Shared;

private:
    friend struct WebRequestAwaiter;
    enum class Kind { Bytes, Texture, Head, File };
    WebRequest(std::string url, Kind kind);
    void SendFile();
    void SendNetwork();
    void CopyFile(std::ifstream& in, const std::string& path);
    void Fail(WebResult result, std::string error);

    std::string url_;
    Kind kind_;
    std::string filePath_;
    double timeout_ = DEFAULT_TIMEOUT;
    size_t maxBytes_ = DEFAULT_MAX_BYTES;
    bool sent_ = false;
    std::shared_ptr<Shared> shared_;
};

/// Picture size from the header of the `n` bytes at `b` (PNG, JPEG or GIF); false when they are
/// none of them.
bool ReadImageSize(const uint8_t* b, size_t n, int& width, int& height);

}  // namespace engine
