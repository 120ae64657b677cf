/*
 * Converts the updater's fixed-layout binary files to and from structs: the version file with its
 * "UVER" tag, and the data file, which is a header followed by item_count item records. Every
 * number is little-endian and every text lives in a fixed field ending at its first zero byte.
 * ReadUDatFile reads the header, accepts it only when Valid() holds, and then reads the records if
 * the caller asks for them. The encoders start from zeroed buffers, so bytes that no field writes
 * stay zero.
 */
#include "updater/engine/update_files.h"

#include <cstdio>
#include <cstring>

namespace darvell {

namespace {

// Little-endian: the bytes 01 02 03 04 give 0x04030201.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// The same bits are read as signed, so FF FF FF FF gives -1.
std::int32_t I32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(U32(p));
}
// The low word comes first, at p, and the high word follows at p+4.
std::uint64_t U64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}
// Zero-terminated text in a fixed field (no terminator = the whole field).
std::string Text(const std::uint8_t* p, size_t size) {
    size_t n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void PutU32(std::string& out, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, size_t at, std::uint64_t v) {
    PutU32(out, at, static_cast<std::uint32_t>(v));
    PutU32(out, at + 4, static_cast<std::uint32_t>(v >> 32));
}
// Texts longer than the field keep their first size-1 bytes and the terminator.
void PutText(std::string& out, size_t at, size_t size, const std::string& text) {
    // The output buffer is already zeroed, so the terminator exists without being written. A
    // 300-character path in a 256-byte field keeps 255 bytes.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out.data() + at, text.data(), n);
}

} // namespace

bool ParseUVer(const std::string& bytes, UVer& out) {
    // Only an exact-size buffer that starts with the tag is accepted. On failure, out is left
    // unchanged.
    if (bytes.size() != kUVerSize || bytes.compare(0, 4, "UVER") != 0)
        return false;
    auto p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    out.version = I32(p + 4);
    out.crc = U32(p + 8);
    return true;
}

std::string EncodeUVer(const UVer& ver) {
    std::string out(kUVerSize, '\0');
    std::memcpy(out.data(), "UVER", 4);
    PutU32(out, 4, static_cast<std::uint32_t>(ver.version));
    PutU32(out, 8, ver.crc);
    return out;
}

// The signature counts as present when any byte is nonzero. A field of zeros reads as an unsigned
// file.
bool UDatHeader::Signed() const {
    for (auto b : signature)
        if (b != 0)
            return true;
    return false;
}

// p must hold the full header. The name sits at 16 and the four URLs at 272, 528, 784 and 1040,
// each 256 bytes.
UDatHeader DecodeUDatHeader(const std::uint8_t* p) {
    UDatHeader h;
    h.fourcc.assign(reinterpret_cast<const char*>(p), 4);
    h.u_version = I32(p + 4);
    h.version = I32(p + 8);
    h.item_count = I32(p + 12);
    h.name = Text(p + 16, 256);
    for (int i = 0; i < 4; ++i)
        h.url[i] = Text(p + 272 + 256 * i, 256);
    std::memcpy(h.signature.data(), p + kUDatSignatureOffset, kUDatSignatureSize);
    return h;
}

UDatItem DecodeUDatItem(const std::uint8_t* p) {
    UDatItem item;
    item.flag = I32(p);
    item.path = Text(p + 8, 256);
    item.write_time = U64(p + 520);
    item.file_size = U32(p + 528);
    item.crc = U32(p + 532);
    std::memcpy(item.sha256.data(), p + kUDatItemShaOffset, item.sha256.size());
    item.url = Text(p + 792, 256);
    item.down_size = U32(p + 1048);
    return item;
}

std::string EncodeUDatHeader(const UDatHeader& h) {
    std::string out(kUDatHeaderSize, '\0');
    // The field size 5 lets min(...) pass all four tag characters. Offset 4 is then filled by
    // u_version.
    PutText(out, 0, 5, h.fourcc.substr(0, 4));
    PutU32(out, 4, static_cast<std::uint32_t>(h.u_version));
    PutU32(out, 8, static_cast<std::uint32_t>(h.version));
    PutU32(out, 12, static_cast<std::uint32_t>(h.item_count));
    PutText(out, 16, 256, h.name);
    for (int i = 0; i < 4; ++i)
        PutText(out, 272 + 256 * i, 256, h.url[i]);
    // The signature is copied as it is. For signing, DataFileSignedBytes zeroes this field again.
    std::memcpy(out.data() + kUDatSignatureOffset, h.signature.data(), kUDatSignatureSize);
    return out;
}

std::string EncodeUDatItem(const UDatItem& item) {
    std::string out(kUDatItemSize, '\0');
    PutU32(out, 0, static_cast<std::uint32_t>(item.flag));
    PutText(out, 8, 256, item.path);
    PutU64(out, 520, item.write_time);
    PutU32(out, 528, item.file_size);
    PutU32(out, 532, item.crc);
    std::memcpy(out.data() + kUDatItemShaOffset, item.sha256.data(), item.sha256.size());
    PutText(out, 792, 256, item.url);
    PutU32(out, 1048, item.down_size);
    return out;
}

// With items null, only the header is read and checked. header is assigned only after Valid()
// passes.
UDatRead ReadUDatFile(const std::filesystem::path& file, UDatHeader& header,
                      std::vector<UDatItem>* items) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return UDatRead::kOpenError;
    std::uint8_t head[kUDatHeaderSize];
    size_t got = std::fread(head, 1, sizeof head, f);
    if (got != sizeof head) {
        std::fclose(f);
        return UDatRead::kFormatError;
    }
    UDatHeader h = DecodeUDatHeader(head);
    if (!h.Valid()) {
        std::fclose(f);
        return UDatRead::kFormatError;
    }
    header = h;
    if (items) {
        items->clear();
        // A negative count is refused before any records are read. A missing or short record also
        // returns kReadError, and in that case items keeps the records read so far.
        if (h.item_count < 0) {
            std::fclose(f);
            return UDatRead::kReadError;
        }
        std::uint8_t record[kUDatItemSize];
        for (std::int32_t i = 0; i < h.item_count; ++i) {
            if (std::fread(record, 1, sizeof record, f) != sizeof record) {
                std::fclose(f);
                return UDatRead::kReadError;
            }
            items->push_back(DecodeUDatItem(record));
        }
    }
    std::fclose(f);
    return UDatRead::kOk;
}

// Backslashes become forward slashes, so "data\a.pak" becomes "data/a.pak".
std::string ToSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

} // namespace darvell
