#include "game/flow/StartScreen.h"

#include "engine/Application.h"
#include "engine/Node.h"
#include "engine/Reflection.h"
#include "engine/ui/UIActions.h"

namespace Core {

void StartScreen::Play() {
    if (loading_) return;
    if (loadingScreen) loadingScreen->SetActive(true);
    loading_ = engine::Scenes::LoadSceneAsync(playSceneIndex);
}

void StartScreen::Update() {
    if (engine::Application::GetBackKeyDown() && !loading_) engine::Application::Quit();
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
    return true;
}();
}  // namespace
