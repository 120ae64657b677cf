#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace darvell {

class TimeZone;

// Progress of the entry being unpacked.
class IUnzipProgress {
public:
    virtual ~IUnzipProgress() = default;
    // `block` bytes were written; `bytes` of `size` so far.
    virtual void OnUnzipBlock(const std::string& entry, std::uint32_t block, std::uint64_t bytes,
                              std::uint64_t size) = 0;
};

// Zip extraction over minizip. Entry names are relative paths; names that are
// absolute or contain ".." are refused. Every file is written under a
// temporary name in its folder and renamed over the target when complete, so
// a crash never leaves a half-written file. File times are set from the
// entry's DOS date and time read as local time of `time_zone`.
class CPUnzip {
public:
    // Called with the entry name and its fully written temporary file before
    // it replaces the target; false refuses the entry (the run fails).
    using Verifier =
        std::function<bool(const std::string& entry, const std::filesystem::path& temp)>;

    explicit CPUnzip(const TimeZone* time_zone = nullptr); // null = the system zone
    ~CPUnzip();
    CPUnzip(const CPUnzip&) = delete;
    CPUnzip& operator=(const CPUnzip&) = delete;

    // Opens the archive; `password` empty = none. Closes what was open.
    bool Open(const std::filesystem::path& zip_file, const std::string& password = {});
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // Extracts every entry into `destination` (empty = the current folder);
    // flatten drops the entries' folders. Stops at the first failing entry.
    bool ExtractAll(const std::filesystem::path& destination, bool flatten = false);
    // Extracts the one entry whose name equals `entry` ignoring case.
    bool ExtractNamed(const std::string& entry, const std::filesystem::path& destination,
                      bool flatten = false);

    // May be called from another thread; the entry being written fails.
    void Cancel() { cancel_.store(true); }

    void SetProgress(IUnzipProgress* progress) { progress_ = progress; }
    void SetVerifier(Verifier verifier) { verifier_ = std::move(verifier); }

    // Entry names of the open archive, in directory order (for checks).
    std::vector<std::string> EntryNames();

    // The relative path an entry name stands for, with '/' separators; empty
    // when the name is absolute, has a drive, or a ".." component.
    static std::string SafeEntryPath(const std::string& entry_name);

private:
    bool ExtractCurrent(const std::filesystem::path& destination, bool flatten);

    void* handle_ = nullptr; // unzFile
    std::string password_;
    std::atomic<bool> cancel_{false};
    IUnzipProgress* progress_ = nullptr;
    Verifier verifier_;
    const TimeZone* time_zone_;
};

} // namespace darvell
