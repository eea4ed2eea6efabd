/*
 * Drives scene changes from the start screen and the back key. Play, OpenCredits and the back key
 * share one pending operation, loading_, which blocks further requests until Update sees it done
 * and clears it. The node survives scene loads, so the back key keeps working in the scenes that
 * follow.
 */
#include "game/flow/StartScreen.h"

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/services/Application.h"
#include "engine/ui/UIActions.h"

namespace Core {

void StartScreen::Awake() {
    // One for the run: on coming home the start screen brings its own, which the scene's
    // controls are bound to, so the one kept from before steps aside.
    if (instance && instance.get() != this) engine::Object::Destroy(instance->node());
    instance = this;
    engine::Object::DontDestroyOnLoad(node());
}

// The instance replaced in Awake may be destroyed after its successor has registered; the
// comparison keeps the successor's entry.
void StartScreen::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void StartScreen::Play() {
    if (loading_) return;
    // Shown before the load is requested, so the picture is up while the scene loads.
    if (loadingScreen) loadingScreen->SetActive(true);
    loading_ = engine::Scenes::LoadSceneAsync(playSceneIndex);
}

void StartScreen::OpenCredits() {
    if (loading_) return;
    loading_ = engine::Scenes::LoadSceneAsync("Credits");
}

void StartScreen::Update() {
    // Cleared before the key is read, so a press in the frame that finds the load done still
    // counts.
    if (loading_ && loading_->isDone) loading_.reset();
    // A press during a load is dropped, not remembered for later.
    if (!engine::Application::GetBackKeyDown() || loading_) return;
    if (engine::Scenes::GetActiveScene().name == "StartScene")
        engine::Application::Quit();
    else
        loading_ = engine::Scenes::LoadSceneAsync("StartScene");
}

void StartScreen::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("playSceneIndex", playSceneIndex);
    engine::Visit(v, "loadingScreen", loadingScreen);
}

}  // namespace Core

ENGINE_REGISTER_COMPONENT(Core::StartScreen, "StartScreen")

namespace {
[[maybe_unused]] const bool playBound = [] {
    engine::UIActions::Register("StartScreen", "Play",
                                [](engine::Component* c, const std::string&) {
                                    if (auto* s = dynamic_cast<Core::StartScreen*>(c)) s->Play();
                                });
    engine::UIActions::Register("StartScreen", "OpenCredits",
                                [](engine::Component* c, const std::string&) {
                                    if (auto* s = dynamic_cast<Core::StartScreen*>(c))
                                        s->OpenCredits();
                                });
    return true;
}();
}  // namespace
