// wobblemart-webview: the game's web view in a process of its own. It shows one page at a time in
// a WebKitGTK window with a close control of its own, and asks the game (over the channel on the
// descriptor given with --channel) before every navigation, so the game's redirect hook decides
// each one. It exits when the game closes the channel, or when the game is gone.
//   wobblemart-webview --channel FD --pages FILE-URL-OF-THE-DATA-FOLDER/
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/PageChannel.h"

namespace {

using platform::desktop::PageChannel;

constexpr const char* BLANK = "about:blank";
constexpr const char* CLOSE_LINK = "wobblemart-page:close";

struct Pending {
    WebKitPolicyDecision* decision = nullptr;  // referenced until answered
    bool newWindow = false;
    std::string url;
    long page = 0;
};

struct Helper {
    std::unique_ptr<PageChannel> channel;
    std::string dataPages;  // "file://…/data/": our own pages
    GtkWidget* window = nullptr;
    GtkWidget* closeButton = nullptr;
    WebKitWebView* view = nullptr;
    long page = 0;  // the page the game has loaded, 0 when none
    std::string unreachable;
    long nextAsk = 0;
    std::map<long, Pending> pending;
};

Helper helper;

void Send(const std::vector<std::string>& fields) {
    // The game gone: nothing to show pages for.
    if (!helper.channel->Send(fields)) _exit(0);
}

void Log(const std::string& text, bool error) {
    Send({"log", error ? "1" : "0", text});
}

bool IsWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

/// A page shipped in the game's data, with no way up out of the folder.
bool IsShipped(const std::string& url) {
    return !helper.dataPages.empty() && url.rfind(helper.dataPages, 0) == 0 &&
           url.find("..") == std::string::npos && url.find('%') == std::string::npos;
}

/// Hides the window and forgets the page; `tellGame` when the page itself or its window closed
/// it, not the game.
void ClosePage(bool tellGame) {
    gtk_widget_hide(helper.window);
    webkit_web_view_stop_loading(helper.view);
    webkit_web_view_load_uri(helper.view, BLANK);
    if (tellGame && helper.page != 0) Send({"closed", std::to_string(helper.page)});
    helper.page = 0;
}

void Answer(const std::vector<std::string>& f) {
    // answer ASK PAGE 0|1 URL
    if (f.size() < 5) return;
    const auto it = helper.pending.find(std::atol(f[1].c_str()));
    if (it == helper.pending.end()) return;
    Pending p = it->second;
    helper.pending.erase(it);
    const std::string& target = f[4];
    if (p.page != helper.page || f[3] != "1") {
        webkit_policy_decision_ignore(p.decision);
    } else if (target == CLOSE_LINK) {
        webkit_policy_decision_ignore(p.decision);
        ClosePage(true);
    } else if (!IsWebAddress(target) && !IsShipped(target)) {
        // Any other scheme or file is the game's to open, not the page's.
        Log("Web view: refused to open " + target + " (not an http or https page)", true);
        webkit_policy_decision_ignore(p.decision);
    } else if (p.newWindow || target != p.url) {
        // A new window, or an answer other than the address asked about, loads in this view.
        webkit_policy_decision_ignore(p.decision);
        webkit_web_view_load_uri(helper.view, target.c_str());
    } else {
        webkit_policy_decision_use(p.decision);
    }
    g_object_unref(p.decision);
}

void Display(const std::vector<std::string>& f) {
    // display PAGE X Y W H FULLSCREEN CLOSE-LABEL
    if (f.size() < 8 || std::atol(f[1].c_str()) != helper.page || helper.page == 0) {
        Log("Web view: nothing is loaded to display", true);
        return;
    }
    gtk_button_set_label(GTK_BUTTON(helper.closeButton), ("\u2715  " + f[7]).c_str());
    const int w = std::max(320, std::atoi(f[4].c_str()));
    const int h = std::max(240, std::atoi(f[5].c_str()));
    // Over the game window, so that it reads as part of the game and goes with it.
    gtk_window_move(GTK_WINDOW(helper.window), std::atoi(f[2].c_str()), std::atoi(f[3].c_str()));
    gtk_window_resize(GTK_WINDOW(helper.window), w, h);
    if (f[6] == "1")
        gtk_window_fullscreen(GTK_WINDOW(helper.window));
    else
        gtk_window_unfullscreen(GTK_WINDOW(helper.window));
    gtk_window_set_keep_above(GTK_WINDOW(helper.window), TRUE);
    gtk_widget_show_all(helper.window);
    gtk_window_present(GTK_WINDOW(helper.window));
    gtk_widget_grab_focus(GTK_WIDGET(helper.view));
}

void Command(const std::vector<std::string>& f) {
    const std::string& word = f[0];
    if (word == "load" && f.size() >= 4) {
        gtk_widget_hide(helper.window);
        helper.page = std::atol(f[1].c_str());
        helper.unreachable = f[3];
        webkit_web_view_load_uri(helper.view, f[2].c_str());
    } else if (word == "display") {
        Display(f);
    } else if (word == "close") {
        ClosePage(false);
    } else if (word == "follow" && f.size() >= 2) {
        if (helper.page != 0) webkit_web_view_load_uri(helper.view, f[1].c_str());
    } else if (word == "answer") {
        Answer(f);
    }
}

gboolean OnChannel(GIOChannel*, GIOCondition, gpointer) {
    std::vector<std::string> lines;
    if (!helper.channel->Read(lines)) _exit(0);  // the game closed the channel or is gone
    for (const std::string& line : lines)
        Command(PageChannel::Decode(line));
    return G_SOURCE_CONTINUE;
}

gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;  // responses: the default
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = raw != nullptr ? raw : "";
    if (url == BLANK) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (helper.page == 0) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The game decides; the navigation waits for its answer.
    const long ask = ++helper.nextAsk;
    helper.pending[ask] =
        Pending{WEBKIT_POLICY_DECISION(g_object_ref(decision)),
                type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, url, helper.page};
    Send({"ask", std::to_string(ask), std::to_string(helper.page), url});
    return TRUE;
}

