// The start screen until the full game manager exists: its play control loads the play scene
// behind the loading picture, and the back key on it quits.
#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Scenes.h"

namespace Core {

class StartScreen : public engine::Component {
public:
    /// Build index of the play scene.
    int playSceneIndex = 1;
    /// Shown while the play scene loads; optional.
    engine::Ref<engine::Node> loadingScreen;

    /// Starts loading the play scene (once; later presses are ignored).
    void Play();
    bool isLoading() const { return loading_ != nullptr; }

    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    std::shared_ptr<engine::AsyncOperation> loading_;
};

}  // namespace Core
