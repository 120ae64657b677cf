/*
 * Tests the update engine's binary records and helpers. These cover the twelve-byte version record
 * and the fixed-size data-file header and item records, decoded field by field from little-endian
 * byte offsets. They also cover reading those records from disk with a distinct result for each
 * failure, ranking probe slots by answer time, correcting an item time for the local zone, and
 * parsing public keys. Buffers are built by hand with Put32 and PutText, so every expected value
 * can be traced to a byte offset and compared with decoder output and, in places, encoder output.
 */
#include "updater/engine/cp_update.h"
#include "updater/engine/release_signature.h"
#include "updater/engine/update_files.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace darvell {
namespace {

using testing::WriteAll;

// Writes v as four little-endian bytes from offset at, whatever the host order. For example,
// 0x01020304 at 8 gives bytes 04 03 02 01 at offsets 8 to 11. Indexing does not grow the string,
// so b must already hold at least at + 4 bytes.
void Put32(std::string& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}
// Overwrites s.size() bytes at at with s and adds no terminator. Replacing an equal count keeps
// the buffer length, so a fixed record size survives as long as at + s.size() fits.
void PutText(std::string& b, size_t at, const std::string& s) {
    b.replace(at, s.size(), s);
}

TEST(UpdateFiles, VersionFileMustBeTwelveBytesBeginningWithUver) {
    // The explicit length is needed because the literal holds zero bytes that would otherwise end
    // it early. After the four-byte tag come version 12 and CRC 0x12345678, both little-endian.
    std::string good("UVER\x0c\x00\x00\x00\x78\x56\x34\x12", 12);
    UVer ver;
    ASSERT_TRUE(ParseUVer(good, ver));
    EXPECT_EQ(ver.version, 12);
    EXPECT_EQ(ver.crc, 0x12345678u);
    // Eleven bytes and thirteen bytes are both refused: the length must be exactly twelve, not at
    // least twelve.
    EXPECT_FALSE(ParseUVer(good.substr(0, 11), ver));
    EXPECT_FALSE(ParseUVer(good + '\0', ver));
    EXPECT_FALSE(ParseUVer("XVER" + good.substr(4), ver));
    EXPECT_FALSE(ParseUVer("", ver));
    // The version field is signed, so all-ones reads back as -1, while the CRC with only its high
    // bit set stays the unsigned 0x80000000.
    std::string negative("UVER\xff\xff\xff\xff\x00\x00\x00\x80", 12);
    ASSERT_TRUE(ParseUVer(negative, ver));
    EXPECT_EQ(ver.version, -1);
    EXPECT_EQ(ver.crc, 0x80000000u);
    EXPECT_EQ(EncodeUVer(UVer{12, 0x12345678u}), good);
}

// Fields are read from their byte offsets, little-endian, whatever the host.
TEST(UpdateFiles, DataFileFieldsComeFromTheirOffsets) {
    std::string header(kUDatHeaderSize, '\0');
    PutText(header, 0, "UDAT");
    // Offset 4 holds the format number. 1000 is accepted, while the read test shows 1001 refused
    // as a format error.
    Put32(header, 4, 1000);
    Put32(header, 8, 0x01020304);
    Put32(header, 12, 1);
    PutText(header, 16, "darvell");
    PutText(header, 272, "http://a.example");
    // The fourth URL slot lies at 272 + 3 * 256. It is filled with 256 non-zero bytes, so the
    // decoder must take the whole field and stop at its end rather than search on for a zero.
    PutText(header, 272 + 256 * 3, std::string(256, 'u')); // no terminator: the whole field
    header[kUDatSignatureOffset] = '\x5a';
    // The header's last byte is made non-zero to show that the tail plays no part in Valid or any
    // decoded field.
    header[1935] = '\x77'; // reserved tail, not read
    std::string item(kUDatItemSize, '\0');
    Put32(item, 0, 1);
    Put32(item, 4, 0xdeadbeef); // reserved
    PutText(item, 8, "img\\logo.bmp");
    PutText(item, 264, "ignored");
    // The words at 520 and 524 form one 64-bit write time, low word first. Low 0x89abcdef and high
    // 0x01d9f00d combine to 0x01d9f00d89abcdef.
    Put32(item, 520, 0x89abcdef);
    Put32(item, 524, 0x01d9f00d);
    Put32(item, 528, 4096);
    Put32(item, 532, 0xcafef00d);
    item[536] = '\x11';
    PutText(item, 792, "img/logo.bmp.zip");
    Put32(item, 1048, 1234);
    PutText(item, 1052, "tail");

    const UDatHeader h = DecodeUDatHeader(reinterpret_cast<const std::uint8_t*>(header.data()));
    EXPECT_TRUE(h.Valid());
    EXPECT_EQ(h.version, 0x01020304);
    EXPECT_EQ(h.item_count, 1);
    EXPECT_EQ(h.name, "darvell");
    EXPECT_EQ(h.url[0], "http://a.example");
    // An all-zero URL slot decodes to an empty string.
    EXPECT_EQ(h.url[1], "");
    EXPECT_EQ(h.url[3], std::string(256, 'u'));
    EXPECT_EQ(h.signature[0], 0x5a);
    // Signed() is true here with only the first signature byte non-zero.
    EXPECT_TRUE(h.Signed());
    const UDatItem i = DecodeUDatItem(reinterpret_cast<const std::uint8_t*>(item.data()));
    EXPECT_EQ(i.flag, 1);
    EXPECT_EQ(i.path, "img\\logo.bmp");
    EXPECT_EQ(i.write_time, 0x01d9f00d89abcdefULL);
    EXPECT_EQ(i.file_size, 4096u);
    EXPECT_EQ(i.crc, 0xcafef00du);
    EXPECT_EQ(i.sha256[0], 0x11);
    EXPECT_EQ(i.url, "img/logo.bmp.zip");
    EXPECT_EQ(i.down_size, 1234u);

    // The encoder writes the same bytes back for the fields it knows.
    std::string again = EncodeUDatItem(i);
    // Only the ranges the encoder knows are compared: flag 0..4, path 8..264, time, size and CRC
    // 520..536, and URL plus download size 792..1052. The reserved word and the other bytes are
    // not expected to round-trip.
    EXPECT_EQ(again.substr(0, 4), item.substr(0, 4));
    EXPECT_EQ(again.substr(8, 256), item.substr(8, 256));
    EXPECT_EQ(again.substr(520, 16), item.substr(520, 16));
    EXPECT_EQ(again.substr(792, 260), item.substr(792, 260));
}

TEST(UpdateFiles, ReadingRefusesWrongFormatAndShortRecords) {
    testing::TempFolder t;
    const auto dir = std::filesystem::path(t.path().toStdString());
    UDatHeader h;
    h.item_count = 2;
    UDatItem item;
    item.path = "a.txt";
    // The header announces two items and exactly two item records follow. Each variant below
    // breaks one rule of this layout.
    const std::string good = EncodeUDatHeader(h) + EncodeUDatItem(item) + EncodeUDatItem(item);
    WriteAll(dir / "good", good);
    WriteAll(dir / "short_record", good.substr(0, good.size() - 1));
    WriteAll(dir / "short_header", good.substr(0, kUDatHeaderSize - 1));
    std::string wrong_format = good;
    Put32(wrong_format, 4, 1001);
    WriteAll(dir / "wrong_format", wrong_format);
    std::string wrong_fourcc = good;
    wrong_fourcc[0] = 'X';
    WriteAll(dir / "wrong_fourcc", wrong_fourcc);

    UDatHeader read;
    std::vector<UDatItem> items;
    EXPECT_EQ(ReadUDatFile(dir / "good", read, &items), UDatRead::kOk);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].path, "a.txt");
    // When an items vector is passed, every announced record must be read in full, so losing one
    // byte is a read error. With nullptr only the header is read, so the same truncated file is
    // fine.
    EXPECT_EQ(ReadUDatFile(dir / "short_record", read, &items), UDatRead::kReadError);
    EXPECT_EQ(ReadUDatFile(dir / "short_record", read, nullptr), UDatRead::kOk); // header only
    // A header that is itself short counts as a format error, not a read error.
    EXPECT_EQ(ReadUDatFile(dir / "short_header", read, nullptr), UDatRead::kFormatError);
    EXPECT_EQ(ReadUDatFile(dir / "wrong_format", read, &items), UDatRead::kFormatError);
    EXPECT_EQ(ReadUDatFile(dir / "wrong_fourcc", read, &items), UDatRead::kFormatError);
    // A path that does not exist gives the open error, kept apart from the format and read errors.
    EXPECT_EQ(ReadUDatFile(dir / "missing", read, &items), UDatRead::kOpenError);
}

