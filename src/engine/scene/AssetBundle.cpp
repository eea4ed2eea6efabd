/*
 * Turns a packed archive into a mounted folder of resource files, or into a one-line reason for
 * refusing it. LoadFromFile drives it: OpenChecked compares the archive's directory with its
 * manifest before a byte of content is written, Unpack then writes and hashes the files in a
 * staging folder, and a rename puts that folder in place before it is mounted. An opener has to be
 * set first, because reading the archive is left to the platform. Afterwards the manifest answers
 * questions about names, while `mounted_` decides whether files can still be found.
 */
#include "engine/scene/AssetBundle.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/scene/Resources.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so an opener can be set even while other globals
// are still being initialised.
BundleArchiveOpener& Opener() {
    static BundleArchiveOpener opener;
    return opener;
}

/// Opens the archive and checks its directory against its manifest.
std::unique_ptr<IBundleArchive> OpenChecked(const std::string& file, BundleManifest& manifest,
                                            std::string& why) {
    // Calling an empty std::function would throw, so a platform without an opener gets a reason
    // instead.
    if (!Opener()) {
        why = "this platform has no bundle reader";
        return nullptr;
    }
    std::unique_ptr<IBundleArchive> archive = Opener()(file, why);
    if (!archive) return nullptr;
    std::set<std::string> names;
    bool hasManifest = false;
    for (const BundleEntryInfo& e : archive->entries()) {
        std::string name = e.name;
        // Directory entries may end in a slash, which would count as an empty last part: "Art/" is
        // checked as "Art".
        if (e.directory && !name.empty() && name.back() == '/') name.pop_back();
        if (!BundleManifest::IsSafeName(name)) {
            why = "the name '" + e.name.substr(0, 200) + "' would leave the bundle";
            return nullptr;
        }
        if (e.directory) continue;
        if (name == BundleManifest::FILE_NAME) {
            // The manifest stays out of `names`, so it need not list itself; its duplicates
            // therefore need this flag.
            if (hasManifest) {
                why = "the archive holds two manifests";
                return nullptr;
            }
            hasManifest = true;
            continue;
        }
        // Entries are later extracted by name, so two with the same name would leave it unclear
        // which one is meant.
        if (!names.insert(name).second) {
            why = "the archive holds '" + name + "' twice";
            return nullptr;
        }
    }
    if (!hasManifest) {
        why = std::string("the archive has no ") + BundleManifest::FILE_NAME;
        return nullptr;
    }
    std::string text;
    if (!archive->Read(BundleManifest::FILE_NAME, BundleManifest::MAX_TEXT, text, why))
        return nullptr;
    if (!BundleManifest::Read(text, manifest, why)) return nullptr;
    std::set<std::string> listed;
    for (const BundleFile& f : manifest.files) {
        listed.insert(f.path);
        if (!names.count(f.path)) {
            why = "the file '" + f.path + "' of the manifest is missing";
            return nullptr;
        }
    }
    // The loop above found each listed file in the archive; this is the other direction, so the
    // two sets of names end up equal.
    for (const std::string& n : names)
        if (!listed.count(n)) {
            why = "the file '" + n + "' is not in the manifest";
            return nullptr;
        }
    for (const BundleEntryInfo& e : archive->entries())
        for (const BundleFile& f : manifest.files)
            if (!e.directory && e.name == f.path) {
                if (e.size != f.size) {
                    why = "the file '" + f.path + "' is not the size its manifest gives";
                    return nullptr;
                }
                // Within the size limits a few packed bytes can still unpack to a great many:
                // no real picture, sound or scene packs that tightly.
                if (e.size > BundleManifest::RATIO_CHECKED_FROM &&
                    e.size > BundleManifest::MAX_RATIO * std::max<uint64_t>(e.packedSize, 1)) {
                    // With 1000 packed bytes a file may unpack to 200000 bytes but not 200001. A
                    // packed size of 0 counts as 1, and files of 65536 bytes or fewer skip this
                    // test.
                    why = "the file '" + f.path + "' unpacks to " + std::to_string(e.size) +
                          " bytes from " + std::to_string(e.packedSize) + ", more than " +
                          std::to_string(BundleManifest::MAX_RATIO) + " times its packed size";
                    return nullptr;
                }
            }
    return archive;
}

