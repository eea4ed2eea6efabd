#include "game/flow/RoomKeeper.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/scene/Scenes.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "engine/services/SystemServices.h"
#include "game/core/IEntity.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/SceneManager.h"

ENGINE_REGISTER_COMPONENT(Core::RoomKeeper, "RoomKeeper")

namespace Core {

using engine::Node;
using engine::Vector3;
using Enitites::IEntity;
using Enitites::IObject;
using nlohmann::json;
using Systems::InteractiveSystem;

namespace {

namespace fs = std::filesystem;

// Leftovers of saves a crash interrupted are cleared once per run, before the first read.
bool& LeftoversCleared() {
    static bool cleared = false;
    return cleared;
}

// The three numbers of a vector, or nullopt when `j` is not three finite numbers.
std::optional<Vector3> ReadVector(const json& j) {
    if (!j.is_array() || j.size() != 3) return std::nullopt;
    float v[3];
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return std::nullopt;
        v[i] = j[i].get<float>();
        if (!std::isfinite(v[i])) return std::nullopt;
    }
    return Vector3(v[0], v[1], v[2]);
}

bool IsRef(const json& j) {
    return j.is_object() && j.contains("key") && j["key"].is_string() && j.contains("path") &&
           j["path"].is_string();
}

// Every entry must be well formed before anything is moved: a half-applied save would leave
// the rooms in a state nobody made.
bool IsValidEntry(const json& e) {
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string()) return false;
    if (e.contains("state") && !e["state"].is_object()) return false;
    // One made during play: the template it was copied from, its name, and always a place.
    if (e.contains("made") && (!e["made"].is_string() || !e.contains("name") ||
                               !e["name"].is_string() || !e.contains("parent")))
        return false;
    if (!e.contains("parent")) return true;  // a fixed object: its state only
    if (!IsRef(e["parent"])) return false;
    if (e.contains("entityParent")) {
        const json& p = e["entityParent"];
        if (!p.is_object() || !p.contains("node") || !IsRef(p["node"]) || !p.contains("type") ||
            !p["type"].is_string())
            return false;
    }
    return ReadVector(e.value("position", json())) && ReadVector(e.value("scale", json())) &&
           e.contains("rotation") && e["rotation"].is_number() &&
           std::isfinite(e["rotation"].get<float>()) && e.contains("active") &&
           e["active"].is_boolean();
}

bool IsValidScene(const json& s) {
    if (!s.is_object()) return false;
    if (s.contains("activeRoom") && !s["activeRoom"].is_string()) return false;
    if (s.contains("rooms")) {
        if (!s["rooms"].is_array()) return false;
        for (const json& r : s["rooms"])
            if (!r.is_object() || !r.contains("key") || !r["key"].is_string() ||
                !r.contains("camera") || !ReadVector(r["camera"]))
                return false;
    }
    if (s.contains("objects")) {
        if (!s["objects"].is_array()) return false;
        for (const json& e : s["objects"])
            if (!IsValidEntry(e)) return false;
    }
    return true;
}

json ToJson(Vector3 v) {
    return json::array({v.x, v.y, v.z});
}

}  // namespace

RoomKeeper* RoomKeeper::Instance() {
    return instance.get();
}

std::string RoomKeeper::FilePath() {
    return engine::Application::persistentDataPath() + "/" + FILE_NAME;
}

void RoomKeeper::Reset() {
    instance = nullptr;
    LeftoversCleared() = false;
}

void RoomKeeper::TidyUp() {
    std::error_code ec;
    fs::remove(FilePath(), ec);
    if (ec) {
        engine::Log::Error("RoomKeeper: could not remove " + FilePath() + " (" + ec.message() +
                           "); the rooms stay as they were left");
        return;
    }
    engine::Log::Info("RoomKeeper: every room tidied up");
    if (RoomKeeper* keeper = Instance()) {
        // Nothing of the open scene may be written back on the way out.
        keeper->tidying_ = true;
        // Whatever a finger holds is let go now, in the rooms as they are, rather than while
        // they are taken down.
        if (auto* pointers = engine::Engine::Instance().pointerDispatcher()) pointers->CancelAll();
        engine::Scenes::LoadScene(keeper->sceneName_);
    }
}

