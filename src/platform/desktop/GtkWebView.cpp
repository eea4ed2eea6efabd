#include "platform/desktop/GtkWebView.h"

#include <cctype>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <optional>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/Application.h"

namespace platform::desktop {

struct GtkWebViewHost::Gtk {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    std::shared_ptr<engine::WebViewCallback> callback;
};

namespace {

constexpr const char* BLANK = "about:blank";

/// WebKit runs a "javascript:" address handed to it in the page at once, without asking the
/// navigation policy: such an address is refused before it gets there.
bool RunsWithoutAsking(const std::string& url) {
    std::string scheme;
    for (char c : url.substr(0, url.find(':')))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return url.find(':') != std::string::npos && scheme == "javascript";
}

gboolean RunTask(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void FreeTask(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

void PostToGtk(std::function<void()> task) {
    g_idle_add_full(G_PRIORITY_DEFAULT, RunTask, new std::function<void()>(std::move(task)),
                    FreeTask);
}

/// The GTK thread is WebKit's main thread, and WebKit must never see that thread end while the
/// process runs: at thread exit it drops the work still queued on the thread's run loop under
/// the loop's lock, while its IPC threads keep posting to that loop, and the two deadlock. So
/// the thread starts once, with the first page of any host, and is kept for the run. Returns
/// why it cannot run, or nothing.
std::string StartGtkThread() {
    static std::mutex mutex;
    static std::optional<std::string> failure;
    std::lock_guard lock(mutex);
    if (!failure) {
        std::promise<std::string> started;
        std::future<std::string> result = started.get_future();
        std::thread([started = std::move(started)]() mutable {
            // GTK belongs to this thread from here on: it initialises and runs its loop here.
            if (!gtk_init_check(nullptr, nullptr)) {
                started.set_value("GTK cannot open a display");
                return;
            }
            started.set_value({});
            gtk_main();
        }).detach();
        failure = result.get();
    }
    return *failure;
}

}  // namespace

struct GtkWebViewSignals {
    /// Answers one navigation on the GTK thread: use, ignore, or go elsewhere instead.
    static gboolean DecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
    static gboolean DeleteEvent(GtkWidget* window, GdkEvent*, gpointer self);
};

GtkWebViewHost::GtkWebViewHost() : dataPages_(engine::ShippedPagesPrefix()) {}

GtkWebViewHost::~GtkWebViewHost() {
    {
        std::lock_guard lock(startMutex_);
        if (state_ != State::Running) return;
    }
    // Only this host's window goes; the GTK thread stays (see StartGtkThread).
    // Shared with the task, so the promise outlives its own set_value on the GTK thread.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    Post([this, done] {
        if (gtk_->view != nullptr) g_signal_handlers_disconnect_by_data(gtk_->view, this);
        if (gtk_->window != nullptr) {
            g_signal_handlers_disconnect_by_data(gtk_->window, this);
            gtk_widget_destroy(gtk_->window);
        }
        gtk_->window = nullptr;
        gtk_->view = nullptr;
        gtk_->callback.reset();
        if (gtk_->context != nullptr) g_object_unref(gtk_->context);
        gtk_->context = nullptr;
        done->set_value();
    });
    finished.wait();
}

bool GtkWebViewHost::Start(std::string& why) {
    std::lock_guard lock(startMutex_);
    if (state_ == State::NotStarted) {
        std::string failure = StartGtkThread();
        if (failure.empty()) {
            auto built = std::make_shared<std::promise<void>>();
            std::future<void> ready = built->get_future();
            PostToGtk([this, built] {
                Build();
                built->set_value();
            });
            ready.wait();
            state_ = State::Running;
        } else {
            state_ = State::Failed;
            failure_ = failure;
        }
    }
    why = failure_;
    return state_ == State::Running;
}

void GtkWebViewHost::Build() {
    gtk_ = std::make_unique<Gtk>();
    WebKitSettings* settings = webkit_settings_new();
    // Pages see no local files and write nothing to our console.
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // A context of our own, not the default one: WebKit tears the default down at exit on the
    // process's first thread, which is not the thread that made it.
    gtk_->context = webkit_web_context_new_ephemeral();
    gtk_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", gtk_->context,
                                              "settings", settings, nullptr));
    g_object_unref(settings);
    gtk_->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(gtk_->window), "Wobblemart: web page");
    gtk_window_set_default_size(GTK_WINDOW(gtk_->window), 1000, 720);
    gtk_container_add(GTK_CONTAINER(gtk_->window), GTK_WIDGET(gtk_->view));
    g_signal_connect(gtk_->view, "decide-policy", G_CALLBACK(GtkWebViewSignals::DecidePolicy),
                     this);
    g_signal_connect(gtk_->window, "delete-event", G_CALLBACK(GtkWebViewSignals::DeleteEvent),
                     this);
}

