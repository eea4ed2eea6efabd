#include "game/plugin/moreapps/MoreAppsThumb.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace OrvPlugin::MoreApps {

void MoreAppsThumb::DisplayMoreAppsThumb(engine::Node* canvas, int sceneIndex) {
    engine::Log::Info("More-apps thumbnails asked for on '" +
                      (canvas != nullptr ? canvas->name : std::string("no canvas")) + "', scene " +
                      std::to_string(sceneIndex) + ": no catalogue yet");
}

}  // namespace OrvPlugin::MoreApps
