// The description of one eased move: curve, progress step, wait between steps, completion
// callback and whether the landing sound plays. A plain value holder.
#pragma once

#include <functional>
#include <optional>

#include "game/library/EasingFunction.h"

namespace Core::Enitites {
class IObject;
}

namespace Library {

class LerpFunction {
public:
    using IObjectDelegate = std::function<void(Core::Enitites::IObject*)>;

    EasingFunction::Function function = EasingFunction::Linear;
    /// Progress added per step; progress passes 1 after ⌈1 ÷ step⌉ increments.
    float step = 0.0f;
    /// Seconds between steps; none means one frame.
    std::optional<float> wait;
    /// Run once, with the moved object, when the move completes.
    IObjectDelegate OnFinish;
    /// Ground-hit sound once, when progress first exceeds 4/11 (where the bounce first lands).
    bool playGroundHitSound = false;

    static LerpFunction GetLerpFunction(EasingFunction::Function function, float step,
                                        std::optional<float> wait = std::nullopt);
    /// Landing on a surface: bounce-out, step 0.03 per frame, ground-hit sound.
    static LerpFunction GetGroundHitFunction();
    /// Putting a released object onto a receiver's line: a quick linear slide (step five frame
    /// times, about 0.2 s) when it was released low, overlapping the receiver's top; otherwise
    /// the landing bounce.
    static LerpFunction GetPlacementFunction(bool releasedLow);
};

}  // namespace Library
