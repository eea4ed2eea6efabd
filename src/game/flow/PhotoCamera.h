// The camera control of the play scene: a tap takes a photo of the room as the child sees it.
// A shutter sound and a white flash answer at once; the picture is saved as a PNG under a dated
// name in the user's pictures folder (the user folder in kiosk mode), and a small copy of it
// flies to the control's corner. The picture shown is let go as soon as it leaves the screen,
// and the folder keeps only the newest photos (setting "photos.keep", default KEEP_PHOTOS):
// the oldest of the game's own are removed first, never anything else in the folder.
#pragma once

#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/render/Sprite.h"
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
    /// Photos kept in the folder unless the setting says otherwise.
    static constexpr int KEEP_PHOTOS = 100;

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
    /// Removes the oldest of the game's photos in `folder` (by time written, then by name)
    /// until `keep` are left; `spare` (the photo just written) is never removed. Returns how
    /// many went.
    static int RemoveOldPhotos(const std::string& folder, int keep, const std::string& spare);
    /// Whether a file name is one the game gives its photos.
    static bool IsPhotoName(const std::string& name);

    void Awake() override;
    void OnDisable() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    engine::Routine Show(std::string path);
    /// Lets the shown picture go: the thumbnail no longer names it, and nothing of it is kept.
    void ReleaseShown();
    std::string lastPhoto_;
    engine::RoutineHandle showing_;
    engine::Ref<engine::Sprite> shown_;
};

}  // namespace Core
