#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/unzip/cp_log.h"
#include "updater/engine/cp_http.h"
#include "updater/engine/release_signature.h"
#include "updater/engine/update_errors.h"
#include "updater/engine/update_files.h"
#include "updater/engine/update_outbound.h"

namespace darvell {

class TimeZone;

struct UpdateSettings {
    // The updater folder: every working file ("u_ver.dat", "u_dat.dat",
    // "~u_temp0.tmp", "fetchor.tmp") and every item lies in it.
    std::filesystem::path folder;
    // The updater's own file name; an item with this path ends as "fetchor.tmp".
    std::string exe_file = "fetchor";
    // Folder of the log file; empty = CPLog::DefaultFolder().
    std::filesystem::path log_folder;
    // TLS trust and the send limit of every connection.
    HttpSettings http;
    // Ed25519 public key (base64 or hex); empty = releases are not verified.
    std::string public_key;
    // null = the system zone.
    const TimeZone* time_zone = nullptr;
    // Monotonic milliseconds for ranking servers; empty = steady_clock.
    std::function<std::int64_t()> ms_clock;
};

// The update engine: ranks the servers, reads the version and data files,
// compares the listed files with the local ones and fetches and unpacks the
// changed ones on two workers. Reports through IUpdateOutbound.
class CPUpdate {
public:
    explicit CPUpdate(UpdateSettings settings);
    ~CPUpdate();
    CPUpdate(const CPUpdate&) = delete;
    CPUpdate& operator=(const CPUpdate&) = delete;

    // Prepares a run from the local "u_dat.dat" (1010 / 1020 on failure).
    bool Create();
    // Prepares a run from two server addresses and a product folder name,
    // without a usable local data file (1020 on failure). An empty name
    // returns true and does nothing.
    bool Create(const std::string& url1, const std::string& url2, const std::string& name);
    // Starts the update thread; false when a run is busy (or 2010).
    bool Update(bool full_check);
    // Raises the cancel flag and waits up to 500 ms for the run to end.
    void Stop();

    int error_code() const { return error_code_.load(); }
    bool IsBusy() const { return busy_.load(); }
    // Items and bytes queued for this run, and items not begun yet.
    int total_count() const { return total_count_.load(); }
    std::int64_t total_bytes() const { return total_bytes_.load(); }
    int remaining_count() const { return remaining_count_.load(); }
    // Release number and data-file CRC from the last version file.
    std::int32_t server_version() const { return server_version_; }
    std::uint32_t server_crc() const { return server_crc_; }
    const UDatHeader& header() const { return header_; }
    const std::string& exe_file() const { return settings_.exe_file; }
    const std::filesystem::path& folder() const { return settings_.folder; }

    // Set before Update; may be null.
    void SetOutbound(IUpdateOutbound* outbound) { outbound_ = outbound; }
    // The log writer, shared with the updater window.
    CPLog& Log() { return log_; }

    // Order of the four server slots by probe time, fastest first; equal
    // times keep slot order. kNoAnswer marks a slot that did not answer.
    static constexpr std::int64_t kNoAnswer = 0x7FFFFFFF;
    static std::array<int, 4> RankSlots(const std::array<std::int64_t, 4>& times);

    // D of the item check: item time minus local time in seconds, corrected
    // by the zone's distance from UTC+9.
    static std::int64_t TimeDifference(std::uint64_t item_write_time, std::int64_t local_mtime_utc,
                                       int zone_offset_seconds);

private:
    class WorkerProgress;

    bool DownloadVersion();
    bool LoadHeader();
    bool LoadItem(const std::filesystem::path& file);
    void UpdateProc();
    bool CreateHttp();
    bool BuildQueue();
    void DownloadThreadProc(int worker);
    bool DownloadAndUnzip(int worker, const UDatItem& item, const std::filesystem::path& temp,
                          bool data_file);
    bool UnpackVerified(const UDatItem& item, const std::filesystem::path& archive, bool data_file);
    void DeleteUpdaterArchive();
    std::filesystem::path Local(const std::string& name) const;
    std::int64_t NowMs() const;

    UpdateSettings settings_;
    CPLog log_;
    std::optional<PublicKey> key_;
    IUpdateOutbound* outbound_ = nullptr;

    std::atomic<bool> busy_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<int> error_code_{0};
    bool full_check_ = false;
    std::atomic<bool> digest_refused_{false};
    std::atomic<bool> data_refused_{false};

    UDatHeader header_;
    std::vector<UDatItem> items_;
    std::int32_t server_version_ = 0;
    std::uint32_t server_crc_ = 0;

    std::mutex queue_mutex_;
    std::deque<UDatItem> queue_;
    std::atomic<std::int64_t> total_bytes_{0};
    std::atomic<int> total_count_{0};
    std::atomic<int> remaining_count_{0};

    std::unique_ptr<CPHttp> http_[2];
    std::unique_ptr<WorkerProgress> progress_[2];
    std::thread thread_;
};

} // namespace darvell
