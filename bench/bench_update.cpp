// The update engine on loopback: a release of about 200 MB in 500 files
// (BENCH_UPDATE_MB scales it), fetched and unpacked by the engine, against
// curl fetching the same archives one after another (one process per archive,
// as `unzip -o` runs; one process over one connection is printed as well),
// zlib's crc32 over the same bytes and `unzip -o` on the same archives, all in
// this run.
#include "common/unzip/cp_unzip.h"
#include "common/unzip/file_crc.h"
#include "common/unzip/time_zone.h"
#include "standin/fileserver/file_server.h"
#include "tools/pack/release_packer.h"
#include "updater/engine/cp_update.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Wall time since a steady_clock point, in seconds.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Ignores progress reports and lets main block until the engine reports the end of its run.
class EndWaiter : public darvell::IUpdateOutbound {
public:
    void OnStartUpdate(std::int64_t, int) override {}
    // Stores the result under the mutex and wakes every waiter.
    void OnEndUpdate(bool success) override {
        std::lock_guard lock(m_);
        done_ = true;
        ok_ = success;
        cv_.notify_all();
    }
    void OnCheckItem(const std::string&) override {}
    void OnFileBegin(int, const std::string&, std::int64_t) override {}
    void OnFileEnd(int, const std::string&, std::int64_t, std::int64_t) override {}
    void OnFileProgress(int, const std::string&, int, std::int64_t, std::int64_t) override {}
    // Blocks until an end has been reported, clears done_ so a later run would wait again, and
    // returns the reported success.
    bool Wait() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return done_; });
        done_ = false;
        return ok_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false, ok_ = false;
};

// Files that deflate a little, like programs and pictures do.
void MakeApp(const fs::path& app, int files, size_t file_size) {
    // A fixed seed gives the same content on every run.
    std::mt19937_64 rng(7);
    std::vector<char> buffer(file_size);
    for (int i = 0; i < files; ++i) {
        for (size_t j = 0; j < buffer.size(); j += 8) {
            std::uint64_t v = rng();
            // In every fourth 4096-byte block each byte keeps only its low four bits, so those
            // blocks deflate while the rest stay random.
            if ((j / 4096) % 4 == 0)
                v &= 0x0F0F0F0F0F0F0F0FULL;
            // The last word is cut short when the file size is not a multiple of 8.
            std::memcpy(buffer.data() + j, &v, std::min<size_t>(8, buffer.size() - j));
        }
        // Files are spread over 20 folders by index: file 27 goes to dir7.
        const fs::path file =
            app / ("dir" + std::to_string(i % 20)) / ("file" + std::to_string(i) + ".bin");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    }
}

} // namespace

