/*
 * Shows web pages through a separate helper process. The first load spawns it, waits for its
 * "ready" line and starts a reader thread; later loads reuse it while it lives. Calls from the
 * game become lines on the channel, while the reader answers redirect questions and passes on
 * closes. Both threads share the callback, page number and channel under mutex_, which is released
 * before callbacks run, before Send and before the reader is joined, since each of those may need
 * it again. When the stream ends, the reader closes the page and reaps the process.
 */
#include "platform/desktop/PageHelperHost.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "platform/desktop/PageChannel.h"

extern char** environ;

namespace platform::desktop {

namespace {

constexpr const char* HELPER_NAME = "wobblemart-webview";

/// WebKit's first start on a busy machine takes a while; a helper silent for longer is taken
/// as unable to show pages.
constexpr int START_TIMEOUT_MS = 20000;

/// Waits for the child, killing it when it does not end by itself within `graceMs`.
std::string Reap(pid_t pid, int graceMs) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    // With WNOHANG, waitpid returns 0 while the child still runs, so this polls every 10 ms: a
    // grace of 2000 gives at most about 200 rounds before the kill. The blocking waitpid after the
    // kill collects the child, so no zombie stays behind.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return "stopped after it did not end by itself";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

/// The shipped pages the helper may show besides web pages: "file://" + the data folder + "/".
std::string DataPages() {
    if (engine::Application::dataPath().empty()) return {};
    std::error_code ec;
    const auto data = std::filesystem::weakly_canonical(engine::Application::dataPath(), ec);
    return ec ? std::string() : "file://" + data.string() + "/";
}

}  // namespace

PageHelperHost::PageHelperHost(std::string helper)
    : helper_(helper.empty() ? DefaultHelperPath() : std::move(helper)) {}

PageHelperHost::~PageHelperHost() {
    std::shared_ptr<PageChannel> channel;
    {
        std::lock_guard lock(mutex_);
        channel = channel_;
        // Dropped before the shutdown, so Lost finds no callback and neither logs nor reports a
        // close while the host is being destroyed.
        callback_.reset();
    }
    // The helper reads the end of its stream and exits; the reader hears that and reaps it.
    if (channel) channel->Shutdown();
    // The reader uses this host's members until Lost returns, so they must not go before it ends.
    // Lost gives the helper 2000 ms to exit before killing it, which bounds that part of the wait.
    if (reader_.joinable()) reader_.join();
}

std::string PageHelperHost::DefaultHelperPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty path is not an error here: Start turns it into the "not installed" message.
    if (ec) return {};
    // Beside the game in a build folder; in its own folder once installed.
    for (const auto& candidate : {self.parent_path() / HELPER_NAME,
                                  self.parent_path() / WOBBLEMART_INSTALLED_HELPER / HELPER_NAME})
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal();
    return {};
}

pid_t PageHelperHost::helperPid() const {
    std::lock_guard lock(mutex_);
    return pid_;
}

bool PageHelperHost::Start(std::string& why) {
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        if (channel_) return true;
        if (!failure_.empty()) {
            why = failure_;
            return false;
        }
        // Moved out under the lock but joined after it: Lost clears channel_ before it reaps the
        // helper and calls the callback, so the reader may still be busy, and that callback may
        // need mutex_. The join must come before a new reader is stored, because assigning over a
        // joinable std::thread ends the program.
        finished = std::move(reader_);  // a helper that died: its reader has ended
    }
    if (finished.joinable()) finished.join();
    if (helper_.empty()) {
        why = std::string("the page helper ") + HELPER_NAME + " is not installed beside the game";
        std::lock_guard lock(mutex_);
        failure_ = why;
        return false;
    }
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        why = std::string("no channel to the page helper: ") + std::strerror(errno);
        // Not recorded in failure_, unlike the other failures here, so the next load tries again.
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper's end becomes its descriptor 3 (dup2 clears close-on-exec there).
    posix_spawn_file_actions_adddup2(&actions, sv[1], 3);
    const std::string pages = DataPages();
    std::vector<std::string> args = {helper_, "--channel", "3", "--pages", pages};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn has
    // returned. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, helper_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sv[1]);
    // Owns our end from here on, so the early returns below close it. Our copy of the helper's end
    // is already closed; otherwise the stream would not end for us when the helper dies.
    auto channel = std::make_shared<PageChannel>(sv[0]);
    if (rc != 0) {
        why = "cannot start " + helper_ + ": " + std::strerror(rc);
        std::lock_guard lock(mutex_);
        failure_ = why;
        return false;
    }
    // The first line says whether it can show pages at all.
    std::vector<std::string> lines;
    // A line can arrive in pieces, so polling goes on until one is complete. The timeout applies
    // to each wait for data, not to the whole start.
    pollfd waiting{channel->fd(), POLLIN, 0};
    while (lines.empty() && ::poll(&waiting, 1, START_TIMEOUT_MS) > 0 && channel->Read(lines)) {
    }
    const std::vector<std::string> first =
        lines.empty() ? std::vector<std::string>{} : PageChannel::Decode(lines.front());
    if (first.empty() || first[0] != "ready") {
        why =
            first.size() >= 2 && first[0] == "failed" ? first[1] : "the page helper did not start";
        // Ending the stream first gives the helper a chance to exit by itself before Reap resorts
        // to a kill.
        channel->Shutdown();
        Reap(pid, 2000);
        std::lock_guard lock(mutex_);
        failure_ = why;  // no display: the same next time
        return false;
    }
    std::lock_guard lock(mutex_);
    channel_ = channel;
    pid_ = pid;
    // The reader gets its own reference to the channel, so Lost can clear channel_ while the
    // object stays valid. It starts with mutex_ still held and so cannot touch the shared state
    // until Start returns.
    reader_ = std::thread([this, channel, pid] { Listen(channel, pid); });
    return true;
}

