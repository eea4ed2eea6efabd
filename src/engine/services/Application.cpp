/*
 * Keeps the application's process-wide state in one lazily built `State` and answers the static
 * calls of `Application` from it. Quitting, kiosk mode, pause and the raw back key live in
 * `Engine` instead; the calls here forward to it and add the kiosk and modal rules on top. An
 * outgoing address passes the syntax checks, then the kiosk check, is recorded, and reaches the
 * replaceable opener. Folders and language are worked out on request from an explicit setting
 * first, then from the system services or the environment. `Reset` has to restore both places, the
 * state and the engine's quit lock.
 */
#include "engine/services/Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/services/Config.h"
#include "engine/services/SystemServices.h"

namespace engine {

namespace {

const char* BuildPlatform() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "macOS";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Linux";
#endif
}

// The installed system services start the opener (xdg-open on the desktop).
bool SystemOpener(const std::string& url) {
    return GetSystemServices()->OpenURL(url);
}

// A fixed answer with no probing of the network, used until a provider is installed.
NetworkReachability DefaultReachability() {
    return NetworkReachability::ReachableViaLocalAreaNetwork;
}

#ifndef WOBBLEMART_VERSION
#error "the build sets WOBBLEMART_VERSION from the project version"
#endif

// The initialisers double as the defaults `Reset` returns to, since it assigns a fresh `State`. A
// new field needs its default here.
struct State {
    std::string persistentOverride;
    std::string persistentPath;  // resolved and created on first use
    // False makes the next `persistentDataPath` call choose and create the folder again.
    bool persistentResolved = false;
    std::string dataPath = "data";
    Application::OpenURLHandler opener = SystemOpener;
    Application::ReachabilityProvider reachability = DefaultReachability;
    // Addresses are added before the opener runs, so one whose opener failed is listed too.
    std::vector<std::string> opened;
    std::string version = WOBBLEMART_VERSION;
    std::string platform = BuildPlatform();
    // Tokens of the open overlays in opening order; the last one is on top.
    std::vector<int> modals;
};
// Outside the state that Reset clears, so a token never repeats in a run.
int nextModal = 1;

// Built on the first call, so it is ready even for callers that run during static initialisation.
State& S() {
    static State state;
    return state;
}

// The size check keeps the root folder: "/" and "///" both give "/", while "save//" gives "save".
// An empty string stays empty.
std::string WithoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Makes an address safe to put in one log line: no control characters, bounded length.
std::string Printable(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Tested before each byte is added, and an escape adds four characters, so the text
        // reaches at most 203 characters before the dots. A text that ends exactly at 200 gets no
        // dots.
        if (out.size() >= 200) {
            out += "...";
            break;
        }
        // `c` is unsigned, so bytes of non-ASCII text land above 0x7F and are escaped, and both
        // hex indexes stay within 0 to 15. A line feed becomes \x0A.
        if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The cast matters here and in `IsAlnum`: the ctype functions are undefined for negative values,
// which a plain `char` can hold.
bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// RFC 3986 characters: unreserved, reserved and '%' (checked for its two hex digits).
bool IsUrlCharacter(char c) {
    // `strchr` also finds the terminating zero, so '\0' would count as allowed. `IsOpenableURL`
    // has already refused control characters when it calls this.
    return IsAlnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

// host[:port] of a web address; no user part, which only serves to disguise the real host.
bool IsValidAuthority(const std::string& authority, std::string& reason) {
    // The comma expression stores the reason and then returns false; this form is used for each
    // refusal below.
    if (authority.empty()) return reason = "no host", false;
    if (authority.find('@') != std::string::npos) return reason = "user info not allowed", false;
    std::string host = authority;
    std::string port;
    // Brackets hold an IPv6 literal, whose own colons must not be taken for the port separator.
    // "[::1]:8080" has its closing bracket at index 4, leaving ":8080" and so port "8080".
    if (host.front() == '[') {
        size_t close = host.find(']');
        // A closing bracket at index 1 means "[]", an empty literal.
        if (close == std::string::npos || close == 1) return reason = "bad host", false;
        for (size_t i = 1; i < close; ++i) {
            if (!IsHex(host[i]) && host[i] != ':' && host[i] != '.') {
                return reason = "bad host", false;
            }
        }
        std::string rest = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return reason = "bad host", false;
            port = rest.substr(1);
            if (port.empty()) return reason = "bad port", false;
        }
    } else {
        // Splits at the first colon, so an IPv6 address without brackets fails: "::1" leaves an
        // empty host, and "a:b:c" leaves "b:c", which is no number.
        size_t colon = host.find(':');
        if (colon != std::string::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            if (port.empty()) return reason = "bad port", false;
        }
        if (host.empty() || host.front() == '-' || host.front() == '.') {
            return reason = "bad host", false;
        }
        for (char c : host) {
            if (!IsAlnum(c) && c != '-' && c != '.') return reason = "bad host", false;
        }
    }
    // An empty port means none was given; a colon with nothing after it was refused above.
    if (!port.empty()) {
        // Five digits at most, checked before `std::stoi`, keep the conversion from overflowing.
        // "65535" passes, "65536" and "123456" do not.
        if (port.size() > 5) return reason = "bad port", false;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return reason = "bad port", false;
        }
        if (std::stoi(port) > 65535) return reason = "bad port", false;
    }
    return true;
}

}  // namespace

