/*
 * Keeps a page's state, its callback, address and visibility, under one mutex. Load and FollowLink
 * both go through Navigate, which lets the callback redirect or stop the move and then records the
 * address reached. The callback also identifies the current page: Navigate compares it again after
 * the hook has run.
 */
#include "platform/headless/PageHost.h"

#include <optional>
#include <thread>

#include "engine/core/Log.h"

namespace platform::headless {

bool PageHost::Load(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback,
                    std::string&) {
    {
        // The callback is stored before Navigate, which drops any answer whose callback is no
        // longer the stored one. The lock ends with this block because Navigate takes the same
        // non-recursive mutex.
        std::lock_guard lock(mutex_);
        callback_ = callback;
        current_.clear();
        shown_ = false;
    }
    engine::Log::Info("Page host: loading " + url);
    Navigate(url, std::move(callback));
    return true;
}

void PageHost::Navigate(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback) {
    // Without a callback the requested address stands as the answer.
    std::optional<std::string> answer = url;
#if defined(__EMSCRIPTEN__)
    if (callback) answer = callback->redirectURL(url);  // the browser build has no threads
#else
    // No lock is held here: the hook may close the view from its thread.
    std::thread worker([&] {
        if (callback) answer = callback->redirectURL(url);
    });
    // The worker captures locals by reference, so it must finish before they are read or go away.
    worker.join();
#endif
    std::lock_guard lock(mutex_);
    // If the hook called Close, callback_ is now null and differs from `callback`, so the answer
    // is ignored.
    if (callback_ != callback) return;  // closed or replaced meanwhile
    // A stopped navigation leaves current_ alone: the previous page stays, or none after a fresh
    // Load.
    if (!answer) {
        engine::Log::Info("Page host: navigation to " + url + " stopped");
        return;
    }
    if (*answer == CLOSE_LINK) {
        // Our pages' "back to the game" link closes the view, as the close control does.
        engine::Log::Info("Page host: closed by the page");
        callback_.reset();
        current_.clear();
        shown_ = false;
        return;
    }
    current_ = *answer;
    engine::Log::Info("Page host: " + current_ + " loaded");
}

void PageHost::Display() {
    std::lock_guard lock(mutex_);
    if (!callback_) {
        engine::Log::Error("Page host: nothing is loaded to display");
        return;
    }
    shown_ = true;
    engine::Log::Info("Page host: showing " + (current_.empty() ? "an empty page" : current_));
}

void PageHost::Close() {
    std::lock_guard lock(mutex_);
    if (callback_ && shown_) engine::Log::Info("Page host: closed");
    callback_.reset();
    current_.clear();
    shown_ = false;
}

void PageHost::FollowLink(const std::string& url) {
    std::shared_ptr<engine::WebViewCallback> callback;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the callback alive once the lock is released, even if the view is closed
        // meanwhile.
        callback = callback_;
    }
    if (!callback) {
        engine::Log::Error("Page host: no page to follow " + url + " from");
        return;
    }
    Navigate(url, std::move(callback));
}

bool PageHost::isShown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::string PageHost::currentUrl() const {
    std::lock_guard lock(mutex_);
    return current_;
}

}  // namespace platform::headless
