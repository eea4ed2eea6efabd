/*
 * Hands the visitor both ids as one JSON object, then reads them back from whatever the visitor
 * left in it.
 */
#include "game/plugin/ads/AdID.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace OrvPlugin::Ads {

void AdID::Visit(engine::FieldVisitor& v, const char* name) {
    nlohmann::json j = {{"android", android}, {"ios", ios}};
    v.Field(name, j);
    if (!j.is_object()) {
        engine::Log::Error(std::string("AdID '") + name + "': not an object; the ids stay empty");
        android.clear();
        ios.clear();
        return;
    }
    // A key absent from the object gives an empty id silently; a value that is not a string also
    // gives one, but is logged.
    auto text = [&j, name](const char* key) {
        if (!j.contains(key)) return std::string();
        if (j[key].is_string()) return j[key].get<std::string>();
        engine::Log::Error(std::string("AdID '") + name + "." + key + "': not a text; left empty");
        return std::string();
    };
    android = text("android");
    ios = text("ios");
}

}  // namespace OrvPlugin::Ads