/// Unpacks every file into `folder`, checking each one's SHA-256 as it is written.
bool Unpack(IBundleArchive& archive, const BundleManifest& manifest, const fs::path& folder,
            std::string& why) {
    for (const BundleFile& f : manifest.files) {
        // Relies on OpenChecked having matched each path to a checked archive name: joining an
        // absolute path would discard `folder` altogether.
        const fs::path dest = folder / f.path;
        std::error_code ec;
        fs::create_directories(dest.parent_path(), ec);
        if (ec) {
            why = "cannot make the folder " + dest.parent_path().string() + ": " + ec.message();
            return false;
        }
        std::string sha;
        if (!archive.Extract(f.path, dest.string(), f.size, sha, why)) return false;
        // Compared as plain text, so both sides must be lower-case hex.
        if (sha != f.sha256) {
            why = "the file '" + f.path + "' does not match its SHA-256";
            return false;
        }
    }
    return true;
}

}  // namespace

void AssetBundle::SetArchiveOpener(BundleArchiveOpener opener) {
    Opener() = std::move(opener);
}

bool AssetBundle::HasArchiveOpener() {
    return static_cast<bool>(Opener());
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& file,
                                                       const std::string& unpackFolder,
                                                       std::string& why) {
    auto bundle = std::unique_ptr<AssetBundle>(new AssetBundle());
    // On failure the half-made bundle is destroyed with `mounted_` still false, so its destructor
    // leaves an earlier mount of the same folder alone.
    std::unique_ptr<IBundleArchive> archive = OpenChecked(file, bundle->manifest_, why);
    if (!archive) return nullptr;
    const fs::path folder = fs::path(unpackFolder).lexically_normal();
    // For "cache/decor" this is "cache/decor.unpacking", in the same parent, so the final step is
    // a rename and not a copy.
    const fs::path staging = folder.string() + ".unpacking";
    std::error_code ec;
    // Clears what an interrupted load may have left, so that no stale file is moved into place
    // with the new ones.
    fs::remove_all(staging, ec);
    if (!Unpack(*archive, bundle->manifest_, staging, why)) {
        fs::remove_all(staging, ec);
        return nullptr;
    }
    // Only a whole, checked bundle takes the place of the last one.
    Resources::RemoveBundleRoot(folder.string());
    // A rename cannot replace a folder that still has files in it, so the old one goes first.
    fs::remove_all(folder, ec);
    fs::rename(staging, folder, ec);
    if (ec) {
        // The message is built before the clean-up, which overwrites `ec`.
        why = "cannot move the unpacked bundle to " + folder.string() + ": " + ec.message();
        fs::remove_all(staging, ec);
        return nullptr;
    }
    bundle->folder_ = folder.string();
    Resources::AddBundleRoot(bundle->folder_);
    bundle->mounted_ = true;
    return bundle;
}

AssetBundle::~AssetBundle() {
    Unload();
}

// Works after Unload too, as the manifest is kept.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const BundleFile& f : manifest_.files)
        names.push_back(f.path);
    return names;
}

std::string AssetBundle::FileOf(const std::string& assetName) const {
    if (!mounted_) return {};
    // The name must match exactly, extension included: "Art/Bundles/garland" does not find
    // "Art/Bundles/garland.svg".
    for (const BundleFile& f : manifest_.files)
        if (f.path == assetName) return (fs::path(folder_) / f.path).string();
    return {};
}

void AssetBundle::Unload() {
    // Makes a second call harmless, such as the destructor's after an explicit Unload; the root is
    // removed once.
    if (!mounted_) return;
    mounted_ = false;
    Resources::RemoveBundleRoot(folder_);
}

std::string AssetBundle::ToString() const {
    std::string s = "AssetBundle '" + manifest_.name + "' (" +
                    std::to_string(manifest_.files.size()) + " files";
    // Without scenes this part is left out, giving "(3 files)".
    if (!manifest_.scenes.empty())
        s += ", " + std::to_string(manifest_.scenes.size()) +
             (manifest_.scenes.size() == 1 ? " scene" : " scenes");
    return s + ")";
}

}  // namespace engine
