/*
 * Turns a failed check into one log line and, where WOBBLEMART_CHECKS is defined, a stderr copy
 * and an abort.
 */
#include "engine/core/Check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace engine::detail {

void BrokenInvariant(const char* what, const char* file, int line) {
    const std::string text =
        std::string("Broken invariant: ") + what + " (" + file + ":" + std::to_string(line) + ")";
    Log::Error(text);
#ifdef WOBBLEMART_CHECKS
    std::fprintf(stderr, "%s\n", text.c_str());
    // std::abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
#endif
}

bool ChecksStop() {
#ifdef WOBBLEMART_CHECKS
    return true;
#else
    return false;
#endif
}

}  // namespace engine::detail
