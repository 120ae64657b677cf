#pragma once
#include <cstdint>
#include <filesystem>

namespace darvell {

// CRC-32 of a file (zlib's crc32), read in 0x8000-byte blocks. A file that
// cannot be opened gives the CRC of no data, 0.
std::uint32_t FileCrc(const std::filesystem::path& path);

} // namespace darvell
