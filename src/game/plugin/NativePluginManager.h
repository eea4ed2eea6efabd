// The handles to the maker's native plug-in: its class (opened once, its "mainActivity" set)
// and its one plug-in object (from the class's "getInstance", once). Dialogs and the web view
// each keep their own copy of the handles; `Owner` tells the copies apart.
#pragma once

#include <string>

#include "engine/services/NativePlugin.h"

namespace OrvPlugin {

template <class Owner>
class NativePluginManagerOf {
public:
    static constexpr const char* packageName = "com.orv.marlo";
    static constexpr const char* pluginName = "com.orv.marlo.OrvPlugin";

    static engine::INativeClass* PluginClass() {
        if (generation_ != engine::NativeBridge::generation()) {
            ResetHandles();
            generation_ = engine::NativeBridge::generation();
        }
        if (_pluginClass == nullptr) {
            _pluginClass = engine::NativeBridge::FindClass(pluginName);
            if (_pluginClass != nullptr)
                _pluginClass->SetStatic("mainActivity", engine::NativeBridge::CurrentActivity());
        }
        return _pluginClass;
    }
    /// Null when the bridge has no plug-in: calls are then dropped.
    static engine::INativePlugin* PluginInstance() {
        PluginClass();  // drops handles of an earlier bridge
        if (_pluginInstance == nullptr) {
            if (engine::INativeClass* c = PluginClass()) _pluginInstance = c->getInstance();
        }
        return _pluginInstance;
    }
    /// Forgets the handles (tests, a new bridge).
    static void ResetHandles() {
        _pluginClass = nullptr;
        _pluginInstance = nullptr;
    }

private:
    static inline engine::INativeClass* _pluginClass = nullptr;
    static inline engine::INativePlugin* _pluginInstance = nullptr;
    static inline int generation_ = -1;
};

namespace UI {
struct DialogsTag;
using NativePluginManager = NativePluginManagerOf<DialogsTag>;
}  // namespace UI

}  // namespace OrvPlugin
