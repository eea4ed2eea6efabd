// A page shown over the game belongs to the screen that opened it. This component stands on a
// node of its own under that screen while the page is shown: it holds a modal token, so the back
// key (Escape) and the keyboard reach the page first and back closes it; it closes the page when
// the screen goes (a dialog closed, a scene left); and it goes itself once the page was closed
// from its own window.
#pragma once

#include "engine/core/Component.h"
#include "engine/services/Application.h"

namespace OrvPlugin::WebView {

class ShownPage : public engine::Component {
public:
    static constexpr const char* NODE_NAME = "Shown Page";

    /// Displays the page the web view has loaded, owned by `opener`; a page shown for another
    /// screen before is closed first. Returns the owner, or null without an opener.
    static ShownPage* Display(engine::Node* opener);
    /// The owner of the page shown now, or null.
    static ShownPage* Current();

    /// Closes the page, then this owner.
    void Close();

    void Update() override;
    /// Its screen hidden (a dialog on its way out): the page goes at once.
    void OnDisable() override;
    void OnDestroy() override;

private:
    /// Closes the web view if this owner still has it open, and lets the promotion load its
    /// page again (the web view holds one page at a time).
    void ClosePage();

    engine::ModalToken modal_;
    bool closed_ = false;
    static inline ShownPage* current_ = nullptr;
};

}  // namespace OrvPlugin::WebView
