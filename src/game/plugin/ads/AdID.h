// A pair of advert unit ids, one per store platform, set on the game manager in the scene. Only
// the Android id is used.
#pragma once

#include <string>

namespace engine {
class FieldVisitor;
}

namespace OrvPlugin::Ads {

struct AdID {
    std::string android;
    std::string ios;

    const std::string& GetId() const { return android; }

    /// The scene field `name`: {"android": "…", "ios": "…"}.
    void Visit(engine::FieldVisitor& v, const char* name);
};

}  // namespace OrvPlugin::Ads
