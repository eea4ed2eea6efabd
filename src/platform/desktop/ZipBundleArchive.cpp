/*
 * Reads and writes asset bundles as zip archives. Opening yields an archive object that lists its
 * entries up front, then streams single entries on request, either into memory or to a file that
 * is hashed as it is written. Writing goes the other way: sizes and hashes are gathered into a
 * manifest first, then the manifest and the files are packed under a temporary name that is
 * renamed at the end. Failures come back as false or null with a reason in `why`.
 * InstallZipBundles hands the opener to the engine.
 */
#include "platform/desktop/ZipBundleArchive.h"

#include <openssl/evp.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::desktop {

namespace {

constexpr size_t CHUNK = 256 * 1024;

// Two digits per byte, high half first: 0x3c gives "3c" and 0x05 gives "05", so a 32-byte SHA-256
// digest becomes 64 characters.
std::string Hex(const unsigned char* bytes, unsigned n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        s.push_back(digits[bytes[i] >> 4]);
        s.push_back(digits[bytes[i] & 0xf]);
    }
    return s;
}

class ZipArchive final : public engine::IBundleArchive {
public:
    // Takes ownership of `zip`, which the destructor releases. Entries that cannot be described
    // are skipped, so a position in entries_ need not equal the entry's index in the archive.
    explicit ZipArchive(zip_t* zip) : zip_(zip) {
        const zip_int64_t n = zip_get_num_entries(zip_, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
                st.name == nullptr)
                continue;
            engine::BundleEntryInfo e;
            e.name = st.name;
            // libzip fills in only the fields flagged in `valid`; a size it does not know is
            // reported as 0.
            e.size = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
            e.packedSize = (st.valid & ZIP_STAT_COMP_SIZE) != 0 ? st.comp_size : 0;
            // Zip has no separate directory type here: a trailing slash in the name marks one, so
            // "art/" is a directory and "art" is a file.
            e.directory = !e.name.empty() && e.name.back() == '/';
            entries_.push_back(std::move(e));
        }
    }
    // Discarding frees the handle without writing anything back to the archive.
    ~ZipArchive() override { zip_discard(zip_); }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::vector<engine::BundleEntryInfo>& entries() const override { return entries_; }

    bool Read(const std::string& name, size_t maxBytes, std::string& out,
              std::string& why) override {
        // Cleared first because the chunks are appended. After a failure, `out` can still hold the
        // chunks that arrived before it, so only a true result makes it usable.
        out.clear();
        return Stream(name, maxBytes, why, [&](const char* data, size_t n) {
            out.append(data, n);
            return true;
        });
    }

    // Hashes and writes the same chunks in one pass, so the digest describes the bytes unpacked
    // and no second read is needed. `size` serves both as the limit while streaming and as the
    // exact length required afterwards; `sha256` is set only on success.
    bool Extract(const std::string& name, const std::string& dest, uint64_t size,
                 std::string& sha256, std::string& why) override {
        std::FILE* f = std::fopen(dest.c_str(), "wbx");  // never through a file already there
        if (f == nullptr) {
            why = "cannot write " + dest + ": " + std::strerror(errno);
            return false;
        }
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        bool ok = md != nullptr && EVP_DigestInit_ex(md, EVP_sha256(), nullptr) == 1;
        if (!ok) why = "SHA-256 is not available";
        uint64_t written = 0;
        ok = ok && Stream(name, size, why, [&](const char* data, size_t n) {
                 if (EVP_DigestUpdate(md, data, n) != 1) {
                     why = "SHA-256 failed";
                     return false;
                 }
                 if (std::fwrite(data, 1, n, f) != n) {
                     why = "cannot write " + dest + ": " + std::strerror(errno);
                     return false;
                 }
                 written += n;
                 return true;
             });
        // Closing flushes what stdio still buffers, so a full disk may show up only here. It runs
        // whatever `ok` says, but an earlier failure keeps its own reason.
        if (std::fclose(f) != 0 && ok) {
            why = "cannot write " + dest + ": " + std::strerror(errno);
            ok = false;
        }
        // Stream stops entries that are too long, not ones that are too short: with a `size` of
        // 100 and an entry of 60 bytes it succeeds, and this check rejects the result.
        if (ok && written != size) {
            why = "the file '" + name + "' is not the size its manifest gives";
            ok = false;
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        if (ok && EVP_DigestFinal_ex(md, digest, &length) != 1) {
            why = "SHA-256 failed";
            ok = false;
        }
        EVP_MD_CTX_free(md);
        if (ok) sha256 = Hex(digest, length);
        return ok;
    }

private:
    /// Reads an entry in chunks; more than `limit` bytes is an error (a file larger than it
    /// claims, or a bomb).
    template <class Sink>
    bool Stream(const std::string& name, uint64_t limit, std::string& why, Sink sink) {
        // The reading position belongs to `file`, so each call starts at the beginning of the
        // entry. Every path after a successful open must reach zip_fclose below.
        zip_file_t* file = zip_fopen(zip_, name.c_str(), ZIP_FL_ENC_RAW);
        if (file == nullptr) {
            why = "cannot read '" + name + "' from the archive: " + zip_strerror(zip_);
            return false;
        }
        std::vector<char> buffer(CHUNK);
        uint64_t total = 0;
        bool ok = true;
        while (ok) {
            const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
            if (n < 0) {
                why = "cannot read '" + name +
                      "' from the archive: " + zip_error_strerror(zip_file_get_error(file));
                ok = false;
                break;
            }
            if (n == 0) break;
            total += static_cast<uint64_t>(n);
            // Checked before the sink sees the chunk, so it never receives more than `limit`
            // bytes. With a limit of 300000, a first full chunk of 262144 passes; a second would
            // make 524288, and is dropped.
            if (total > limit) {
                why = "the file '" + name + "' is longer than its manifest says";
                ok = false;
                break;
            }
            // A sink that returns false ends the loop and has to set `why` itself.
            ok = sink(buffer.data(), static_cast<size_t>(n));
        }
        zip_fclose(file);
        return ok;
    }

    zip_t* zip_;
    std::vector<engine::BundleEntryInfo> entries_;
};

}  // namespace