void PageHelperHost::Listen(std::shared_ptr<PageChannel> channel, pid_t pid) {
    std::vector<std::string> lines;
    while (channel->Read(lines)) {
        for (const std::string& line : lines) {
            const std::vector<std::string> f = PageChannel::Decode(line);
            if (f[0] == "ask" && f.size() >= 4) {
                std::shared_ptr<engine::WebViewCallback> callback;
                {
                    std::lock_guard lock(mutex_);
                    // Only the current page's callback is asked. With page_ at 3, a late question
                    // about page 2 finds no callback and is answered "0", but it is still
                    // answered.
                    if (std::to_string(page_) == f[2]) callback = callback_;
                }
                // No lock is held here: the hook may close the view from this thread.
                std::optional<std::string> answer;
                if (callback) answer = callback->redirectURL(f[3]);
                Send({"answer", f[1], f[2], answer ? "1" : "0", answer.value_or("")});
            } else if (f[0] == "closed" && f.size() >= 2) {
                std::shared_ptr<engine::WebViewCallback> callback;
                {
                    std::lock_guard lock(mutex_);
                    // A close of an earlier page must not take down its successor: "closed 2" is
                    // skipped once page 3 is loaded.
                    if (std::to_string(page_) != f[1]) continue;
                    callback = std::move(callback_);
                    callback_.reset();
                    shown_ = false;
                }
                if (callback) callback->closeBrowserView(0);
            } else if (f[0] == "log" && f.size() >= 3) {
                Note(f[2], f[1] == "1");
            }
        }
        // Read appends to the list, so lines already handled would otherwise be handled again.
        lines.clear();
    }
    Lost(pid);
}

void PageHelperHost::Lost(pid_t pid) {
    std::shared_ptr<engine::WebViewCallback> callback;
    {
        std::lock_guard lock(mutex_);
        // Cleared before the wait in Reap, so calls from the game stop using the dead channel at
        // once and the next load starts a new helper.
        channel_.reset();
        pid_ = 0;
        callback = std::move(callback_);
        callback_.reset();
        shown_ = false;
    }
    const std::string how = Reap(pid, 2000);
    // A helper that goes while no page is up (the game quitting) is no news.
    if (callback) {
        Note("Web view: the page helper " + how + "; the page is closed and the game goes on",
             true);
        callback->closeBrowserView(0);
    }
}

bool PageHelperHost::Send(const std::vector<std::string>& fields) {
    std::shared_ptr<PageChannel> channel;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the descriptor open during the write even if Lost drops channel_
        // meanwhile. Only sendMutex_ is held while writing, so a slow write does not block users
        // of the shared state; the main thread and the reader both send.
        channel = channel_;
    }
    if (!channel) return false;
    std::lock_guard lock(sendMutex_);
    return channel->Send(fields);
}

void PageHelperHost::Note(std::string line, bool error) {
    notes_->Post([line = std::move(line), error] {
        if (error)
            engine::Log::Error(line);
        else
            engine::Log::Info(line);
    });
}

void PageHelperHost::InstallLogHook() {
    // One hook per engine generation: repeated loads add no second one, and a new generation gets
    // its own. The hook captures the queue rather than the host, so it stays valid after the host
    // is gone.
    if (hookGeneration_ == engine::Engine::Generation()) return;
    hookGeneration_ = engine::Engine::Generation();
    engine::Engine::Instance().AddPreUpdateHook([notes = notes_] { notes->RunPending(); });
}

bool PageHelperHost::Load(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback,
                          std::string& why) {
    if (!Start(why)) return false;
    InstallLogHook();
    const PageTexts texts = texts_ ? texts_() : PageTexts{};
    long page;
    {
        std::lock_guard lock(mutex_);
        // The new number and callback are in place before the line goes out, so the reader already
        // knows the page when its first question comes. Questions about the previous page stop
        // matching here.
        page = ++page_;
        callback_ = std::move(callback);
        shown_ = false;
    }
    closeLabel_ = texts.closeLabel;
    Send({"load", std::to_string(page), url, texts.unreachable});
    return true;
}

void PageHelperHost::Display() {
    long page;
    {
        std::lock_guard lock(mutex_);
        if (!callback_) {
            engine::Log::Error("Web view: nothing is loaded to display");
            return;
        }
        page = page_;
        // Shown from the game's side at once, so its next frame sees the page up.
        shown_ = true;
    }
    // The provider runs after the lock is released, so it may call isShown or helperPid without
    // blocking on this thread's own lock.
    const PageArea a = area_ ? area_() : PageArea{};
    Send({"display", std::to_string(page), std::to_string(a.x), std::to_string(a.y),
          std::to_string(a.width), std::to_string(a.height), a.fullscreen ? "1" : "0",
          closeLabel_});
}

void PageHelperHost::Close() {
    {
        std::lock_guard lock(mutex_);
        // A close asked for by the game drops the callback without calling closeBrowserView; a
        // later "closed" line for this page then finds nothing to call.
        callback_.reset();
        shown_ = false;
    }
    Send({"close"});
}

void PageHelperHost::FollowLink(const std::string& url) {
    {
        std::lock_guard lock(mutex_);
        if (!callback_) return;
    }
    Send({"follow", url});
}

}  // namespace platform::desktop
