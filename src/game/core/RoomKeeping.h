// What rooms and the broom ask of whoever keeps the child's world between runs: put a room back
// before its first frame, and put every room back as its scene has it. The app installs one
// keeper for the whole program; without one, rooms start as their scene has them.
#pragma once

namespace Core::Systems {
class InteractiveSystem;
}

namespace Core {

class IRoomKeeping {
public:
    virtual ~IRoomKeeping() = default;
    /// At the start of a room's first frame, before its placed objects settle.
    virtual void BeforeFirstFrame(Systems::InteractiveSystem* room) = 0;
    /// Every room put back as its scene has it.
    virtual void TidyUp() = 0;

    /// Global because rooms and brooms are made by the scene loader, which can hand them
    /// nothing; installed once where the app is put together (nullptr: none).
    static void Install(IRoomKeeping* keeping) { installed_ = keeping; }
    static IRoomKeeping* Installed() { return installed_; }

private:
    static inline IRoomKeeping* installed_ = nullptr;
};

}  // namespace Core
