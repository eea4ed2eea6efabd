// A small HTTP server on 127.0.0.1 for tests that talk to "remote" services: files are set by
// path, every hit is counted, anything unset answers 404.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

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
        port_ = server_.bind_to_any_port("127.0.0.1");
        listener_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 10000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server_.stop();
        listener_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return port_ > 0 && server_.is_running(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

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
    int port_ = 0;
    std::thread listener_;
    std::mutex mutex_;
    std::map<std::string, File> files_;
    std::map<std::string, int> hits_;
};

}  // namespace testsupport
