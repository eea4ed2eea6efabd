// Pictures made at run time from pixels, such as the frames of a playing video. Each has an
// image id like any picture, so RawImage and sprites draw it by path; the renderer uploads the
// pixels again whenever their version changes. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

class DynamicImage {
public:
    /// A new black picture of the given size; its path starts with "dynamic:".
    static ImageId Create(int width, int height);
    /// Frees the pixels; drawing the id afterwards draws nothing.
    static void Destroy(ImageId id);
    /// Replaces the pixels (RGBA, 8 bits each, rows top to bottom, no padding) and the size.
    /// False for an id that is not a live dynamic picture or a size out of range.
    static bool Update(ImageId id, const uint8_t* rgba, int width, int height);

    struct View {
        int width = 0;
        int height = 0;
        uint64_t version = 0;  // grows with every Update
        const uint8_t* pixels = nullptr;
    };
    /// The pixels of a live dynamic picture; false for every other id.
    static bool Find(ImageId id, View& out);
    static bool IsDynamic(const std::string& path);
    /// Live dynamic pictures (for tests and the renderer's clean-up).
    static size_t count();
    /// Largest side accepted, in pixels.
    static constexpr int MAX_SIDE = 4096;
};

}  // namespace engine
