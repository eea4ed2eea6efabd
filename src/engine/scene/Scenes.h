// Scenes by build index and by name, loaded at once or over frames with progress.
// data/scenes/build.json lists the scenes: {"scenes": ["StartScene", "GameScene", "Credits"]},
// each stored as data/scenes/<name>.json.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    int handle = 0;
    bool IsValid() const { return handle != 0; }
};

/// Progress of an asynchronous scene load; the scene becomes active once `allowSceneActivation`
/// is true and loading has reached 0.9.
class AsyncOperation {
public:
    float progress = 0.0f;
    bool isDone = false;
    bool allowSceneActivation = true;
    bool failed = false;
};

class Scenes {
public:
    /// Reads the build list; logs and keeps an empty list when it is missing or broken.
    static bool LoadBuildList();
    static int sceneCountInBuildSettings();
    /// "" when out of range.
    static std::string NameOfBuildIndex(int buildIndex);
    static int BuildIndexOf(const std::string& name);

    /// Replaces the current scene at the end of this frame (objects marked don't-destroy-on-
    /// load stay). Accepts a name or a build index written as digits.
    static void LoadScene(const std::string& nameOrIndex);
    static void LoadScene(int buildIndex);
    /// Replaces the current scene now; false (and the old scene kept) when it cannot load.
    static bool LoadSceneNow(const std::string& nameOrIndex);
    /// Loads over the next frames; progress reaches 0.9 when ready and 1 when active.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& nameOrIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

    static SceneInfo GetActiveScene();
    /// Makes sure the per-frame step that performs deferred loads is installed.
    static void EnsureInstalled();
    static void Reset();
};

}  // namespace engine
