// Web requests end to end: the engine's request object over the libcurl transport, against a
// loopback server each test starts itself; plus file reads, picture sizes and the main-thread
// hand-over with a scripted transport.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Application.h"
#include "platform/desktop/CurlTransport.h"
#include "support/LoopbackServer.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A 3×2 PNG.
const std::vector<uint8_t> PNG_3X2 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12,
    0x16, 0xf1, 0x4d, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x41, 0x0c, 0x70, 0x16, 0x00, 0x41, 0xd2, 0x05, 0xfb, 0x87, 0xf0, 0xb9,
    0x48, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// Body size of the /big, /big-chunked and /gzip-bomb routes: 65536 bytes, 64 times the 1024-byte
// cap their cases set.
const size_t BIG = 64 * 1024;
// With the 2 ms sleep in RunFrames this allows at least 10 seconds of real time, well above the
// roughly one second /slow takes and the longest limits the tests set.
const int MAX_FRAMES = 5000;

/// `text` as a gzip stream, for answers sent with Content-Encoding: gzip.
std::string Gzip(const std::string& text) {
    z_stream z{};
    // A window value of 15 is the full 32 KB window; adding 16 makes zlib write a gzip header and
    // trailer instead of its own wrapper, which is what Content-Encoding: gzip needs.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case size for this stream, so one deflate call with Z_FINISH
    // has room to end it. It depends on the settings in `z` and must come after deflateInit2.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool ended = deflate(&z, Z_FINISH) == Z_STREAM_END;
    // The buffer was sized for the worst case; cut it to the bytes really written, or the answer
    // would carry trailing zeros.
    out.resize(z.total_out);
    deflateEnd(&z);
    return ended ? out : std::string();
}

