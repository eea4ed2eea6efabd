// Small network and storage operations of the plug-in: a data file from the local cache, else
// the server (then cached), else the copy shipped with the game; a plain GET; writes into the
// persistent storage folder; and a connectivity probe. Asynchronous ones run as routines on the
// plug-in's front object, so they survive scene loads, and call back on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {
class WebRequest;
}

namespace OrvPlugin {

class Utilities {
public:
    /// Receives the completed request, or null when no source had the file.
    using RequestAction = std::function<void(std::shared_ptr<engine::WebRequest>)>;

    /// Starts `routine` on the plug-in's front object.
    static engine::RoutineHandle StartRoutine(engine::Routine routine);

    /// `path` is relative to the storage folder (and the server, and the shipped data);
    /// `server` has no trailing slash. A path that would leave those folders is refused
    /// (logged) and `action` gets null.
    static engine::RoutineHandle GetDataFromCacheOrInternetOrAssets(std::string server,
                                                                    std::string path,
                                                                    RequestAction action);
    /// Requests `url` and hands the request to `action` however it ended. Not started.
    static engine::Routine GET(std::string url, RequestAction action);
    static engine::RoutineHandle SendGetRequest(std::string url, RequestAction action);

    /// Replace the file storage-folder/`pathInStorage` (its folders made as needed), never
    /// leaving a half-written file. False, logged, when the name would leave the storage folder
    /// or the write failed.
    static bool SaveDataInPersistantStorage(const std::string& pathInStorage,
                                            const std::vector<uint8_t>& data);
    static bool SaveTextInPersistantStorage(const std::string& pathInStorage,
                                            const std::string& content);

    /// Asks the probe sites (setting "network.probeSites", three addresses) one after another
    /// until one answers; `action(true)` then, `action(false)` when none does.
    static engine::RoutineHandle CheckInternetConnection(std::function<void(bool)> action);

    /// storage-folder + "/" + `relative` when `relative` stays inside the storage folder.
    static bool StoragePath(const std::string& relative, std::string& full);
    /// "file://" + the absolute path, with characters that a URL gives meaning escaped.
    static std::string FileUrl(const std::string& absolutePath);
    static std::vector<std::string> ProbeSites();
};

}  // namespace OrvPlugin
