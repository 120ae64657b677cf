#include "common/unzip/file_crc.h"

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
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
    // Sized to the file and left unfilled: zeroing a large buffer for a small
    // file would cost as much as the sum itself.
    struct stat info {};
    size_t size = kBlock * 32;
    if (::fstat(fd, &info) == 0 && info.st_size >= 0)
        size = std::clamp(static_cast<size_t>(info.st_size), kBlock, size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), size);
        if (n <= 0)
            break;
        for (size_t at = 0; at < static_cast<size_t>(n); at += kBlock)
            crc = crc32(crc, buffer.get() + at,
                        static_cast<uInt>(std::min(kBlock, static_cast<size_t>(n) - at)));
    }
    ::close(fd);
    return static_cast<std::uint32_t>(crc);
}

} // namespace darvell
