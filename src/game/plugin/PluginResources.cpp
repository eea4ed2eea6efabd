/*
 * Finds display objects by name among the direct children only; of several with the same name the
 * first wins.
 */
#include "game/plugin/PluginResources.h"

#include "engine/core/Reflection.h"

namespace OrvPlugin {

engine::Node* PluginResources::GetChild(const std::string& childName) const {
    for (engine::Node* c : node()->children())
        if (c->name == childName) return c;
    return nullptr;
}

}  // namespace OrvPlugin

ENGINE_REGISTER_COMPONENT(OrvPlugin::PluginResources, "PluginResources")