int main() {
    const char* mb_env = std::getenv("BENCH_UPDATE_MB");
    // Zero, a negative or a non-number in BENCH_UPDATE_MB becomes 1; unset gives 200.
    const int total_mb = mb_env ? std::max(1, std::atoi(mb_env)) : 200;
    const int files = 500;
    // Each file gets an equal share: 200 MB gives 200 * 1048576 / 500 = 419430 bytes per file.
    const size_t file_size = static_cast<size_t>(total_mb) * 1024 * 1024 / files;

    char pattern[] = "/tmp/bench_update_XXXXXX";
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder.
    const fs::path base = ::mkdtemp(pattern);
    const fs::path app = base / "app", root = base / "root", install = base / "install";
    MakeApp(app, files, file_size);
    const fs::path key = base / "key.pem";
    std::string public_key;
    // Fills public_key, which reaches the engine through s.public_key.
    darvell::GenerateKeyPair(key, public_key);

    darvell::FileServer server(darvell::FileServer::Options{root, {}, {}});
    if (!server.Start()) {
        std::fprintf(stderr, "bench_update: no server\n");
        return 1;
    }
    darvell::PackOptions o{app, root, "bench", 1, {server.BaseUrl()}, key};
    darvell::ReleasePacker packer(o);
    if (!packer.Pack()) {
        std::fprintf(stderr, "bench_update: %s\n", packer.error().c_str());
        return 1;
    }
    std::int64_t archive_bytes = 0;
    std::vector<fs::path> archives;
    // Archive sizes are summed for the MB figures, and each archive is read from where the packer
    // placed it under root.
    for (const auto& item : packer.items()) {
        archive_bytes += item.down_size;
        archives.push_back(root / "bench/1" / item.url);
    }

    // Baselines: curl started once per archive, one after another, as `unzip -o`
    // is below; and one curl fetching every archive over one kept-alive connection.
    const fs::path curl_out = base / "curl";
    fs::create_directories(curl_out);
    const fs::path curl_script = base / "curl.sh", url_list = base / "urls.txt";
    {
        // Writes one curl command per archive to the script, and a url/output pair per archive to
        // the config file read by curl -K.
        std::ofstream sh(curl_script), list(url_list);
        int n = 0;
        for (const auto& item : packer.items()) {
            const std::string url = server.BaseUrl() + "/bench/1/" + item.url;
            const std::string out = (curl_out / std::to_string(n++)).string();
            sh << "curl -s -o '" << out << "' '" << url << "'\n";
            list << "url = \"" << url << "\"\noutput = \"" << out << "\"\n";
        }
    }
    auto t0 = Clock::now();
    // A nonzero exit is reported, but the time is still measured and printed.
    if (std::system(("sh " + curl_script.string()).c_str()) != 0)
        std::fprintf(stderr, "bench_update: curl failed\n");
    const double curl_s = Seconds(t0);
    t0 = Clock::now();
    if (std::system(("curl -s -K " + url_list.string()).c_str()) != 0)
        std::fprintf(stderr, "bench_update: curl -K failed\n");
    const double curl_one_s = Seconds(t0);

    // The engine: probe, data file, check, two workers, unpacking and digests.
    fs::create_directories(install);
    darvell::UpdateSettings s;
    s.folder = install;
    s.log_folder = base / "log";
    s.public_key = public_key;
    EndWaiter waiter;
    double engine_s = 0;
    {
        // The engine lives in this block, so it is destroyed once its run has been timed.
        darvell::CPUpdate engine(s);
        engine.SetOutbound(&waiter);
        t0 = Clock::now();
        // Update runs only after Create succeeds, and Wait only after Update has started the run;
        // any failure ends the benchmark with the engine's error code.
        if (!engine.Create(server.BaseUrl(), "", "bench") || !engine.Update(false) ||
            !waiter.Wait()) {
            std::fprintf(stderr, "bench_update: engine run failed (code %d)\n",
                         engine.error_code());
            return 1;
        }
        engine_s = Seconds(t0);
    }

    // Full-check CRC against zlib's crc32 over the same bytes.
    std::vector<fs::path> installed;
    // Both CRC loops read the same files, as installed by the engine.
    for (const auto& item : packer.items())
        installed.push_back(install / item.path);
    // Best of seven rounds each, alternating, to keep other load out of the ratio.
    std::uint32_t sink = 0;
    double crc_s = 1e9, zlib_s = 1e9;
    std::vector<unsigned char> buffer(1 << 20);
    for (int round = 0; round < 7; ++round) {
        t0 = Clock::now();
        for (const auto& f : installed)
            sink += darvell::FileCrc(f);
        crc_s = std::min(crc_s, Seconds(t0));
        t0 = Clock::now();
        for (const auto& f : installed) {
            std::FILE* in = std::fopen(f.c_str(), "rb");
            // crc32 with a null buffer returns zlib's starting value for a new checksum.
            uLong crc = crc32(0, nullptr, 0);
            size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
                crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
            std::fclose(in);
            // sink is printed below, so neither loop's results go unused.
            sink -= static_cast<std::uint32_t>(crc);
        }
        zlib_s = std::min(zlib_s, Seconds(t0));
    }

    // Unpacking against `unzip -o` on the same archives.
    const fs::path out1 = base / "unzip_engine", out2 = base / "unzip_cli";
    fs::create_directories(out1);
    fs::create_directories(out2);
    t0 = Clock::now();
    for (const auto& a : archives) {
        // A new CPUnzip for each archive, all extracted into one folder; a failed archive is
        // reported and the timing goes on.
        darvell::CPUnzip unzip;
        if (!unzip.Open(a) || !unzip.ExtractAll(out1))
            std::fprintf(stderr, "bench_update: unzip failed %s\n", a.c_str());
    }
    const double unzip_s = Seconds(t0);
    const fs::path script = base / "unzip.sh";
    {
        std::ofstream sh(script);
        for (const auto& a : archives)
            sh << "unzip -o -q '" << a.string() << "' -d '" << out2.string() << "'\n";
    }
    t0 = Clock::now();
    if (std::system(("sh " + script.string()).c_str()) != 0)
        std::fprintf(stderr, "bench_update: unzip -o failed\n");
    const double cli_s = Seconds(t0);

    server.Stop();
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    fs::remove_all(base, ec);

    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 below gives megabytes.
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // MB here is 1024 * 1024 bytes, the same unit as BENCH_UPDATE_MB.
    const double mb = static_cast<double>(archive_bytes) / (1024.0 * 1024.0);
    // The two sums cancel when FileCrc and zlib agree on every file.
    std::printf("release: %d files, %.1f MB of archives (crc %s)\n", files, mb,
                sink == 0 ? "agrees" : "DIFFERS");
    std::printf("engine %.2fs, curl per archive %.2fs, curl one connection %.2fs, FileCrc %.2fs, "
                "zlib %.2fs, CPUnzip %.2fs, unzip -o %.2fs\n",
                engine_s, curl_s, curl_one_s, crc_s, zlib_s, unzip_s, cli_s);
    std::printf("engine ratio_vs_curl_one_connection=%.2f\n", curl_one_s / engine_s);
    // Each ratio is baseline time over the measured part's time, so a value above 1 means the
    // engine or its part was faster: curl at 4.0 s against the engine at 2.0 s prints 2.00.
    std::printf("update engine_MBps=%.1f ratio_vs_curl=%.2f crc_ratio_vs_zlib=%.2f "
                "unzip_ratio_vs_cli=%.2f peak_rss_mb=%.1f\n",
                mb / engine_s, curl_s / engine_s, zlib_s / crc_s, cli_s / unzip_s,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