std::unique_ptr<engine::IBundleArchive> OpenZipBundle(const std::string& path, std::string& why) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip == nullptr) {
        // zip_open reports a bare code because there is no archive to ask, so a temporary error
        // object turns it into text. The text is copied into `why` before zip_error_fini releases
        // that object.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        why = std::string("not a readable zip archive (") + zip_error_strerror(&e) + ")";
        zip_error_fini(&e);
        return nullptr;
    }
    return std::make_unique<ZipArchive>(zip);
}

bool Sha256OfFile(const std::string& path, std::string& sha256, std::string& why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    bool ok = md != nullptr && EVP_DigestInit_ex(md, EVP_sha256(), nullptr) == 1;
    std::vector<char> buffer(CHUNK);
    while (ok) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        if (n == 0) break;
        ok = EVP_DigestUpdate(md, buffer.data(), n) == 1;
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, and
    // must be asked before fclose.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    ok = ok && EVP_DigestFinal_ex(md, digest, &length) == 1;
    EVP_MD_CTX_free(md);
    if (!ok) {
        why = "cannot hash " + path;
        return false;
    }
    sha256 = Hex(digest, length);
    return true;
}

bool WriteZipBundle(const std::string& out, const std::string& name, const std::string& root,
                    const std::vector<std::string>& files, const std::vector<std::string>& scenes,
                    std::string& why) {
    engine::BundleManifest manifest;
    manifest.name = name;
    manifest.scenes = scenes;
    for (const std::string& file : files) {
        engine::BundleFile f;
        f.path = file;
        const std::string full = root + "/" + file;
        std::FILE* in = std::fopen(full.c_str(), "rb");
        if (in == nullptr) {
            why = "cannot read " + full + ": " + std::strerror(errno);
            return false;
        }
        std::fseek(in, 0, SEEK_END);
        f.size = static_cast<uint64_t>(std::ftell(in));
        std::fclose(in);
        // Size and hash come from the file on disk now, while libzip reads the contents again
        // later, in zip_close. The files must not change in between, or the manifest will not
        // match them.
        if (!Sha256OfFile(full, f.sha256, why)) return false;
        manifest.files.push_back(std::move(f));
    }
    // Must stay alive and unchanged until zip_close: the buffer source made from it below keeps a
    // pointer and does not copy.
    const std::string text = manifest.Write();
    const std::string temp = out + ".writing";
    // ZIP_EXCL refuses an existing file, so a leftover from an interrupted run has to go first.
    std::remove(temp.c_str());
    int error = 0;
    zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (zip == nullptr) {
        why = "cannot create " + temp;
        return false;
    }
    constexpr time_t FIXED_TIME = 1767268800;  // 2026-01-01: the same bytes on every build
    // The archive owns a source only once zip_file_add succeeds; on failure it is still ours to
    // free.
    auto add = [&](const std::string& entry, zip_source_t* source) {
        if (source == nullptr) return false;
        const zip_int64_t index = zip_file_add(zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), FIXED_TIME, 0);
        return true;
    };
    // The manifest goes in first, then the files in the caller's order. After one failure, `ok &&`
    // keeps further sources from being created.
    bool ok =
        add(engine::BundleManifest::FILE_NAME, zip_source_buffer(zip, text.data(), text.size(), 0));
    for (const std::string& file : files)
        ok = ok && add(file, zip_source_file(zip, (root + "/" + file).c_str(), 0, -1));
    if (!ok) {
        // The message lives in the archive handle, so it is copied before the discard.
        why = std::string("cannot add to the archive: ") + zip_strerror(zip);
        zip_discard(zip);
        std::remove(temp.c_str());
        return false;
    }
    // The data is read, compressed and written here. A failed close leaves the handle open, hence
    // the discard.
    if (zip_close(zip) != 0) {
        why = std::string("cannot write the archive: ") + zip_strerror(zip);
        zip_discard(zip);
        std::remove(temp.c_str());
        return false;
    }
    // The temporary file sits beside `out`, so the rename stays within one directory and `out`
    // gets its name only when the archive is complete.
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        why = "cannot write " + out + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void InstallZipBundles() {
    engine::AssetBundle::SetArchiveOpener(&OpenZipBundle);
}

}  // namespace platform::desktop
