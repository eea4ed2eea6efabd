/*
 * Shows alert and consent dialogs built from a prefab, and hands web pages to the web-view host or
 * the system browser. The alert and consent calls end in Open, which makes the buttons and puts a
 * NativeDialogView on the dialog's root; a click or that view's Update then settles the dialog
 * once. A page that no host takes waits in fallback_, under fallbackMutex_, from loadWebView until
 * displayWebView opens it or closeWebView drops it.
 */
#include "platform/shared/NativeDialogs.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/Keyboard.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "engine/services/DialogAnswers.h"
#include "engine/services/WebViewHost.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace platform::shared {

// The flag is set before anything else, so a second click or key, even one raised from inside the
// callback, does nothing. A null callback is allowed: the dialog just goes.
void NativeDialogView::Answer(const std::string& label) {
    if (answered_) return;
    answered_ = true;
    engine::Object::Destroy(node());
    if (callback) callback->onButtonTapped(label);
}

// A dialog that is not the top modal leaves scripted answers and keys alone. The script is asked
// first, then Escape, Enter and the digits; whichever settles the dialog returns at once.
void NativeDialogView::Update() {
    if (answered_ || !modal_.isTop()) return;
    if (auto scripted = engine::DialogAnswers::Pop()) {
        bool known = false;
        for (const std::string& b : buttons)
            known = known || b == *scripted;
        if (known) {
            Answer(*scripted);
            return;
        }
        // The popped answer is used up, but the dialog stays open and the keys below are still
        // read.
        engine::Log::Error("Dialog: no button '" + *scripted + "' to answer with");
    }
    // This way out never calls the callback, so a caller must not wait for one.
    if (modal_.BackKeyDown()) {
        // Escape puts the dialog away unanswered, as a phone's back key does.
        answered_ = true;
        engine::Object::Destroy(node());
        return;
    }
    if (engine::Keyboard::GetKeyDown(engine::KeyCode::Return) && !buttons.empty()) {
        Answer(buttons.front());
        return;
    }
    // Key '1' maps to index 0. With two buttons, '3' gives index 2 and is passed over; '0' fails
    // the d >= '1' test.
    for (char d : engine::Keyboard::DigitsDown()) {
        size_t i = static_cast<size_t>(d - '1');
        if (d >= '1' && i < buttons.size()) {
            Answer(buttons[i]);
            return;
        }
    }
}

void NativeDialogView::DumpState(nlohmann::json& out) const {
    out["buttons"] = buttons;
}

// On an unusable prefab the half-built dialog is destroyed and the callback is dropped without
// being called.
NativeDialogView* DesktopPlugin::Open(const std::string& title, const std::string& message,
                                      const std::vector<std::string>& buttons,
                                      std::shared_ptr<engine::AlertViewCallback> callback) {
    engine::Prefab* prefab = engine::Prefab::Load("NativeDialog");
    engine::Node* root = prefab != nullptr ? engine::Instantiate(prefab) : nullptr;
    engine::Node* row = root != nullptr ? root->Find("Panel/Buttons") : nullptr;
    engine::Node* templ = row != nullptr ? row->Find("Button") : nullptr;
    // One test covers the whole chain, since each lookup above passes a null on. It also lets the
    // loop below use each copy's Button unchecked.
    if (templ == nullptr || templ->GetComponent<engine::Button>() == nullptr) {
        engine::Log::Error("Dialog: the prefab 'NativeDialog' lacks Panel/Buttons/Button; '" +
                           title + "' is not shown");
        if (root != nullptr) engine::Object::Destroy(root);
        return nullptr;
    }
    // A missing text node does not stop the dialog; it is logged only when there was text to put
    // there.
    auto setText = [&](const char* path, const std::string& text) {
        engine::Node* n = root->Find(path);
        auto* t = n != nullptr ? n->GetComponent<engine::Text>() : nullptr;
        if (t != nullptr)
            t->text = text;
        else if (!text.empty())
            engine::Log::Error(std::string("Dialog: the prefab 'NativeDialog' lacks ") + path);
    };
    setText("Panel/Title", title);
    setText("Panel/Message", message);

    auto* view = root->AddComponent<NativeDialogView>();
    view->buttons = buttons;
    view->callback = std::move(callback);
    engine::Ref<NativeDialogView> ref = view;
    for (const std::string& label : buttons) {
        engine::Node* b = engine::Instantiate(templ, row);
        b->name = label;
        b->SetActive(true);
        if (auto* t = b->GetComponentInChildren<engine::Text>(true)) t->text = label;
        // The label is captured by value because the loop variable refers to the caller's vector,
        // which may be gone by the time of the click. The Ref is tested before use for the same
        // reason.
        b->GetComponent<engine::Button>()->onClick.AddListener([ref, label] {
            if (ref) ref->Answer(label);
        });
    }
    // Hidden last, so the row shows only the labelled copies.
    templ->SetActive(false);
    return view;
}

