/*
 * Extracts ZIP entries through minizip, with a faster route for small unencrypted stored or
 * deflated entries that reads the packed bytes with pread and inflates them in memory with
 * libdeflate. Each entry is written to a hidden temporary file beside its target, optionally
 * summed with SHA-256 and checked by the verifier, given its mode and time, then renamed over the
 * target; on any failure the temporary file is removed. Open must come before EntryNames and
 * extraction, entry names pass through SafeEntryPath first, and the cancel flag, checked at each
 * block, stops the current entry.
 */
#include "common/unzip/cp_unzip.h"

#include "common/unzip/time_zone.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <libdeflate.h>
#include <minizip/unzip.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace darvell {

namespace {

unzFile Zip(void* handle) {
    return static_cast<unzFile>(handle);
}

// Seconds since 1970 of a DOS date and time taken as a wall clock in UTC.
std::int64_t WallClockSeconds(const tm_unz& d) {
    // tm_unz months are already 0-based like std::tm, so only the year is shifted; timegm reads
    // the fields as UTC, and the local zone is applied later by LocalToUtc.
    std::tm parts{};
    parts.tm_year = static_cast<int>(d.tm_year) - 1900;
    parts.tm_mon = static_cast<int>(d.tm_mon);
    parts.tm_mday = static_cast<int>(d.tm_mday);
    parts.tm_hour = static_cast<int>(d.tm_hour);
    parts.tm_min = static_cast<int>(d.tm_min);
    parts.tm_sec = static_cast<int>(d.tm_sec);
    return static_cast<std::int64_t>(timegm(&parts));
}

// Unique temporary name beside the target, in the same folder so that the
// final rename never crosses file systems.
std::filesystem::path TempBeside(const std::filesystem::path& target) {
    // The process id and a shared atomic counter keep names distinct across processes and threads;
    // "a/app.bin" becomes "a/.app.bin.~unz<pid>_<n>".
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".~unz%d_%u", static_cast<int>(getpid()), counter++);
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

// SHA-256 summed over the blocks of one entry.
class EntryDigest {
public:
    // When off, no context exists: Add does nothing and Finish succeeds without touching its
    // output.
    explicit EntryDigest(bool on) : ctx_(on ? EVP_MD_CTX_new() : nullptr) {
        ok_ = ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
    }
    ~EntryDigest() { EVP_MD_CTX_free(ctx_); }
    EntryDigest(const EntryDigest&) = delete;
    EntryDigest& operator=(const EntryDigest&) = delete;
    void Add(const void* data, size_t size) {
        if (ctx_)
            ok_ = ok_ && EVP_DigestUpdate(ctx_, data, size) == 1;
    }
    // False when summing failed; the entry is then refused.
    bool Finish(CPUnzip::Sha256& out) {
        if (!ctx_)
            return true;
        unsigned len = 0;
        return ok_ && EVP_DigestFinal_ex(ctx_, out.data(), &len) == 1 && len == out.size();
    }

private:
    EVP_MD_CTX* ctx_;
    bool ok_ = false;
};

// Retries short writes; a zero or negative return gives up at once.
bool WriteFully(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t w = ::write(fd, p, size);
        if (w <= 0)
            return false;
        p += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

} // namespace

// Only grows: a large enough buffer is reused, a smaller one replaced. At least one byte is
// allocated so data is non-null even for an empty entry.
std::uint8_t* CPUnzip::Bytes::Reserve(size_t size) {
    if (size > capacity || !data) {
        data.reset(new std::uint8_t[std::max<size_t>(size, 1)]);
        capacity = size;
    }
    return data.get();
}

void CPUnzip::InflaterDeleter::operator()(libdeflate_decompressor* d) const {
    libdeflate_free_decompressor(d);
}

// Leaves the content in packed_ (stored) or content_ (deflated), where ExtractCurrent reads it
// afterwards. A stored entry must have equal packed and unpacked sizes, and inflation must yield
// exactly `size` bytes before the CRC is compared.
bool CPUnzip::InflateWhole(std::uint64_t packed_size, std::uint64_t size, std::uint32_t crc,
                           bool stored) {
    unzFile zip = Zip(handle_);
    int method = 0, level = 0;
    // Opening raw (no inflation) gives the offset of the packed data; the entry is closed again
    // and read directly from zip_fd_.
    if (unzOpenCurrentFile2(zip, &method, &level, 1 /* raw */) != UNZ_OK)
        return false;
    // The packed bytes are read straight from the archive in one call; the
    // CRC is checked below on the inflated bytes.
    const ZPOS64_T at = unzGetCurrentFileZStreamPos64(zip);
    unzCloseCurrentFile(zip);
    std::uint8_t* packed = packed_.Reserve(packed_size);
    bool ok = zip_fd_ >= 0;
    // Loops over short reads; end of file or an error stops it, and a missing descriptor fails
    // before the first read.
    for (std::uint64_t got = 0; ok && got < packed_size;) {
        const ssize_t n =
            ::pread(zip_fd_, packed + got, packed_size - got, static_cast<off_t>(at + got));
        ok = n > 0;
        got += ok ? static_cast<std::uint64_t>(n) : 0;
    }
    if (!ok || cancel_.load())
        return false;
    std::uint8_t* content = packed;
    if (stored) {
        if (size != packed_size)
            return false;
    } else {
        // The decompressor is made once and kept for later entries.
        if (!inflater_)
            inflater_.reset(libdeflate_alloc_decompressor());
        if (!inflater_)
            return false;
        content = content_.Reserve(size);
        size_t actual = 0;
        if (libdeflate_deflate_decompress(inflater_.get(), packed, packed_size, content, size,
                                          &actual) != LIBDEFLATE_SUCCESS ||
            actual != size)
            return false;
    }
    return libdeflate_crc32(0, content, size) == crc;
}

// A null time zone falls back to the system zone.
CPUnzip::CPUnzip(const TimeZone* time_zone)
    : time_zone_(time_zone ? time_zone : &SystemTimeZone::Instance()) {}

CPUnzip::~CPUnzip() {
    Close();
}

// Closes any earlier archive and clears cancel. The second descriptor serves only the in-memory
// route; if it fails to open, Open still succeeds and whole-entry reads fail.
bool CPUnzip::Open(const std::filesystem::path& zip_file, const std::string& password) {
    Close();
    cancel_.store(false);
    password_ = password;
    handle_ = unzOpen64(zip_file.c_str());
    if (handle_)
        zip_fd_ = ::open(zip_file.c_str(), O_RDONLY | O_CLOEXEC);
    return handle_ != nullptr;
}

void CPUnzip::Close() {
    if (handle_)
        unzClose(Zip(handle_));
    handle_ = nullptr;
    if (zip_fd_ >= 0)
        ::close(zip_fd_);
    zip_fd_ = -1;
}

// Traces: "./dir//f.txt" gives parts ".", "dir", "" and "f.txt", so "dir/f.txt"; "a\\..\\b"
// becomes "a/../b" and is refused; "dir/" stays "dir/".
std::string CPUnzip::SafeEntryPath(const std::string& entry_name) {
    std::string name = entry_name;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    if (name.empty() || name[0] == '/')
        return {};
    if (name.size() >= 2 && name[1] == ':')
        return {}; // drive letter
    std::string out;
    size_t start = 0;
    // "<=" lets the text after the last slash be handled; a trailing slash yields one empty part,
    // which is skipped.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..")
            return {};
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '/';
            out += part;
        }
        start = end + 1;
    }
    // The trailing slash is kept so callers can tell folder entries apart.
    if (!name.empty() && name.back() == '/' && !out.empty())
        out += '/';
    return out;
}

