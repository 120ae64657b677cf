#include "common/unzip/file_crc.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace darvell {

std::uint32_t FileCrc(const std::filesystem::path& path) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return static_cast<std::uint32_t>(crc);
    // The sum runs over 0x8000-byte blocks; the reads take 32 blocks at a time so that
    // the system calls do not cost more than the sum.
    constexpr size_t kBlock = 0x8000;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<unsigned char> buffer(kBlock * 32);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (size_t at = 0; at < static_cast<size_t>(n); at += kBlock)
            crc = crc32(crc, buffer.data() + at,
                        static_cast<uInt>(std::min(kBlock, static_cast<size_t>(n) - at)));
    }
    ::close(fd);
    return static_cast<std::uint32_t>(crc);
}

} // namespace darvell
