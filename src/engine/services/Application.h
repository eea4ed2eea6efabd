// The running application as game code sees it: its folders, quitting, the back key and pause,
// opening web and store addresses outside the game, reachability, version and platform.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

class Application {
public:
    /// Starts the system's opener for an address that passed the checks; returns false when the
    /// opener could not be started.
    using OpenURLHandler = std::function<bool(const std::string& url)>;
    using ReachabilityProvider = std::function<NetworkReachability()>;

    /// The per-user folder for preferences and downloads: `SetPersistentDataPath` if given,
    /// else the installed system services' folder for "wobblemart" (on the desktop
    /// $XDG_DATA_HOME/wobblemart when absolute, else ~/.local/share/wobblemart). Created on
    /// first use.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(const std::string& dir);
    /// Where the default folder would be for the current environment, without creating it.
    static std::string DefaultPersistentDataPath();

    /// Where photos are saved: the system's pictures folder (on the desktop XDG_PICTURES_DIR),
    /// else "<persistentDataPath>/Photos" — always so in kiosk mode, and when the user folder
    /// was given (--user-dir: tests and tools never write into the real home). Not created.
    static std::string picturesPath();

    /// The shipped data folder (scenes, prefabs, art, sounds). "data" relative to the working
    /// directory until the app sets it (source tree's data/, or --data DIR).
    static const std::string& dataPath();
    static void SetDataPath(const std::string& dir);

    /// Asks the engine to stop after the current frame; refused (logged) in kiosk mode.
    static void Quit();
    /// Quits even in kiosk mode: only for the controls a grown-up reaches (the corner held
    /// down, the parents' page behind the gate).
    static void QuitByGrownUp();
    /// Kiosk mode (the setting "no-quit"): the back key and the window's close button never
    /// quit, and nothing opens outside the game.
    static void SetKioskMode(bool on);
    static bool kioskMode();
    static bool isQuitting();
    /// True during the frame in which the back key (Escape, Android back) went down, unless a
    /// modal overlay is open: the overlay takes the key then.
    static bool GetBackKeyDown();

    /// Modal overlays (dialogs, the parental gate) take the back key and the keyboard while
    /// open, so the screen behind them does not also act on a press. `OpenModal` returns a token
    /// for `CloseModal`; the last one opened is on top.
    static int OpenModal();
    static void CloseModal(int token);
    static bool HasModal();
    static bool IsTopModal(int token);
    /// The back key as the modal `token` sees it: down only for the topmost one.
    static bool GetBackKeyDownFor(int token);
    static bool isPaused();

    /// Opens an http(s) or store address (market://, itms-apps://) outside the game. Anything
    /// else, or an address with spaces, control characters or bad escapes, is refused with a
    /// logged error; in kiosk mode every address is refused (logged). Returns true when the
    /// address was handed to the opener and it started.
    static bool OpenURL(const std::string& url);
    /// The checks OpenURL applies; on refusal `reason` (if given) says why.
    static bool IsOpenableURL(const std::string& url, std::string* reason = nullptr);
    /// Replaces the opener (the headless backend and tests install a recorder). An empty
    /// handler restores the default, which hands the address to the installed system services
    /// (on the desktop `xdg-open URL`, without a shell).
    static void SetOpenURLHandler(OpenURLHandler handler);
    /// Every address handed to the opener since start (or the last Reset), in order.
    static const std::vector<std::string>& OpenedURLs();

    static NetworkReachability internetReachability();
    /// An empty provider restores the default (ReachableViaLocalAreaNetwork).
    static void SetReachabilityProvider(ReachabilityProvider provider);

    /// The device language by its English name ("English", "German", "French", …), from the
    /// setting "language" (a name or a code such as "de") if given, else from the environment
    /// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). "C" and "POSIX" count as English; a code the
    /// engine does not know gives "Unknown".
    static std::string systemLanguage();
    /// "de_DE.UTF-8", "fr", "German" → the English name as above.
    static std::string LanguageName(const std::string& codeOrName);

    static const std::string& version();
    static void SetVersion(const std::string& version);
    /// "Linux", "Windows", "macOS" or "Android" by build, unless a backend sets another name.
    static const std::string& platform();
    static void SetPlatform(const std::string& platform);

    /// Forgets folders, opener, provider, recorded addresses, version and platform; for tests.
    static void Reset();

    static constexpr size_t MAX_URL_LENGTH = 2048;
};

/// A modal overlay's registration for as long as it lives: a member of the dialog component.
class ModalToken {
public:
    ModalToken() : token_(Application::OpenModal()) {}
    ~ModalToken() { Application::CloseModal(token_); }
    ModalToken(const ModalToken&) = delete;
    ModalToken& operator=(const ModalToken&) = delete;
    bool isTop() const { return Application::IsTopModal(token_); }
    bool BackKeyDown() const { return Application::GetBackKeyDownFor(token_); }

private:
    int token_;
};

}  // namespace engine
