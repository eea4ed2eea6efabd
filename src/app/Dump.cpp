/*
 * Turns the running engine's state and its recorded logs into one JSON document and writes it to
 * disk. BuildDump collects the frame data, walks the node tree from each root through AddNode,
 * then copies the sound, event, plug-in and log records. WriteDump serialises that result and puts
 * it in place through a temporary file.
 */
#include "app/Dump.h"

#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/Scenes.h"
#include "engine/scene/Serialization.h"
#include "engine/services/PlayerPrefs.h"
#include "game/plugin/Stub.h"
#include "platform/shared/RecordingPlugin.h"

namespace app {

using nlohmann::json;

namespace {

json AnalyticsEventsJson() {
    // Created as an array so that a run with no events gives [] and not null; the other lists here
    // start the same way.
    json events = json::array();
    for (const auto& e : OrvPlugin::Stub::RecordedEvents())
        events.push_back({{"frame", e.frame}, {"name", e.name}, {"parameters", e.parameters}});
    return events;
}

json Vec(engine::Vector3 v) {
    return {v.x, v.y, v.z};
}

json ComponentJson(engine::Component& c) {
    json j;
    std::string type = c.TypeName();
    j["type"] = type.empty() ? "(unregistered)" : type;
    j["fields"] = engine::FieldsToJson(c);
    // Starts as an empty object, so a component that adds nothing in DumpState still gets {} as
    // its state.
    json state = json::object();
    c.DumpState(state);
    j["state"] = state;
    return j;
}

// Appends the node before its children, which makes the output a flat list in depth-first order.
// The entries don't nest, so the path is what ties a child to its parent. Inactive nodes are
// listed too.
void AddNode(engine::Node* n, json& out) {
    json j;
    j["path"] = n->Path();
    j["name"] = n->name;
    j["active"] = n->activeSelf();
    j["activeInHierarchy"] = n->activeInHierarchy();
    j["tag"] = n->tag;
    j["layer"] = n->layer();
    j["localPosition"] = Vec(n->localPosition());
    j["position"] = Vec(n->position());
    j["rotation"] = n->rotation();
    j["scale"] = Vec(n->localScale());
    json comps = json::array();
    // A component waiting to be destroyed is skipped, while its node stays in the list.
    for (const auto& c : n->components())
        if (!c->IsDestroyPending()) comps.push_back(ComponentJson(*c));
    j["components"] = comps;
    out.push_back(std::move(j));
    for (engine::Node* ch : n->children())
        AddNode(ch, out);
}

}  // namespace

json BuildDump() {
    json d;
    d["frame"] = engine::Time::frameCount;
    d["time"] = engine::Time::time;
    d["scene"] = engine::Scenes::GetActiveScene().name;
    d["quitRequested"] = engine::Engine::Instance().quitRequested();
    d["screen"] = {{"width", engine::Screen::width}, {"height", engine::Screen::height}};
    json nodes = json::array();
    for (engine::Node* r : engine::Engine::Instance().Roots())
        AddNode(r, nodes);
    d["nodes"] = nodes;
    json sounds = json::array();
    for (const auto& s : engine::SoundLog())
        sounds.push_back({{"frame", s.frame}, {"node", s.node}, {"clip", s.clip}});
    d["sounds"] = sounds;
    d["soundsDropped"] = engine::SoundLogDropped();
    d["events"] = AnalyticsEventsJson();
    d["eventsDropped"] = OrvPlugin::Stub::RecordedDropped();
    json calls = json::array();
    for (const auto& c : platform::shared::RecordingPlugin::Calls())
        calls.push_back({{"frame", c.frame}, {"call", c.call}, {"arguments", c.arguments}});
    d["nativePlugin"] = calls;
    json logs = json::array();
    // Any level other than Error is written as info.
    for (const auto& l : engine::Log::Captured())
        logs.push_back({{"frame", l.frame},
                        {"level", l.level == engine::LogLevel::Error ? "error" : "info"},
                        {"text", l.text}});
    d["logs"] = logs;
    d["logsDropped"] = engine::Log::CapturedDropped();
    d["prefs"] = engine::PlayerPrefs::Snapshot();
    return d;
}

bool WriteDump(const std::string& path) {
    std::string text = BuildDump().dump(2);
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text << '\n')) {
            engine::Log::Error("dump: cannot write " + path);
            return false;
        }
    }
    // The stream's block has ended, so the file is closed before it takes its final name. On POSIX
    // the rename replaces an older dump in one step, so a reader of that path doesn't meet one
    // still being written.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        engine::Log::Error("dump: cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace app
