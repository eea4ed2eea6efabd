// Loopback HTTP servers for tests that talk to "remote" services. LoopbackListener runs a
// server the test set up itself (its own handlers, delays, timeouts) on 127.0.0.1;
// LoopbackServer is a ready one whose files are set by path, every hit counted, anything unset
// answering 404.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace testsupport {

/// Listens with `server` on a free port of 127.0.0.1 in a thread of its own, from construction
/// until Stop() or destruction. Set the server's handlers and options up before.
class LoopbackListener {
public:
    explicit LoopbackListener(httplib::Server& server) : server_(server) {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() that comes before the listener runs is lost and join() would wait for ever,
        // so this only returns once the server is up (bounded: 10 s).
        for (int i = 0; i < 10000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackListener() { Stop(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    /// Stops the server and waits for its thread; again is harmless.
    void Stop() {
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }
    bool running() const { return port_ > 0 && server_.is_running(); }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server& server_;
    int port_ = 0;
    std::thread thread_;
};

class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_keep_alive_max_count(1);  // each answer closes: stop() never waits
        server_.Get(R"(/(.*))", [this](const httplib::Request& r, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++hits_[r.path];
            const auto f = files_.find(r.path);
            if (f == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(f->second.body, f->second.type);
        });
        listener_.emplace(server_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return listener_->running(); }
    std::string base() const { return listener_->base(); }

    void Set(const std::string& path, std::string body,
             std::string type = "application/octet-stream") {
        std::lock_guard lock(mutex_);
        files_[path] = {std::move(body), std::move(type)};
    }
    void Remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        files_.erase(path);
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    int TotalHits() {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [path, count] : hits_)
            n += count;
        return n;
    }
    void ClearHits() {
        std::lock_guard lock(mutex_);
        hits_.clear();
    }

private:
    struct File {
        std::string body;
        std::string type;
    };
    httplib::Server server_;
    std::mutex mutex_;
    std::map<std::string, File> files_;
    std::map<std::string, int> hits_;
    std::optional<LoopbackListener> listener_;  // last: it stops first
};

}  // namespace testsupport
