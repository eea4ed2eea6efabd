/*
 * Makes a hidden panel under the scene's canvas, shows it on OpenWebView and hides it again in
 * Update. CloseWebView only sets an atomic flag, so the panel and the event are touched in Update
 * alone when closing.
 */
#include "game/plugin/webview/WebViewUI.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace OrvPlugin::WebView {

void WebViewUI::Awake() {
    engine::Node* canvasNode = engine::Node::FindByName("Canvas");
    canvas = canvasNode != nullptr ? canvasNode->GetComponent<engine::Canvas>() : nullptr;
    if (!canvas) {
        engine::Log::Error("WebViewUI: no scene object 'Canvas' with a canvas; no panel is made");
        return;
    }
    engine::Node* panel = engine::Node::Create("WebPanel");
    panel->SetParent(canvasNode, false);
    auto* rt = panel->AddComponent<engine::RectTransform>();
    rt->SetStretch();
    rt->anchoredPosition = {0.0f, 0.0f};
    auto* image = panel->AddComponent<engine::Image>();
    image->color = engine::Color(0.0f, 243.0f / 255.0f, 1.0f, 1.0f);
    panel->SetActive(false);
    // Assigned only once the panel is complete; without a canvas it stays empty and OpenWebView
    // does nothing.
    webPanel = panel;
}

void WebViewUI::OpenWebView() {
    if (webPanel) webPanel->SetActive(true);
}

void WebViewUI::CloseWebView() {
    webViewClose = true;
}

void WebViewUI::Update() {
    // Reading and clearing in one step keeps a request made from another thread in between from
    // being lost. Several requests before one frame end in a single close.
    if (!webViewClose.exchange(false)) return;
    if (webPanel) webPanel->SetActive(false);
    if (webViewClosed.HasSubscribers()) webViewClosed.Raise(true);
}

void WebViewUI::DumpState(nlohmann::json& out) const {
    out["open"] = webPanel && webPanel->activeSelf();
}

}  // namespace OrvPlugin::WebView

ENGINE_REGISTER_COMPONENT(OrvPlugin::WebView::WebViewUI, "WebViewUI")