// --- lifecycle --------------------------------------------------------------------------------

void RoomKeeper::Awake() {
    instance = this;
    sceneName_ = engine::Scenes::GetActiveScene().name;
}

IRoomKeeping& RoomKeeper::Keeping() {
    struct Forward final : IRoomKeeping {
        void BeforeFirstFrame(InteractiveSystem* room) override {
            if (RoomKeeper* keeper = Instance()) keeper->BeforeFirstFrame(room);
        }
        void TidyUp() override { RoomKeeper::TidyUp(); }
    };
    static Forward keeping;
    return keeping;
}

void RoomKeeper::OnDestroy() {
    if (instance.get() == this) Reset();
}

void RoomKeeper::BeforeFirstFrame(InteractiveSystem*) {
    if (keyed_) return;
    KeyScene();
    Restore(ReadSave());
    restored_ = true;
    savedChanges_ = IEntity::placeChanges;
}

void RoomKeeper::LateUpdate() {
    if (!restored_ || tidying_) return;
    if (!pendingRoom_.empty()) {
        // Rooms switch after every room of the first frame has started.
        auto it = nodeOf_.find(pendingRoom_);
        pendingRoom_.clear();
        if (it != nodeOf_.end() && it->second)
            if (auto* room = it->second->GetComponent<InteractiveSystem>())
                SceneManager::SetScene(room);
    }
    if (IEntity::placeChanges == savedChanges_) {
        waited_ = 0.0f;
        return;
    }
    if (engine::Application::isQuitting()) {
        Save();
        return;
    }
    // A good in the child's hand is a change still being made: nothing to write meanwhile.
    bool held = false;
    bool moving = false;
    for (const auto& o : objects_) {
        if (!o || o->isStatic) continue;
        held = held || o->IsSelected();
        moving = moving || !o->IsAtRest();
    }
    if (held) return;
    waited_ += engine::Time::unscaledDeltaTime;
    if (!moving || waited_ >= MAX_WAIT) Save();
}

void RoomKeeper::OnApplicationPause(bool paused) {
    if (paused && restored_ && !tidying_ && IEntity::placeChanges != savedChanges_) Save();
}

void RoomKeeper::OnDisable() {
    // Leaving the play scene. The keeper is the scene's first root, so the rooms are still
    // there when it goes; if they are not, there is nothing true left to write.
    if (restored_ && !tidying_ && IEntity::placeChanges != savedChanges_ && RoomsAlive()) Save();
}

// --- names of nodes ---------------------------------------------------------------------------

void RoomKeeper::KeyScene() {
    keyed_ = true;
    const int handle = node()->sceneHandle();
    for (Node* root : engine::Engine::Instance().Roots())
        if (root->sceneHandle() == handle) KeyTree(root, root->name);
    for (Node* root : engine::Engine::Instance().Roots()) {
        if (root->sceneHandle() != handle) continue;
        for (InteractiveSystem* room : root->GetComponentsInChildren<InteractiveSystem>(true))
            rooms_.emplace_back(room);
    }
    // What a room holds is kept: templates and other objects outside the rooms are not.
    for (const auto& room : rooms_)
        for (IObject* o : room->node()->GetComponentsInChildren<IObject>(true))
            if (keyOf_.count(o->node()->GetInstanceID()) != 0) objects_.emplace_back(o);
}

void RoomKeeper::KeyTree(Node* n, const std::string& key) {
    if (nodeOf_.count(key) != 0) return;  // a second root of the same name stays unnamed
    keyOf_[n->GetInstanceID()] = key;
    nodeOf_[key] = n;
    std::map<std::string, int> seen;
    for (size_t i = 0; i < n->childCount(); ++i) {
        Node* child = n->GetChild(i);
        const int k = ++seen[child->name];
        // Brothers of one name are told apart by their order.
        KeyTree(child, key + "/" + child->name + (k > 1 ? "#" + std::to_string(k) : ""));
    }
}

