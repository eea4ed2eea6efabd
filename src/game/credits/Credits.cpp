/*
 * Builds the credits as one rich-text string and scrolls it through the camera's view in an
 * endless loop. Start copies the template, fills and sizes the copy, then records the view's
 * edges; Update needs both the text and the camera and without either handles only the back key.
 * Each frame the block drifts unless a pointer is down, and it re-enters from the opposite edge
 * once it has left the view. Drift and wrap-around both go through OnDrag, which moves this
 * component's node and so the text below it. The static initialiser at the end gives UI buttons
 * their actions by name.
 */
#include "game/credits/Credits.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scenes.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIActions.h"
#include "game/credits/Section.h"
#include "game/flow/GameManager.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/webview/PrivacyPolicy.h"

namespace {

const char* const TEAM = "The Wobblemart team";

// What the game is built with, and under which licence each is distributed (as the Debian
// packages' copyright files name them).
struct Tool {
    const char* name;
    const char* licence;
};
constexpr Tool TOOLS[] = {
    {"SDL2", "zlib licence"},
    {"SDL2_image", "zlib licence"},
    {"SDL2_mixer", "zlib licence"},
    {"SDL2_ttf", "zlib licence"},
    {"FreeType", "FreeType licence"},
    {"Fontconfig", "MIT-style licence"},
    {"DejaVu fonts", "Bitstream Vera licence"},
    {"JSON for Modern C++ (nlohmann-json)", "MIT licence"},
    {"pugixml", "MIT licence"},
    {"libcurl", "curl licence"},
    {"zlib", "zlib licence"},
    {"libuuid", "BSD 3-clause licence"},
    {"WebKitGTK (web view)", "LGPL 2.1 or later / BSD 2-clause licence"},
    {"libzip (asset bundles)", "BSD 3-clause licence"},
    {"OpenSSL libcrypto (SHA-256)", "Apache 2.0 licence"},
    {"GoogleTest", "BSD 3-clause licence"},
    {"Google Benchmark", "Apache 2.0 licence"},
    {"cpp-httplib", "MIT licence"},
    {"Box2D (reference tests)", "MIT licence"},
    {"SoX (sound synthesis)", "GPL 2 or later / LGPL 2.1 or later"},
    {"Emscripten (browser build)", "MIT or University of Illinois/NCSA licence"},
};

std::string Setting(const char* key, const char* fallback) {
    return engine::Config::GetString(key, fallback);
}

// The English text passed as the fallback is shown as it stands when there is no localization
// manager, so the credits can be built without one.
std::string Localized(const char* id, const std::string& fallback) {
    auto* l = OrvPlugin::PluginManager::Instance()->localization();
    return l != nullptr ? l->GetText(id, fallback) : fallback;
}

}  // namespace

std::string Credits::Content() {
    const std::string site = Setting("plugin.makerSite", "https://www.wobblemart.invalid");
    Section s;
    s.AddTitle("Wobblemart").BR().AddTitle(TEAM);
    s.AddName("\xC2\xA9 2026 " + std::string(TEAM) + ". All rights reserved.").BR();
    s.AddCategory(Localized("credits_info", "Info And Support"))
        .AddName(site)
        .AddName(Setting("credits.supportEmail", "support@wobblemart.invalid"))
        .BR();
    // The policy ships with the game and opens from the button at the top, not from an address.
    s.AddCategory(Localized("credits_privacy", "Privacy Policy"))
        .AddName(Localized("credits_privacy_note",
                           "Included in the game: the \"Privacy policy\" button at the top"))
        .BR();
    // Translations mark the place of the site address with {0}. Only the first mark is replaced,
    // and its length is the 3 below; a translation without one gets the address on a line of its
    // own at the end.
    std::string disclaimer = Localized(
        "credits_disclaimer_text",
        "This software is provided as it is,<br>without warranty of any kind.<br>"
        "The developer is not liable for any damage<br>or loss that comes from its use.<br>"
        "For more information, visit {0}");
    if (auto at = disclaimer.find("{0}"); at != std::string::npos)
        disclaimer.replace(at, 3, site);
    else
        disclaimer += "<br>" + site;
    s.AddCategory(Localized("credits_disclaimer", "Discliamer"))
        .Add("<size=70%>" + disclaimer + "<size=100%>")
        .BR()
        .BR();
    // The game is made by one small team, which is named under each of its roles.
    const std::pair<const char*, const char*> roles[] = {
        {"credits_lead", "Project Lead"},           {"credits_design", "Game Design"},
        {"credits_core", "Core Programming"},       {"credits_programming", "Game Programming"},
        {"credits_sound", "Sound Integration"},     {"credits_art", "Game Art"},
        {"credits_composition", "Art Composition"}, {"credits_qa", "Quality Assurance"}};
    // The first string of each pair is the text id, the second the English fallback, so a new role
    // needs only a new pair above.
    for (const auto& [id, role] : roles)
        s.AddCategory(Localized(id, role)).AddName(TEAM).BR();
    s.AddCategory(Localized("credits_engine", "Game Engine"))
        .AddName("Wobblemart engine " + engine::Application::version());
    s.BR().AddCategory(Localized("credits_tools", "Tools And Libraries"));
    // The licence goes under the tool's name at 60 % size. The closing tag returns to full size so
    // that the next entry does not start small.
    for (const Tool& t : TOOLS)
        s.AddName(std::string(t.name) + "<br><size=60%>" + t.licence + "<size=100%>");
    return s.ToString();
}

