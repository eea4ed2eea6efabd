// The cross-promotion thumbnails of the maker's other games, shown on a canvas of the start
// screen. The catalogue behind them is not built yet: until it is, asking for the thumbnails
// only notes the request in the log and shows nothing.
#pragma once

namespace engine {
class Node;
}

namespace OrvPlugin::MoreApps {

class MoreAppsThumb {
public:
    virtual ~MoreAppsThumb() = default;
    /// Shows the thumbnails on `canvas` (a node carrying a canvas) for the scene `sceneIndex`.
    virtual void DisplayMoreAppsThumb(engine::Node* canvas, int sceneIndex);
};

}  // namespace OrvPlugin::MoreApps