std::string RoomKeeper::KeyOf(const Node* n) const {
    auto it = keyOf_.find(n->GetInstanceID());
    return it != keyOf_.end() ? it->second : std::string();
}

json RoomKeeper::NodeRefOf(Node* n) const {
    std::string path;
    for (Node* at = n; at != nullptr; at = at->parent()) {
        const std::string key = KeyOf(at);
        if (!key.empty()) return {{"key", key}, {"path", path}};
        path = path.empty() ? at->name : at->name + "/" + path;
    }
    return nullptr;
}

Node* RoomKeeper::Resolve(const json& ref) const {
    if (!IsRef(ref)) return nullptr;
    auto it = nodeOf_.find(ref["key"].get<std::string>());
    if (it == nodeOf_.end() || !it->second) return nullptr;
    const std::string path = ref["path"].get<std::string>();
    return path.empty() ? it->second.get() : it->second->Find(path);
}

// --- saving -----------------------------------------------------------------------------------

bool RoomKeeper::RoomsAlive() const {
    for (const auto& room : rooms_)
        if (!room) return false;
    return !rooms_.empty();
}

void RoomKeeper::CollectMade() {
    for (const auto& room : rooms_) {
        if (!room) continue;
        for (IObject* o : room->node()->GetComponentsInChildren<IObject>(true)) {
            if (!o->madeFrom || !KeyOf(o->node()).empty() || KeyOf(o->madeFrom.get()).empty())
                continue;
            std::string key;
            do {
                key = "+" + std::to_string(++madeCount_);
            } while (nodeOf_.count(key) != 0);
            keyOf_[o->node()->GetInstanceID()] = key;
            nodeOf_[key] = o->node();
            objects_.emplace_back(o);
        }
    }
}

json RoomKeeper::Entry(IObject* o) const {
    json e = {{"key", KeyOf(o->node())}};
    if (o->madeFrom) {
        e["made"] = KeyOf(o->madeFrom.get());
        e["name"] = o->node()->name;
    }
    json state = json::object();
    o->KeepState(state);
    if (!state.empty()) e["state"] = std::move(state);
    if (o->isStatic) return e;
    Node* n = o->node();
    e["parent"] = NodeRefOf(n->parent());
    if (IEntity* p = o->Parent())
        e["entityParent"] = {{"node", NodeRefOf(p->node())}, {"type", p->TypeName()}};
    e["position"] = ToJson(n->localPosition());
    e["rotation"] = n->localRotation();
    e["scale"] = ToJson(n->localScale());
    e["active"] = n->activeSelf();
    return e;
}