void Credits::Start() {
    if (titleTemplate) {
        // The copy becomes a child of this node, so moving the node moves the text. It is switched
        // on and its scale set to 1 whatever the template's own state.
        engine::Node* copy = engine::Instantiate(titleTemplate.get(), node());
        copy->SetActive(true);
        copy->SetLocalScale({1.0f, 1.0f, 1.0f});
        textElement = copy->GetComponent<engine::Text>();
    }
    if (textElement) {
        // The text has to be set before its preferred height is read below. The height is rounded
        // up, so 2999.2 becomes 3000 and the last line keeps its full room; axis 1 is the vertical
        // one.
        textElement->text = Content();
        // The element is as tall as its text, so its box is the text's.
        if (auto* rt = textElement->node()->GetComponent<engine::RectTransform>())
            rt->SetSizeWithCurrentAnchors(1, std::ceil(textElement->preferredHeight()));
    }
    camera = engine::Camera::main();
    if (camera) {
        const float y = camera->node()->position().y;
        // The names follow the text's way, not the screen: bottomLimit is the view's upper edge,
        // which the text's bottom must pass to be out of sight, and topLimit is the lower edge. A
        // camera at y 0 with orthographic size 5 gives 5 and -5. Both are taken once, so the
        // camera is expected to stay put.
        bottomLimit = y + camera->orthographicSize;
        topLimit = y - camera->orthographicSize;
    }
}

void Credits::OnDrag(float dy) {
    node()->Translate({0.0f, dy, 0.0f});
}

void Credits::Back() {
    // The flag is not cleared again, so repeated presses on this component start one load only.
    if (leaving_) return;
    leaving_ = true;
    engine::Scenes::LoadSceneAsync("StartScene");
}

void Credits::OpenPrivacyPolicy() {
    // The gate's operands, as on the parents' page: never 0 or 1.
    OrvPlugin::WebView::PrivacyPolicy::Open(node(), {2, 20}, {2, 20});
}

void Credits::Update() {
    // The start screen's manager, when it runs, takes the back key in every scene but its own.
    if (engine::Application::GetBackKeyDown() && Core::GameManager::Instance() == nullptr) Back();
    if (!textElement || !camera) return;
    // A held pointer stops the drift, so the text stays still under a resting finger.
    if (engine::PointerDispatcher::Instance().HeldPointerCount() == 0) OnDrag(DRIFT);
    auto* rt = textElement->node()->GetComponent<engine::RectTransform>();
    if (rt == nullptr) return;
    bounds = rt->rect();
    const float y = node()->position().y;
    // The box is in text units measured from the pivot, so it is scaled to world units before the
    // node's height is added.
    const float low = bounds.y / UNITS_PER_WORLD + y;
    const float high = (bounds.y + bounds.height) / UNITS_PER_WORLD + y;
    // One wrap moves the block by the view's height plus its own. With a view 10 high and a text
    // of 3000 units (30 world units) the span is 40: a block whose bottom has just passed 5 has
    // its top at 35, and the jump puts that top at -5, right at the lower edge. The tiny overshoot
    // past the limit is kept, so the opposite test does not fire on the next frame.
    const float span = 2.0f * camera->orthographicSize + bounds.height / UNITS_PER_WORLD;
    if (low > bottomLimit)
        OnDrag(-span);  // risen out of the top: back in from below
    else if (high < topLimit)
        OnDrag(span);  // sunk out of the bottom: back in from above
}

void Credits::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    // Only the template comes from scene data; the text element, camera and limits are worked out
    // in Start.
    engine::Visit(v, "titleTemplate", titleTemplate);
}

ENGINE_REGISTER_COMPONENT(Credits, "Credits")

namespace {
// The constant exists so that its initialiser runs the bindings at program start, before any scene
// can ask for them by name.
[[maybe_unused]] const bool backBound = [] {
    engine::UIActions::Bind<Credits>("Credits", "OpenPrivacyPolicy", &Credits::OpenPrivacyPolicy);
    // The action receives a plain component, so the cast makes it do nothing on any other type.
    engine::UIActions::Register("Credits", "Back", [](engine::Component* c, const std::string&) {
        if (auto* credits = dynamic_cast<Credits*>(c)) credits->Back();
    });
    return true;
}();
}  // namespace
