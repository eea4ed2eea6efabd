// Built only in the sanitizer build: converts a float no int can hold, which the undefined-
// behaviour sanitizer must report (GCC leaves float-cast-overflow out of "undefined" unless
// it is named). The test passes on the report, so a build that lost the check fails it.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // From the command line, so the compiler cannot fold the conversion away.
    const float big = argc > 1 ? std::strtof(argv[1], nullptr) : 0.0f;
    const int converted = static_cast<int>(big);
    std::printf("converted: %d\n", converted);
    return 0;
}
