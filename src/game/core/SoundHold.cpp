/*
 * Counts the held tokens of each reason in one array shared by the process; sounds are open only
 * when every count is zero. Each token's own flag keeps it from counting twice.
 */
#include "game/core/SoundHold.h"

#include <cstddef>

#include "engine/core/Check.h"

namespace Core {

SoundHold::SoundHold(SoundHoldReason reason, Now now) : reason_(reason) {
    if (now == Now::Take) Take();
}

SoundHold::~SoundHold() {
    // A token never taken, or already released, must not reach Release's check.
    if (held_) Release();
}

void SoundHold::Take() {
    if (!ENGINE_CHECK(!held_, "a sound hold taken twice")) return;
    held_ = true;
    ++counts_[static_cast<size_t>(reason_)];
}

void SoundHold::Release() {
    if (!ENGINE_CHECK(held_, "a sound hold given back twice")) return;
    held_ = false;
    --counts_[static_cast<size_t>(reason_)];
}

bool SoundHold::Open() {
    for (int c : counts_)
        if (c != 0) return false;
    return true;
}

int SoundHold::Held(SoundHoldReason reason) {
    return counts_[static_cast<size_t>(reason)];
}

}  // namespace Core
