// Builds an asset bundle: make_bundle OUT NAME ROOT [--scene NAME]... FILE...
// FILE are resource paths relative to ROOT; the manifest (sizes, SHA-256) is written for them.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/ZipBundleArchive.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: make_bundle OUT NAME ROOT [--scene NAME]... FILE...\n");
        return 2;
    }
    std::vector<std::string> files, scenes;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scene" && i + 1 < argc)
            scenes.emplace_back(argv[++i]);
        else
            files.push_back(a);
    }
    std::string why;
    if (!platform::desktop::WriteZipBundle(argv[1], argv[2], argv[3], files, scenes, why)) {
        std::fprintf(stderr, "make_bundle: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
