// Video decoding with FFmpeg's libraries: each stream decodes on its own thread into a short queue
// of RGBA frames, scaled to fit the player's size, and writes its sound track as a WAV file.
#pragma once

#include "engine/media/VideoPlayer.h"

namespace platform::desktop {

class FfmpegVideoDecoder final : public engine::IVideoDecoder {
public:
    std::unique_ptr<engine::IVideoStream> Open(const std::string& file, bool loop, int maxWidth,
                                               int maxHeight,
                                               const std::string& soundFolder) override;
    /// Largest frame side accepted from a file.
    static constexpr int MAX_SIDE = 4096;
    /// Longest sound track written out, in seconds.
    static constexpr int MAX_SOUND_SECONDS = 600;
};

}  // namespace platform::desktop
