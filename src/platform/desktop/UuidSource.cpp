/*
 * Turns libuuid's random 16 bytes into lower-case text.
 */
#include "platform/desktop/UuidSource.h"

#include <uuid/uuid.h>

namespace platform::desktop {

std::string NewRandomUuid() {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters plus the closing NUL.
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

}  // namespace platform::desktop
