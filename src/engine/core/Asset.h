// Base of loadable assets (sprites, audio clips, text, prefabs): an object with the resource
// path it came from. Assets live for the run in the resource cache unless unloaded.
#pragma once

#include <string>

#include "engine/core/Object.h"

namespace engine {

class Asset : public Object {
public:
    std::string name;
    /// "Audio/drop", "Art/Goods/apple"; empty for assets made at run time.
    std::string resourcePath;
};

}  // namespace engine
