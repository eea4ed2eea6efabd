// Keeps the child's world: where every good and character of every room of the play scene
// lies (its node parent, the entity holding it, its place, pose and state), the order of the
// palette, each room's camera and the active room. Saved to one file in the user folder,
// written atomically, whenever a change has come to rest, when the window loses focus or
// closes, and when the play scene is left; put back when the play scene starts again, before
// the rooms' first frame. Nodes are named by their path in the scene as it was loaded, so
// the keeper knows nothing of the kinds of object it keeps.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/RoomKeeping.h"

namespace engine {
class Node;
}
namespace Core::Systems {
class InteractiveSystem;
}
namespace Core::Enitites {
class IObject;
}

namespace Core {

class RoomKeeper : public engine::Component {
public:
    /// The layout of the file; a file of another version is set aside.
    static constexpr int VERSION = 1;
    static constexpr const char* FILE_NAME = "rooms.json";
    /// Seconds (with nothing held) a change waits for everything to come to rest before it is
    /// saved anyway (whatever still moves keeps its last saved place).
    static constexpr float MAX_WAIT = 3.0f;

    /// The keeper of the play scene that is open, if any.
    static RoomKeeper* Instance();
    /// The save file in the user folder.
    static std::string FilePath();
    /// Puts every room back as its scene file has it: forgets the save, and loads the play
    /// scene that is open now afresh (whatever a finger holds is let go first). The parents'
    /// page and the broom in the rooms both tidy up through here.
    static void TidyUp();

    /// Writes the save now; false (logged) when the file could not be written.
    bool Save();
    /// True once the rooms have been put back (or found nothing to put back).
    bool restored() const { return restored_; }

    void Awake() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnDisable() override;
    void OnDestroy() override;
    void DumpState(nlohmann::json& out) const override;

    /// What the app installs as the rooms' keeping (`IRoomKeeping`): it forwards to the keeper
    /// of the play scene that is open, and does nothing while there is none.
    static IRoomKeeping& Keeping();

    /// For tests: forgets the instance.
    static void Reset();

private:
    /// Names every node of the scene by its path as loaded (the first time a room starts).
    void KeyScene();
    void KeyTree(engine::Node* n, const std::string& key);
    void BeforeFirstFrame(Systems::InteractiveSystem* room);
    /// The scene's part of the file (an empty object for a fresh start); a broken or older
    /// file is set aside with one log line.
    nlohmann::json ReadSave();
    void Restore(const nlohmann::json& scene);
    /// Puts one object where its entry says (node parent, holder, pose); false when the entry
    /// names a place the scene no longer has.
    bool PutBack(Enitites::IObject* o, const nlohmann::json& e);
    /// Makes again the objects made during play that the save names, each under its key.
    void RemakeMade(const nlohmann::json& scene);
    /// Names the objects made during play since the last save ("+1", "+2", ...) and keeps
    /// them from now on.
    void CollectMade();
    bool RoomsAlive() const;
    nlohmann::json Entry(Enitites::IObject* o) const;
    /// {"key": the nearest named node at or above `n`, "path": the way down from it}.
    nlohmann::json NodeRefOf(engine::Node* n) const;
    engine::Node* Resolve(const nlohmann::json& ref) const;
    std::string KeyOf(const engine::Node* n) const;

    std::string sceneName_;
    bool keyed_ = false;
    bool restored_ = false;
    bool tidying_ = false;
    long savedChanges_ = 0;
    float waited_ = 0.0f;
    std::string pendingRoom_;
    std::map<int, std::string> keyOf_;
    std::map<std::string, engine::Ref<engine::Node>> nodeOf_;
    std::vector<engine::Ref<Systems::InteractiveSystem>> rooms_;
    std::vector<engine::Ref<Enitites::IObject>> objects_;
    int madeCount_ = 0;
    /// The entries of the last save by key: what an object that is not at rest keeps.
    std::map<std::string, nlohmann::json> lastEntries_;
    static inline engine::Ref<RoomKeeper> instance;
};

}  // namespace Core
