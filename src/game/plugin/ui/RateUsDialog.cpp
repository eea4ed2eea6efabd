/*
 * Shows a rating dialog that springs open and reports one choice, rate or later, to its handler.
 * Start swaps in the pictures and launches the scale animation, while Update maps the back key to
 * "later" and Return to "rate". Buttons and keys both end in Close, where closed_ lets only the
 * first choice through.
 */
#include "game/plugin/ui/RateUsDialog.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/input/Keyboard.h"
#include "engine/services/Application.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIActions.h"
#include "game/plugin/OrvPluginConfig.h"

namespace OrvPlugin::UI::RateUs {

namespace {
// A texture resource: missing pictures count as not loaded (the loader has logged them).
engine::Sprite* LoadTexture(const char* path) {
    engine::Sprite* s = engine::Sprite::Load(path);
    return s != nullptr && !s->placeholder ? s : nullptr;
}

// A sprite over the whole texture, pivot at the centre, at the plug-in's pixels per unit; made
// once per picture, so opening the dialog again adds nothing to the sprite cache.
engine::Sprite* WholeSprite(const engine::Sprite* texture) {
    // Keyed by the image name and kept for the whole run. The reference is tested on each call, so
    // an entry that is empty gets a new sprite. The texture must not be null.
    static std::map<std::string, engine::Ref<engine::Sprite>> made;
    engine::Ref<engine::Sprite>& sprite = made[texture->image];
    if (!sprite) {
        engine::Rect r{0, 0, texture->textureSize.x, texture->textureSize.y};
        sprite = engine::Sprite::Create(texture->image, r, {0.5f, 0.5f}, Constants::PPU);
    }
    return sprite.get();
}
}  // namespace

void RateUsDialog::Start() {
    LoadPictures();
    StartRoutine(Animate());
}

void RateUsDialog::LoadPictures() {
    // A background that is already set means there is nothing to load, and the children keep the
    // pictures they have.
    if (bg) return;
    bg = LoadTexture("RateUsAssets/background");
    // Each picture is loaded only if the one before it was found. One missing picture leaves all
    // the children unchanged, so the dialog never shows a mixed set.
    if (bg) okBtn = LoadTexture("RateUsAssets/rate");
    if (okBtn) laterBtn = LoadTexture("RateUsAssets/later");
    if (!bg || !okBtn || !laterBtn) return;
    engine::Sprite* bgSprite = WholeSprite(bg.get());
    engine::Sprite* okSprite = WholeSprite(okBtn.get());
    engine::Sprite* laterSprite = WholeSprite(laterBtn.get());
    // Each child's own descendants before the child itself.
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        for (engine::Node* c : n->children()) {
            walk(c);
            auto* image = c->GetComponent<engine::Image>();
            if (image == nullptr) continue;
            // Children are matched by exact node name at any depth; the dialog's own node is not
            // tested.
            if (c->name == "Background") image->sprite = bgSprite;
            if (c->name == "Ok") image->sprite = okSprite;
            if (c->name == "Later") image->sprite = laterSprite;
        }
    };
    walk(node());
}

void RateUsDialog::Update() {
    // Ignores keys once a choice is made or while another modal lies on top.
    if (closed_ || !modal_.isTop()) return;
    if (modal_.BackKeyDown())
        Later();
    else if (engine::Keyboard::GetKeyDown(engine::KeyCode::Return))
        RateNow();
}

engine::Routine RateUsDialog::Animate() {
    float p = 0.0f;
    for (;;) {
        const float s = EaseOutElastic(0.5f, 1.0f, p);
        if (rateUsDialog) rateUsDialog->SetLocalScale({s, s, s});
        ++animationFrames_;
        // The exact comparison is met because std::min caps p at 1, even when the repeated steps
        // of 0.02 do not add up evenly. The scale 1 is applied before the routine ends, after
        // about 51 frames.
        if (p == 1.0f) co_return;
        p = std::min(1.0f, p + 0.02f);
        co_await engine::NextFrame{};
    }
}

// Swings past the end and settles with shrinking waves. From 0.5 to 1, value 0.15 gives 1 + 0.5 *
// 0.354, about 1.18, and value 0.3 gives 1 - 0.5 * 0.125, about 0.94.
float RateUsDialog::EaseOutElastic(float start, float end, float value) {
    if (value == 0.0f) return start;
    const float d = end - start;
    // The formula would leave a rest of about 0.0002 here, so the end value is returned exactly.
    if (value == 1.0f) return start + d;
    const float period = 0.3f;
    const float twoPi = 6.2831855f;
    return start + d +
           d * std::pow(2.0f, -10.0f * value) * std::sin((value - period / 4.0f) * twoPi / period);
}

void RateUsDialog::SetButtonText(const std::string& ok, const std::string& later) {
    // Labels are filled by position: the first gets `ok`, the second `later`, and more are left
    // alone. The dialog's own active label comes first and is not listed twice; with fewer labels
    // the spare text is dropped.
    std::vector<engine::Text*> labels;
    if (auto* own = GetComponent<engine::Text>(); own != nullptr && own->isActiveAndEnabled())
        labels.push_back(own);
    for (engine::Text* t : GetComponentsInChildren<engine::Text>(false))
        if (std::find(labels.begin(), labels.end(), t) == labels.end()) labels.push_back(t);
    if (labels.size() > 0) labels[0]->text = ok;
    if (labels.size() > 1) labels[1]->text = later;
}

void RateUsDialog::Close(bool rate) {
    if (closed_) return;
    // Set before the handler runs, and the handler is moved out of the member, so a call back into
    // Close cannot report a second choice.
    closed_ = true;
    engine::Object::Destroy(node());
    auto h = std::move(handler);
    handler = nullptr;
    if (h) h(rate);
}

void RateUsDialog::RateNow() {
    Close(true);
}

void RateUsDialog::Later() {
    Close(false);
}

void RateUsDialog::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "rateUsDialog", rateUsDialog);
    engine::Visit(v, "bg", bg);
    engine::Visit(v, "okBtn", okBtn);
    engine::Visit(v, "laterBtn", laterBtn);
}

}  // namespace OrvPlugin::UI::RateUs

ENGINE_REGISTER_COMPONENT(OrvPlugin::UI::RateUs::RateUsDialog, "RateUsDialog")

namespace {
// Runs at static initialisation, so the buttons can find both methods by name.
[[maybe_unused]] const bool rateUsBound = [] {
    using OrvPlugin::UI::RateUs::RateUsDialog;
    engine::UIActions::Bind<RateUsDialog>("RateUsDialog", "RateNow", &RateUsDialog::RateNow);
    engine::UIActions::Bind<RateUsDialog>("RateUsDialog", "Later", &RateUsDialog::Later);
    return true;
}();
}  // namespace
