/*
 * Turns a small JSON resource into a cached Font that carries a family name. Load looks in the
 * resource cache first, then resolves, reads and checks the file, and hands the finished font to
 * Resources to keep.
 */
#include "engine/render/Font.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/scene/Resources.h"

namespace engine {

Font* Font::Load(const std::string& resourcePath) {
    if (resourcePath.empty()) return nullptr;
    const std::string key = "font:" + resourcePath;
    // The "font:" prefix keeps fonts apart from assets cached under the bare path; an asset of
    // another type under this key gives null.
    if (Asset* a = Resources::Find(key)) return dynamic_cast<Font*>(a);
    auto file = Resources::ResolveFile(resourcePath, {".font.json"});
    if (!file) return nullptr;
    auto text = ReadFile(*file);
    std::string why;
    // Unreadable text becomes a null JSON value, which fails the is_object test below and so
    // shares its error path.
    nlohmann::json j = text ? ParseJsonText(*text, why) : nlohmann::json();
    if (!j.is_object() || !j.contains("family") || !j["family"].is_string() ||
        j["family"].get<std::string>().empty()) {
        Log::Error("Font: '" + *file + "' does not name a font family" +
                   (why.empty() ? std::string() : " (" + why + ")"));
        return nullptr;
    }
    auto font = std::make_unique<Font>();
    font->resourcePath = resourcePath;
    font->name = Resources::BaseName(resourcePath);
    font->family = j["family"].get<std::string>();
    return static_cast<Font*>(Resources::Keep(key, std::move(font)));
}

}  // namespace engine