void GtkWebViewHost::Post(std::function<void()> task) {
    {
        std::lock_guard lock(startMutex_);
        if (state_ != State::Running) return;
    }
    PostToGtk(std::move(task));
}

void GtkWebViewHost::Note(std::string line, bool error) {
    notes_->Post([line = std::move(line), error] {
        if (error)
            engine::Log::Error(line);
        else
            engine::Log::Info(line);
    });
}

void GtkWebViewHost::InstallLogHook() {
    if (hookGeneration_ == engine::Engine::Generation()) return;
    hookGeneration_ = engine::Engine::Generation();
    engine::Engine::Instance().AddPreUpdateHook([notes = notes_] { notes->RunPending(); });
}

bool GtkWebViewHost::Load(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback,
                          std::string& why) {
    if (!Start(why)) return false;
    InstallLogHook();
    Post([this, url, callback = std::move(callback)] {
        gtk_widget_hide(gtk_->window);
        shown_ = false;
        gtk_->callback = callback;
        if (RunsWithoutAsking(url))
            Note("Web view: refused to open " + url + " (not an http or https page)", true);
        else
            webkit_web_view_load_uri(gtk_->view, url.c_str());
    });
    return true;
}

void GtkWebViewHost::Display() {
    Post([this] {
        if (!gtk_->callback) {
            Note("Web view: nothing is loaded to display", true);
            return;
        }
        gtk_widget_show_all(gtk_->window);
        gtk_window_present(GTK_WINDOW(gtk_->window));
        shown_ = true;
    });
}

void GtkWebViewHost::Close() {
    Post([this] {
        gtk_->callback.reset();
        gtk_widget_hide(gtk_->window);
        shown_ = false;
        webkit_web_view_stop_loading(gtk_->view);
        webkit_web_view_load_uri(gtk_->view, BLANK);
    });
}

void GtkWebViewHost::FollowLink(const std::string& url) {
    Post([this, url] {
        if (!gtk_->callback) return;
        if (RunsWithoutAsking(url))
            Note("Web view: refused to open " + url + " (not an http or https page)", true);
        else
            webkit_web_view_load_uri(gtk_->view, url.c_str());
    });
}

gboolean GtkWebViewSignals::DecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;  // responses: the default
    auto* host = static_cast<GtkWebViewHost*>(self);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = raw != nullptr ? raw : "";
    if (url == BLANK) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Copied: the hook may close the view, which drops the host's reference.
    std::shared_ptr<engine::WebViewCallback> callback = host->gtk_->callback;
    std::optional<std::string> target;
    if (callback) target = callback->redirectURL(url);
    if (!target) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Only web pages are shown here, and the pages shipped in the game's data (the house
    // cross-promotion).
    std::string why;
    if (!engine::WebViewMayShow(*target, host->dataPages_, why)) {
        host->Note("Web view: refused to open " + *target + " (" + why + ")", true);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // A new window, or an answer other than the address asked about, loads in this view.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || *target != url) {
        webkit_policy_decision_ignore(decision);
        webkit_web_view_load_uri(view, target->c_str());
        return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
}

gboolean GtkWebViewSignals::DeleteEvent(GtkWidget* window, GdkEvent*, gpointer self) {
    // Closing the window only hides it (the view is kept for the next page); the callback
    // hears that the view was closed.
    auto* host = static_cast<GtkWebViewHost*>(self);
    gtk_widget_hide(window);
    host->shown_ = false;
    std::shared_ptr<engine::WebViewCallback> callback = std::move(host->gtk_->callback);
    host->gtk_->callback.reset();
    webkit_web_view_load_uri(host->gtk_->view, BLANK);
    if (callback) callback->closeBrowserView(0);
    return TRUE;
}

}  // namespace platform::desktop
