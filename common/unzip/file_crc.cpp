#include "common/unzip/file_crc.h"

#include <cstdio>
#include <vector>
#include <zlib.h>

namespace darvell {

std::uint32_t FileCrc(const std::filesystem::path& path) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return static_cast<std::uint32_t>(crc);
    std::vector<unsigned char> block(0x8000);
    for (;;) {
        size_t n = std::fread(block.data(), 1, block.size(), f);
        if (n == 0)
            break;
        crc = crc32(crc, block.data(), static_cast<uInt>(n));
    }
    std::fclose(f);
    return static_cast<std::uint32_t>(crc);
}

} // namespace darvell
