/*
 * Fetches a prefab from a downloaded or cached bundle and hangs it under this node. Start chooses
 * the asset manager for the address from Server, then leaves the waiting to the Show routine. The
 * shown flag turns true only at the end of that routine, so each way of failing leaves it false.
 */
#include "game/flow/BundleDecoration.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "game/plugin/AssetManager.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/Utilities.h"

namespace Core {

// Defined here, where AssetManager.h is included, because the unique_ptr member needs the complete
// type to delete it.
BundleDecoration::~BundleDecoration() = default;

std::string BundleDecoration::Server() {
    std::string server = engine::Config::GetString("bundles.server");
    if (server.empty())
        server = OrvPlugin::Utilities::FileUrl(
            std::filesystem::absolute(engine::Application::dataPath() + "/Bundles").string());
    // An empty setting has been replaced by now, so back() has a character to read; "x/bundles"
    // becomes "x/bundles/".
    if (server.back() != '/') server += "/";
    return server;
}

void BundleDecoration::Start() {
    if (!engine::AssetBundle::HasArchiveOpener()) {
        engine::Log::Info("BundleDecoration: no bundle reader on this platform; " + bundleName +
                          " is left out");
        return;
    }
    // Must come before the routine starts, as Show dereferences bundles_.
    bundles_ = OrvPlugin::PluginManager::GetAssetManager(Server());
    StartRoutine(Show());
}

engine::Routine BundleDecoration::Show() {
    co_await bundles_->DownloadOrLoadAssetBundle(bundleName);
    // A missing asset and one that is not a prefab both end up as null here.
    auto* prefab = dynamic_cast<engine::Prefab*>(bundles_->LoadAsset(assetName));
    if (prefab == nullptr) {
        engine::Log::Error("BundleDecoration: '" + assetName + "' of " + bundleName +
                           " is not available; the decoration is left out");
        co_return;
    }
    engine::Instantiate(prefab, node());
    shown_ = true;
}

void BundleDecoration::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("bundleName", bundleName);
    v.Field("assetName", assetName);
}

void BundleDecoration::DumpState(nlohmann::json& out) const {
    out["shown"] = shown_;
}

}  // namespace Core

ENGINE_REGISTER_COMPONENT(Core::BundleDecoration, "BundleDecoration")
