/*
 * Runs HTTP and HTTPS transfers on one worker thread that owns every curl easy handle, so callers
 * never block on the network. Start wraps a request in a Transfer, queues it under the mutex and
 * wakes the worker. The worker loop in Run takes the queue, configures each handle, drives them
 * together through the multi handle and turns each curl result into a WebResponse. The queue and
 * the stop flag are the state guarded by the mutex, while the list of active transfers is local to
 * the worker. Shutdown sets the flag and joins, after which the multi handle can be freed.
 */
#include "platform/desktop/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform::desktop {

using engine::WebResponse;
using engine::WebResult;

// Curl holds raw pointers to this object and its error buffer, so it must stay at one address
// until the easy handle is cleaned up. Moving the owning unique_ptr from the queue to the active
// list keeps that address.
struct CurlTransport::Transfer {
    engine::WebTransfer request;
    std::shared_ptr<engine::WebTransferControl> control;
    Completion done;
    CURL* easy = nullptr;
    std::vector<uint8_t> body;
    // The two flags record why a callback stopped the transfer, because curl's own code only says
    // that one did.
    bool tooLarge = false;
    bool sinkFailed = false;
    uint64_t received = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

using Transfer = CurlTransport::Transfer;

constexpr long POLL_MILLISECONDS = 100;  // also how quickly a cancelled transfer is noticed

// Tests the limit before storing, so a chunk that would cross it is dropped whole: with maxBytes
// 100 and 90 received, a chunk of 20 is refused, while one of 10 still fits.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->received + n > t->request.maxBytes) {
        t->tooLarge = true;
        return 0;  // a short count makes curl abort the transfer
    }
    t->received += n;
    if (t->request.sink) {
        // Streamed: error pages too, so that the sink's owner can drop them with the rest.
        if (!t->request.sink(reinterpret_cast<const uint8_t*>(data), n)) {
            t->sinkFailed = true;
            return 0;
        }
        return n;
    }
    t->body.insert(t->body.end(), reinterpret_cast<uint8_t*>(data),
                   reinterpret_cast<uint8_t*>(data) + n);
    return n;
}

// Publishes progress for the caller and returns nonzero to abort. An announced size over the limit
// ends the transfer early; an unknown size arrives as 0 and is left to the count in OnBody.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    t->control->expectedBytes = static_cast<uint64_t>(std::max<curl_off_t>(total, 0));
    t->control->receivedBytes = static_cast<uint64_t>(std::max<curl_off_t>(now, 0));
    bool head = t->request.method == engine::WebTransfer::Method::Head;
    if (!head && total > 0 && static_cast<uint64_t>(total) > t->request.maxBytes) {
        t->tooLarge = true;
        return 1;
    }
    return t->control->cancelled ? 1 : 0;
}

// Clamps to between 1 ms and one day. Curl reads a timeout of 0 as its default or as no limit, so
// 0.0002 s, which truncates to 0, must become 1.
long Milliseconds(double seconds) {
    return std::max(1L, static_cast<long>(std::min(seconds, 86400.0) * 1000.0));
}

std::string NoProxyList() {
    // Loopback never goes through a proxy; the user's own exceptions still apply.
    std::string list = "localhost,127.0.0.1,::1";
    // The option set from this list replaces curl's own reading of the variable, so the user's
    // value is appended here. The upper-case name is consulted only when the lower-case one is
    // unset; an empty lower-case value still hides it.
    const char* env = std::getenv("no_proxy");
    if (env == nullptr) env = std::getenv("NO_PROXY");
    if (env != nullptr && *env != '\0') list += std::string(",") + env;
    return list;
}

bool Configure(Transfer& t, const CurlTransport::Options& options, const std::string& noProxy) {
    CURL* e = t.easy;
    bool ok = true;
    // Once one option fails, the rest are skipped and Configure returns false. The setter is
    // variadic, so each value must already have the exact type curl expects, hence the long and
    // curl_off_t casts below.
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, t.request.url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(&t));
    set(CURLOPT_ERRORBUFFER, t.errorBuffer);
    set(CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    set(CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(t.request.maxRedirects));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Set only when given, since an assigned value would replace the default bundle.
    if (!options.caBundle.empty()) set(CURLOPT_CAINFO, options.caBundle.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(t.request.connectTimeoutSeconds));
    set(CURLOPT_TIMEOUT_MS, Milliseconds(t.request.timeoutSeconds));
    set(CURLOPT_ACCEPT_ENCODING, "");  // the cap applies to the decoded bytes
    set(CURLOPT_USERAGENT, options.userAgent.c_str());
    set(CURLOPT_NOPROXY, noProxy.c_str());
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&t));
    // A HEAD answer's Content-Length describes a body that never comes: no cap for it.
    if (t.request.method == engine::WebTransfer::Method::Head)
        set(CURLOPT_NOBODY, 1L);
    else
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.maxBytes));
    return ok;
}

