// The two collision layers that keep the area a finger can grab apart from the body a released
// object lands on.
#pragma once

namespace Core {

class Layer {
public:
    /// Bodies (main box colliders) of every entity.
    static constexpr const char* INTERACTABLE_8 = "Layer_8";
    /// Touch areas ("TouchCollider" children) of draggable objects.
    static constexpr const char* TOUCHABLE_9 = "Layer_9";
};

}  // namespace Core
