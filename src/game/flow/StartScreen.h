// The start screen's manager until the full game manager exists: it lives for the whole run,
// its play control loads the play scene behind the loading picture, and the back key goes
// home from the play scene and quits on the start screen.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/scene/Scenes.h"

namespace Core {

class StartScreen : public engine::Component {
public:
    /// Build index of the play scene.
    int playSceneIndex = 1;
    /// Shown while the play scene loads; optional.
    engine::Ref<engine::Node> loadingScreen;

    /// Starts loading the play scene (once; later presses are ignored).
    void Play();
    /// Opens the credits screen (ignored while a scene is loading).
    void OpenCredits();
    bool isLoading() const { return loading_ != nullptr; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    static StartScreen* Instance() { return instance.get(); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    std::shared_ptr<engine::AsyncOperation> loading_;
    static inline engine::Ref<StartScreen> instance;
};

}  // namespace Core