const std::string& Application::persistentDataPath() {
    State& s = S();
    if (s.persistentResolved) return s.persistentPath;
    // Set before the folder is created, so a failure is logged once and not retried on each call.
    // The path is returned even then, and callers must expect that writing there can fail.
    s.persistentResolved = true;
    s.persistentPath =
        s.persistentOverride.empty() ? DefaultPersistentDataPath() : s.persistentOverride;
    std::error_code ec;
    std::filesystem::create_directories(s.persistentPath, ec);
    if (ec) {
        Log::Error("Application: cannot create the persistent data folder " + s.persistentPath +
                   ": " + ec.message());
    }
    return s.persistentPath;
}

// Creates nothing; the next `persistentDataPath` call does. An empty `dir` goes back to the
// default folder.
void Application::SetPersistentDataPath(const std::string& dir) {
    State& s = S();
    s.persistentOverride = WithoutTrailingSlashes(dir);
    s.persistentResolved = false;
}

std::string Application::picturesPath() {
    if (!kioskMode() && S().persistentOverride.empty()) {
        std::string pictures = GetSystemServices()->UserPicturesFolder();
        if (!pictures.empty()) return pictures;
    }
    // Creates the persistent folder as a side effect, but not "Photos" inside it.
    return persistentDataPath() + "/Photos";
}

std::string Application::DefaultPersistentDataPath() {
    return GetSystemServices()->UserDataFolder("wobblemart");
}

const std::string& Application::dataPath() {
    return S().dataPath;
}

void Application::SetDataPath(const std::string& dir) {
    S().dataPath = dir.empty() ? std::string("data") : WithoutTrailingSlashes(dir);
}

void Application::Quit() {
    if (kioskMode()) {
        Log::Info(
            "Kiosk mode: not quitting; a grown-up quits from the corner or the parents' page");
        return;
    }
    Engine::Instance().RequestQuit();
}

void Application::QuitByGrownUp() {
    Engine::Instance().RequestQuit();
}

// The flag is the engine's quit lock, not a field of `State`, so the two cannot disagree.
void Application::SetKioskMode(bool on) {
    Engine::Instance().SetQuitLocked(on);
}

bool Application::kioskMode() {
    return Engine::Instance().quitLocked();
}

bool Application::isQuitting() {
    return Engine::Instance().quitRequested();
}

// Any open overlay hides the key from the screen behind; the overlay itself asks through
// `GetBackKeyDownFor`.
bool Application::GetBackKeyDown() {
    return Engine::Instance().backKeyDown() && S().modals.empty();
}

int Application::OpenModal() {
    S().modals.push_back(nextModal);
    return nextModal++;
}

// Removes by value, so overlays may close in any order: with 1, 2 and 3 open, closing 2 leaves 3
// on top, and closing 3 then makes 1 the top. A token that is not in the list changes nothing.
void Application::CloseModal(int token) {
    auto& m = S().modals;
    m.erase(std::remove(m.begin(), m.end(), token), m.end());
}

bool Application::HasModal() {
    return !S().modals.empty();
}

bool Application::IsTopModal(int token) {
    const auto& m = S().modals;
    return !m.empty() && m.back() == token;
}

bool Application::GetBackKeyDownFor(int token) {
    return Engine::Instance().backKeyDown() && IsTopModal(token);
}

bool Application::isPaused() {
    return Engine::Instance().paused();
}

bool Application::IsOpenableURL(const std::string& url, std::string* reason) {
    std::string why;
    // Fills `reason` on refusal; when the address passes, the caller's string is left untouched.
    auto refuse = [&](const char* text) {
        if (reason != nullptr) *reason = text;
        return false;
    };
    if (url.empty()) return refuse("empty address");
    if (url.size() > MAX_URL_LENGTH) return refuse("address too long");
    for (size_t i = 0; i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c == 0x7F) return refuse("space or control character");
        if (c > 0x7F) return refuse("non-ASCII character");
        if (!IsUrlCharacter(url[i])) return refuse("character not allowed in an address");
        // The length test comes first so that both digits exist before they are read. In "a%41"
        // the sign is at 1 and 1 + 2 is below the size 4; "a%4" has size 3 and is refused.
        if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2]))) {
            return refuse("bad percent escape");
        }
    }
    // Addresses without "://", such as "mailto:x", are refused here, before any scheme is
    // compared.
    size_t separator = url.find("://");
    if (separator == std::string::npos) return refuse("scheme not allowed");
    std::string scheme = Lower(url.substr(0, separator));
    std::string rest = url.substr(separator + 3);
    if (scheme == "http" || scheme == "https") {
        // The authority ends at the first slash, question mark or hash: "example.com:80/a?b" gives
        // "example.com:80". With none of them, the whole rest is taken.
        std::string authority = rest.substr(0, rest.find_first_of("/?#"));
        if (!IsValidAuthority(authority, why)) {
            if (reason != nullptr) *reason = why;
            return false;
        }
        return true;
    }
    // Store addresses have no host to check, so beyond the character rules they just need
    // something after the separator.
    if (scheme == "market" || scheme == "itms-apps") {
        if (rest.empty()) return refuse("empty store address");
        return true;
    }
    return refuse("scheme not allowed");
}

