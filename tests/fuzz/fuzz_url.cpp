// Addresses: the input is an address given to OpenURL and to a web request, and a path read
// through a file address below the data folder.
// Property beyond "no crash": an address OpenURL accepts has an allowed scheme and no spaces or
// control characters; a file address never reads a file outside the game's folders, however
// it climbs or links.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Application.h"

namespace {

const char* kSecret = "SECRET OUTSIDE";

bool AllowedScheme(const std::string& url) {
    const std::string lower = [&] {
        std::string s = url.substr(0, 12);
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }();
    for (const char* scheme : {"http://", "https://", "market://", "itms-apps://"})
        if (lower.rfind(scheme, 0) == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    // <scratch>/game/data/inside.txt is the game's; <scratch>/secret.txt, and a link to it
    // inside the data, are not.
    static const fs::path root = [] {
        const fs::path r = fuzz::Scratch() / "urls";
        fs::create_directories(r / "game/data/sub");
        fs::create_directories(r / "game/user");
        std::ofstream(r / "game/data/inside.txt") << "inside";
        std::ofstream(r / "secret.txt") << kSecret;
        std::error_code ec;
        fs::create_symlink(r / "secret.txt", r / "game/data/link.txt", ec);
        return r;
    }();
    engine::Application::SetOpenURLHandler([](const std::string&) { return true; });
    engine::Application::SetDataPath((root / "game/data").string());
    engine::Application::SetPersistentDataPath((root / "game/user").string());
    engine::WebRequest::SetCacheFolder((root / "game/user/cache").string());
    fuzz::FreshEngine();

    const std::string input = fuzz::Text(data, size);
    std::string why;
    if (engine::Application::IsOpenableURL(input, &why)) {
        fuzz::Require(input.size() <= engine::Application::MAX_URL_LENGTH, "length");
        fuzz::Require(AllowedScheme(input), "an allowed scheme");
        for (unsigned char c : input)
            fuzz::Require(c > 0x20 && c != 0x7f, "no spaces or control characters");
    }

    auto local = engine::WebRequest::Get("file://" + (root / "game/data").string() + "/" + input);
    local->Send();
    auto remote = engine::WebRequest::Get(input);  // no transport: refused or "no transport"
    remote->Send();
    engine::Engine::Instance().Step(1.0f / 60.0f);
    fuzz::Require(local->isDone() && remote->isDone(), "every request ends");
    fuzz::Require(local->text().find(kSecret) == std::string::npos,
                  "no file outside the game's folders is read");
    return 0;
}
