/*
 * Turns manifest text into a BundleManifest and back, refusing the whole text at the first thing
 * that does not fit. Reading tests the outer facts first (length, JSON form, format, version,
 * name, list length), then the file list, then the scene list. The last two share the set `seen`:
 * the file step fills it with accepted paths and the scene step looks its files up there, so their
 * order matters. After a failure `out` may hold the part read so far, so callers must go by the
 * returned bool.
 */
#include "engine/scene/BundleManifest.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/JsonText.h"

namespace engine {

namespace {

using nlohmann::json;

// Upper-case digits are refused, so a listed sum has the same form as the lower-case one that
// IBundleArchive::Extract gives.
bool IsLowerHex(const std::string& s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// SceneFile puts the name into a path, so a slash is refused on top of the file name rules:
// "BundleGarden" passes, "a/b" does not.
bool IsPlainSceneName(const std::string& s) {
    return !s.empty() && s.size() <= 128 && s.find('/') == std::string::npos &&
           BundleManifest::IsSafeName(s);
}

/// The "files" list: every entry whole, safe, listed once, with a valid sum and size.
bool ReadFiles(const json& files, BundleManifest& out, std::unordered_set<std::string>& seen,
               std::string& why) {
    uint64_t total = 0;
    for (const json& f : files) {
        // `find` runs on objects alone; for other values the iterators are just end(), and the
        // is_object test that opens the condition below refuses the entry before they are compared
        // or dereferenced.
        const auto path = f.is_object() ? f.find("path") : f.end();
        const auto size = f.is_object() ? f.find("size") : f.end();
        const auto sha = f.is_object() ? f.find("sha256") : f.end();
        if (!f.is_object() || path == f.end() || size == f.end() || sha == f.end() ||
            !path->is_string() || !size->is_number_unsigned() || !sha->is_string()) {
            why = "a file entry lacks its path, size or sha256";
            return false;
        }
        BundleFile entry{path->get<std::string>(), size->get<uint64_t>(), sha->get<std::string>()};
        if (!BundleManifest::IsSafeName(entry.path)) {
            why = "the file name '" + entry.path.substr(0, 200) + "' would leave the bundle";
            return false;
        }
        if (entry.path == BundleManifest::FILE_NAME) {
            why = "the manifest lists itself";
            return false;
        }
        if (!seen.insert(entry.path).second) {
            why = "the file '" + entry.path + "' is listed twice";
            return false;
        }
        if (!IsLowerHex(entry.sha256, 64)) {
            why = "the file '" + entry.path + "' has no valid SHA-256";
            return false;
        }
        // The single-file limit is tested first, so at most 1 GiB is added to a total of at most 2
        // GiB and the 64-bit sum cannot overflow. Two files of 1 GiB reach the limit exactly and
        // pass; one more byte is refused.
        if (entry.size > BundleManifest::MAX_FILE_SIZE ||
            (total += entry.size) > BundleManifest::MAX_TOTAL_SIZE) {
            why = "the bundle's files are too large";
            return false;
        }
        out.files.push_back(std::move(entry));
    }
    return true;
}

/// The optional "scenes" list: plain names, each with its file among the bundle's.
bool ReadScenes(const json& root, BundleManifest& out, const std::unordered_set<std::string>& seen,
                std::string& why) {
    if (const auto scenes = root.find("scenes"); scenes != root.end()) {
        if (!scenes->is_array()) {
            why = "the manifest's scenes are not a list";
            return false;
        }
        for (const json& s : *scenes) {
            if (!s.is_string() || !IsPlainSceneName(s.get<std::string>())) {
                why = "a scene name of the manifest is not a plain name";
                return false;
            }
            if (!seen.count(BundleManifest::SceneFile(s.get<std::string>()))) {
                why = "the scene '" + s.get<std::string>() + "' has no file " +
                      BundleManifest::SceneFile(s.get<std::string>());
                return false;
            }
            out.scenes.push_back(s.get<std::string>());
        }
    }
    return true;
}

}  // namespace

// Cuts the name at each slash and tests the parts. An absolute path needs no test of its own: "/a"
// starts with an empty part, just as "a//b" and "a/" contain one.
bool BundleManifest::IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 1024) return false;
    size_t start = 0;
    while (true) {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The bytes are taken as unsigned because, where char is signed, the bytes of UTF-8 letters
    // would be negative and count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    return true;
}

bool BundleManifest::Read(const std::string& text, BundleManifest& out, std::string& why) {
    out = BundleManifest{};
    // Tested before parsing, so an oversized text costs no parser time or memory.
    if (text.size() > MAX_TEXT) {
        why = "the manifest is larger than 1 MiB";
        return false;
    }
    std::string parseError;
    const json root = ParseJsonText(text, parseError);
    if (root.is_discarded()) {
        why = "the manifest is not JSON (" + parseError + ")";
        return false;
    }
    if (!root.is_object()) {
        why = "the manifest is not a JSON object";
        return false;
    }
    const auto format = root.find("format");
    const auto version = root.find("version");
    if (format == root.end() || !format->is_string() || format->get<std::string>() != FORMAT) {
        why = std::string("the manifest's format is not \"") + FORMAT + "\"";
        return false;
    }
    if (version == root.end() || !version->is_number_integer() ||
        version->get<int64_t>() != VERSION) {
        why = "the manifest's version is not " + std::to_string(VERSION);
        return false;
    }
    const auto name = root.find("name");
    if (name == root.end() || !name->is_string() || name->get<std::string>().empty() ||
        name->get<std::string>().size() > 128) {
        why = "the manifest has no name";
        return false;
    }
    out.name = name->get<std::string>();
    const auto files = root.find("files");
    if (files == root.end() || !files->is_array()) {
        why = "the manifest has no list of files";
        return false;
    }
    if (files->size() > MAX_FILES) {
        why = "the manifest lists more than " + std::to_string(MAX_FILES) + " files";
        return false;
    }
    std::unordered_set<std::string> seen;
    return ReadFiles(*files, out, seen, why) && ReadScenes(root, out, seen, why);
}

std::string BundleManifest::Write() const {
    json files = json::array();
    for (const BundleFile& f : this->files)
        files.push_back({{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}});
    json root = {{"format", FORMAT}, {"version", VERSION}, {"name", name}, {"files", files}};
    // An empty list is left out, which reads back the same, since ReadScenes accepts a missing
    // key.
    if (!scenes.empty()) root["scenes"] = scenes;
    return root.dump(2) + "\n";
}

}  // namespace engine