std::vector<std::string> CPUnzip::EntryNames() {
    std::vector<std::string> names;
    if (!handle_)
        return names;
    // Stops at the first entry whose information cannot be read and returns the names gathered so
    // far.
    for (int rc = unzGoToFirstFile(Zip(handle_)); rc == UNZ_OK;
         rc = unzGoToNextFile(Zip(handle_))) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(Zip(handle_), &info, name, sizeof name, nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            break;
        names.emplace_back(name);
    }
    return names;
}

bool CPUnzip::ExtractAll(const std::filesystem::path& destination, bool flatten) {
    if (!handle_)
        return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(Zip(handle_), &global) != UNZ_OK)
        return false;
    // An archive with no entries fails here yet counts as success.
    if (unzGoToFirstFile(Zip(handle_)) != UNZ_OK)
        return global.number_entry == 0;
    // Stops at the first failed entry; entries already written stay on disk.
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (!ExtractCurrent(destination, flatten))
            return false;
        if (i + 1 < global.number_entry && unzGoToNextFile(Zip(handle_)) != UNZ_OK)
            return false;
    }
    return true;
}

bool CPUnzip::ExtractNamed(const std::string& entry, const std::filesystem::path& destination,
                           bool flatten) {
    if (!handle_)
        return false;
    // The flag 2 makes the name match case-insensitively.
    if (unzLocateFile(Zip(handle_), entry.c_str(), 2 /* ignore case */) != UNZ_OK)
        return false;
    return ExtractCurrent(destination, flatten);
}