TEST(UpdateFiles, ProbeRankingKeepsSlotOrderOnEqualTimes) {
    constexpr auto none = CPUpdate::kNoAnswer;
    struct Case {
        std::array<std::int64_t, 4> times;
        std::array<int, 4> order;
    } cases[] = {
        {{5, 5, 5, 5}, {0, 1, 2, 3}},       {{none, none, none, none}, {0, 1, 2, 3}},
        {{30, 10, 20, 10}, {1, 3, 2, 0}},   {{none, 7, none, 3}, {3, 1, 0, 2}},
        {{0, none, 0, none}, {0, 2, 1, 3}},
    };
    // Each case pairs per-slot answer times with the expected slot order. Slots are sorted by
    // ascending time, ties keep the lower slot first, and kNoAnswer slots go last in slot order.
    // For example, {none, 7, none, 3} gives 3, 1, then 0, 2.
    for (const Case& c : cases)
        EXPECT_EQ(CPUpdate::RankSlots(c.times), c.order);
}

TEST(UpdateFiles, TimeDifferenceCorrectsByTheZonesDistanceFromUtcPlus9) {
    const std::int64_t t = 1700000000;
    const std::uint64_t ft = UnixSecondsToFiletime(t);
    // In UTC+9 no correction.
    EXPECT_EQ(CPUpdate::TimeDifference(ft, t, 9 * 3600), 0);
    // The result is the item time minus the file's time. A file 59 seconds earlier gives +59, and
    // one 60 seconds later gives -60.
    EXPECT_EQ(CPUpdate::TimeDifference(ft, t - 59, 9 * 3600), 59);
    EXPECT_EQ(CPUpdate::TimeDifference(ft, t + 60, 9 * 3600), -60);
    // In UTC, a file unpacked from a UTC+9 wall clock lies nine hours later.
    EXPECT_EQ(CPUpdate::TimeDifference(ft, t + 9 * 3600, 0), 0);
    // UTC-5 (and UTC-4 in daylight time: the offset of the moment counts).
    EXPECT_EQ(CPUpdate::TimeDifference(ft, t + 14 * 3600, -5 * 3600), 0);
    // The expected file time is t + 9h minus the zone offset. An offset of -4h therefore moves it
    // by 13 hours instead of 14.
    EXPECT_EQ(CPUpdate::TimeDifference(ft, t + 13 * 3600, -4 * 3600), 0);
    // Sub-second parts of the item time are dropped.
    EXPECT_EQ(CPUpdate::TimeDifference(ft + 9999999, t, 9 * 3600), 0);
}

TEST(ReleaseSignature, PublicKeysInBase64OrHex) {
    PublicKey key;
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 9 + 1);
    const std::string b64 = PublicKeyToBase64(key);
    EXPECT_EQ(b64.size(), 44u);
    EXPECT_EQ(ParsePublicKey(b64), key);
    // Surrounding spaces and the CR LF ending are trimmed before parsing.
    EXPECT_EQ(ParsePublicKey(" " + b64 + "\r\n"), key);
    std::string hex;
    for (auto b : key) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_EQ(ParsePublicKey(hex), key);
    EXPECT_FALSE(ParsePublicKey(""));
    // Dropping one character breaks the base64 length. Sixty-four 'g's have a hex length but are
    // not hex digits, and are not accepted as base64 either.
    EXPECT_FALSE(ParsePublicKey(b64.substr(1)));
    EXPECT_FALSE(ParsePublicKey(std::string(64, 'g')));
}

} // namespace
} // namespace darvell
