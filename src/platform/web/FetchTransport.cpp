/*
 * Runs web requests on the browser's fetch and hands each answer to a completion callback. Start
 * opens a fetch and files it in transfers_ under its id; the static callbacks then find the
 * transport through userData and the transfer through that id. Success and failure end a transfer
 * at once, while progress only updates counters and sets a flag that Poll acts on later, so Poll
 * has to be called regularly. These endings meet in Finish, which takes the entry out of the map
 * before it calls done, so done runs once per transfer.
 */
#include "platform/web/FetchTransport.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace platform::web {

namespace {
engine::WebResponse Failed(engine::WebResult result, std::string error, long code = 0) {
    engine::WebResponse r;
    r.result = result;
    r.error = std::move(error);
    r.responseCode = code;
    return r;
}

// Copies the bytes, because closing the fetch frees its buffer.
std::vector<uint8_t> Body(const emscripten_fetch_t* f) {
    if (f->data == nullptr || f->numBytes == 0) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(f->data);
    return {p, p + f->numBytes};
}
}  // namespace

FetchTransport::~FetchTransport() {
    // Finish erases the entry it ends, so the loop takes the first one afresh each time.
    while (!transfers_.empty())
        Finish(transfers_.begin()->first, Failed(engine::WebResult::ConnectionError, "aborted"),
               true);
}

void FetchTransport::Start(const engine::WebTransfer& transfer,
                           std::shared_ptr<engine::WebTransferControl> control, Completion done) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod,
                transfer.method == engine::WebTransfer::Method::Head ? "HEAD" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // Seconds become milliseconds: 2.5 gives 2500.
    attr.timeoutMSecs = static_cast<unsigned long>(transfer.timeoutSeconds * 1000.0);
    attr.userData = this;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.onprogress = OnProgress;
    emscripten_fetch_t* f = emscripten_fetch(&attr, transfer.url.c_str());
    if (f == nullptr) {
        done(Failed(engine::WebResult::ConnectionError, "the browser refused the request"));
        return;
    }
    transfers_[f->id] = Transfer{f, std::move(control), std::move(done), transfer.maxBytes, false};
}

void FetchTransport::Finish(unsigned id, engine::WebResponse response, bool close) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    // The entry is moved out and erased first: closing a running fetch can call OnError for the
    // same id, and done may start another transfer. Neither then meets a half-ended entry.
    Transfer t = std::move(it->second);
    transfers_.erase(it);
    if (close) emscripten_fetch_close(t.fetch);  // aborts one still in flight
    t.done(std::move(response));
}

void FetchTransport::OnSuccess(emscripten_fetch_t* f) {
    auto* self = static_cast<FetchTransport*>(f->userData);
    auto it = self->transfers_.find(f->id);
    if (it != self->transfers_.end()) {
        engine::WebResponse r;
        r.responseCode = f->status;
        // A body of exactly maxBytes still passes.
        if (f->numBytes > it->second.maxBytes) {
            r = Failed(engine::WebResult::DataProcessingError, "response too large", f->status);
        } else {
            r.result = engine::WebResult::Success;
            r.body = Body(f);
            it->second.control->receivedBytes = f->numBytes;
        }
        self->Finish(f->id, std::move(r), false);
        emscripten_fetch_close(f);  // only ours to close while we still track it
    }
}

void FetchTransport::OnError(emscripten_fetch_t* f) {
    auto* self = static_cast<FetchTransport*>(f->userData);
    auto it = self->transfers_.find(f->id);
    if (it != self->transfers_.end()) {
        engine::WebResponse r;
        if (f->status >= 400) {
            // The browser hands error pages over as failures; the engine keeps their body.
            r = Failed(engine::WebResult::ProtocolError, "HTTP " + std::to_string(f->status),
                       f->status);
            // An error page over the limit is dropped, but its HTTP status is still reported.
            if (f->numBytes <= it->second.maxBytes) r.body = Body(f);
        } else {
            // The browser does not say why (offline, refused, timed out, blocked by CORS).
            r = Failed(engine::WebResult::ConnectionError,
                       std::string("request failed") +
                           (f->statusText[0] != '\0' ? std::string(": ") + f->statusText : ""),
                       f->status);
        }
        self->Finish(f->id, std::move(r), false);
        emscripten_fetch_close(f);  // only ours to close while we still track it
    }
}

void FetchTransport::OnProgress(emscripten_fetch_t* f) {
    auto* self = static_cast<FetchTransport*>(f->userData);
    auto it = self->transfers_.find(f->id);
    if (it == self->transfers_.end()) return;
    Transfer& t = it->second;
    t.control->receivedBytes = f->dataOffset + f->numBytes;
    t.control->expectedBytes = f->totalBytes;
    // The running sum is tested too, since totalBytes is 0 when the length is unknown: with
    // maxBytes 1000, an offset of 900 and 200 more bytes set the flag. Poll does the closing,
    // outside the fetch's own callback.
    if (f->totalBytes > t.maxBytes || f->dataOffset + f->numBytes > t.maxBytes) t.tooLarge = true;
}

void FetchTransport::Poll() {
    // Collected first and ended after the loop, because Finish erases from transfers_ and done may
    // add to it while the map is being walked. Cancellation wins when a transfer is also too
    // large.
    std::vector<std::pair<unsigned, engine::WebResponse>> ended;
    for (auto& [id, t] : transfers_) {
        if (t.control->cancelled)
            ended.emplace_back(id, Failed(engine::WebResult::ConnectionError, "aborted"));
        else if (t.tooLarge)
            ended.emplace_back(
                id, Failed(engine::WebResult::DataProcessingError, "response too large"));
    }
    for (auto& [id, r] : ended)
        Finish(id, std::move(r), true);
}

}  // namespace platform::web
