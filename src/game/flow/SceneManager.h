// The play scene's manager. For now only the global sound gate that every entity sound passes;
// rooms, music and the back button come with the rest of the manager.
#pragma once

namespace Core {

class SceneManager {
public:
    /// While false, no entity starts a sound. Open when the program starts.
    static inline bool soundEnabled = true;
};

}  // namespace Core
