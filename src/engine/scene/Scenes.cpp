/*
 * Finds, reads, builds and activates scenes, with one process-wide state for the build list, the
 * active scene and the waiting loads. Immediate loads run inside the call; deferred and
 * asynchronous ones are only recorded, and a late-update hook on the engine carries them out. A
 * scene's file is read and parsed before the old scene is destroyed, so a missing or malformed
 * file leaves the current one in place. The hook must be installed for the current engine before a
 * recorded load can happen, which the loading calls see to themselves.
 */
#include "engine/scene/Scenes.h"

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Serialization.h"

namespace engine {

using nlohmann::json;

namespace {

// One asynchronous load. Stage 0 waits to be read and built; stage 1 owns finished nodes that are
// not yet attached to the engine and waits for permission to activate. The caller shares `op` and
// watches it.
struct PendingAsync {
    std::shared_ptr<AsyncOperation> op;
    std::string name;
    int buildIndex = -1;
    std::vector<std::unique_ptr<Node>> nodes;
    int stage = 0;
};

struct SceneState {
    std::vector<std::string> build;
    bool buildLoaded = false;
    SceneInfo active;
    int nextHandle = 1;
    // The scene to load at the next step; empty means none.
    std::string deferred;
    std::vector<PendingAsync> async;
    int installedGeneration = -1;
};

SceneState& State() {
    static SceneState s;
    return s;
}

bool IsDigits(const std::string& s) {
    // At most eight digits, so std::stoi cannot overflow an int; a longer run of digits is treated
    // as a scene name.
    return !s.empty() && s.size() < 9 && std::all_of(s.begin(), s.end(), ::isdigit);
}

/// Resolves a name or index to (name, index); false when unknown.
bool Resolve(const std::string& nameOrIndex, std::string& name, int& index) {
    Scenes::LoadBuildList();
    if (IsDigits(nameOrIndex)) {
        index = std::stoi(nameOrIndex);
        name = Scenes::NameOfBuildIndex(index);
        if (name.empty()) {
            Log::Error("LoadScene: build index " + nameOrIndex +
                       " is not in data/scenes/build.json");
            return false;
        }
        return true;
    }
    // The name becomes part of a file path, so it must be a single part that cannot climb out of
    // the scenes folder.
    if (!IsSafeRelativePath(nameOrIndex) || nameOrIndex.find('/') != std::string::npos) {
        Log::Error("LoadScene: refused scene name '" + nameOrIndex + "'");
        return false;
    }
    name = nameOrIndex;
    // A scene outside the build list is still accepted, with index -1; this is how a scene that
    // only a bundle holds can be loaded by name.
    index = Scenes::BuildIndexOf(name);
    return true;
}

std::string SceneFile(const std::string& name) {
    std::string shipped = Resources::DataRoot() + "/scenes/" + name + ".json";
    std::error_code ec;
    // The shipped file wins over a bundle's scene of the same name. When neither exists the
    // shipped path is returned, so the "not found" log line can name it.
    if (std::filesystem::is_regular_file(shipped, ec) || Resources::BundleRoots().empty())
        return shipped;
    // A scene of a loaded asset bundle.
    return Resources::ResolveFile("scenes/" + name, {".json"}).value_or(shipped);
}

void Activate(const std::string& name, int index, std::vector<std::unique_ptr<Node>> nodes) {
    SceneState& s = State();
    Engine& e = Engine::Instance();
    // Handle 0 means that no scene has been activated yet. Handles count up from 1, so the new
    // scene's nodes are told apart from those of the scene before.
    if (s.active.handle != 0) e.DestroyScene(s.active.handle);
    int handle = s.nextHandle++;
    s.active = {name, index, handle};
    e.SetActiveSceneHandle(handle);
    if (e.pointerDispatcher() != nullptr) e.pointerDispatcher()->CancelAll();
    for (auto& n : nodes)
        e.AttachRoot(std::move(n), handle);
    Log::Info("Scene loaded: " + name);
}

/// The scene file's JSON, or nullopt after one log line saying why it cannot be used.
std::optional<json> ReadScene(const std::string& name, const std::string& file) {
    auto text = ReadFile(file);
    if (!text) {
        Log::Error(file + ": scene '" + name + "' not found; staying in the current scene");
        return std::nullopt;
    }
    std::string why;
    json scene = ParseJsonText(*text, why);
    if (scene.is_discarded()) {
        Log::Error(file + ": " + why + "; staying in the current scene");
        return std::nullopt;
    }
    return scene;
}

// Marks the load as done as well as failed, so code waiting for isDone does not wait for ever;
// `failed` tells the two outcomes apart.
void Fail(AsyncOperation& op) {
    op.failed = true;
    op.isDone = true;
    op.progress = 1.0f;
}

bool LoadNow(const std::string& nameOrIndex) {
    std::string name;
    int index = -1;
    if (!Resolve(nameOrIndex, name, index)) return false;
    std::string file = SceneFile(name);
    auto scene = ReadScene(name, file);
    if (!scene) return false;
    Activate(name, index, BuildSceneFromJson(*scene, file));
    return true;
}

void Step() {
    SceneState& s = State();
    if (!s.deferred.empty()) {
        std::string target;
        // Emptied before loading, so a LoadScene call made while this scene is being activated is
        // kept for the next step and not wiped out.
        target.swap(s.deferred);
        LoadNow(target);
    }
    // Erasing moves the next entry into slot `i`, so the branches that erase go round again
    // without advancing.
    for (size_t i = 0; i < s.async.size();) {
        PendingAsync& a = s.async[i];
        if (a.stage == 0) {
            // Reading and building take a frame of their own so a loading screen can show.
            std::string file = SceneFile(a.name);
            auto scene = ReadScene(a.name, file);
            if (!scene) {
                Fail(*a.op);
                s.async.erase(s.async.begin() + static_cast<long>(i));
                continue;
            }
            a.nodes = BuildSceneFromJson(*scene, file);
            a.op->progress = 0.9f;
            a.stage = 1;
        } else if (a.op->allowSceneActivation) {
            // What is needed is moved out first because the erase ends the life of the entry `a`
            // refers to. The entry is gone before activation, so a load queued during it cannot
            // disturb this one.
            auto op = a.op;
            auto nodes = std::move(a.nodes);
            std::string name = a.name;
            int index = a.buildIndex;
            s.async.erase(s.async.begin() + static_cast<long>(i));
            Activate(name, index, std::move(nodes));
            op->progress = 1.0f;
            op->isDone = true;
            continue;
        }
        ++i;
    }
}

}  // namespace

void Scenes::EnsureInstalled() {
    SceneState& s = State();
    // The hook is added once for an engine generation; a new engine has a new number and gets its
    // own hook.
    if (s.installedGeneration == Engine::Generation()) return;
    s.installedGeneration = Engine::Generation();
    Engine::Instance().AddLateUpdateHook([] { Step(); });
}

bool Scenes::LoadBuildList() {
    SceneState& s = State();
    if (s.buildLoaded) return !s.build.empty();
    // Set before reading, so a missing or broken list is reported once and not read again at each
    // lookup.
    s.buildLoaded = true;
    std::string file = Resources::DataRoot() + "/scenes/build.json";
    auto text = ReadFile(file);
    if (!text) {
        Log::Error(file + ": missing; no scenes by build index");
        return false;
    }
    std::string why;
    json j = ParseJsonText(*text, why);
    if (j.is_discarded() || !j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        Log::Error(file + ": expected {\"scenes\": [names]}");
        return false;
    }
    for (const auto& n : j["scenes"])
        if (n.is_string()) s.build.push_back(n.get<std::string>());
    return !s.build.empty();
}

int Scenes::sceneCountInBuildSettings() {
    LoadBuildList();
    return static_cast<int>(State().build.size());
}

std::string Scenes::NameOfBuildIndex(int buildIndex) {
    LoadBuildList();
    const auto& b = State().build;
    return buildIndex >= 0 && buildIndex < static_cast<int>(b.size()) ? b[buildIndex] : "";
}

int Scenes::BuildIndexOf(const std::string& name) {
    LoadBuildList();
    const auto& b = State().build;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == name) return static_cast<int>(i);
    return -1;
}

