#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_decompressor;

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
//
// Entries up to `WholeEntryLimit()` bytes are read whole and inflated in one
// call (libdeflate, faster than zlib's stream); larger ones stream
// through zlib in 0x8000-byte blocks so memory stays bounded. Both check the
// entry's CRC-32 before the file replaces its target.
class CPUnzip {
public:
    using Sha256 = std::array<std::uint8_t, 32>;
    static constexpr std::uint64_t kDefaultWholeEntryLimit = 4u << 20;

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
    // When on, each entry's SHA-256 is summed while it is written, and the
    // verifier reads it from EntrySha256() instead of reading the file again.
    void SetEntrySha256(bool on) { entry_sha256_on_ = on; }
    const Sha256& EntrySha256() const { return entry_sha256_; }

    // Largest entry (packed or unpacked) read whole into memory.
    void SetWholeEntryLimit(std::uint64_t bytes) { whole_entry_limit_ = bytes; }
    std::uint64_t WholeEntryLimit() const { return whole_entry_limit_; }

    // Entry names of the open archive, in directory order (for checks).
    std::vector<std::string> EntryNames();

    // The relative path an entry name stands for, with '/' separators; empty
    // when the name is absolute, has a drive, or a ".." component.
    static std::string SafeEntryPath(const std::string& entry_name);

private:
    // A growable byte buffer that is never zero-filled.
    struct Bytes {
        std::unique_ptr<std::uint8_t[]> data;
        size_t capacity = 0;
        std::uint8_t* Reserve(size_t size);
    };
    struct InflaterDeleter {
        void operator()(libdeflate_decompressor* d) const;
    };

    bool ExtractCurrent(const std::filesystem::path& destination, bool flatten);
    // Reads the current entry whole and inflates it into `content_`, checking
    // its size and CRC-32.
    bool InflateWhole(std::uint64_t packed_size, std::uint64_t size, std::uint32_t crc,
                      bool stored);

    void* handle_ = nullptr; // unzFile
    int zip_fd_ = -1;        // the same archive, for reading whole entries
    std::string password_;
    std::atomic<bool> cancel_{false};
    IUnzipProgress* progress_ = nullptr;
    Verifier verifier_;
    bool entry_sha256_on_ = false;
    Sha256 entry_sha256_{};
    std::uint64_t whole_entry_limit_ = kDefaultWholeEntryLimit;
    Bytes packed_, content_;
    std::unique_ptr<libdeflate_decompressor, InflaterDeleter> inflater_;
    const TimeZone* time_zone_;
};

} // namespace darvell