bool RoomKeeper::Save() {
    if (!RoomsAlive()) return false;
    savedChanges_ = IEntity::placeChanges;
    waited_ = 0.0f;
    CollectMade();
    json scene = {{"rooms", json::array()}, {"objects", json::array()}};
    for (const auto& room : rooms_) {
        const engine::Vector2 c = room->CameraPosition();
        scene["rooms"].push_back({{"key", KeyOf(room->node())}, {"camera", {c.x, c.y, 0.0f}}});
    }
    if (SceneManager* m = SceneManager::Instance(); m != nullptr && m->currentISystem)
        scene["activeRoom"] = KeyOf(m->currentISystem->node());
    for (const auto& o : objects_) {
        if (!o) continue;
        const std::string key = KeyOf(o->node());
        json e;
        if (o->isStatic || o->IsAtRest()) {
            e = Entry(o.get());
            if (!e.contains("parent") && !o->isStatic) continue;  // no place it could name
            lastEntries_[key] = e;
        } else if (auto it = lastEntries_.find(key); it != lastEntries_.end()) {
            e = it->second;  // held or on its way: where it last lay
        } else {
            continue;  // never at rest yet: the scene file's place will do
        }
        scene["objects"].push_back(std::move(e));
    }

    // Other scenes' parts of the file stay as they are.
    json file = {{"version", VERSION}, {"scenes", json::object()}};
    {
        std::ifstream in(FilePath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        json old = in ? engine::ParseJsonText(text.str(), why) : json();
        if (old.is_object() && old.value("version", 0) == VERSION && old.contains("scenes") &&
            old["scenes"].is_object())
            file["scenes"] = old["scenes"];
    }
    file["scenes"][sceneName_] = std::move(scene);
    std::error_code ec;
    fs::create_directories(fs::path(FilePath()).parent_path(), ec);
    std::string error;
    if (!engine::GetSystemServices()->WriteFileAtomically(FilePath(), file.dump(1) + "\n", error)) {
        engine::Log::Error("RoomKeeper: could not save " + FilePath() + ": " + error);
        return false;
    }
    return true;
}

// --- restoring --------------------------------------------------------------------------------

json RoomKeeper::ReadSave() {
    const std::string path = FilePath();
    if (!LeftoversCleared()) {
        LeftoversCleared() = true;
        if (const int n = engine::GetSystemServices()->RemoveLeftoverTemporaries(path); n > 0)
            engine::Log::Info("RoomKeeper: removed " + std::to_string(n) +
                              " temporary file(s) of interrupted saves");
    }
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return json::object();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    json file = in ? engine::ParseJsonText(text.str(), why) : json();
    if (!in) why = "unreadable";
    if (why.empty()) {
        if (!file.is_object() || !file.contains("version") || !file["version"].is_number())
            why = "not a save of the rooms";
        else if (file["version"] != VERSION)
            why = "version " + file["version"].dump() + ", not " + std::to_string(VERSION);
        else if (!file.contains("scenes") || !file["scenes"].is_object())
            why = "no scenes";
        else if (file["scenes"].contains(sceneName_) && !IsValidScene(file["scenes"][sceneName_]))
            why = "a malformed entry for " + sceneName_;
    }
    if (why.empty())
        return file["scenes"].contains(sceneName_) ? file["scenes"][sceneName_] : json::object();
    std::string aside, error;
    if (engine::SetFileAside(path, "old", aside, error))
        engine::Log::Error("RoomKeeper: " + path + " cannot be used (" + why + "); moved it to " +
                           aside + "; the rooms start as the scene has them");
    else
        engine::Log::Error("RoomKeeper: " + path + " cannot be used (" + why +
                           ") nor moved aside (" + error + "); the rooms start as the scene has " +
                           "them");
    return json::object();
}

void RoomKeeper::RemakeMade(const json& scene) {
    for (const json& e : scene["objects"]) {
        if (!e.contains("made")) continue;
        const std::string key = e["key"].get<std::string>();
        auto from = nodeOf_.find(e["made"].get<std::string>());
        // Its template gone from the scene, or the key taken: counted as no longer applying.
        if (from == nodeOf_.end() || !from->second || nodeOf_.count(key) != 0) continue;
        Node* templ = from->second.get();
        // Made where its maker makes it; the place is put back with everyone else's.
        Node* made = engine::Instantiate(templ, templ->position(), 0.0f, templ->parent());
        IObject* o = made != nullptr ? made->GetComponent<IObject>() : nullptr;
        if (o == nullptr) {
            if (made != nullptr) engine::Object::Destroy(made);
            continue;
        }
        made->name = e["name"].get<std::string>();
        o->madeFrom = templ;
        keyOf_[made->GetInstanceID()] = key;
        nodeOf_[key] = made;
        objects_.emplace_back(o);
        // Later ones are numbered on from the highest kept.
        if (key.size() > 1 && key[0] == '+') {
            const std::string digits = key.substr(1);
            if (!digits.empty() && digits.size() < 9 &&
                digits.find_first_not_of("0123456789") == std::string::npos)
                madeCount_ = std::max(madeCount_, std::stoi(digits));
        }
    }
}

bool RoomKeeper::PutBack(IObject* o, const json& e) {
    Node* parent = Resolve(e["parent"]);
    if (parent == nullptr) return false;
    IEntity* holder = nullptr;
    if (e.contains("entityParent")) {
        Node* at = Resolve(e["entityParent"]["node"]);
        const std::string type = e["entityParent"]["type"].get<std::string>();
        if (at != nullptr)
            for (IEntity* candidate : at->GetComponents<IEntity>())
                if (holder == nullptr || candidate->TypeName() == type) holder = candidate;
        if (holder == nullptr) return false;
    }
    Node* n = o->node();
    InteractiveSystem* room = parent->GetComponentInParent<InteractiveSystem>(true);
    const bool newHolder = holder != o->Parent();
    // A glide its holder started (the palette laying out its copies) must not carry it off.
    o->StopAllRoutines();
    if (newHolder) o->SetParent(nullptr, nullptr);
    n->SetParent(parent, false);
    n->SetLocalPosition(*ReadVector(e["position"]));
    n->SetLocalRotation(e["rotation"].get<float>());
    n->SetLocalScale(*ReadVector(e["scale"]));
    n->SetActive(e["active"].get<bool>());
    if (newHolder || holder == nullptr) {
        // Into the room it now lies in; a holder that keeps its own (the palette) takes it
        // out again when it is attached.
        o->SetISystem(room);
        if (holder != nullptr) {
            o->SetParent(holder, parent);
            n->SetLocalPosition(*ReadVector(e["position"]));
        }
    }
    o->placeRestored = true;
    return true;
}

void RoomKeeper::Restore(const json& scene) {
    if (!scene.contains("objects")) return;
    // Putting things back makes no sound: a door slid open or a lid put on is how it was left.
    const SoundHold hush(SoundHoldReason::Restore);
    RemakeMade(scene);
    int skipped = 0;
    std::map<std::string, IObject*> byKey;
    for (const auto& o : objects_)
        if (o) byKey[KeyOf(o->node())] = o.get();

    // Places first, every one of them, so that states (the order of the palette, a character
    // seated) are taken back in the rooms as they were left.
    std::vector<std::pair<IObject*, const json*>> states;
    for (const json& e : scene["objects"]) {
        auto it = byKey.find(e["key"].get<std::string>());
        // The scene no longer has it (or, for one made in play, its template).
        if (it == byKey.end() || e.contains("made") != static_cast<bool>(it->second->madeFrom)) {
            ++skipped;
            continue;
        }
        IObject* o = it->second;
        if (e.contains("state")) states.emplace_back(o, &e["state"]);
        lastEntries_[it->first] = e;
        if (!o->isStatic && e.contains("parent") && !PutBack(o, e)) ++skipped;
    }
    for (auto& [o, state] : states) {
        try {
            o->RestoreState(*state);
        } catch (const json::exception& ex) {
            engine::Log::Error("RoomKeeper: the kept state of " + o->node()->Path() +
                               " is unusable (" + ex.what() + "); it keeps the scene's");
        }
    }
    if (scene.contains("rooms"))
        for (const json& r : scene["rooms"]) {
            auto it = nodeOf_.find(r["key"].get<std::string>());
            if (it == nodeOf_.end() || !it->second) continue;
            if (auto* room = it->second->GetComponent<InteractiveSystem>()) {
                const Vector3 c = *ReadVector(r["camera"]);
                room->CameraPositionX(c.x);
            }
        }
    if (scene.contains("activeRoom")) pendingRoom_ = scene["activeRoom"].get<std::string>();
    engine::Log::Info("RoomKeeper: rooms put back as they were left" +
                      (skipped > 0 ? " (" + std::to_string(skipped) + " entries no longer apply)"
                                   : std::string()));
}

void RoomKeeper::DumpState(json& out) const {
    out["restored"] = restored_;
    out["file"] = FILE_NAME;
    out["unsaved"] = IEntity::placeChanges != savedChanges_;
}

}  // namespace Core