bool Application::OpenURL(const std::string& url) {
    std::string reason;
    if (!IsOpenableURL(url, &reason)) {
        Log::Error("OpenURL refused: " + reason + ": " + Printable(url));
        return false;
    }
    // A kiosk has no way out of the game, whichever control asked.
    if (kioskMode()) {
        Log::Info("Kiosk mode: nothing opens outside the game: " + Printable(url));
        return false;
    }
    State& s = S();
    // Recorded only after both refusals above, so refused addresses do not appear in `OpenedURLs`.
    s.opened.push_back(url);
    // Logged without `Printable`: the checks have already limited it to visible ASCII and
    // `MAX_URL_LENGTH`.
    Log::Info("OpenURL: " + url);
    // Copy first: a handler may replace itself while it runs.
    OpenURLHandler opener = s.opener;
    return opener(url);
}

void Application::SetOpenURLHandler(OpenURLHandler handler) {
    S().opener = handler ? std::move(handler) : OpenURLHandler(SystemOpener);
}

const std::vector<std::string>& Application::OpenedURLs() {
    return S().opened;
}

NetworkReachability Application::internetReachability() {
    // Called through a copy, so a provider may replace itself while it runs.
    ReachabilityProvider provider = S().reachability;
    return provider();
}

void Application::SetReachabilityProvider(ReachabilityProvider provider) {
    S().reachability = provider ? std::move(provider) : ReachabilityProvider(DefaultReachability);
}

const std::string& Application::version() {
    return S().version;
}

void Application::SetVersion(const std::string& version) {
    S().version = version;
}

const std::string& Application::platform() {
    return S().platform;
}

void Application::SetPlatform(const std::string& platform) {
    S().platform = platform;
}

std::string Application::LanguageName(const std::string& codeOrName) {
    static const std::pair<const char*, const char*> kLanguages[] = {
        {"af", "Afrikaans"},      {"ar", "Arabic"},     {"eu", "Basque"},    {"be", "Belarusian"},
        {"bg", "Bulgarian"},      {"ca", "Catalan"},    {"zh", "Chinese"},   {"cs", "Czech"},
        {"da", "Danish"},         {"nl", "Dutch"},      {"en", "English"},   {"et", "Estonian"},
        {"fo", "Faroese"},        {"fi", "Finnish"},    {"fr", "French"},    {"de", "German"},
        {"el", "Greek"},          {"he", "Hebrew"},     {"hu", "Hungarian"}, {"is", "Icelandic"},
        {"id", "Indonesian"},     {"it", "Italian"},    {"ja", "Japanese"},  {"ko", "Korean"},
        {"lv", "Latvian"},        {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"no", "Norwegian"},
        {"pl", "Polish"},         {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},
        {"sr", "Serbo-Croatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"}, {"es", "Spanish"},
        {"sv", "Swedish"},        {"th", "Thai"},       {"tr", "Turkish"},   {"uk", "Ukrainian"},
        {"vi", "Vietnamese"},
    };
    const std::string& v = codeOrName;
    if (v.empty() || v == "C" || v == "POSIX" || v.rfind("C.", 0) == 0) return "English";
    // Full names are compared before the text is cut at a separator; otherwise "Serbo-Croatian"
    // would shrink to "serbo" and match nothing.
    for (const auto& [code, name] : kLanguages)
        if (Lower(v) == Lower(name)) return name;
    // Drops region, encoding and modifier: "de_DE.UTF-8" and "de-AT" both become "de", which gives
    // "German".
    std::string code = Lower(v.substr(0, v.find_first_of("_.@-")));
    for (const auto& [c, name] : kLanguages)
        if (code == c) return name;
    return "Unknown";
}

std::string Application::systemLanguage() {
    std::string configured = Config::GetString("language");
    // A setting that is present decides, even when it is not recognised and gives "Unknown"; the
    // environment is not tried after it.
    if (!configured.empty()) return LanguageName(configured);
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        // An empty variable counts as unset. The first one with text decides: with LANGUAGE unset
        // and LC_ALL "fr_FR.UTF-8", the answer is "French" whatever LANG says.
        if (value == nullptr || *value == '\0') continue;
        // LANGUAGE is a priority list ("de:en"); its first entry counts.
        std::string v = value;
        return LanguageName(v.substr(0, v.find(':')));
    }
    return "English";
}

// Open modals are forgotten too. A `ModalToken` that outlives this closes a number no longer in
// the list, which is harmless because `nextModal` keeps counting.
void Application::Reset() {
    S() = State{};
    // Replacing the state does not touch the engine, so its quit lock has to be released
    // separately.
    SetKioskMode(false);
}

}  // namespace engine
