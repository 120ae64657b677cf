/*
 * Writes a zip archive through minizip, one entry after another. Each entry's bytes come from a
 * file read in 64 KiB blocks or from memory, its DOS time is taken literally from local_time, and
 * its Unix mode is recorded when one is given. The archive is closed even after an error, and any
 * failing step makes the result false.
 */
#include "tools/pack/zip_writer.h"

#include <cstdio>
#include <ctime>
#include <minizip/zip.h>
#include <vector>
#include <zlib.h>

namespace darvell {

bool WriteZip(const std::filesystem::path& zip_file, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(zip_file.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        std::time_t t = static_cast<std::time_t>(entry.local_time);
        std::tm parts{};
        // gmtime_r splits the seconds without applying the host's zone, so the stored DOS time is
        // exactly the wall clock the caller chose, e.g. 315532800 gives 1980-01-01 00:00:00.
        gmtime_r(&t, &parts);
        info.tmz_date.tm_sec = static_cast<uInt>(parts.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(parts.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(parts.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(parts.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(parts.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(parts.tm_year + 1900);
        const bool folder = !entry.name.empty() && entry.name.back() == '/';
        // The Unix mode goes in the upper 16 bits together with the directory or regular-file type
        // bits; mode 0644 for a file gives 0100644 << 16. Mode 0 records no attributes.
        info.external_fa =
            entry.mode ? static_cast<uLong>(entry.mode | (folder ? 040000 : 0100000)) << 16 : 0;
        // Host 3 in the high byte tells unzippers that external_fa holds Unix bits.
        const uLong made_by = entry.mode ? (3u << 8) | 20u : 20u; // 3 = Unix
        // Negative window bits select raw deflate, the form that zip entries carry; stored entries
        // use method 0 at level 0.
        if (zipOpenNewFileInZip4(
                zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, made_by, 0) != ZIP_OK) {
            ok = false;
            break;
        }
        if (!entry.source.empty()) {
            std::FILE* f = std::fopen(entry.source.c_str(), "rb");
            if (!f) {
                ok = false;
            } else {
                std::vector<char> block(0x10000);
                size_t n;
                while (ok && (n = std::fread(block.data(), 1, block.size(), f)) > 0)
                    ok = zipWriteInFileInZip(zip, block.data(), static_cast<unsigned>(n)) == ZIP_OK;
                ok = ok && !std::ferror(f);
                std::fclose(f);
            }
        } else if (!entry.data.empty()) {
            ok = zipWriteInFileInZip(zip, entry.data.data(),
                                     static_cast<unsigned>(entry.data.size())) == ZIP_OK;
        }
        // The entry is closed even after a failed write, before zipClose finishes the archive.
        if (zipCloseFileInZip(zip) != ZIP_OK)
            ok = false;
        if (!ok)
            break;
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        ok = false;
    return ok;
}

} // namespace darvell
