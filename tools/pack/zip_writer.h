#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace darvell {

// One entry of an archive to write: its bytes come from `source` when set,
// else from `data`. `local_time` is the DOS date and time as a wall clock,
// in seconds since 1970 read as if UTC. `mode` 0 = no Unix mode recorded.
struct ZipEntry {
    std::string name;
    std::string data;
    std::filesystem::path source;
    std::int64_t local_time = 315532800; // 1980-01-01 00:00:00
    unsigned mode = 0644;
    bool stored = false; // kept as it is instead of deflated
};

// Writes a zip archive, deflating every entry not marked `stored`; false on any error.
bool WriteZip(const std::filesystem::path& zip_file, const std::vector<ZipEntry>& entries);

} // namespace darvell