// Checks the callbacks' flags before curl's code, which would otherwise report a generic write
// error or callback abort. Must run while the easy handle still exists, as the status code is read
// from it.
WebResponse Classify(Transfer& t, CURLcode code) {
    WebResponse r;
    if (t.easy != nullptr) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.responseCode);
    if (t.sinkFailed) {
        r.result = WebResult::DataProcessingError;
        r.error = "the download could not be stored";
        return r;
    }
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.result = WebResult::DataProcessingError;
        r.error = "response too large";
        return r;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && t.control->cancelled) {
        r.result = WebResult::ConnectionError;
        r.error = "aborted";
        return r;
    }
    switch (code) {
        case CURLE_OK:
            // The body is kept for HTTP errors too, so a 404 page reaches the caller. It is empty
            // when a sink took the bytes.
            r.body = std::move(t.body);
            if (r.responseCode >= 400) {
                r.result = WebResult::ProtocolError;
                r.error = "HTTP " + std::to_string(r.responseCode);
            } else {
                r.result = WebResult::Success;
            }
            return r;
        case CURLE_TOO_MANY_REDIRECTS:
            r.result = WebResult::ProtocolError;
            r.error = "too many redirects";
            return r;
        case CURLE_UNSUPPORTED_PROTOCOL:
            r.result = WebResult::ProtocolError;
            r.error = "redirect to a scheme other than http or https";
            return r;
        case CURLE_OPERATION_TIMEDOUT:
            r.result = WebResult::ConnectionError;
            r.error = "timed out";
            return r;
        case CURLE_BAD_CONTENT_ENCODING:
            r.result = WebResult::DataProcessingError;
            r.error = "bad content encoding";
            return r;
        default:
            r.result = WebResult::ConnectionError;
            r.error = curl_easy_strerror(code);
            if (t.errorBuffer[0] != '\0') r.error += std::string(": ") + t.errorBuffer;
            return r;
    }
}

WebResponse Aborted(const char* why) {
    WebResponse r;
    r.result = WebResult::ConnectionError;
    r.error = why;
    return r;
}

void GlobalInit() {
    // Not thread-safe in this libcurl: once, before the first worker exists. Never cleaned up:
    // other libraries in the process may share it.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)code;
}

}  // namespace

CurlTransport::CurlTransport() : CurlTransport(Options{}) {}

CurlTransport::CurlTransport(Options options) : options_(std::move(options)) {
    GlobalInit();
    multi_ = curl_multi_init();
    // Without a multi handle no worker starts, and Start answers each request with an error.
    if (multi_ != nullptr) {
        curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        worker_ = std::thread([this] { Run(); });
    }
}

CurlTransport::~CurlTransport() {
    // The worker uses the multi handle until it is joined, so this must come before the cleanup.
    Shutdown();
    if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlTransport::Start(const engine::WebTransfer& transfer,
                          std::shared_ptr<engine::WebTransferControl> control, Completion done) {
    auto t = std::make_unique<Transfer>();
    t->request = transfer;
    t->control = std::move(control);
    t->done = std::move(done);
    {
        std::lock_guard lock(mutex_);
        // Tested under the same lock that sets the flag, so a transfer is either refused here or
        // seen by the worker's last pass; none is lost.
        if (!stopping_ && multi_ != nullptr) {
            incoming_.push_back(std::move(t));
            t = nullptr;
        }
    }
    // Still owning the transfer means it was refused. Its completion then runs on the caller's
    // thread, after the lock is released.
    if (t != nullptr) {
        t->done(Aborted(multi_ == nullptr ? "web transport unavailable" : "transport shut down"));
        return;
    }
    // Cuts the worker's poll short, so a new transfer need not wait out the interval.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// Must not be called from a completion running on the worker, which would then join itself.
// Repeated calls return at once.
void CurlTransport::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    if (worker_.joinable()) worker_.join();
}

void CurlTransport::Run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    const std::string noProxy = NoProxyList();
    std::vector<std::unique_ptr<Transfer>> active;

    // Completions run on this thread, outside any lock, after the handle is gone.
    auto finish = [&](size_t index, WebResponse response) {
        // Taken out of the list first, so the completion, run last, sees no half-removed entry and
        // may call Start.
        std::unique_ptr<Transfer> t = std::move(active[index]);
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(index));
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
        t->done(std::move(response));
    };

    while (true) {
        std::vector<std::unique_ptr<Transfer>> fresh;
        bool stop = false;
        {
            std::lock_guard lock(mutex_);
            // The queue and the flag are read in one locked step: once stop is seen, nothing more
            // can be queued.
            fresh.swap(incoming_);
            stop = stopping_;
        }
        for (auto& t : fresh) {
            t->easy = curl_easy_init();
            bool ok = t->easy != nullptr && Configure(*t, options_, noProxy) &&
                      curl_multi_add_handle(multi, t->easy) == CURLM_OK;
            // Added even when setup failed, so that finish handles both cases by index. Its curl
            // calls tolerate a null handle or one never added.
            active.push_back(std::move(t));
            if (!ok) finish(active.size() - 1, Aborted("cannot start the transfer"));
        }
        if (stop) break;

        // Goes backwards because finish erases the entry, which shifts only those already visited.
        // Running before perform keeps a transfer cancelled while queued off the network.
        for (size_t i = active.size(); i-- > 0;)
            if (active[i]->control->cancelled) finish(i, Aborted("aborted"));

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Copied out because the message does not outlive the removal of its handle in finish.
            CURL* easy = msg->easy_handle;
            CURLcode code = msg->data.result;
            auto it = std::find_if(active.begin(), active.end(),
                                   [easy](const auto& t) { return t->easy == easy; });
            if (it == active.end()) continue;
            size_t index = static_cast<size_t>(it - active.begin());
            finish(index, Classify(*active[index], code));
        }
        curl_multi_poll(multi, nullptr, 0, POLL_MILLISECONDS, nullptr);
    }

    // Transfers taken in the last pass are in this list as well, so each still gets its completion
    // before the thread ends.
    while (!active.empty())
        finish(active.size() - 1, Aborted("aborted"));
}

}  // namespace platform::desktop
