// The end of a frame for a texture cache: once a second, the textures no frame has used for
// `evictAfter` frames are destroyed.
#pragma once

#include <SDL.h>

namespace platform::shared {

/// `cache` maps keys to entries with `texture` and `lastUsed` (the frame of the last use).
template <class Cache>
void EndFrameEvicting(Cache& cache, long& frame, long evictAfter) {
    ++frame;
    if (frame % 60 != 0) return;
    for (auto it = cache.begin(); it != cache.end();) {
        if (frame - it->second.lastUsed > evictAfter) {
            SDL_DestroyTexture(it->second.texture);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::shared
