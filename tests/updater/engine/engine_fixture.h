/*
 * Shared test helpers: byte and time helpers for files, and a RecordingSink that records the
 * engine's IUpdateOutbound callbacks under one mutex and lets the test thread wait on them. Bench
 * lays out temporary app, server-root, install and log folders plus a signing key pair, and hands
 * out packer runs and engine settings. EditRelease rewrites a packed release's data file. A test
 * builds a Bench, adds files, packs them, gives the engine Bench::Settings, then reads the sink's
 * fields and Log().
 */
#pragma once
// Shared pieces of the engine tests: a recording event sink, application
// folders, releases made by the packer, and release edits.
#include "common/unzip/cp_unzip.h"
#include "common/unzip/time_zone.h"
#include "tools/pack/release_packer.h"
#include "tools/pack/zip_writer.h"
#include "updater/engine/cp_update.h"

#include "temp_folder.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace darvell::testing {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file yields an empty string rather than an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& file, const std::string& bytes) {
    // Parent folders are created, so nested paths such as s0/darvell/u_ver.dat can be written
    // directly.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    // The file is truncated, so old content longer than the new bytes never survives.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline void SetMtime(const fs::path& file, std::int64_t utc) {
    struct timespec times[2];
    // Access and modification times are both set to whole seconds; the result of the call is not
    // checked.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(utc);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

inline std::int64_t Mtime(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    // st starts zeroed, so a failed stat returns 0.
    return st.st_mtime;
}

// Records the engine's events; waits for the end of a run.
class RecordingSink : public IUpdateOutbound {
public:
    // Called after the lock is released, so the callback may call the engine (for example Stop) or
    // clear itself.
    std::function<void(const std::string&)> on_check;

    void OnStartUpdate(std::int64_t total_bytes, int count) override {
        std::lock_guard lock(mutex_);
        start_bytes = total_bytes;
        start_count = count;
        ++starts;
    }
    void OnEndUpdate(bool success) override {
        std::lock_guard lock(mutex_);
        ends.push_back(success);
        // Wakes WaitEnd.
        cv_.notify_all();
    }
    void OnCheckItem(const std::string& path) override {
        {
            std::lock_guard lock(mutex_);
            checked.push_back(path);
        }
        if (on_check)
            on_check(path);
    }
    void OnFileBegin(int worker, const std::string& path, std::int64_t) override {
        std::lock_guard lock(mutex_);
        begins.emplace_back(worker, path);
        // Wakes WaitBegins.
        cv_.notify_all();
    }
    void OnFileEnd(int, const std::string&, std::int64_t, std::int64_t) override {}
    void OnFileProgress(int, const std::string&, int block, std::int64_t, std::int64_t) override {
        std::lock_guard lock(mutex_);
        // Block sizes from all workers are summed, so the total can be compared with the archive
        // bytes plus the zipped data file.
        progress_bytes += block;
    }

    // The success flag of the next run's end (waits up to a generous bound).
    bool WaitEnd(size_t run = 1) {
        std::unique_lock lock(mutex_);
        // Runs are numbered from 1, and this waits up to 90 seconds for that run's end event.
        cv_.wait_for(lock, std::chrono::seconds(90), [&] { return ends.size() >= run; });
        // Returns false both on a timeout and when that run ended without success.
        return ends.size() >= run && ends[run - 1];
    }
    size_t EndCount() {
        std::lock_guard lock(mutex_);
        return ends.size();
    }
    // Waits until `pred` holds over the begin events.
    bool
    WaitBegins(const std::function<bool(const std::vector<std::pair<int, std::string>>&)>& pred) {
        std::unique_lock lock(mutex_);
        // The predicate runs under the lock on the live vector; this returns false after 60
        // seconds without a match.
        return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return pred(begins); });
    }
    std::vector<std::pair<int, std::string>> Begins() {
        std::lock_guard lock(mutex_);
        return begins;
    }

    // -1 means no start event has been seen yet.
    std::int64_t start_bytes = -1;
    int start_count = -1;
    int starts = 0;
    std::int64_t progress_bytes = 0;
    std::vector<bool> ends;
    std::vector<std::string> checked;
    std::vector<std::pair<int, std::string>> begins;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

// A temporary place with an application folder, a server root, an install
// folder, a log folder and a signing key.
class Bench {
public:
    // Makes the folders and a key pair: the private key goes to key_file() and the public key to
    // public_key.
    Bench() {
        fs::create_directories(app());
        fs::create_directories(root());
        fs::create_directories(install());
        GenerateKeyPair(key_file(), public_key);
    }
    fs::path base() const { return fs::path(temp.path().toStdString()); }
    fs::path app() const { return base() / "app"; }
    fs::path root() const { return base() / "root"; }
    fs::path install() const { return base() / "install"; }
    fs::path logs() const { return base() / "logs"; }
    fs::path key_file() const { return base() / "release_key.pem"; }

