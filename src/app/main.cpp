// The game binary: plays in a window, or runs headless for automation and tests.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Runner.h"
#include "engine/services/Application.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "wobblemart: %s\n%s", error.c_str(), app::Usage().c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s", app::Usage().c_str());
        return 0;
    }
    if (options->version) {
        std::printf("wobblemart %s\n", engine::Application::version().c_str());
        return 0;
    }
#if defined(__EMSCRIPTEN__)
    // The page's frames run after main has returned: the runner lives as long as the page.
    auto* runner = new app::Runner(*options);
    return runner->Run();
#else
    app::Runner runner(*options);
    return runner.Run();
#endif
}
