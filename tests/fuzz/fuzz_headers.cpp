// Picture and sound headers: the input is a file's first bytes (PNG, JPEG, GIF, SVG, OGG, WAV).
// Property beyond "no crash": every size read is within the accepted range, and every length
// is finite and not negative.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Sprite.h"
#include "platform/shared/AudioLength.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    if (engine::ReadImageSize(data, size, w, h))
        fuzz::Require(w >= 1 && h >= 1 && w <= 65535 && h <= 65535, "downloaded picture size");
    const std::string file = (fuzz::Scratch() / "picture").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    w = h = 0;
    if (engine::Sprite::ReadPictureSize(file, w, h))
        fuzz::Require(w >= 1 && h >= 1 && w <= engine::Sprite::MAX_PICTURE_SIDE &&
                          h <= engine::Sprite::MAX_PICTURE_SIDE,
                      "picture size within range");
    double seconds = -1;
    if (platform::shared::ReadAudioLengthFromBytes(fuzz::Text(data, size), seconds))
        fuzz::Require(std::isfinite(seconds) && seconds >= 0, "sound length finite");
    return 0;
}
