// Web requests through the browser (emscripten_fetch). Answers arrive on the main thread, in
// the browser's event loop between frames; the browser follows redirects itself.
#pragma once

#include <emscripten/fetch.h>

#include <map>
#include <memory>

#include "engine/net/WebRequest.h"

namespace platform::web {

class FetchTransport final : public engine::IWebTransport {
public:
    FetchTransport() = default;
    /// Ends every transfer still in flight as "aborted".
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void Start(const engine::WebTransfer& transfer,
               std::shared_ptr<engine::WebTransferControl> control, Completion done) override;
    /// Once per frame: ends the transfers that were cancelled or grew too large.
    void Poll();

private:
    struct Transfer {
        emscripten_fetch_t* fetch = nullptr;
        std::shared_ptr<engine::WebTransferControl> control;
        Completion done;
        size_t maxBytes = 0;
        bool tooLarge = false;
    };
    static void OnSuccess(emscripten_fetch_t* fetch);
    static void OnError(emscripten_fetch_t* fetch);
    static void OnProgress(emscripten_fetch_t* fetch);
    void Finish(unsigned id, engine::WebResponse response, bool close);

    std::map<unsigned, Transfer> transfers_;
};

}  // namespace platform::web