void Scenes::LoadScene(const std::string& nameOrIndex) {
    EnsureInstalled();
    // Only one request is held: of several calls before the next step, the last one wins.
    State().deferred = nameOrIndex;
}

void Scenes::LoadScene(int buildIndex) {
    LoadScene(std::to_string(buildIndex));
}

bool Scenes::LoadSceneNow(const std::string& nameOrIndex) {
    EnsureInstalled();
    return LoadNow(nameOrIndex);
}

std::shared_ptr<AsyncOperation> Scenes::LoadSceneAsync(const std::string& nameOrIndex) {
    EnsureInstalled();
    auto op = std::make_shared<AsyncOperation>();
    std::string name;
    int index = -1;
    // The caller gets an operation even for a refused name, already done and failed, so it needs
    // no null check.
    if (!Resolve(nameOrIndex, name, index)) {
        Fail(*op);
        return op;
    }
    State().async.push_back({op, name, index, {}, 0});
    return op;
}

std::shared_ptr<AsyncOperation> Scenes::LoadSceneAsync(int buildIndex) {
    return LoadSceneAsync(std::to_string(buildIndex));
}

SceneInfo Scenes::GetActiveScene() {
    return State().active;
}

void Scenes::Reset() {
    // The build list is forgotten too, so the next lookup reads it afresh from the data root then
    // in force.
    State() = SceneState{};
}

}  // namespace engine
