// The desktop web transport: libcurl easy handles driven by one curl-multi worker thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/WebRequest.h"

namespace platform::desktop {

class CurlTransport : public engine::IWebTransport {
public:
    struct Options {
        std::string userAgent = "Wobblemart/1.0";
        /// CA bundle file; empty uses the system's.
        std::string caBundle;
    };

    CurlTransport();
    explicit CurlTransport(Options options);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Start(const engine::WebTransfer& transfer,
               std::shared_ptr<engine::WebTransferControl> control, Completion done) override;

    /// Aborts every transfer (each completes as ConnectionError "aborted") and joins the worker.
    /// Later Starts complete at once as ConnectionError. Called by the destructor.
    void Shutdown();

    struct Transfer;

private:
    void Run();

    Options options_;
    void* multi_ = nullptr;  // CURLM*, kept out of the header
    std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace platform::desktop
