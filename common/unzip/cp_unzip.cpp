#include "common/unzip/cp_unzip.h"

#include "common/unzip/time_zone.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <minizip/unzip.h>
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
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".~unz%d_%u", static_cast<int>(getpid()), counter++);
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

} // namespace

CPUnzip::CPUnzip(const TimeZone* time_zone)
    : time_zone_(time_zone ? time_zone : &SystemTimeZone::Instance()) {}

CPUnzip::~CPUnzip() {
    Close();
}

bool CPUnzip::Open(const std::filesystem::path& zip_file, const std::string& password) {
    Close();
    cancel_.store(false);
    password_ = password;
    handle_ = unzOpen64(zip_file.c_str());
    return handle_ != nullptr;
}

void CPUnzip::Close() {
    if (handle_)
        unzClose(Zip(handle_));
    handle_ = nullptr;
}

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
    if (!name.empty() && name.back() == '/' && !out.empty())
        out += '/';
    return out;
}

std::vector<std::string> CPUnzip::EntryNames() {
    std::vector<std::string> names;
    if (!handle_)
        return names;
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
    if (unzGoToFirstFile(Zip(handle_)) != UNZ_OK)
        return global.number_entry == 0;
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
    if (flatten) {
        size_t slash = relative.rfind('/');
        if (slash != std::string::npos)
            relative = relative.substr(slash + 1);
    }
    const std::filesystem::path target = destination / relative;
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    if (std::filesystem::is_directory(target, ec))
        return false;

    int rc = password_.empty() ? unzOpenCurrentFile(zip)
                               : unzOpenCurrentFilePassword(zip, password_.c_str());
    if (rc != UNZ_OK)
        return false;

    // Mode: the entry's Unix mode when it carries one, else the old file's.
    mode_t mode = 0644;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    if ((info.version >> 8) == 3 && (info.external_fa >> 16) != 0)
        mode = static_cast<mode_t>((info.external_fa >> 16) & 0777);
    mode |= S_IRUSR | S_IWUSR;

    const std::filesystem::path temp = TempBeside(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return false;
    }
    bool ok = true;
    std::vector<char> block(0x8000);
    std::uint64_t bytes = 0;
    for (;;) {
        if (cancel_.load()) {
            ok = false;
            break;
        }
        int n = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        const char* p = block.data();
        ssize_t left = n;
        while (left > 0) {
            ssize_t w = ::write(fd, p, static_cast<size_t>(left));
            if (w <= 0) {
                ok = false;
                break;
            }
            p += w;
            left -= w;
        }
        if (!ok)
            break;
        bytes += static_cast<std::uint64_t>(n);
        if (progress_)
            progress_->OnUnzipBlock(entry, static_cast<std::uint32_t>(n), bytes,
                                    info.uncompressed_size);
    }
    // A CRC mismatch shows up when the entry is closed.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    if (ok && ::fchmod(fd, mode) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && verifier_ && !verifier_(entry, temp))
        ok = false;
    if (ok) {
        const std::int64_t utc = time_zone_->LocalToUtc(WallClockSeconds(info.tmu_date));
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(utc);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, temp.c_str(), times, 0);
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace darvell
