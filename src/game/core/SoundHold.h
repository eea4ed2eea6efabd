// The gate of every entity sound, as a counted hold: each reason that wants the sounds off
// (a room switch, a silent restore, an advert, a page over the game, the app paused) takes its
// own token, and entity sounds play only while no token is held. Two reasons never undo each
// other the way two writers of one flag would.
#pragma once

#include <array>

namespace Core {

enum class SoundHoldReason { RoomSwitch, Restore, Advert, PageShown, Pause };

/// One reason's hold on entity sounds. Made empty or taken at once; given back by `Release`
/// or, when still held, by its destructor. Taking a held token or giving back an empty one is
/// a programming error (it stops a build with checks on, and is ignored otherwise).
class SoundHold {
public:
    enum class Now { Take, Later };
    explicit SoundHold(SoundHoldReason reason, Now now = Now::Take);
    ~SoundHold();
    SoundHold(const SoundHold&) = delete;
    SoundHold& operator=(const SoundHold&) = delete;

    void Take();
    void Release();
    bool held() const { return held_; }
    SoundHoldReason reason() const { return reason_; }

    /// True while no token of any reason is held.
    static bool Open();
    /// Tokens of `reason` held now.
    static int Held(SoundHoldReason reason);

private:
    static inline std::array<int, 5> counts_{};  // the one gate of the process, by reason
    SoundHoldReason reason_;
    bool held_ = false;
};

}  // namespace Core
