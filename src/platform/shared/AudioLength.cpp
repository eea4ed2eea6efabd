/*
 * Works out how long a WAV or OGG clip plays from its raw bytes. ReadAudioLength loads the file
 * and hands the bytes on; the WAV parser is tried first, then the OGG one, and each rejects data
 * without its own signature. Both read numbers through Le, which checks no bounds, so the parsers
 * test the size before they read. The output is written only on success.
 */
#include "platform/shared/AudioLength.h"

#include <cstdint>
#include <cstring>

#include "engine/scene/Resources.h"

namespace platform::shared {

namespace {
uint64_t Le(const std::string& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

bool WavLength(const std::string& b, double& seconds) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
    uint64_t byteRate = 0, dataSize = 0;
    bool haveData = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const uint64_t size = Le(b, at + 4, 4);
        // The loop ends at the data chunk, so a format chunk counts only when it comes before it;
        // otherwise byteRate stays 0 and the file is refused.
        if (id == "fmt " && at + 8 + 16 <= b.size()) byteRate = Le(b, at + 8 + 8, 4);
        if (id == "data") {
            // A streamed file may leave the size at 0 or 0xFFFFFFFF: take what is there.
            dataSize = (size == 0 || size == 0xFFFFFFFFu || at + 8 + size > b.size())
                           ? b.size() - at - 8
                           : size;
            haveData = true;
            break;
        }
        // A body of odd size is followed by a pad byte: size 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!haveData || byteRate == 0) return false;
    seconds = static_cast<double>(dataSize) / static_cast<double>(byteRate);
    return true;
}

bool OggLength(const std::string& b, double& seconds) {
    // The minimum of 58 bytes keeps b[26] and the scan's starting point, size - 27, in range.
    if (b.size() < 28 + 30 || b.compare(0, 4, "OggS") != 0) return false;
    const uint32_t serial = static_cast<uint32_t>(Le(b, 14, 4));
    // The first page's first packet is the codec's identification header.
    const size_t segments = static_cast<unsigned char>(b[26]);
    const size_t packet = 27 + segments;
    if (packet + 19 > b.size()) return false;
    double rate = 0;
    uint64_t preSkip = 0;
    if (b[packet] == 0x01 && b.compare(packet + 1, 6, "vorbis") == 0) {
        rate = static_cast<double>(Le(b, packet + 12, 4));
    } else if (b.compare(packet, 8, "OpusHead") == 0) {
        rate = 48000.0;  // Opus granules always count 48 kHz samples
        preSkip = Le(b, packet + 10, 2);
    } else {
        return false;
    }
    if (rate <= 0) return false;
    // The last page of the stream carries the total sample count.
    for (size_t at = b.size() - 27;; --at) {
        if (b.compare(at, 4, "OggS") == 0 && static_cast<uint32_t>(Le(b, at + 14, 4)) == serial) {
            const uint64_t granule = Le(b, at + 6, 8);
            // All ones marks a page on which no packet ends, so it has no position and the scan
            // goes on to an earlier page.
            if (granule != UINT64_MAX) {
                seconds = static_cast<double>(granule > preSkip ? granule - preSkip : 0) / rate;
                return true;
            }
        }
        if (at == 0) break;
    }
    return false;
}
}  // namespace

bool ReadAudioLengthFromBytes(const std::string& bytes, double& seconds) {
    return WavLength(bytes, seconds) || OggLength(bytes, seconds);
}

bool ReadAudioLength(const std::string& file, double& seconds) {
    auto bytes = engine::ReadFile(file);
    return bytes && ReadAudioLengthFromBytes(*bytes, seconds);
}

}  // namespace platform::shared
