/*
 * Checks ReleasePacker's output through the updater's own readers. Packing a Bench application
 * folder must produce u_ver.dat and a version folder. That folder holds the zipped list file and
 * one zip per application file, with times, sizes, CRCs, SHA-256 digests and a signature checked
 * against the bench's public key. The tests also cover unsigned releases, signing and verifying
 * raw list bytes, and the inputs the packer refuses.
 */
#include "common/unzip/cp_unzip.h"
#include "common/unzip/file_crc.h"
#include "tools/pack/release_packer.h"
#include "updater/engine/release_signature.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

namespace darvell {
namespace {

using namespace darvell::testing;
namespace fs = std::filesystem;

TEST(ReleasePacker, WritesTheServerLayoutWithTimesSizesCrcsAndSignature) {
    Bench bench;
    // 1700000000 becomes each file's modification time. It appears later both as a FILETIME in the
    // list and as the zip entry's date.
    bench.AddFiles({{"Darvell", std::string(4000, 'x')}, {"img/a b.bmp", "pic"}}, 1700000000);
    // Working files of the updater stay out of the release.
    bench.AddFiles({{"u_dat.dat", "old"}, {"u_ver.dat", "old"}, {"fetchor.tmp", "old"}});
    ::chmod((bench.app() / "Darvell").c_str(), 0755);
    // Packs product "darvell" as version 8 with two URLs, so the third header slot stays empty.
    ASSERT_TRUE(bench.Pack("darvell", 8, {"http://a.test", "http://b.test/x"}));

    const fs::path product = bench.root() / "darvell";
    UVer ver;
    ASSERT_TRUE(ParseUVer(ReadAll(product / "u_ver.dat"), ver));
    EXPECT_EQ(ver.version, 8);

    // The data file is the one entry "u_dat.dat" of u_dat.dat_8.dat.
    CPUnzip data;
    ASSERT_TRUE(data.Open(product / "8/u_dat.dat_8.dat"));
    EXPECT_EQ(data.EntryNames(), std::vector<std::string>{"u_dat.dat"});
    ASSERT_TRUE(data.ExtractAll(bench.base() / "x"));
    const fs::path list = bench.base() / "x/u_dat.dat";
    // The CRC in the version file is that of the unpacked list, not of the zip around it.
    EXPECT_EQ(FileCrc(list), ver.crc);
    UDatHeader header;
    std::vector<UDatItem> items;
    ASSERT_EQ(ReadUDatFile(list, header, &items), UDatRead::kOk);
    EXPECT_EQ(header.version, 8);
    EXPECT_EQ(header.name, "darvell");
    EXPECT_EQ(header.url[0], "http://a.test");
    EXPECT_EQ(header.url[1], "http://b.test/x");
    EXPECT_EQ(header.url[2], "");
    ASSERT_EQ(items.size(), 2u);
    // The list is exactly one header plus one fixed-size record per file, with nothing else.
    EXPECT_EQ(fs::file_size(list), kUDatHeaderSize + 2 * kUDatItemSize);
    auto key = ParsePublicKey(bench.public_key);
    ASSERT_TRUE(key);
    EXPECT_TRUE(VerifyDataFile(ReadAll(list), *key));

    // The space in "img/a b.bmp" is kept unchanged, both in the item path and in the zip name.
    EXPECT_EQ(items[0].path, "Darvell");
    EXPECT_EQ(items[1].path, "img/a b.bmp");
    for (const UDatItem& item : items) {
        const fs::path source = bench.app() / item.path;
        EXPECT_EQ(item.flag, 1);
        EXPECT_EQ(item.write_time, UnixSecondsToFiletime(1700000000));
        EXPECT_EQ(item.file_size, fs::file_size(source));
        EXPECT_EQ(item.crc, FileCrc(source));
        EXPECT_EQ(item.sha256, *FileSha256(source));
        // Each download name is the relative path plus ".zip", placed under the version folder.
        EXPECT_EQ(item.url, item.path + ".zip");
        const fs::path zip = product / "8" / item.url;
        EXPECT_EQ(item.down_size, fs::file_size(zip));

        // One entry named like the path, dated with the UTC+9 wall clock.
        unzFile z = unzOpen64(zip.c_str());
        ASSERT_NE(z, nullptr);
        ASSERT_EQ(unzGoToFirstFile(z), UNZ_OK);
        char name[300];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        EXPECT_EQ(std::string(name), item.path);
        // 1700000000 = 2023-11-14 22:13:20 UTC = 2023-11-15 07:13:20 in Seoul.
        EXPECT_EQ(info.tmu_date.tm_year, 2023u);
        // tm_mon counts from zero, so 10 is November.
        EXPECT_EQ(info.tmu_date.tm_mon, 10u);
        EXPECT_EQ(info.tmu_date.tm_mday, 15u);
        EXPECT_EQ(info.tmu_date.tm_hour, 7u);
        EXPECT_EQ(info.tmu_date.tm_min, 13u);
        EXPECT_EQ(info.tmu_date.tm_sec, 20u);
        EXPECT_EQ(unzGoToNextFile(z), UNZ_END_OF_LIST_OF_FILE);
        unzClose(z);
    }
    // The working files added above get no zip of their own.
    EXPECT_FALSE(fs::exists(product / "8/u_dat.dat.zip"));
    EXPECT_FALSE(fs::exists(product / "8/fetchor.tmp.zip"));
}

// Passing false leaves the header unsigned and the item digest equal to a default Sha256. The
// bytes are then signed by hand to test what the signature covers.
TEST(ReleasePacker, UnsignedReleasesCarryNoDigestsAndSignaturesBreakOnAnyChange) {
    Bench bench;
    bench.AddFiles({{"a.txt", "a"}});
    ASSERT_TRUE(bench.Pack("p", 1, {}, false));
    CPUnzip data;
    ASSERT_TRUE(data.Open(bench.root() / "p/1/u_dat.dat_1.dat"));
    ASSERT_TRUE(data.ExtractAll(bench.base() / "x"));
    UDatHeader header;
    std::vector<UDatItem> items;
    ASSERT_EQ(ReadUDatFile(bench.base() / "x/u_dat.dat", header, &items), UDatRead::kOk);
    EXPECT_FALSE(header.Signed());
    EXPECT_EQ(items.at(0).sha256, Sha256{});

    std::string bytes = EncodeUDatHeader(header) + EncodeUDatItem(items[0]);
    ASSERT_TRUE(SignDataFile(bytes, bench.key_file()));
    auto key = *ParsePublicKey(bench.public_key);
    EXPECT_TRUE(VerifyDataFile(bytes, key));
    // Flipping one bit at offset 0, at offset 20, in the signature field, or 532 bytes into the
    // first item must each make verification fail.
    for (size_t at : {size_t{0}, size_t{20}, kUDatSignatureOffset, kUDatHeaderSize + 532}) {
        std::string changed = bytes;
        changed[at] ^= 1;
        EXPECT_FALSE(VerifyDataFile(changed, key)) << at;
    }
    // A key file that does not exist makes signing fail.
    EXPECT_FALSE(SignDataFile(bytes, bench.base() / "missing.pem"));
    // Another key does not verify.
    std::string other;
    ASSERT_TRUE(GenerateKeyPair(bench.base() / "other.pem", other));
    EXPECT_FALSE(VerifyDataFile(bytes, *ParsePublicKey(other)));
}

// An empty name, five URLs and a missing application folder each make Pack return false. Only the
// last case's error text is checked.
TEST(ReleasePacker, RefusesBadInput) {
    Bench bench;
    PackOptions o{bench.app(), bench.root(), "", 1, {}, {}};
    EXPECT_FALSE(ReleasePacker(o).Pack());
    o.name = "p";
    o.urls = {"1", "2", "3", "4", "5"};
    EXPECT_FALSE(ReleasePacker(o).Pack());
    o.urls = {};
    o.app_folder = bench.base() / "missing";
    ReleasePacker missing(o);
    EXPECT_FALSE(missing.Pack());
    EXPECT_NE(missing.error().find("no application folder"), std::string::npos);
}

} // namespace
} // namespace darvell
