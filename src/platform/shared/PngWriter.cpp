/*
 * Writes 8-bit RGBA pixels as a PNG file, using zlib for compression and checksums. WritePng
 * filters the rows into one buffer, compresses it, wraps the result in chunks in memory, and only
 * then touches the disk, through a temporary file that is renamed to the wanted path.
 */
#include "platform/shared/PngWriter.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace platform::shared {

namespace {
// Most significant byte first, as PNG requires: 300 becomes 00 00 01 2C.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// A chunk: length, type, data, CRC of type and data.
void Chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    // The length counts the data alone, while the checksum also covers the four type bytes; start
    // is therefore taken after the length is written.
    Put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    Put32(out, static_cast<uint32_t>(crc));
}
}  // namespace

// The caller's buffer must hold height rows, pitch bytes apart; pitch may exceed width * 4, and
// the padding is not written.
bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, int pitch,
              std::string& error) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        error = "empty picture";
        return false;
    }
    // Each row: filter byte 2 ("up": difference to the row above), then the differences.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // One extra byte per row holds the filter type: a 2 × 2 picture takes (8 + 1) * 2 = 18 bytes.
    std::vector<uint8_t> raw((rowBytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = raw.data() + static_cast<size_t>(y) * (rowBytes + 1);
        const uint8_t* row = rgba + static_cast<ptrdiff_t>(y) * pitch;
        // The first row has no row above it, so it is stored as it is, with filter 0.
        dst[0] = y == 0 ? 0 : 2;
        if (y == 0) {
            std::copy(row, row + rowBytes, dst + 1);
        } else {
            // Differences wrap modulo 256: 3 below 5 is stored as 254, and a reader gets 254 + 5 =
            // 259, which is 3 again.
            const uint8_t* above = row - pitch;
            for (size_t i = 0; i < rowBytes; ++i)
                dst[1 + i] = static_cast<uint8_t>(row[i] - above[i]);
        }
    }
    // Starts as the worst-case size and is set by compress2 to the real one, so IDAT must use
    // packedSize, not packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED) != Z_OK) {
        error = "compression failed";
        return false;
    }
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filtered, no interlace
    Chunk(file, "IHDR", header.data(), header.size());
    Chunk(file, "IDAT", packed.data(), packedSize);
    Chunk(file, "IEND", nullptr, 0);

    // Writing beside the target keeps an existing picture intact when the write fails.
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot open for writing";
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing flushes buffered bytes, so it can fail even after a full fwrite.
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (!written || !closed) {
        std::filesystem::remove(tmp, ec);
        error = "cannot write the file";
        return false;
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        error = ec.message();
        return false;
    }
    return true;
}

}  // namespace platform::shared
