#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace darvell {

// The two files of a release, decoded byte by byte (little-endian on any host).

constexpr std::size_t kUVerSize = 12;
constexpr std::size_t kUDatHeaderSize = 1936;
constexpr std::size_t kUDatItemSize = 1084;
constexpr std::int32_t kUDatFormat = 1000;
// Offsets of the fields added for signed releases (reserved for old readers).
constexpr std::size_t kUDatSignatureOffset = 1296; // 64-byte Ed25519 signature
constexpr std::size_t kUDatSignatureSize = 64;
constexpr std::size_t kUDatItemShaOffset = 536; // 32-byte SHA-256 of the unpacked file

// "u_ver.dat": "UVER", version, CRC-32 of the release's unpacked "u_dat.dat".
struct UVer {
    std::int32_t version = 0;
    std::uint32_t crc = 0;
};
// Exactly 12 bytes beginning with "UVER".
bool ParseUVer(const std::string& bytes, UVer& out);
std::string EncodeUVer(const UVer& ver);

// Header of "u_dat.dat".
struct UDatHeader {
    std::string fourcc = "UDAT";
    std::int32_t u_version = kUDatFormat;
    std::int32_t version = 0;
    std::int32_t item_count = 0;
    std::string name;               // product folder on the servers
    std::array<std::string, 4> url; // server base addresses; empty = unused slot
    std::array<std::uint8_t, kUDatSignatureSize> signature{}; // all zero = unsigned

    bool Valid() const { return fourcc == "UDAT" && u_version == kUDatFormat; }
    bool Signed() const;
};

// One item record of "u_dat.dat".
struct UDatItem {
    std::int32_t flag = 1;        // 1 = check and fetch
    std::string path;             // relative to the updater folder, '\' or '/'
    std::uint64_t write_time = 0; // FILETIME: 100 ns units since 1601, UTC
    std::uint32_t file_size = 0;
    std::uint32_t crc = 0;
    std::array<std::uint8_t, 32> sha256{}; // all zero = no digest
    std::string url;                       // archive relative to the release folder
    std::uint32_t down_size = 0;           // archive size
};

// `bytes` must hold at least kUDatHeaderSize / kUDatItemSize bytes.
UDatHeader DecodeUDatHeader(const std::uint8_t* bytes);
UDatItem DecodeUDatItem(const std::uint8_t* bytes);
std::string EncodeUDatHeader(const UDatHeader& header);
std::string EncodeUDatItem(const UDatItem& item);

enum class UDatRead { kOk, kOpenError, kFormatError, kReadError };
// Reads the header, and the items unless `items` is null.
UDatRead ReadUDatFile(const std::filesystem::path& file, UDatHeader& header,
                      std::vector<UDatItem>* items);

// Item paths and server names as local paths: '\' becomes '/'.
std::string ToSlashes(std::string path);

// FILETIME <-> seconds since 1970.
constexpr std::int64_t kFiletimeUnixOffset = 11644473600LL;
inline std::int64_t FiletimeToUnixSeconds(std::uint64_t ft) {
    return static_cast<std::int64_t>(ft / 10000000ULL) - kFiletimeUnixOffset;
}
inline std::uint64_t UnixSecondsToFiletime(std::int64_t s) {
    return static_cast<std::uint64_t>(s + kFiletimeUnixOffset) * 10000000ULL;
}

} // namespace darvell
