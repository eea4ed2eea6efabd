// The camera control of the play scene: a tap takes a photo of the room as the child sees it.
// A shutter sound and a white flash answer at once; the picture is saved as a PNG under a dated
// name in the user's pictures folder (the user folder in kiosk mode), and a small copy of it
// flies to the control's corner.
#pragma once

#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"

namespace Core {

class PhotoCamera : public engine::Component {
public:
    /// Seconds the flash takes to fade, the thumbnail to fly, and the thumbnail stays.
    static constexpr float FLASH_SECONDS = 0.35f;
    static constexpr float FLY_SECONDS = 0.5f;
    static constexpr float SHOW_SECONDS = 1.5f;
    /// The thumbnail's height in canvas units at the corner.
    static constexpr float THUMBNAIL_HEIGHT = 120.0f;

    engine::Ref<engine::AudioClip> shutterSound;
    /// A white picture over the whole screen, hidden between photos (scene data).
    engine::Ref<engine::Image> flash;
    /// Shows the photo just taken as it flies to the corner (scene data).
    engine::Ref<engine::Image> thumbnail;

    /// The control: takes the photo (ignored while the last one is still flying).
    void TakePhoto();
    /// "Wobblemart 2026-12-24 18-30-05.png" in `folder`, with " (2)", " (3)"… when taken.
    static std::string NewPhotoPath(const std::string& folder);
    /// The file the last photo went to; empty until one was saved.
    const std::string& lastPhoto() const { return lastPhoto_; }

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    engine::Routine Show(std::string path);
    std::string lastPhoto_;
    engine::RoutineHandle showing_;
};

}  // namespace Core
