// Memory of a large asset-bundle download: a 200 MiB bundle served over loopback (cpp-httplib,
// read from disk in chunks) is downloaded by the AssetManager, checked and unpacked. The
// download streams into the cache file and the unpacking streams file by file, so the
// process's resident memory should grow by a few MiB, not by the bundle's size.
//   build/bench/bench_bundle_download      (counters: peak_rss_growth_MiB, bundle_MiB)
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Application.h"
#include "game/plugin/AssetManager.h"
#include "platform/desktop/CurlTransport.h"
#include "platform/desktop/ZipBundleArchive.h"

namespace {

namespace fs = std::filesystem;
// 200 << 20 is 209,715,200 bytes, a whole multiple of the 1 MiB chunk below, so the writing loop
// runs 200 times and the file has this size to the byte.
constexpr size_t BUNDLE_FILE = size_t{200} << 20;

/// Resident memory now, in KiB (Linux).
long RssKiB() {
    // Opened anew on each call, because the kernel fills in the figures when the file is read.
    std::ifstream in("/proc/self/status");
    std::string line;
    // substr(6) cuts the six characters of the label; stol then skips the blanks and stops at the
    // unit.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    // Without such a line the result is 0, so the growth also comes out as 0.
    return 0;
}

// Has no behaviour of its own; it gives the download routine a component to run on.
class Runner : public engine::Component {};

void BM_DownloadLargeBundle(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / "wobblemart-bundle-bench";
    fs::remove_all(root);
    fs::create_directories(root / "source/Bundles/Big");
    {
        // Noise, so that the archive is as large as the file (it does not compress).
        std::ofstream out(root / "source/Bundles/Big/noise.bin", std::ios::binary);
        std::vector<char> chunk(1 << 20);
        uint32_t x = 1;
        for (size_t written = 0; written < BUNDLE_FILE; written += chunk.size()) {
            for (char& c : chunk) {
                x = x * 1664525u + 1013904223u;
                // The top byte is taken because the low bits of such a generator repeat after
                // short periods (the lowest byte every 256 steps), which would compress.
                c = static_cast<char>(x >> 24);
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    std::string why;
    const std::string served = (root / "big.bundle").string();
    if (!platform::desktop::WriteZipBundle(served, "big", (root / "source").string(),
                                           {"Bundles/Big/noise.bin"}, {}, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    fs::remove_all(root / "source");
    const auto bundleBytes = fs::file_size(served);

    httplib::Server server;
    server.Get("/big.bundle", [&](const httplib::Request&, httplib::Response& res) {
        // Shared, since the content provider runs after this handler has returned; its copy keeps
        // the stream open until the response is done.
        auto in = std::make_shared<std::ifstream>(served, std::ios::binary);
        res.set_content_provider(bundleBytes, "application/zip",
                                 [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // The server lives in the measured process, so its buffer
                                     // counts too. Asked for the whole bundle at offset 0, it
                                     // sends 262,144 bytes and is called again at offset 262,144.
                                     std::vector<char> buf(std::min<size_t>(length, 256 << 10));
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     in->read(buf.data(), static_cast<std::streamsize>(buf.size()));
                                     sink.write(buf.data(), static_cast<size_t>(in->gcount()));
                                     return true;
                                 });
    });
    // Bound before the thread starts, so the port is already known for the manager's address.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listening([&] { server.listen_after_bind(); });
    platform::desktop::CurlTransport transport;
    engine::WebRequest::SetTransport(&transport);
    platform::desktop::InstallZipBundles();

    long peakGrowth = 0;
    for (auto _ : state) {
        // An empty user folder makes the second iteration download again instead of finding the
        // first one's cached copy.
        fs::remove_all(root / "user");
        engine::Application::SetPersistentDataPath((root / "user").string());
        OrvPlugin::AssetManager manager("http://127.0.0.1:" + std::to_string(port) + "/");
        auto* owner = engine::Node::Create("Runner")->AddComponent<Runner>();
        const long before = RssKiB();
        long peak = before;
        engine::RoutineHandle h =
            owner->StartRoutine(manager.DownloadOrLoadAssetBundle("big.bundle"));
        while (h.IsRunning()) {
            engine::Engine::Instance().Step(1.0f / 60.0f);
            peak = std::max(peak, RssKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Covers a routine that ended before the loop could take a sample.
        peak = std::max(peak, RssKiB());
        if (!manager.GetAssetNames()) state.SkipWithError("the bundle did not load");
        // The worst iteration is the one reported.
        peakGrowth = std::max(peakGrowth, peak - before);
        engine::Object::Destroy(owner->node());
        engine::Engine::Instance().Step(1.0f / 60.0f);
    }
    state.counters["bundle_MiB"] = static_cast<double>(bundleBytes) / (1 << 20);
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakGrowth) / 1024.0;
    engine::WebRequest::SetTransport(nullptr);
    transport.Shutdown();
    // Stopping makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    listening.join();
    engine::AssetBundle::SetArchiveOpener(nullptr);
    fs::remove_all(root);
}
// The count is fixed, as the library would otherwise choose it by running time.
BENCHMARK(BM_DownloadLargeBundle)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
