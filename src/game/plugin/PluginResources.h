// The container of ready-made display objects the plug-in keeps for the run, found by the
// name of the child that holds them.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Node.h"

namespace OrvPlugin {

class PluginResources : public engine::Component {
public:
    /// The child of that name, or null.
    engine::Node* GetChild(const std::string& childName) const;
    /// The component of type T on that child; null when the child or the component is missing.
    template <class T>
    T* GetComponent(const std::string& childName) const {
        engine::Node* c = GetChild(childName);
        return c != nullptr ? c->GetComponent<T>() : nullptr;
    }
};

}  // namespace OrvPlugin