/// Runs frames until `done` holds; the frame count bounds the wait (no clock assertions).
bool RunFrames(const std::function<bool()>& done) {
    for (int i = 0; i < MAX_FRAMES; ++i) {
        // The condition is tested before each step, so one that already holds costs no frame.
        if (done()) return true;
        Engine::Instance().Step(0.02f);
        // Step gets a fixed 0.02 however much time has really passed; the sleep is what gives the
        // transport and server threads time to work.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look, because the final Step of the loop may have been the one that made the
    // condition true.
    return done();
}

bool Finish(const std::shared_ptr<WebRequest>& req) {
    return RunFrames([&] { return req->isDone(); });
}

/// Accepts connections on 127.0.0.1 and closes each without a word. Ends by itself after a
/// handful of connections or a few idle seconds.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The port in `a` is still 0, so the kernel picks a free one; getsockname then writes the
        // chosen port back into `a`. If a call fails, port_ stays 0.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            // Only accepted connections count towards the four, so a client that tries again is
            // met with the same silence. The 100 ms poll also bounds how long an idle thread takes
            // to notice stop_.
            for (int served = 0; served < 4 && !stop_;) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) {
                    // The count is never set back after a connection: 51 empty polls in total,
                    // about 5.1 seconds, end the thread.
                    if (++idle_ > 50) return;
                    continue;
                }
                int c = ::accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    char buf[512];
                    pollfd q{c, POLLIN, 0};
                    // Waits up to a second for the request and reads it before closing. Closing a
                    // socket with unread data makes the kernel send a reset, which the client
                    // would see as a different failure. The odd `(void)!` discards a result the
                    // compiler may insist on using.
                    if (::poll(&q, 1, 1000) > 0) (void)!::recv(c, buf, sizeof buf, 0);
                    ::close(c);
                    ++served;
                }
            }
        });
    }
    ~SilentServer() {
        // The order matters: the thread must have left its loop before fd_ is closed, or it could
        // poll a descriptor number that has been given to something else.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    int idle_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Fixture with a fresh server, folder and transport for each test. Route handlers run on the
// server's threads and the guard on its own, so what they share with the test thread is atomic.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These limits keep a stalled or lingering client connection from holding a server thread
        // for long.
        server_.set_keep_alive_max_count(20);
        server_.set_read_timeout(2, 0);
        server_.set_write_timeout(2, 0);
        // Runs before routing, so requests to unknown paths such as /nowhere are counted too.
        // Unhandled passes the request on to its route; from the 51st on, the answer is 503.
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
            // Bounded: a runaway client cannot keep the server busy.
            if (++requests_ <= 50) return httplib::Server::HandlerResponse::Unhandled;
            res.status = 503;
            return httplib::Server::HandlerResponse::Handled;
        });
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello web", "text/plain");
        });
        server_.Get("/bom", [](const httplib::Request&, httplib::Response& res) {
            // The three bytes are the UTF-8 byte order mark. The hex escape ends at 't' because
            // that is not a hex digit; a text starting with a letter from a to f would be
            // swallowed into it.
            res.set_content("\xEF\xBB\xBFtext", "text/plain");
        });
        server_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            // One of each byte value, including zero and bytes that are not valid UTF-8, so any
            // text handling on the way would show.
            std::string all;
            for (int i = 0; i < 256; ++i)
                all.push_back(static_cast<char>(i));
            res.set_content(all, "application/octet-stream");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // At most 100 × 10 ms, about one second. The wait is cut into short sleeps so that the
            // handler can leave early once TearDown sets stopping_.
            for (int i = 0; i < 100 && !stopping_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(BIG, 'x'), "application/octet-stream");
        });
        // Chunked answers carry no Content-Length, unlike /big, so the client can find out that
        // the body is too large only by counting what arrives.
        server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 // `offset` is the number of bytes sent so far: 16
                                                 // parts of 4096 reach 65536, and the next call ends
                                                 // the body. A failed write, as when the client hangs
                                                 // up at its cap, returns false and stops the
                                                 // provider.
                                                 if (offset >= BIG) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 std::string part(4096, 'y');
                                                 return sink.write(part.data(), part.size());
                                             });
        });
        // Small on the wire, large once decoded: the size cap must hold for the decoded bytes.
        server_.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(Gzip("hello web"), "text/plain");
        });
        server_.Get("/gzip-bomb", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(Gzip(std::string(BIG, 'z')), "application/octet-stream");
        });
        server_.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // Promises 1000 bytes and sends ten. The status line is already out by then, which is
            // why the case expects code 200 together with a connection error.
            res.set_content_provider(1000, "text/plain",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write("only ten b", 10);
                                         return false;  // drop the connection mid-body
                                     });
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/text");
        });
        // The client has to give up by itself: past 50 requests in one test the pre-routing
        // handler answers 503, and the expected 302 would never be seen.
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop");
        });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        server_.Get("/picture", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(PNG_3X2.begin(), PNG_3X2.end()), "image/png");
        });
        // Built after the routes are registered, and needed before Url() can be used, since the
        // base address comes from the listener.
        listener_.emplace(server_);
        ASSERT_TRUE(listener_->running());
        // The server stops by itself if a test never reaches TearDown.
        guard_ = std::thread([this] {
            std::unique_lock lock(guardMutex_);
            // Returns when TearDown sets stopping_ or after 60 seconds, and Stop follows in both
            // cases. The predicate keeps a spurious wake-up from stopping the server early.
            guardCv_.wait_for(lock, std::chrono::seconds(60), [this] { return stopping_.load(); });
            listener_->Stop();
        });

        // The process id and test name keep test programs running side by side out of each other's
        // folders.
        dir_ = fs::temp_directory_path() /
               ("wm-web-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // Local reads are confined to the game's folders; the test's folder is the user's.
        engine::Application::SetPersistentDataPath(dir_.string());
        WebRequest::SetCacheFolder((dir_ / "cache").string());
        transport_ = std::make_unique<platform::desktop::CurlTransport>();
        // WebRequest gets a plain pointer; the fixture keeps ownership and has to uninstall the
        // transport before destroying it.
        WebRequest::SetTransport(transport_.get());
    }

    void TearDown() override {
        // Uninstalled first, so that nothing can reach the transport through WebRequest once
        // transport_ is reset below.
        WebRequest::SetTransport(nullptr);
        WebRequest::SetCacheFolder("");
        engine::Application::Reset();
        transport_.reset();
        {
            // The flag is atomic, yet the lock is needed: without it the guard could find
            // stopping_ false, miss the notify before it starts to wait, and then sleep out its 60
            // seconds.
            std::lock_guard lock(guardMutex_);
            stopping_ = true;
        }
        guardCv_.notify_all();
        // The guard uses listener_, so it must have ended before the listener is destroyed.
        guard_.join();
        listener_.reset();
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string Url(const std::string& path) const { return listener_->base() + path; }
    std::string WriteFile(const std::string& name, const std::string& content) {
        fs::path p = dir_ / name;
        // The temporary stream is flushed and closed at the end of this statement, so the content
        // is on disk when the path is returned. The parent folder must already exist.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    // Declared before listener_, which is built on it, so that it is destroyed after it.
    httplib::Server server_;
    // Optional because it can only be built in SetUp, once the routes exist.
    std::optional<testsupport::LoopbackListener> listener_;
    std::atomic<int> requests_{0};
    std::atomic<bool> stopping_{false};
    std::thread guard_;
    std::mutex guardMutex_;
    std::condition_variable guardCv_;
    fs::path dir_;
    std::unique_ptr<platform::desktop::CurlTransport> transport_;
};

struct HttpCase {
    const char* name;
    std::string url;  // path on the loopback server, or a full address with "{port}"
    WebResult result;
    long code;
    const char* text;   // expected body, or nullptr to skip
    const char* error;  // substring of the error text
    // Rows that leave the last two fields out run with the normal limits. A row that sets a
    // timeout has to give a size first, which is why the timeout case names BIG.
    size_t maxBytes = WebRequest::DEFAULT_MAX_BYTES;
    double timeout = WebRequest::DEFAULT_TIMEOUT;
};

TEST_F(WebRequestTest, HttpOutcomes) {
    // The code column shows how far an exchange got. It is 0 where no HTTP answer was read: the
    // 0.2-second limit runs out before /slow answers, and the TLS handshake fails against a plain
    // server. It is 200 where the headers arrived and the body then broke a rule. Refused
    // redirects keep the 302 that asked for them.
    const HttpCase cases[] = {
        {"text", "/text", WebResult::Success, 200, "hello web", ""},
        {"bom dropped", "/bom", WebResult::Success, 200, "text", ""},
        {"not found", "/nowhere", WebResult::ProtocolError, 404, nullptr, "HTTP 404"},
        {"timeout", "/slow", WebResult::ConnectionError, 0, nullptr, "timed out", BIG, 0.2},
        {"declared too large", "/big", WebResult::DataProcessingError, 200, nullptr,
         "response too large", 1024},
        {"streamed too large", "/big-chunked", WebResult::DataProcessingError, 200, nullptr,
         "response too large", 1024},
        {"compressed", "/gzip", WebResult::Success, 200, "hello web", ""},
        {"compressed too large", "/gzip-bomb", WebResult::DataProcessingError, 200, nullptr,
         "response too large", 1024},
        {"cut mid-body", "/cut", WebResult::ConnectionError, 200, nullptr, ""},
        {"redirect followed", "/redirect", WebResult::Success, 200, "hello web", ""},
        {"redirect loop", "/loop", WebResult::ProtocolError, 302, nullptr, "too many redirects"},
        {"redirect to file refused", "/to-file", WebResult::ProtocolError, 302, nullptr,
         "redirect"},
        {"tls against plain http", "https://127.0.0.1:{port}/text", WebResult::ConnectionError, 0,
         nullptr, ""},
    };
    for (const HttpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A leading slash marks a path on the loopback server; other addresses are used as
        // written. front() needs a non-empty string, so no row may leave the url empty.
        std::string url = c.url.front() == '/' ? Url(c.url) : c.url;
        if (auto at = url.find("{port}"); at != std::string::npos)
            url.replace(at, 6, std::to_string(listener_->port()));
        auto req = WebRequest::Get(url);
        req->SetMaxBytes(c.maxBytes);
        req->SetTimeout(c.timeout);
        req->Send();
        // Even a quick answer may not show yet, because no frame has run since Send.
        EXPECT_EQ(req->result(), WebResult::InProgress);
        ASSERT_TRUE(Finish(req));
        EXPECT_EQ(req->result(), c.result) << req->error();
        EXPECT_EQ(req->responseCode(), c.code);
        if (c.text != nullptr) {
            EXPECT_EQ(req->text(), c.text);
        }
        // An empty expected text is found in any string, so for the "cut mid-body" and TLS rows
        // this proves nothing; the next check demands that they have some error text.
        EXPECT_NE(req->error().find(c.error), std::string::npos) << req->error();
        EXPECT_EQ(req->error().empty(), c.result == WebResult::Success);
        // Progress reads as complete for failures as well, so a progress bar waiting for 1 does
        // not hang on a failed request.
        EXPECT_EQ(req->downloadProgress(), 1.0f);
    }
}

TEST_F(WebRequestTest, BytesArriveUnchanged) {
    auto req = WebRequest::Get(Url("/bytes"));
    req->Send();
    ASSERT_TRUE(Finish(req));
    ASSERT_EQ(req->result(), WebResult::Success);
    // Asserted, not expected, because the loop below indexes 256 elements.
    ASSERT_EQ(req->data().size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(req->data()[i], i);
    EXPECT_EQ(req->downloadedBytes(), 256u);
}

TEST_F(WebRequestTest, ConnectionClosedWithoutReplyIsConnectionError) {
    // Accepts the connection but sends no status line, so the response code has to stay 0.
    SilentServer silent;
    auto req = WebRequest::Get(silent.Url("/"));
    req->Send();
    ASSERT_TRUE(Finish(req));
    EXPECT_EQ(req->result(), WebResult::ConnectionError);
    EXPECT_EQ(req->responseCode(), 0);
    EXPECT_FALSE(req->error().empty());
}

TEST_F(WebRequestTest, PictureIsSavedUnderTheCacheFolderWithItsSize) {
    auto req = WebRequest::GetTexture(Url("/picture"));
    req->Send();
    ASSERT_TRUE(Finish(req));
    ASSERT_EQ(req->result(), WebResult::Success) << req->error();
    const WebTexture& tex = req->texture();
    ASSERT_TRUE(tex.valid());
    EXPECT_EQ(tex.width, 3);
    EXPECT_EQ(tex.height, 2);
    // The expected folder is made absolute because the request is to report a full path, whatever
    // form the cache folder was set in.
    EXPECT_EQ(fs::path(tex.imageFile).parent_path(), fs::absolute(dir_ / "cache"));
    std::ifstream in(tex.imageFile, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration; `{}` is the
    // end-of-stream iterator.
    std::vector<uint8_t> saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved, PNG_3X2);

    // The transfer itself succeeds with 200, but "hello web" is no picture, so the failure is one
    // of processing and not of connection.
    auto text = WebRequest::GetTexture(Url("/text"));
    text->Send();
    ASSERT_TRUE(Finish(text));
    EXPECT_EQ(text->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(text->texture().valid());
}

struct FileCase {
    const char* name;
    std::string url;  // "{dir}" is the test's folder
    WebResult result;
    const char* text;
    const char* error;
    size_t maxBytes = WebRequest::DEFAULT_MAX_BYTES;
};

TEST_F(WebRequestTest, FileReads) {
    WriteFile("note.txt", "cached note");
    WriteFile("with space.txt", "spaced");
    // Both links lie inside the allowed folder by name while their targets lie outside, so a check
    // of the written path alone would let them through. /dev/zero would also never reach an end.
    fs::create_symlink("/etc/passwd", dir_ / "passwd-link");
    fs::create_symlink("/dev/zero", dir_ / "zero");
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here.
    // The request has to refuse it by its file type instead of hanging.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    const FileCase cases[] = {
        {"file", "file://{dir}/note.txt", WebResult::Success, "cached note", ""},
        {"extra slashes", "file:///{dir}/note.txt", WebResult::Success, "cached note", ""},
        {"localhost", "file://localhost{dir}/note.txt", WebResult::Success, "cached note", ""},
        {"escaped", "file://{dir}/with%20space.txt", WebResult::Success, "spaced", ""},
        {"missing", "file://{dir}/absent.txt", WebResult::ConnectionError, nullptr,
         "file not found"},
        {"folder", "file://{dir}", WebResult::ConnectionError, nullptr, "not a regular file"},
        {"size-less proc file", "file:///proc/self/status", WebResult::ConnectionError, nullptr,
         "outside the data and user folders"},
        {"system file", "file:///etc/passwd", WebResult::ConnectionError, nullptr,
         "outside the data and user folders"},
        {"environment", "file:///proc/self/environ", WebResult::ConnectionError, nullptr,
         "outside the data and user folders"},
        {"dot-dot out", "file://{dir}/../../etc/passwd", WebResult::ConnectionError, nullptr,
         "outside the data and user folders"},
        {"symlink out", "file://{dir}/passwd-link", WebResult::ConnectionError, nullptr,
         "outside the data and user folders"},
        {"prefix is no folder", "file://{dir}-other/x", WebResult::ConnectionError, nullptr,
         "outside the data and user folders"},
        {"device link", "file://{dir}/zero", WebResult::ConnectionError, nullptr,
         "outside the data and user folders"},
        {"fifo inside", "file://{dir}/pipe", WebResult::ConnectionError, nullptr,
         "not a regular file"},
        {"too large", "file://{dir}/note.txt", WebResult::DataProcessingError, nullptr,
         "response too large", 4},
        {"other host", "file://server/share/x", WebResult::ConnectionError, nullptr, "host"},
        {"bad escape", "file://{dir}/%zz", WebResult::ConnectionError, nullptr, "escape"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string url = c.url;
        if (auto at = url.find("{dir}"); at != std::string::npos) url.replace(at, 5, dir_.string());
        auto req = WebRequest::Get(url);
        req->SetMaxBytes(c.maxBytes);
        req->Send();
        EXPECT_FALSE(req->isDone());  // delivered by the frame loop like network answers
        ASSERT_TRUE(Finish(req));
        EXPECT_EQ(req->result(), c.result) << req->error();
        // A file read that succeeds reports 200 like a web answer. Failures report 0, including
        // the oversized file, whereas an oversized web answer keeps its 200.
        EXPECT_EQ(req->responseCode(), c.result == WebResult::Success ? 200 : 0);
        if (c.text != nullptr) {
            EXPECT_EQ(req->text(), c.text);
        }
        EXPECT_NE(req->error().find(c.error), std::string::npos) << req->error();
    }
}

TEST_F(WebRequestTest, AFilePictureIsUsedInPlaceInTheCacheAndCopiedThereFromElsewhere) {
    const std::string png(PNG_3X2.begin(), PNG_3X2.end());
    fs::create_directories(dir_ / "cache");
    // Written straight into the cache folder, so the request should hand back this very path
    // without making a copy.
    const std::string cached = WriteFile("cache/local.png", png);
    auto req = WebRequest::GetTexture("file://" + cached);
    req->Send();
    ASSERT_TRUE(Finish(req));
    ASSERT_EQ(req->result(), WebResult::Success) << req->error();
    EXPECT_EQ(req->texture().imageFile, cached);
    EXPECT_EQ(req->texture().width, 3);
    EXPECT_EQ(req->texture().height, 2);

    // Sprites may name absolute files only inside the download cache.
    const std::string user = WriteFile("user.png", png);
    req = WebRequest::GetTexture("file://" + user);
    req->Send();
    ASSERT_TRUE(Finish(req));
    ASSERT_EQ(req->result(), WebResult::Success) << req->error();
    // The copy goes into the cache under another path, and its width is read just like that of a
    // picture used in place.
    EXPECT_NE(req->texture().imageFile, user);
    EXPECT_EQ(fs::path(req->texture().imageFile).parent_path(), dir_ / "cache");
    EXPECT_EQ(req->texture().width, 3);
}

struct SizeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    int width, height;
};

// JPEG rows: a segment's length counts its own two bytes, so the APP0 length of 4 means two more
// bytes to skip before FF C0. In the frame header, height comes before width, high byte first: 00
// 02 01 00 is 2 high and 256 wide. FF C2 is the progressive frame, 5 high and 7 wide. FF DA starts
// the picture data, so no size can follow it.
TEST(ReadImageSizeTest, Headers) {
    // GIF sizes are stored low byte first: 40 01 is 0x0140 = 320, and 00 FA is 0xFA00 = 64000,
    // which is over the limit. A PNG holds its width in bytes 16 to 19 and its height in bytes 20
    // to 23, so the first 20 bytes lack the height.
    const SizeCase cases[] = {
        {"png", PNG_3X2, true, 3, 2},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0x20, 0x00}, true, 320, 32},
        {"jpeg after app0",
         {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x02,
          0x01, 0x00},
         true,
         256,
         2},
        {"progressive jpeg",
         {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x05, 0x00, 0x07},
         true,
         7,
         5},
        {"jpeg without frame", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0x00, 0x00}, false, 0, 0},
        {"truncated png", {PNG_3X2.begin(), PNG_3X2.begin() + 20}, false, 0, 0},
        {"zero size gif", {'G', 'I', 'F', '8', '7', 'a', 0, 0, 1, 0}, false, 0, 0},
        {"text", {'h', 'i'}, false, 0, 0},
        {"svg: no download picture",
         {'<', 's', 'v', 'g', ' ', 'w', 'i', 'd', 't', 'h', '=', '"', '2',
          '"', ' ', 'h', 'e', 'i', 'g', 'h', 't', '=', '"', '2', '"', '>'},
         false,
         0,
         0},
        {"gif past the one limit", {'G', 'I', 'F', '8', '9', 'a', 0x00, 0xFA, 1, 0}, false, 0, 0},
        {"empty", {}, false, 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        // The "empty" row may pass a null pointer with size 0, so the size has to be checked
        // before any byte is read.
        EXPECT_EQ(ReadImageSize(c.bytes.data(), c.bytes.size(), w, h), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }
}

// ---- From a routine, as game code uses it -------------------------------------------------

class Fetcher : public Component {
public:
    std::string url;
    std::string got;
    bool finished = false;
    // Weak, so that a test can see when the request dies without keeping it alive itself.
    std::weak_ptr<WebRequest> watched;

    void Fetch() { StartRoutine(Run()); }

private:
    Routine Run() {
        auto req = WebRequest::Get(url);
        // Set before the first co_await. The routine runs this far inside Fetch(), so a test can
        // read `watched` as soon as Fetch() returns.
        watched = req;
        co_await req->Send();
        got = req->text();
        // Polling with Until works too; it is named because GCC 12 mishandles non-trivial
        // temporaries inside co_await.
        auto again = WebRequest::Get(url);
        again->Send();
        // The lambda holds its own shared pointer, so the condition can be polled for as long as
        // it exists.
        Until done{[again] { return again->isDone(); }};
        co_await done;
        got += "|" + again->text();
        finished = true;
    }
};

TEST_F(WebRequestTest, RoutineAwaitsTheAnswer) {
    Node* n = Node::Create("fetcher");
    auto* f = n->AddComponent<Fetcher>();
    f->url = Url("/text");
    f->Fetch();
    ASSERT_TRUE(RunFrames([&] { return f->finished; }));
    EXPECT_EQ(f->got, "hello web|hello web");
}

TEST_F(WebRequestTest, DestroyingTheRoutineOwnerDropsAndAbortsTheRequest) {
    Node* n = Node::Create("fetcher");
    auto* f = n->AddComponent<Fetcher>();
    f->url = Url("/slow");
    f->Fetch();
    // Copied out because `f` is gone once the node is destroyed.
    std::weak_ptr<WebRequest> watched = f->watched;
    ASSERT_FALSE(watched.expired());
    Object::Destroy(n);
    Engine::Instance().Step(0.02f);  // destroys the owner; the next frame collects its routine
    Engine::Instance().Step(0.02f);
    EXPECT_TRUE(watched.expired());  // nothing but the routine held it
    // The worker finishes the aborted transfer on its own; frames keep running unharmed.
    for (int i = 0; i < 20; ++i)
        Engine::Instance().Step(0.02f);
}

TEST_F(WebRequestTest, AbortEndsATransferInFlight) {
    auto req = WebRequest::Get(Url("/slow"));
    req->Send();
    // No frame has run since Send, so the request cannot have finished yet. Abort does not replace
    // the normal delivery: the test still runs frames until isDone().
    req->Abort();
    ASSERT_TRUE(Finish(req));
    EXPECT_EQ(req->result(), WebResult::ConnectionError);
    EXPECT_EQ(req->error(), "aborted");
}

TEST_F(WebRequestTest, ShutdownCompletesWhatIsInFlight) {
    auto req = WebRequest::Get(Url("/slow"));
    req->Send();
    // The transport stays installed after this. Both the transfer in flight and one sent later
    // must still complete, with an error, or code awaiting them would wait forever.
    transport_->Shutdown();
    ASSERT_TRUE(Finish(req));
    EXPECT_EQ(req->result(), WebResult::ConnectionError);
    auto late = WebRequest::Get(Url("/text"));
    late->Send();
    ASSERT_TRUE(Finish(late));
    EXPECT_EQ(late->result(), WebResult::ConnectionError);
}

// ---- Reachability ---------------------------------------------------------------------------

NetworkReachability Settle(Reachability& r) {
    // Waits for a new answer, not for a particular state, since the state reported before a probe
    // ends can equal the final one.
    int before = r.answers();
    RunFrames([&] {
        // Asked again in each frame, because it is the query that starts a probe when no cached
        // answer holds.
        r.internetReachability();
        return r.answers() > before;
    });
    // This is a query too: with nothing cached it starts another probe, which
    // ReachabilityReportsNoAnswerAsNotReachable relies on.
    return r.internetReachability();
}

TEST_F(WebRequestTest, ReachabilityProbesOnceAndCaches) {
    Reachability r({Url("/nowhere"), 2.0, 3600.0});  // any HTTP answer, even 404, counts
    // Before the first answer the network is assumed to be reachable. The checks on the state
    // would therefore pass without a probe; the count of answers at the end proves that one took
    // place.
    EXPECT_EQ(r.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(Settle(r), NetworkReachability::ReachableViaLocalAreaNetwork);
    // Five more frames with queries must leave the server's request count where it is, because the
    // last setting, 3600, keeps the answer cached.
    int seen = requests_;
    for (int i = 0; i < 5; ++i) {
        Engine::Instance().Step(0.02f);
        r.internetReachability();
    }
    EXPECT_FALSE(r.probing());
    EXPECT_EQ(requests_, seen);
    EXPECT_EQ(r.answers(), 1);
}

TEST_F(WebRequestTest, ReachabilityReportsNoAnswerAsNotReachable) {
    // Declared before the Reachability object and so destroyed after it, which keeps the address
    // served while a probe may be running.
    SilentServer silent;
    Reachability r({silent.Url("/"), 2.0, 0.0});
    EXPECT_EQ(Settle(r), NetworkReachability::NotReachable);
    EXPECT_TRUE(r.probing());  // nothing cached: the next query probes again
}

// ---- Main-thread hand-over, with a transport that answers at once -------------------------

class InstantTransport : public IWebTransport {
public:
    std::shared_ptr<WebTransferControl> lastControl;
    int starts = 0;
    void Start(const WebTransfer& t, std::shared_ptr<WebTransferControl> control,
               Completion done) override {
        ++starts;
        lastControl = control;
        WebResponse r;
        r.result = WebResult::Success;
        r.responseCode = 200;
        // Echoes the address as the body, so the text a test reads shows that this very request
        // was answered.
        r.body.assign(t.url.begin(), t.url.end());
        done(std::move(r));  // on the calling thread, inside Send
    }
};

TEST(WebRequestHandOverTest, DoneFlipsOnlyInTheFrameLoopAndSurvivesEngineReset) {
    InstantTransport transport;
    WebRequest::SetTransport(&transport);
    // The second round catches a frame hook that is registered only once per process: after
    // Engine::Reset() such a hook would be gone and the request would never finish.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto req = WebRequest::Get("http://example.invalid/a");
        req->Send();
        // The completion has already run inside Send, yet the request must not look finished until
        // the frame loop delivers the answer.
        EXPECT_FALSE(req->isDone());
        Engine::Instance().Step(0.02f);
        ASSERT_TRUE(req->isDone());
        EXPECT_EQ(req->text(), "http://example.invalid/a");
        Engine::Reset();  // the next round needs the pump on the new engine
    }
    WebRequest::SetTransport(nullptr);
}

TEST(WebRequestHandOverTest, DroppingARequestCancelsItsTransfer) {
    struct HoldingTransport : IWebTransport {
        std::shared_ptr<WebTransferControl> control;
        Completion done;
        void Start(const WebTransfer&, std::shared_ptr<WebTransferControl> c,
                   Completion d) override {
            control = std::move(c);
            done = std::move(d);
        }
    } transport;
    WebRequest::SetTransport(&transport);
    // The returned pointer is a temporary, so the request loses its last outside owner at the end
    // of this statement while the transport still holds the completion.
    WebRequest::Get("http://example.invalid/")->Send();
    ASSERT_TRUE(transport.control);
    // The control is shared with the transport and so outlives the request; its flag is how a
    // transfer under way learns that nobody wants the answer.
    EXPECT_TRUE(transport.control->cancelled);
    transport.done(WebResponse{});  // a late answer for nobody is harmless
    Engine::Instance().Step(0.02f);
    WebRequest::SetTransport(nullptr);
}

struct BadCase {
    const char* name;
    std::string url;
    const char* error;
};

TEST(WebRequestHandOverTest, BadInputFailsWithOneLogLine) {
    InstantTransport transport;
    WebRequest::SetTransport(&transport);
    const BadCase cases[] = {
        {"ftp", "ftp://example.invalid/x", "unsupported URL"},
        {"empty", "", "unsupported URL"},
        {"no host", "http:///x", "without a host"},
        {"space", "http://example.invalid/a b", "spaces"},
        {"too long", "http://example.invalid/" + std::string(3000, 'a'), "too long"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the count of one below belongs to this address alone.
        Log::Reset();
        Log::SetConsole(false);
        auto req = WebRequest::Get(c.url);
        req->Send();
        Engine::Instance().Step(0.02f);
        EXPECT_EQ(req->result(), WebResult::ConnectionError);
        EXPECT_NE(req->error().find(c.error), std::string::npos) << req->error();
        EXPECT_EQ(Log::Captured().size(), 1u);
    }
    // Bad addresses are turned down before the transport is asked, yet they still finish through a
    // frame like other failures.
    EXPECT_EQ(transport.starts, 0);

    Log::Reset();
    Log::SetConsole(false);
    auto req = WebRequest::Get("http://example.invalid/");
    // Values that are not positive are refused and the defaults stay in force.
    req->SetTimeout(-1.0);
    req->SetMaxBytes(0);
    EXPECT_EQ(req->timeout(), WebRequest::DEFAULT_TIMEOUT);
    EXPECT_EQ(req->maxBytes(), WebRequest::DEFAULT_MAX_BYTES);
    req->Send();
    // No frame has run in between, so the request is still in progress and a second Send must not
    // start another transfer.
    req->Send();
    EXPECT_EQ(transport.starts, 1);
    // One line each for the refused timeout, the refused size limit and the repeated Send.
    EXPECT_EQ(Log::Captured().size(), 3u);
    WebRequest::SetTransport(nullptr);
}

TEST(WebRequestHandOverTest, WithoutATransportRequestsFailSoftly) {
    // Relies on no transport being installed, which is why the other tests set it back to null
    // when they end.
    auto req = WebRequest::Get("https://example.invalid/");
    req->Send();
    Engine::Instance().Step(0.02f);
    EXPECT_EQ(req->result(), WebResult::ConnectionError);
    EXPECT_EQ(req->error(), "no web transport installed");
}

}  // namespace
