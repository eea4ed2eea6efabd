// Programmer errors (a broken invariant, a token given back twice): `ENGINE_CHECK(cond, what)`
// stops a build with checks on (the test and sanitizer builds) loudly, with the message and the
// place; a build without them logs the message as an error and lets the caller take its
// fallback. Bad data from outside is not a programmer error: it keeps its log line.
#pragma once

namespace engine::detail {

/// Logs "Broken invariant: what (file:line)"; stops the program when checks are on.
void BrokenInvariant(const char* what, const char* file, int line);
/// True in a build with checks on (for tests of the checks themselves).
bool ChecksStop();

}  // namespace engine::detail

/// True when `cond` holds; otherwise reports `what` (see above) and, when the build goes on,
/// is false so that the caller can fall back.
#define ENGINE_CHECK(cond, what) \
    (static_cast<bool>(cond) ||  \
     (::engine::detail::BrokenInvariant((what), __FILE__, __LINE__), false))