gboolean LoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failingUri, GError* error,
                    gpointer) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return FALSE;  // our own stops and redirects
    const std::string failed = failingUri != nullptr ? failingUri : "";
    if (helper.page == 0 || failed == BLANK) return FALSE;
    Log("Web view: cannot reach " + failed + " (" + error->message + ")", false);
    if (helper.unreachable.empty() || failed == helper.unreachable) return FALSE;
    // Our own friendly page, with its way back to the game.
    webkit_web_view_load_uri(view, helper.unreachable.c_str());
    return TRUE;
}

gboolean KeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    ClosePage(true);
    return TRUE;
}

gboolean DeleteEvent(GtkWidget*, GdkEvent*, gpointer) {
    ClosePage(true);
    return TRUE;  // hidden, kept for the next page
}

void CloseClicked(GtkButton*, gpointer) {
    ClosePage(true);
}

void Build() {
    WebKitSettings* settings = webkit_settings_new();
    // Pages see no local files and write nothing to our console.
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    helper.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(context);  // the view keeps it

    helper.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(helper.window), "Wobblemart");
    gtk_window_set_default_size(GTK_WINDOW(helper.window), 1000, 720);
    // The close control is part of the window itself: a bare X server draws no title bar.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_name(bar, "page-bar");
    helper.closeButton = gtk_button_new_with_label("\u2715  Close");
    gtk_widget_set_name(helper.closeButton, "page-close");
    gtk_box_pack_end(GTK_BOX(bar), helper.closeButton, FALSE, FALSE, 8);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(helper.view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(helper.window), box);

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css,
        "#page-bar { background: #5a3e8c; padding: 8px; }"
        "#page-close { font-size: 22px; font-weight: bold; padding: 10px 28px; color: #ffffff;"
        " background: #e55a63; border: none; border-radius: 10px; }",
        -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    g_signal_connect(helper.view, "decide-policy", G_CALLBACK(DecidePolicy), nullptr);
    g_signal_connect(helper.view, "load-failed", G_CALLBACK(LoadFailed), nullptr);
    g_signal_connect(helper.window, "key-press-event", G_CALLBACK(KeyPress), nullptr);
    g_signal_connect(helper.window, "delete-event", G_CALLBACK(DeleteEvent), nullptr);
    g_signal_connect(helper.closeButton, "clicked", G_CALLBACK(CloseClicked), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    int fd = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--channel") == 0) fd = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--pages") == 0) helper.dataPages = argv[i + 1];
    }
    if (fd < 0) {
        std::fprintf(stderr, "wobblemart-webview: started by the game only (--channel FD)\n");
        return 2;
    }
    helper.channel = std::make_unique<PageChannel>(fd);
    if (!gtk_init_check(&argc, &argv)) {
        Send({"failed", "GTK cannot open a display"});
        return 1;
    }
    Build();
    GIOChannel* io = g_io_channel_unix_new(fd);
    g_io_add_watch(io, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnChannel,
                   nullptr);
    Send({"ready"});
    gtk_main();
    return 0;
}
