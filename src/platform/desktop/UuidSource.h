// Random unique identifiers from the system's libuuid.
#pragma once

#include <string>

namespace platform::desktop {

/// A new random (version 4) identifier in its 36-character text form.
std::string NewRandomUuid();

}  // namespace platform::desktop
