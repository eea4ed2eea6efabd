// A decoration that comes from an asset bundle rather than the shipped resources: on start it
// asks the plug-in's asset manager for the bundle (from the cache, else from the bundle server,
// by default the sample bundle shipped in data/Bundles) and puts the bundle's prefab under its
// node. Without the bundle (refused, not found) the screen simply goes without it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace OrvPlugin {
class AssetManager;
}

namespace Core {

class BundleDecoration : public engine::Component {
public:
    /// The bundle's file name on the server and in the cache.
    std::string bundleName = "decorations.bundle";
    /// The prefab inside it.
    std::string assetName = "Bundles/Decorations/Balloons.prefab.json";

    /// The setting "bundles.server", else the shipped bundles as a file address.
    static std::string Server();

    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
    ~BundleDecoration() override;

private:
    engine::Routine Show();
    std::unique_ptr<OrvPlugin::AssetManager> bundles_;
    bool shown_ = false;
};

}  // namespace Core
