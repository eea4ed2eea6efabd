/*
 * Fetches data files from a local copy, a server or a shipped copy, tried in that order, and
 * writes files below the persistent storage folder. File names from callers pass through Below
 * before they are used as paths. The waiting parts are coroutines that take their arguments by
 * value, because their frames outlive the call that created them. A file obtained from the server
 * is saved under the same relative name, which lets a later call succeed from the cache.
 */
#include "game/plugin/Utilities.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/SystemServices.h"
#include "game/plugin/PluginManager.h"

namespace OrvPlugin {

namespace fs = std::filesystem;
using engine::WebRequest;

namespace {

// A relative name of plain parts: no root, no "..", no empty part, no control characters.
bool PlainRelative(const std::string& relative) {
    if (relative.empty() || relative.front() == '/' || relative.back() == '/') return false;
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    // Unsigned values keep UTF-8 bytes above 0x7F from being taken for negative numbers and
    // refused as control characters. A backslash is refused because Windows treats it as a
    // separator, which the split on '/' above would not see.
    for (unsigned char c : relative)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    return true;
}

// Compares whole path elements, not characters: with the folder /data/store, the candidate
// /data/store2/x fails at "store2", though a text prefix test would accept it. The folder itself
// counts as inside.
bool Inside(const fs::path& candidate, const fs::path& folder) {
    auto f = folder.begin();
    auto c = candidate.begin();
    for (; f != folder.end(); ++f, ++c)
        if (c == candidate.end() || *c != *f) return false;
    return true;
}

// `relative` below `folder`, also after resolving links of what exists already.
bool Below(const std::string& folder, const std::string& relative, std::string& full) {
    if (!PlainRelative(relative)) return false;
    std::error_code ec;
    // The root is resolved first so that both sides of the Inside test have their links resolved.
    // weakly_canonical accepts a path whose last parts do not exist yet, as with a file about to
    // be written.
    const fs::path root = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) return false;
    const fs::path joined = fs::weakly_canonical(root / relative, ec);
    if (ec || !Inside(joined, root)) return false;
    full = (root / relative).string();
    return true;
}

void Refuse(const std::string& relative) {
    engine::Log::Error("Utilities: refused the storage name '" + relative +
                       "': it would leave the storage folder");
}

engine::Routine CacheOrInternetOrAssets(std::string server, std::string path, std::string cached,
                                        std::string shipped, Utilities::RequestAction action) {
    std::shared_ptr<WebRequest> req = WebRequest::Get(Utilities::FileUrl(cached));
    PluginManager::Log("Downloading from " + req->url());
    co_await req->Send();
    if (req->result() == engine::WebResult::Success) {
        if (action) action(req);
        co_return;
    }
    PluginManager::Log("File not found at " + cached);
    const auto reach = engine::Application::internetReachability();
    if (reach == engine::NetworkReachability::ReachableViaCarrierDataNetwork ||
        reach == engine::NetworkReachability::ReachableViaLocalAreaNetwork) {
        req = WebRequest::Get(server + "/" + path);
        PluginManager::Log("Downloading from " + req->url());
        co_await req->Send();
        if (req->result() == engine::WebResult::Success) {
            // A failed save is logged there and does not stop delivery: the action still gets the
            // downloaded data.
            Utilities::SaveDataInPersistantStorage(path, req->data());
            if (action) action(req);
            co_return;
        }
    }
    req = WebRequest::Get(Utilities::FileUrl(shipped));
    PluginManager::Log("Downloading from " + req->url());
    co_await req->Send();
    // A failed request becomes null here, while GET hands over its request even after a failure.
    if (action) action(req->result() == engine::WebResult::Success ? req : nullptr);
}

// Each site is asked after the previous one failed, and the first success ends the routine with a
// single callback. An empty list skips the loop and reports false.
engine::Routine Probe(std::vector<std::string> sites, std::function<void(bool)> action) {
    for (const std::string& site : sites) {
        std::shared_ptr<WebRequest> req = WebRequest::Get(site);
        co_await req->Send();
        if (req->result() == engine::WebResult::Success) {
            if (action) action(true);
            co_return;
        }
    }
    if (action) action(false);
}

}  // namespace

bool Utilities::StoragePath(const std::string& relative, std::string& full) {
    return Below(engine::Application::persistentDataPath(), relative, full);
}

std::string Utilities::FileUrl(const std::string& absolutePath) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += HEX[c >> 4];
            url += HEX[c & 0x0F];
        }
    }
    return url;
}

std::vector<std::string> Utilities::ProbeSites() {
    std::vector<std::string> sites = engine::Config::GetStringList("network.probeSites");
    if (sites.empty()) engine::Log::Error("Utilities: no probe sites are set (network.probeSites)");
    return sites;
}

engine::RoutineHandle Utilities::StartRoutine(engine::Routine routine) {
    return PluginManager::Instance()->StartRoutine(std::move(routine));
}

engine::RoutineHandle Utilities::GetDataFromCacheOrInternetOrAssets(std::string server,
                                                                    std::string path,
                                                                    RequestAction action) {
    std::string cached, shipped;
    // Both paths are checked before a routine starts. On refusal the action runs inside this call,
    // before the empty handle is returned.
    if (!StoragePath(path, cached) || !Below(engine::Application::dataPath(), path, shipped)) {
        Refuse(path);
        if (action) action(nullptr);
        return {};
    }
    return StartRoutine(CacheOrInternetOrAssets(std::move(server), std::move(path),
                                                std::move(cached), std::move(shipped),
                                                std::move(action)));
}

engine::Routine Utilities::GET(std::string url, RequestAction action) {
    std::shared_ptr<WebRequest> req = WebRequest::Get(url);
    PluginManager::Log("Sending GET request to " + url);
    co_await req->Send();
    if (action) action(req);
}

engine::RoutineHandle Utilities::SendGetRequest(std::string url, RequestAction action) {
    return StartRoutine(GET(std::move(url), std::move(action)));
}

bool Utilities::SaveTextInPersistantStorage(const std::string& pathInStorage,
                                            const std::string& content) {
    std::string full;
    if (!StoragePath(pathInStorage, full)) {
        Refuse(pathInStorage);
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(full).parent_path(), ec);
    std::string error;
    // create_directories sets no error when the folders already exist, so ec is tested and not the
    // return value. With ec set the write is skipped and error stays empty, hence the message
    // below looks at ec first.
    if (ec || !engine::GetSystemServices()->WriteFileAtomically(full, content, error)) {
        engine::Log::Error("Utilities: could not save " + pathInStorage + ": " +
                           (ec ? ec.message() : error));
        return false;
    }
    PluginManager::Log("Saved " + pathInStorage);
    return true;
}

bool Utilities::SaveDataInPersistantStorage(const std::string& pathInStorage,
                                            const std::vector<uint8_t>& data) {
    // The string is built from the whole range, so zero bytes inside binary data are kept.
    return SaveTextInPersistantStorage(pathInStorage, std::string(data.begin(), data.end()));
}

engine::RoutineHandle Utilities::CheckInternetConnection(std::function<void(bool)> action) {
    return StartRoutine(Probe(ProbeSites(), std::move(action)));
}

}  // namespace OrvPlugin
