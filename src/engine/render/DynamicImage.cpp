/*
 * Stores run-time pictures as RGBA pixels in a map keyed by interned image id. Create makes an
 * entry under a fresh "dynamic:" path, Update replaces its pixels and raises its version, and Find
 * lends a view of them. A reader can compare versions to tell whether its copy is stale.
 */
#include "engine/render/DynamicImage.h"

#include <cstring>
#include <unordered_map>

namespace engine {

namespace {

struct Entry {
    int width = 0;
    int height = 0;
    uint64_t version = 0;
    std::vector<uint8_t> pixels;
};

std::unordered_map<int, Entry>& Entries() {
    static std::unordered_map<int, Entry> entries;
    return entries;
}

constexpr const char* PREFIX = "dynamic:";

bool SizeOk(int w, int h) {
    return w > 0 && h > 0 && w <= DynamicImage::MAX_SIDE && h <= DynamicImage::MAX_SIDE;
}

}  // namespace

ImageId DynamicImage::Create(int width, int height) {
    // Numbers are not reused after Destroy, so an old id cannot come to mean a newer picture.
    static int next = 0;
    // A bad size still yields a live id, with a 1 x 1 picture.
    if (!SizeOk(width, height)) width = height = 1;
    const ImageId id(std::string(PREFIX) + std::to_string(++next));
    Entry& e = Entries()[id.value()];
    e.width = width;
    e.height = height;
    e.version = 1;
    e.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    // Every fourth byte is alpha; setting it turns transparent black into opaque black.
    for (size_t i = 3; i < e.pixels.size(); i += 4)
        e.pixels[i] = 255;
    return id;
}

void DynamicImage::Destroy(ImageId id) {
    Entries().erase(id.value());
}

bool DynamicImage::Update(ImageId id, const uint8_t* rgba, int width, int height) {
    const auto it = Entries().find(id.value());
    if (it == Entries().end() || rgba == nullptr || !SizeOk(width, height)) return false;
    Entry& e = it->second;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // The size may differ from the one given to Create; this may move the buffer, so pointers from
    // an earlier Find must not be kept across an Update.
    e.pixels.resize(bytes);
    std::memcpy(e.pixels.data(), rgba, bytes);
    e.width = width;
    e.height = height;
    ++e.version;
    return true;
}

bool DynamicImage::Find(ImageId id, View& out) {
    if (id.empty()) return false;
    const auto it = Entries().find(id.value());
    if (it == Entries().end()) return false;
    out = {it->second.width, it->second.height, it->second.version, it->second.pixels.data()};
    return true;
}

bool DynamicImage::IsDynamic(const std::string& path) {
    return path.rfind(PREFIX, 0) == 0;
}

size_t DynamicImage::count() {
    return Entries().size();
}

}  // namespace engine
