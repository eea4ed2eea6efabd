// A simple in-engine web panel for a scene: a full-canvas panel in the web view's colour that is
// shown on request and closed on the frame after a close was asked for (from any thread), which
// then raises `webViewClosed(true)` once.
#pragma once

#include <atomic>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/plugin/PluginManager.h"

namespace engine {
class Canvas;
}

namespace OrvPlugin::WebView {

class WebViewUI : public engine::Component {
public:
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::Node> webPanel;
    std::atomic<bool> webViewClose{false};
    WebViewClosed webViewClosed;

    void OpenWebView();
    /// Any thread: only asks; the panel closes in the next frame.
    void CloseWebView();

    void Awake() override;
    void Update() override;
    void DumpState(nlohmann::json& out) const override;
};

}  // namespace OrvPlugin::WebView
