/*
 * Updates the application folder from the release servers. Create loads the local data file's
 * header, or takes addresses and a product name directly, and fetches the version file to learn
 * the server's release number and list CRC. Update then starts UpdateProc on its own thread: it
 * opens two connections to the fastest answering servers, fetches and checks the list when needed,
 * queues each listed file whose local copy differs, and lets two worker threads drain the queue
 * through DownloadAndUnzip. With a public key set, the list must carry a valid signature and each
 * file must match its SHA-256, and the updater's own executable is only downloaded and checked
 * into fetchor.tmp. busy_, cancel_ and queue_mutex_ coordinate the caller, the update thread and
 * the workers, and results reach the caller through error_code_ and the outbound events.
 */
#include "updater/engine/cp_update.h"

#include "common/unzip/cp_unzip.h"
#include "common/unzip/file_crc.h"
#include "common/unzip/time_zone.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>

namespace darvell {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[2048];
    // vsnprintf always terminates the buffer, so text longer than 2048 bytes is cut short rather
    // than written past it.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Up to `limit` bytes of a file; nullopt when it cannot be opened.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // When the size cannot be read the result is empty; otherwise at most limit bytes are read,
    // and gcount trims the string to what actually arrived.
    std::string bytes(ec ? 0 : std::min<size_t>(limit, static_cast<size_t>(size)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Server addresses may end with '/'; the joins below add their own.
std::string TrimSlashes(std::string s) {
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

constexpr const char* kDataFile = "u_dat.dat";
constexpr const char* kVersionFile = "u_ver.dat";
constexpr const char* kUpdaterArchive = "fetchor.tmp";

} // namespace

// Progress of one connection, turned into the engine's file events.
class CPUpdate::WorkerProgress final : public IHttpProgress {
public:
    WorkerProgress(CPUpdate* engine, int worker) : engine_(engine), worker_(worker) {}
    void SetPath(std::string path) { path_ = std::move(path); }

    void OnHttpBegin(const std::string&, std::int64_t size) override {
        // Lowers remaining_count_ without going below zero; the compare-exchange retries whenever
        // another worker changed it in between.
        int left = engine_->remaining_count_.load();
        while (left > 0 && !engine_->remaining_count_.compare_exchange_weak(left, left - 1)) {
        }
        if (engine_->outbound_)
            engine_->outbound_->OnFileBegin(worker_, path_, size);
    }
    void OnHttpEnd(const std::string&, std::int64_t bytes, std::int64_t size) override {
        // A transfer that ended short of its expected size gives its count back, since the item
        // will be queued again; with size 0 nothing is given back.
        if (bytes < size)
            ++engine_->remaining_count_;
        if (engine_->outbound_)
            engine_->outbound_->OnFileEnd(worker_, path_, bytes, size);
    }
    void OnHttpBlock(const std::string&, int block, std::int64_t bytes,
                     std::int64_t size) override {
        if (engine_->outbound_)
            engine_->outbound_->OnFileProgress(worker_, path_, block, bytes, size);
    }

private:
    CPUpdate* engine_;
    int worker_;
    std::string path_;
};

CPUpdate::CPUpdate(UpdateSettings settings)
    : settings_(std::move(settings)), log_(settings_.log_folder) {
    // A null zone falls back to the system zone, which BuildQueue and CPUnzip then use.
    if (!settings_.time_zone)
        settings_.time_zone = &SystemTimeZone::Instance();
    if (!settings_.public_key.empty()) {
        key_ = ParsePublicKey(settings_.public_key);
        if (!key_) {
            // A configured key that cannot be read must not turn checks off.
            log_.Write(CPLog::kFailure, "CPUpdate : public key error");
            key_ = PublicKey{};
        }
    }
    log_.Write(CPLog::kProgress, "CPUpdate : (exe_file:%s)", settings_.exe_file.c_str());
}

CPUpdate::~CPUpdate() {
    // Stop waits at most half a second for the update thread. When the destructor runs on that
    // thread itself, e.g. from an OnEndUpdate callback, a join would wait on itself, so the thread
    // is detached instead.
    Stop();
    cancel_.store(true);
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

std::filesystem::path CPUpdate::Local(const std::string& name) const {
    // Names from the list get '/' separators and are placed under the application folder.
    return settings_.folder / ToSlashes(name);
}

std::int64_t CPUpdate::NowMs() const {
    // A configured ms_clock replaces the steady clock for the answer times measured in CreateHttp.
    if (settings_.ms_clock)
        return settings_.ms_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CPUpdate::DeleteUpdaterArchive() {
    std::error_code ec;
    const auto file = Local(kUpdaterArchive);
    // Write permission is added first so a read-only leftover can be removed; errors are ignored,
    // so a missing file is not a failure.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove(file, ec);
}

bool CPUpdate::Create() {
    log_.Write(CPLog::kProgress, "Create : start");
    Stop();
    // A leftover fetchor.tmp from an earlier run is removed before this update can write a new
    // one.
    DeleteUpdaterArchive();
    int code = 0;
    // Without a readable local data file there are no server addresses, so the version check is
    // not attempted.
    if (!LoadHeader())
        code = kErrNoLocalData;
    else if (!DownloadVersion())
        code = kErrNoVersion;
    if (code) {
        error_code_.store(code);
        log_.Write(CPLog::kError, "Create : error (code:%d)", code);
        return false;
    }
    log_.Write(CPLog::kProgress, "Create : end");
    return true;
}

bool CPUpdate::Create(const std::string& url1, const std::string& url2, const std::string& name) {
    // An empty name returns true with nothing done. Addresses come only from url1 and url2; with
    // url1 empty the cleared header holds none, and DownloadVersion fails.
    if (name.empty())
        return true;
    log_.Write(CPLog::kProgress, "Create( LPCSTR szUrl, LPCSTR szName ) : start");
    Stop();
    DeleteUpdaterArchive();
    header_ = UDatHeader{};
    header_.name = name;
    if (!url1.empty()) {
        header_.url[0] = url1;
        header_.url[1] = url2;
    }
    if (!DownloadVersion()) {
        error_code_.store(kErrNoVersion);
        log_.Write(CPLog::kError, "Create( LPCSTR szUrl, LPCSTR szName ) : error (code:%d)",
                   kErrNoVersion);
        return false;
    }
    log_.Write(CPLog::kProgress, "Create( LPCSTR szUrl, LPCSTR szName ) : end");
    return true;
}

bool CPUpdate::LoadHeader() {
    UDatHeader header;
    // Only the header is read here (no item vector); LoadItem reads the items later, after any new
    // list has been fetched.
    switch (ReadUDatFile(Local(kDataFile), header, nullptr)) {
    case UDatRead::kOk:
        header_ = header;
        log_.Write(CPLog::kProgress, "LoadHeader : name:%s, version:%d, item_count:%d",
                   header_.name.c_str(), header_.version, header_.item_count);
        return true;
    case UDatRead::kOpenError:
        log_.Write(CPLog::kFailure, "LoadHeader : file open error (file:%s)", kDataFile);
        return false;
    default:
        log_.Write(CPLog::kFailure, "LoadHeader : file fourcc or u_version error (file:%s)",
                   kDataFile);
        return false;
    }
}

bool CPUpdate::DownloadVersion() {
    for (const std::string& slot : header_.url) {
        if (slot.empty())
            continue;
        const std::string url =
            Format("%s/%s/%s", TrimSlashes(slot).c_str(), header_.name.c_str(), kVersionFile);
        log_.Write(CPLog::kProgress, "DownloadVersion : url download (url:%s)", url.c_str());
        if (!DownloadUrlToFile(url, Local(kVersionFile), nullptr, settings_.http)) {
            log_.Write(CPLog::kError, "CPUpdate : url download error (%s)", url.c_str());
            continue;
        }
        // Reading one byte past kUVerSize means a longer file reaches ParseUVer with that extra
        // byte instead of being cut to size.
        auto bytes = ReadSmallFile(Local(kVersionFile), kUVerSize + 1);
        if (!bytes) {
            log_.Write(CPLog::kError, "CPUpdate : file open error (file:%s)", kVersionFile);
            return false;
        }
        UVer ver;
        if (ParseUVer(*bytes, ver)) {
            server_version_ = ver.version;
            server_crc_ = ver.crc;
            return true;
        }
    }
    log_.Write(CPLog::kFailure, "DownloadVersion : error");
    return false;
}

bool CPUpdate::Update(bool full_check) {
    // exchange makes a second Update while one is running return false; UpdateProc clears busy_ at
    // its end.
    if (busy_.exchange(true))
        return false;
    // The previous update thread has finished its work, since busy_ was false, and is joined here.
    // Called from that thread itself, as from OnEndUpdate, which runs after busy_ is cleared, the
    // thread is detached instead.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    cancel_.store(false);
    full_check_ = full_check;
    error_code_.store(0);
    digest_refused_.store(false);
    data_refused_.store(false);
    try {
        thread_ = std::thread([this] { UpdateProc(); });
    } catch (const std::system_error&) {
        // On a failed thread start busy_ is released, so a later Update can try again.
        busy_.store(false);
        error_code_.store(kErrThreadCreate);
        log_.Write(CPLog::kFailure, "Update : thread create error");
        return false;
    }
    return true;
}

void CPUpdate::Stop() {
    // Asks for cancellation and waits at most 5 × 100 ms for UpdateProc to clear busy_; it returns
    // even when the thread is still running.
    cancel_.store(true);
    error_code_.store(0);
    for (int i = 0; i < 5 && busy_.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::array<int, 4> CPUpdate::RankSlots(const std::array<std::int64_t, 4>& times) {
    // A stable sort keeps slot order among equal times; with kNoAnswer above any measured time,
    // times {kNoAnswer, 120, 80, kNoAnswer} give {2, 1, 0, 3}.
    std::array<int, 4> order{0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return times[a] < times[b]; });
    return order;
}

std::int64_t CPUpdate::TimeDifference(std::uint64_t item_write_time, std::int64_t local_mtime_utc,
                                      int zone_offset_seconds) {
    // Releases are packed with file times of UTC+9; the zone's distance from
    // it is what separates an unpacked file's time from the listed one.
    const std::int64_t item_s = static_cast<std::int64_t>(item_write_time / 10000000ULL);
    // item_write_time counts 100-ns ticks, so dividing by 10^7 gives whole seconds on the same
    // scale as local_s.
    const std::int64_t local_s = local_mtime_utc + kFiletimeUnixOffset;
    // With zone offset 0, a local file 32400 s later than the listed time gives item_s - local_s =
    // -32400, and adding 32400 - 0 yields 0; in a UTC+9 zone the correction is 0.
    return item_s - local_s + 9 * 3600 - zone_offset_seconds;
}

void CPUpdate::UpdateProc() {
    log_.Write(CPLog::kProgress, "UpdateProc : start");
    // Each run gets fresh connections and progress objects; workers 0 and 1 use the matching
    // index.
    for (int i = 0; i < 2; ++i) {
        http_[i] = std::make_unique<CPHttp>(settings_.http);
        progress_[i] = std::make_unique<WorkerProgress>(this, i);
        http_[i]->SetProgress(progress_[i].get());
    }
    int code = 0;
    log_.Write(CPLog::kProgress, "UpdateProc : create http");
    if (!CreateHttp())
        code = kErrCreateHttp;
    if (!code) {
        // The list is fetched again on a full check, on a version change, or when the local
        // u_dat.dat's CRC differs from the one in the version file.
        const bool fetch = full_check_ || server_version_ != header_.version ||
                           FileCrc(Local(kDataFile)) != server_crc_;
        if (fetch) {
            UDatItem data;
            // The request name is u_dat.dat_<version>.dat, e.g. u_dat.dat_7.dat, sent over
            // connection 0 through ~u_temp0.tmp; in data-file mode its u_dat.dat entry is unpacked
            // over the local list.
            data.url = Format("%s_%d.dat", kDataFile, server_version_);
            log_.Write(CPLog::kProgress, "UpdateProc : download file (%s)", data.url.c_str());
            data.path.clear();
            data.down_size = 0;
            if (!DownloadAndUnzip(0, data, Local("~u_temp0.tmp"), true))
                code = data_refused_.load() ? kErrDataSignature : kErrDataFile;
        }
    }
    // The list is loaded from disk even when it was not fetched, so an unchanged local list still
    // passes through the signature check.
    if (!code && !LoadItem(Local(kDataFile)))
        code = data_refused_.load() ? kErrDataSignature : kErrLoadItem;
    if (!code) {
        log_.Write(CPLog::kProgress, "UpdateProc : check download item");
        if (!BuildQueue())
            code = kErrCheckCancelled;
    }
    if (!code) {
        if (outbound_)
            outbound_->OnStartUpdate(total_bytes_.load(), total_count_.load());
        log_.Write(CPLog::kProgress, "UpdateProc : create download thread (count:%d, size:%d)",
                   total_count_.load(), static_cast<int>(total_bytes_.load()));
        // The running flags let this thread keep polling cancel_ and abort both connections, which
        // the workers cannot do while blocked inside Download.
        std::atomic<bool> running[2] = {false, false};
        std::thread workers[2];
        for (int w = 0; w < 2 && !code; ++w) {
            try {
                running[w].store(true);
                // The lambda holds running by reference; the loop below waits until both flags
                // clear, and the workers are joined before the array leaves scope.
                workers[w] = std::thread([this, w, &running] {
                    DownloadThreadProc(w);
                    running[w].store(false);
                });
            } catch (const std::system_error&) {
                running[w].store(false);
                code = kErrWorkerStart;
                // The worker already started must end before its connection goes.
                cancel_.store(true);
            }
        }
        // While cancel_ is set, both connections are aborted again every 100 ms until the workers
        // have returned.
        while (running[0].load() || running[1].load()) {
            if (cancel_.load()) {
                http_[0]->Abort();
                http_[1]->Abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (auto& t : workers)
            if (t.joinable())
                t.join();
        // A queue still holding items after both workers ended means workers gave up after
        // repeated failures; a digest refusal during the run gives the more specific code.
        if (!code) {
            std::lock_guard lock(queue_mutex_);
            if (cancel_.load())
                code = kErrDownloadCancelled;
            else if (!queue_.empty())
                code = digest_refused_.load() ? kErrItemDigest : kErrItemsLeft;
        }
    }
    if (code) {
        error_code_.store(code);
        log_.Write(CPLog::kError, "UpdateProc : error (code:%d)", code);
    }
    // Connections close before busy_ is cleared and before OnEndUpdate, so an Update started from
    // that callback finds them finished.
    for (auto& http : http_)
        if (http)
            http->Close();
    busy_.store(false);
    if (outbound_)
        outbound_->OnEndUpdate(code == 0);
    log_.Write(CPLog::kProgress, "UpdateProc : end");
}

bool CPUpdate::CreateHttp() {
    std::array<std::int64_t, 4> times;
    // A slot that is empty, fails to download or does not parse keeps kNoAnswer and ranks last.
    times.fill(kNoAnswer);
    for (int i = 0; i < 4; ++i) {
        const std::string& slot = header_.url[i];
        if (slot.empty())
            continue;
        const std::int64_t start = NowMs();
        const std::string url =
            Format("%s/%s/%s", TrimSlashes(slot).c_str(), header_.name.c_str(), kVersionFile);
        if (!DownloadUrlToFile(url, Local(kVersionFile), nullptr, settings_.http)) {
            log_.Write(CPLog::kFailure, "CreateHttp : url download error (url:%s)", url.c_str());
            continue;
        }
        auto bytes = ReadSmallFile(Local(kVersionFile), kUVerSize + 1);
        if (!bytes) {
            log_.Write(CPLog::kFailure, "CreateHttp : file open error (file:%s)", kVersionFile);
            // Unlike a failed download, an unreadable local version file ends the whole
            // measurement.
            return false;
        }
        UVer ver;
        if (!ParseUVer(*bytes, ver)) {
            log_.Write(CPLog::kFailure, "CreateHttp : version file error (url:%s)", url.c_str());
            continue;
        }
        // Measured times are capped just below kNoAnswer, so even a very slow answer ranks ahead
        // of no answer.
        times[i] = std::min<std::int64_t>(NowMs() - start, kNoAnswer - 1);
    }
    const std::array<int, 4> order = RankSlots(times);
    if (times[order[0]] == kNoAnswer) {
        log_.Write(CPLog::kFailure, "CreateHttp : no http");
        return false;
    }
    // Connection 0 takes the fastest slot and connection 1 the next fastest, or the fastest again
    // when only one answered; e.g. with only slot 2 answering, the slots are {2, 2}.
    const int slots[2] = {order[0], times[order[1]] != kNoAnswer ? order[1] : order[0]};
    for (int c = 0; c < 2; ++c) {
        UrlParts parts;
        const bool split = SplitUrl(header_.url[slots[c]], parts);
        const std::string scheme = parts.tls ? "https://" : "http://";
        if (!split || !http_[c]->Open(scheme + parts.host, {}, {}, parts.port)) {
            log_.Write(CPLog::kFailure,
                       "CreateHttp : http open error (http:%d, server:%s, port:%d)", c,
                       parts.host.c_str(), parts.port);
            return false;
        }
        log_.Write(CPLog::kProgress, "CreateHttp : http open success (http:%d, server:%s, port:%d)",
                   c, parts.host.c_str(), parts.port);
        // The base path becomes <address path>/<name>/<server version>/, e.g. address path /up,
        // name app and version 7 give /up/app/7/, the folder the packer writes the release into.
        http_[c]->SetBasePath(Format("%s/%s/%d", TrimSlashes(parts.path).c_str(),
                                     header_.name.c_str(), server_version_));
    }
    return true;
}

bool CPUpdate::LoadItem(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    UDatHeader header;
    std::vector<UDatItem> items;
    switch (ReadUDatFile(file, header, &items)) {
    case UDatRead::kOk:
        break;
    case UDatRead::kOpenError:
        log_.Write(CPLog::kFailure, "LoadItem : file open error (file:%s)", name.c_str());
        return false;
    case UDatRead::kFormatError:
        log_.Write(CPLog::kFailure, "LoadItem : file fourcc or u_version error (file:%s)",
                   name.c_str());
        return false;
    case UDatRead::kReadError:
        log_.Write(CPLog::kFailure, "LoadItem : file read error (file:%s)", name.c_str());
        return false;
    }
    if (key_) {
        // The list names the digests of every file: it must carry the release's signature.
        auto bytes = ReadSmallFile(file, kUDatHeaderSize + items.size() * kUDatItemSize + 1);
        if (!bytes || !VerifyDataFile(*bytes, *key_)) {
            data_refused_.store(true);
            log_.Write(CPLog::kFailure, "LoadItem : signature error (file:%s)", name.c_str());
            return false;
        }
        log_.Write(CPLog::kProgress, "LoadItem : signature verified (file:%s)", name.c_str());
    } else {
        log_.Write(CPLog::kProgress, "LoadItem : release not verified, no public key (file:%s)",
                   name.c_str());
    }
    // header_ and items_ change only after every check passes, so a refused list leaves the
    // earlier state in place.
    header_ = header;
    items_ = std::move(items);
    log_.Write(CPLog::kProgress, "LoadItem : name:%s, version:%d, item_count:%d",
               header_.name.c_str(), header_.version, header_.item_count);
    return true;
}

bool CPUpdate::BuildQueue() {
    {
        std::lock_guard lock(queue_mutex_);
        queue_.clear();
    }
    total_bytes_.store(0);
    total_count_.store(0);
    remaining_count_.store(0);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // The zone offset is taken once, for the current time, and used for every item.
    const int zone_offset = settings_.time_zone->OffsetAtUtc(now);
    for (const UDatItem& item : items_) {
        // Only items with flag 1 are checked; the packer writes 1 for every file.
        if (item.flag != 1)
            continue;
        if (outbound_)
            outbound_->OnCheckItem(item.path);
        bool queue = true;
        struct stat st {};
        const auto local = Local(item.path);
        // A missing local file, or one that is not a regular file, is always queued.
        if (::stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            const std::int64_t d = TimeDifference(item.write_time, st.st_mtime, zone_offset);
            // A file matches when |d| is under 60 s and the sizes are equal, e.g. d = 59 passes
            // and d = 60 queues it; a quick check trusts this, while a full check also compares
            // the CRC.
            if ((d < 0 ? -d : d) < 60 && item.file_size == static_cast<std::uint32_t>(st.st_size)) {
                if (!full_check_) {
                    queue = false;
                } else if (FileCrc(local) == item.crc) {
                    queue = false;
                } else {
                    log_.Write(CPLog::kProgress, "33333333    %s  %d", item.path.c_str(),
                               static_cast<int>(d));
                }
            }
        }
        if (queue) {
            std::lock_guard lock(queue_mutex_);
            queue_.push_back(item);
            total_bytes_ += item.down_size;
            ++total_count_;
        }
        // Cancelling between items returns false, which UpdateProc reports as kErrCheckCancelled.
        if (cancel_.load())
            return false;
    }
    // remaining_count_ starts at the queued count; WorkerProgress lowers it for each transfer that
    // begins.
    remaining_count_.store(total_count_.load());
    return true;
}

void CPUpdate::DownloadThreadProc(int worker) {
    // Each worker has its own temp file, ~u_temp0.tmp or ~u_temp1.tmp, so the two workers never
    // write the same file.
    const std::string temp_name = Format("~u_temp%d.tmp", worker);
    const auto temp = Local(temp_name);
    log_.Write(CPLog::kProgress, "DownloadThreadProc : start (file:%s)", temp_name.c_str());
    int failures = 0;
    while (!cancel_.load()) {
        UDatItem item;
        {
            std::lock_guard lock(queue_mutex_);
            if (queue_.empty())
                break;
            item = queue_.front();
            queue_.pop_front();
        }
        // The path is cut to 256 bytes for the progress events.
        progress_[worker]->SetPath(item.path.substr(0, 256));
        log_.Write(CPLog::kProgress, "DownloadThreadProc : download and unzip (url:%s, file:%s)",
                   item.url.c_str(), item.path.c_str());
        if (!DownloadAndUnzip(worker, item, temp, false)) {
            log_.Write(CPLog::kProgress,
                       "DownloadThreadProc : download and unzip error (url:%s, file:%s)",
                       item.url.c_str(), item.path.c_str());
            {
                std::lock_guard lock(queue_mutex_);
                // A failed item goes to the back of the queue so a later turn, or the other
                // worker, can retry it; after three failures of its own this worker stops and
                // leaves the rest to the other.
                queue_.push_back(item);
            }
            if (++failures >= 3)
                break;
        }
    }
    log_.Write(CPLog::kProgress, "DownloadThreadProc : end (file:%s)", temp_name.c_str());
}

bool CPUpdate::DownloadAndUnzip(int worker, const UDatItem& item, const std::filesystem::path& temp,
                                bool data_file) {
    CPHttp& http = *http_[worker];
    // The match with the updater's executable ignores case, and such an item goes to fetchor.tmp
    // instead of being unpacked.
    if (!data_file && strcasecmp(item.path.c_str(), settings_.exe_file.c_str()) == 0) {
        // The running updater is not touched: its archive waits for the swap helper.
        const auto archive = Local(kUpdaterArchive);
        if (!http.Download(item.url, archive, item.down_size)) {
            log_.Write(CPLog::kError, "DownloadAndUnzip : download error (url:%s, temp:%s)",
                       item.url.c_str(), kUpdaterArchive);
            return false;
        }
        // Without a key the archive is kept unchecked; with one it is verified and removed on
        // failure.
        if (key_ && !UnpackVerified(item, archive, false)) {
            std::error_code ec;
            std::filesystem::remove(archive, ec);
            log_.Write(CPLog::kError, "DownloadAndUnzip : unzip error (url:%s, temp:%s)",
                       item.url.c_str(), kUpdaterArchive);
            return false;
        }
        return true;
    }
    const std::string temp_name = temp.filename().string();
    // Other files pass through the worker's temp file, which is removed whether unpacking
    // succeeded or not.
    bool ok = http.Download(item.url, temp, item.down_size);
    if (!ok) {
        log_.Write(CPLog::kError, "DownloadAndUnzip : download error (url:%s, temp:%s)",
                   item.url.c_str(), temp_name.c_str());
    } else {
        ok = UnpackVerified(item, temp, data_file);
        if (!ok)
            log_.Write(CPLog::kError, "DownloadAndUnzip : unzip error (url:%s, temp:%s)",
                       item.url.c_str(), temp_name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return ok;
}

bool CPUpdate::UnpackVerified(const UDatItem& item, const std::filesystem::path& archive,
                              bool data_file) {
    // Without a key every entry is extracted as it is. With a key, a verifier accepts only the one
    // expected entry: the list must pass its signature check, and any other file's entry must
    // match the listed SHA-256.
    CPUnzip unzip(settings_.time_zone);
    if (!unzip.Open(archive))
        return false;
    if (!key_)
        return unzip.ExtractAll(settings_.folder, false);

    const bool own_archive =
        !data_file && strcasecmp(item.path.c_str(), settings_.exe_file.c_str()) == 0;
    // SafeEntryPath is applied both to the listed path and to each entry name, so they compare in
    // the same form; an empty expected name refuses every entry.
    const std::string expected =
        data_file ? std::string(kDataFile) : CPUnzip::SafeEntryPath(ToSlashes(item.path));
    bool own_verified = false;
    unzip.SetEntrySha256(true);
    unzip.SetVerifier([&](const std::string& entry, const std::filesystem::path& temp) {
        const std::string name = CPUnzip::SafeEntryPath(entry);
        // The updater's own executable matches case-insensitively, like the check in
        // DownloadAndUnzip.
        const bool named =
            own_archive ? strcasecmp(name.c_str(), expected.c_str()) == 0 : name == expected;
        if (expected.empty() || !named) {
            log_.Write(CPLog::kFailure, "DownloadAndUnzip : unexpected entry (entry:%s)",
                       entry.c_str());
            return false;
        }
        if (data_file) {
            // The extracted list is read, up to 64 MiB, for VerifyDataFile.
            auto bytes = ReadSmallFile(temp, 64u << 20);
            if (!bytes || !VerifyDataFile(*bytes, *key_)) {
                data_refused_.store(true);
                log_.Write(CPLog::kFailure, "DownloadAndUnzip : signature error (file:%s)",
                           kDataFile);
                return false;
            }
            return true;
        }
        // EntrySha256 is the digest of the entry just extracted, enabled by SetEntrySha256 above.
        if (unzip.EntrySha256() != item.sha256) {
            digest_refused_.store(true);
            log_.Write(CPLog::kFailure, "DownloadAndUnzip : digest error (file:%s)",
                       item.path.c_str());
            return false;
        }
        if (own_archive) {
            own_verified = true;
            return false; // checked only: the swap helper unpacks it
        }
        return true;
    });
    if (!own_archive)
        return unzip.ExtractAll(settings_.folder, false);
    const auto check = Local(".~u_verify");
    // The own archive's entry is extracted to a scratch path only to run the verifier, which
    // records the result and refuses the entry; the scratch path is then removed, and own_verified
    // is the answer.
    unzip.ExtractNamed(settings_.exe_file, check, true);
    std::error_code ec;
    std::filesystem::remove_all(check, ec);
    return own_verified;
}

} // namespace darvell