// The list is title, message, then the labels: {"Quit?", "Sure?", "Yes", "No"} gives two buttons.
// A shorter list is logged and its callback is not called.
void DesktopPlugin::showDialog(const std::vector<std::string>& strings,
                               std::shared_ptr<engine::AlertViewCallback> callback) {
    if (strings.size() < 3) {
        engine::Log::Error("Dialog: an alert needs a title, a message and a button");
        return;
    }
    Open(strings[0], strings[1], {strings.begin() + 2, strings.end()}, std::move(callback));
}

void DesktopPlugin::showParentalDialog(const std::vector<std::string>& strings,
                                       std::shared_ptr<engine::AlertViewCallback> callback) {
    showDialog(strings, std::move(callback));
}

// The callback receives the literal label, "Agree" or "Not now". "Agree" comes first, so Enter
// chooses it.
void DesktopPlugin::showConsentDialog(const std::string& serviceUrl, const std::string& privacyUrl,
                                      std::shared_ptr<engine::AlertViewCallback> callback) {
    Open("Terms and privacy",
         "Please read the terms of service (" + serviceUrl + ") and the privacy policy (" +
             privacyUrl + ").",
         {"Agree", "Not now"}, std::move(callback));
}

void DesktopPlugin::showConsentUpdateDialog(const std::string& url, const std::string& status,
                                            std::shared_ptr<engine::AlertViewCallback> callback) {
    Open("Privacy update", status + "\n" + url, {"Agree", "Not now"}, std::move(callback));
}

// The web view calls go to the installed host. Without one (or when it cannot start) the page
// opens in the system browser when it is to be displayed: the redirect hook is asked first, as
// the host would before its first navigation.
void DesktopPlugin::showBrowserView(const std::string& url, float pixelScale,
                                    std::shared_ptr<engine::WebViewCallback> callback) {
    loadWebView(url, pixelScale, std::move(callback));
    displayWebView();
}

// A page still waiting from an earlier load is forgotten first, so displayWebView cannot open it
// in place of this one.
void DesktopPlugin::loadWebView(const std::string& url, float,
                                std::shared_ptr<engine::WebViewCallback> callback) {
    {
        std::lock_guard lock(fallbackMutex_);
        fallback_ = {};
    }
    std::string why = "no web view on this platform";
    engine::IWebViewHost* host = engine::GetWebViewHost();
    // Load gets a copy of the callback, as the fallback needs it when Load returns false. The
    // mutex is not held here, so a callback may call closeWebView.
    if (host != nullptr && host->Load(url, callback, why)) return;
    engine::Log::Info("Web view: " + why + "; " + url + " opens in the system browser instead");
    std::lock_guard lock(fallbackMutex_);
    fallback_ = {url, std::move(callback)};
}

// An empty url means that no page waits, and the host is asked to display its own.
void DesktopPlugin::displayWebView() {
    Fallback page;
    {
        // The page is taken out under the lock, so it opens at most once, and the lock is released
        // before redirectURL runs: a hook that calls closeWebView would otherwise lock the same
        // non-recursive mutex twice.
        std::lock_guard lock(fallbackMutex_);
        page = std::move(fallback_);
        fallback_ = {};
    }
    if (page.url.empty()) {
        if (engine::IWebViewHost* host = engine::GetWebViewHost()) host->Display();
        return;
    }
    std::optional<std::string> target =
        page.callback ? page.callback->redirectURL(page.url) : std::optional<std::string>(page.url);
    // No target from the hook means that nothing is opened; without a callback the page's own url
    // is used.
    if (target) engine::Application::OpenURL(*target);
}

void DesktopPlugin::closeWebView() {
    {
        std::lock_guard lock(fallbackMutex_);
        fallback_ = {};
    }
    if (engine::IWebViewHost* host = engine::GetWebViewHost()) host->Close();
}

// The callback told here is the one passed in, not the one given to loadWebView.
void DesktopPlugin::closeBrowserView(std::shared_ptr<engine::WebViewCallback> callback) {
    closeWebView();
    if (callback) callback->closeBrowserView(0);
}

// Other field names are ignored without a message.
void PluginClass::SetStatic(const std::string& field, const std::string& value) {
    if (field == "mainActivity") mainActivity_ = value;
}

}  // namespace platform::shared