bool CPUnzip::ExtractCurrent(const std::filesystem::path& destination, bool flatten) {
    unzFile zip = Zip(handle_);
    char raw_name[1024];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, raw_name, sizeof raw_name, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    const std::string entry = raw_name;
    std::string relative = SafeEntryPath(entry);
    if (relative.empty())
        return false; // absolute, drive or ".." names are refused
    if (relative.back() == '/')
        return true; // a folder entry creates nothing by itself
    // Keeps only the last component, so "lib/x/y.so" becomes "y.so"; entries sharing a file name
    // overwrite each other.
    if (flatten) {
        size_t slash = relative.rfind('/');
        if (slash != std::string::npos)
            relative = relative.substr(slash + 1);
    }
    const std::filesystem::path target = destination / relative;
    std::error_code ec;
    // Folder-creation errors are ignored here; a target that is itself a folder refuses the entry.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    if (std::filesystem::is_directory(target, ec))
        return false;

    const bool stored = info.compression_method == 0;
    // The in-memory route requires no password, no encryption flag, stored or deflate method, and
    // both sizes within whole_entry_limit_; everything else streams through minizip, which
    // decrypts and inflates.
    const bool whole = password_.empty() && (info.flag & 1) == 0 &&
                       (stored || info.compression_method == Z_DEFLATED) &&
                       info.uncompressed_size <= whole_entry_limit_ &&
                       info.compressed_size <= whole_entry_limit_;
    if (whole) {
        if (!InflateWhole(info.compressed_size, info.uncompressed_size,
                          static_cast<std::uint32_t>(info.crc), stored))
            return false;
    } else {
        const int rc = password_.empty() ? unzOpenCurrentFile(zip)
                                         : unzOpenCurrentFilePassword(zip, password_.c_str());
        if (rc != UNZ_OK)
            return false;
    }

    // Mode: the entry's Unix mode when it carries one, else the old file's.
    mode_t mode = 0644;
    // Starts from the existing file's permission bits, including special bits.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    // Version-made-by host 3 marks Unix attributes in the upper 16 bits: 0x81ED0000 gives 0x81ED &
    // 0777 = 0755.
    if ((info.version >> 8) == 3 && (info.external_fa >> 16) != 0)
        mode = static_cast<mode_t>((info.external_fa >> 16) & 0777);
    // Owner read and write are always added.
    mode |= S_IRUSR | S_IWUSR;

    const std::filesystem::path temp = TempBeside(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        // On the streamed route the entry was opened and must be closed again.
        if (!whole)
            unzCloseCurrentFile(zip);
        return false;
    }
    // entry_sha256_ holds the digest of the latest successful entry.
    EntryDigest digest(entry_sha256_on_);
    constexpr size_t kBlock = 0x8000;
    std::uint64_t bytes = 0;
    // Writes one block and reports it; false stops the entry.
    auto put = [&](const std::uint8_t* data, size_t n) {
        if (cancel_.load() || !WriteFully(fd, data, n))
            return false;
        digest.Add(data, n);
        bytes += n;
        if (progress_)
            progress_->OnUnzipBlock(entry, static_cast<std::uint32_t>(n), bytes,
                                    info.uncompressed_size);
        return true;
    };
    bool ok = true;
    if (whole) {
        // Feeds the buffered content in 32 KiB blocks, so progress is reported at the same
        // granularity as the streamed route.
        const std::uint8_t* content = stored ? packed_.data.get() : content_.data.get();
        for (std::uint64_t at = 0; ok && at < info.uncompressed_size; at += kBlock)
            ok = put(content + at, static_cast<size_t>(std::min<std::uint64_t>(
                                       kBlock, info.uncompressed_size - at)));
    } else {
        std::vector<std::uint8_t> block(kBlock);
        for (;;) {
            const int n =
                unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
            // Zero means the end of the entry, a negative value an error.
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            if (!put(block.data(), static_cast<size_t>(n))) {
                ok = false;
                break;
            }
        }
        // A CRC mismatch shows up when the entry is closed.
        if (unzCloseCurrentFile(zip) != UNZ_OK)
            ok = false;
    }
    // Checked again because a cancel can arrive after the last block.
    if (cancel_.load())
        ok = false;
    if (ok && !digest.Finish(entry_sha256_))
        ok = false;
    if (ok && ::fchmod(fd, mode) != 0)
        ok = false;
    // The descriptor is always closed, even after a failure.
    if (::close(fd) != 0)
        ok = false;
    // The verifier sees the finished temporary file before it replaces the target and can refuse
    // it.
    if (ok && verifier_ && !verifier_(entry, temp))
        ok = false;
    if (ok) {
        // The DOS time is a local wall clock; it is turned into UTC and set as access and
        // modification time, ignoring any failure.
        const std::int64_t utc = time_zone_->LocalToUtc(WallClockSeconds(info.tmu_date));
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(utc);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, temp.c_str(), times, 0);
        // Renaming within the same folder replaces the target in one step.
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace darvell