    // Writes the application's files, all with the given time.
    void AddFiles(const std::map<std::string, std::string>& files,
                  std::int64_t mtime = 1700000000) {
        // All files get the same time, so tests can work out expected install times from
        // 1700000000.
        for (const auto& [path, content] : files) {
            WriteAll(app() / path, content);
            SetMtime(app() / path, mtime);
        }
    }
    bool Pack(const std::string& name, int version, const std::vector<std::string>& urls,
              bool sign = true) {
        PackOptions o;
        o.app_folder = app();
        o.out_folder = root();
        o.name = name;
        o.version = version;
        o.urls = urls;
        if (sign)
            o.private_key = key_file();
        ReleasePacker packer(o);
        return packer.Pack();
    }
    // exe_file is "fetchor", the name the engine treats as its own program. With with_key false
    // the public key is empty.
    UpdateSettings Settings(const TimeZone* zone, bool with_key = true) const {
        UpdateSettings s;
        s.folder = install();
        s.exe_file = "fetchor";
        s.log_folder = logs();
        s.public_key = with_key ? public_key : std::string();
        s.time_zone = zone;
        return s;
    }
    std::string Log() const { return ReadAll(logs() / "u_log.log"); }
    // Every file of the install folder equals the application's.
    bool InstallMatchesApp(std::vector<std::string> except = {}) const {
        // Only the app's regular files are compared, so extra files in the install folder are
        // ignored. A missing installed file reads as empty and fails the comparison unless the app
        // file is empty too.
        for (auto& e : fs::recursive_directory_iterator(app())) {
            if (!e.is_regular_file())
                continue;
            const std::string rel = fs::relative(e.path(), app()).generic_string();
            if (std::find(except.begin(), except.end(), rel) != except.end())
                continue;
            if (ReadAll(install() / rel) != ReadAll(e.path()))
                return false;
        }
        return true;
    }
    // Leftovers of downloads or unpacking in the install folder.
    std::vector<std::string> TemporaryFiles() const {
        // Collects names starting "~u_temp" or containing ".~unz" anywhere under the install
        // folder.
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(install())) {
            const std::string n = e.path().filename().string();
            if (n.rfind("~u_temp", 0) == 0 || n.find(".~unz") != std::string::npos)
                out.push_back(n);
        }
        return out;
    }

    TempFolder temp;
    std::string public_key;
};

// Reads, edits and writes back the data file of a release, keeping its
// signature bytes as they were unless `resign` (an attacker cannot re-sign);
// the version file's CRC follows the new data file.
inline bool EditRelease(const fs::path& root, const std::string& name, int version,
                        const std::function<void(UDatHeader&, std::vector<UDatItem>&)>& edit,
                        const fs::path& resign_key = {}) {
    // Release layout: root/name/version/u_dat.dat_<version>.dat, a zip holding u_dat.dat.
    const fs::path release = root / name / std::to_string(version);
    const fs::path data_zip = release / ("u_dat.dat_" + std::to_string(version) + ".dat");
    const fs::path scratch = root / ".edit";
    CPUnzip unzip;
    if (!unzip.Open(data_zip) || !unzip.ExtractAll(scratch))
        return false;
    unzip.Close();
    UDatHeader header;
    std::vector<UDatItem> items;
    if (ReadUDatFile(scratch / "u_dat.dat", header, &items) != UDatRead::kOk)
        return false;
    // The scratch folder is removed only after a successful read, so it is left behind when
    // reading fails.
    fs::remove_all(scratch);
    edit(header, items);
    // The header's count is reset so it matches the edited item list.
    header.item_count = static_cast<std::int32_t>(items.size());
    std::string data = EncodeUDatHeader(header);
    for (const auto& item : items)
        data += EncodeUDatItem(item);
    if (!resign_key.empty() && !SignDataFile(data, resign_key))
        return false;
    ZipEntry entry{"u_dat.dat", data, {}, 1700000000, 0644};
    if (!WriteZip(data_zip, {entry}))
        return false;
    // The CRC is taken over the unzipped data bytes, in the same form the version file is encoded.
    UVer ver{version,
             static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                              static_cast<uInt>(data.size())))};
    WriteAll(root / name / "u_ver.dat", EncodeUVer(ver));
    return true;
}

} // namespace darvell::testing
