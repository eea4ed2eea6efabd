// Video in the browser: an HTMLVideoElement per stream (WebM or MP4, whatever the browser
// plays), muted, its frames copied into the player's dynamic picture only when the element has
// a new one. The sound track is decoded by Web Audio into a WAV file of the game's file system
// and played through the game's mixer like any clip, so the listener's volume and the parents'
// sound switch rule it. Scripted runs seek the paused element to each frame's time instead of
// letting it play, and wait (between frames) until the frame is there: every run shows the same
// frames.
#pragma once

#include "engine/media/VideoPlayer.h"

namespace platform::web {

class WebVideoDecoder final : public engine::IVideoDecoder {
public:
    std::unique_ptr<engine::IVideoStream> Open(const std::string& file, bool loop, int maxWidth,
                                               int maxHeight,
                                               const std::string& soundFolder) override;
    /// Largest frame side accepted, as on the desktop.
    static constexpr int MAX_SIDE = 4096;
};

}  // namespace platform::web
