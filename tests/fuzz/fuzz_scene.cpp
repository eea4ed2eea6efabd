// Scene and prefab files: the input is a file's text. It is loaded as a scene (or, when it is
// an object without "nodes", as a prefab instantiated into the world), a few frames run, and
// the automation dump of the result is written out.
// Property beyond "no crash": every problem is a log line, never an exception, and whatever
// loaded (names, fields, states) makes an automation dump that is valid JSON.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "app/Dump.h"
#include "engine/audio/Audio.h"
#include "engine/core/JsonText.h"
#include "engine/core/Node.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Serialization.h"
#include "platform/shared/DesktopSystem.h"

namespace {
constexpr int kScene = 7;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::shared::InstallDesktopSystem();
        engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
        return true;
    }();
    (void)once;
    static long inputs = 0;
    if (++inputs % 200 == 0) {  // fuzzed names fill the caches
        engine::Resources::UnloadAll();
        engine::Sprite::ClearCache();
        engine::AudioClip::ClearCache();
    }
    fuzz::FreshEngine();
    engine::InstallPointerDispatcher();
    std::string why;
    nlohmann::json j = engine::ParseJsonText(fuzz::Text(data, size), why);
    if (j.is_discarded()) return 0;
    engine::Engine& e = engine::Engine::Instance();
    e.SetActiveSceneHandle(kScene);
    std::vector<engine::Node*> loaded;
    if (j.is_object() && !j.contains("nodes")) {
        auto* prefab = engine::Prefab::FromJson("fuzz", j);
        if (engine::Node* n = engine::Instantiate(prefab)) loaded.push_back(n);
    } else {
        for (auto& root : engine::BuildSceneFromJson(j, "fuzz.json"))
            loaded.push_back(e.AttachRoot(std::move(root), kScene));
    }
    for (int i = 0; i < 3; ++i)
        e.Step(1.0f / 60.0f);
    std::string dumped;
    try {
        dumped = app::BuildDump().dump();
    } catch (const nlohmann::json::exception&) {
        fuzz::Require(false, "the dump of a loaded scene serialises");
    }
    fuzz::Require(nlohmann::json::accept(dumped), "the dump is JSON");
    e.DestroyScene(kScene);
    e.FlushDestroys();
    return 0;
}
