/*
 * Tests the archive reader against archives built by WriteZip. It compares FileCrc with zlib and
 * checks the entry-name filter. It checks extraction of folders, file times and modes, and the
 * refusal of names that lead outside the destination. It checks that entries are written to a
 * temporary file and renamed, and what a failed entry leaves behind. It checks that whole and
 * streamed reading give the same results, and that one entry can be extracted by name. Each test
 * makes its own TempFolder. Each CPUnzip is configured (time zone, limit, digest, progress,
 * verifier) before Open and ExtractAll.
 */
#include "common/unzip/cp_unzip.h"
#include "common/unzip/file_crc.h"
#include "common/unzip/time_zone.h"
#include "tools/pack/zip_writer.h"

#include "temp_folder.h"

#include <QDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <zlib.h>

namespace darvell {
namespace {

namespace fs = std::filesystem;

// An empty name gives the temporary folder itself, which Tree(P(t)) uses.
fs::path P(const testing::TempFolder& t, const std::string& name = {}) {
    return fs::path(t.path().toStdString()) / name;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Parent folders are created first, so a test can place an old file under dest before anything is
// extracted.
void WriteAll(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every file below `folder`, relative, sorted.
std::vector<std::string> Tree(const fs::path& folder) {
    // Folders get a trailing slash so they can be told apart from files. The list is sorted
    // because directory iteration order is not fixed.
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(fs::relative(e.path(), folder).generic_string() +
                      (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FileCrc, MatchesZlibOverBlocksAndGivesZeroForNoData) {
    testing::TempFolder t;
    // The file is 3 × 0x8000 + 17 = 98321 bytes, so its length is not a multiple of 0x8000.
    std::string big(0x8000 * 3 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    WriteAll(P(t, "big.bin"), big);
    WriteAll(P(t, "empty.bin"), "");
    const auto expected = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(big.data()), static_cast<uInt>(big.size())));
    EXPECT_EQ(FileCrc(P(t, "big.bin")), expected);
    EXPECT_EQ(FileCrc(P(t, "empty.bin")), 0u);
    // A missing file gives 0, the same as an empty file, so the value alone does not tell the two
    // apart.
    EXPECT_EQ(FileCrc(P(t, "missing.bin")), 0u);
    WriteAll(P(t, "abc"), "123456789");
    EXPECT_EQ(FileCrc(P(t, "abc")), 0xCBF43926u); // the standard check value
}

// Backslashes become slashes. "." and repeated separators are dropped, and a trailing slash marks
// a folder. Any ".." part, a leading slash or backslash, a drive letter or an empty name gives "".
// Dots inside a part, as in "..a" or "b..", are kept.
TEST(CPUnzip, SafeEntryPathRefusesAbsoluteDriveAndParentNames) {
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        {"a.txt", "a.txt"},
        {"sub/deep/a.txt", "sub/deep/a.txt"},
        {"sub\\deep\\a.txt", "sub/deep/a.txt"},
        {"./a//b.txt", "a/b.txt"},
        {"folder/", "folder/"},
        {"../a.txt", ""},
        {"a/../../b.txt", ""},
        {"a/..", ""},
        {"..\\win.ini", ""},
        {"/etc/passwd", ""},
        {"\\abs.txt", ""},
        {"C:\\x.txt", ""},
        {"c:x.txt", ""},
        {"", ""},
        {"..a/b..", "..a/b.."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPUnzip::SafeEntryPath(c.name), c.safe) << c.name;
}

TEST(CPUnzip, FolderEntriesCreateNothingAndDeepEntriesCreateTheirFolders) {
    testing::TempFolder t;
    // A fixed zone 9 × 3600 = 32400 seconds ahead of UTC.
    const FixedTimeZone seoul(9 * 3600);
    ZipEntry folder{"empty_folder/", {}, {}, 1700000000, 0755};
    ZipEntry deep{"one/two/file.txt", "deep text", {}, 1700000000, 0640};
    ZipEntry tool{"run.sh", "#!/bin/sh\n", {}, 1700000000, 0755};
    ASSERT_TRUE(WriteZip(P(t, "a.zip"), {folder, deep, tool}));

    CPUnzip unzip(&seoul);
    ASSERT_TRUE(unzip.Open(P(t, "a.zip")));
    const fs::path dest = P(t, "dest");
    fs::create_directories(dest);
    ASSERT_TRUE(unzip.ExtractAll(dest));
    // empty_folder/ does not appear, while one/ and one/two/ were created for the deep file.
    EXPECT_EQ(Tree(dest),
              (std::vector<std::string>{"one/", "one/two/", "one/two/file.txt", "run.sh"}));
    EXPECT_EQ(ReadAll(dest / "one/two/file.txt"), "deep text");
    // The entry's wall-clock time is read in the given zone.
    struct stat st {};
    ASSERT_EQ(::stat((dest / "one/two/file.txt").c_str(), &st), 0);
    // The stored time 1700000000 is read as wall-clock time in the +32400 zone, so the file's UTC
    // time is 1700000000 − 32400 = 1699967600.
    EXPECT_EQ(st.st_mtime, 1700000000 - 9 * 3600);
    // Permission bits come from the entry: 0640 for the text file and 0755 for the script.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat((dest / "run.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(CPUnzip, ZipSlipArchivesAreRefusedAndWriteNothingOutside) {
    // Each name gets a fresh folder. dest is nested in inner/, so an escape one or two levels up
    // would land inside the temporary folder and show up in Tree(P(t)).
    for (const char* evil :
         {"../outside.txt", "sub/../../outside.txt", "/tmp/x_abs_outside.txt", "..\\outside.txt"}) {
        testing::TempFolder t;
        const fs::path dest = P(t, "inner/dest");
        fs::create_directories(dest);
        ZipEntry good{"good.txt", "good", {}, 1700000000, 0644};
        ZipEntry bad{evil, "evil", {}, 1700000000, 0644};
        // The bad entry comes first, so good.txt is never reached, which is why dest stays empty.
        ASSERT_TRUE(WriteZip(P(t, "evil.zip"), {bad, good}));
        CPUnzip unzip;
        ASSERT_TRUE(unzip.Open(P(t, "evil.zip")));
        EXPECT_FALSE(unzip.ExtractAll(dest)) << evil;
        EXPECT_TRUE(Tree(dest).empty()) << evil; // stopped at the first entry
        EXPECT_EQ(Tree(P(t)), (std::vector<std::string>{"evil.zip", "inner/", "inner/dest/"}))
            << evil;
        // The absolute name is checked at its real location.
        EXPECT_FALSE(fs::exists("/tmp/x_abs_outside.txt"));
        // Asking for the bad entry by name is refused too.
        EXPECT_FALSE(unzip.ExtractNamed(evil, dest)) << evil;
    }
}

TEST(CPUnzip, EntryIsWrittenUnderATemporaryNameAndRenamedWhenComplete) {
    testing::TempFolder t;
    const fs::path dest = P(t, "dest");
    WriteAll(dest / "app.bin", "old program");
    ZipEntry entry{"app.bin", std::string(100000, 'n'), {}, 1700000000, 0755};
    ASSERT_TRUE(WriteZip(P(t, "new.zip"), {entry}));

    // While the new bytes are complete, the target still holds the old program
    // and the new file lies beside it.
    CPUnzip unzip;
    std::string seen_target, seen_temp_folder;
    std::uint64_t seen_temp_size = 0;
    // The verifier runs once the new bytes are complete but before they replace the target. It
    // records what is on disk at that moment.
    unzip.SetVerifier([&](const std::string& name, const fs::path& temp) {
        EXPECT_EQ(name, "app.bin");
        seen_target = ReadAll(dest / "app.bin");
        seen_temp_folder = temp.parent_path().string();
        seen_temp_size = fs::file_size(temp);
        return true;
    });
    ASSERT_TRUE(unzip.Open(P(t, "new.zip")));
    ASSERT_TRUE(unzip.ExtractAll(dest));
    EXPECT_EQ(seen_target, "old program");
    // The temporary file sits in the destination folder itself, so the final rename stays within
    // one folder.
    EXPECT_EQ(seen_temp_folder, dest.string());
    EXPECT_EQ(seen_temp_size, 100000u);
    EXPECT_EQ(ReadAll(dest / "app.bin"), std::string(100000, 'n'));
    // After the rename only app.bin is left, and no temporary file remains.
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"app.bin"}));
}

// A cancel, a refused entry, damaged packed data or a stored entry whose bytes
// no longer match its CRC leave the old file whole and no temporary file, both
// when entries are read whole and when they stream.
TEST(CPUnzip, FailedEntriesLeaveTheOldFileAndNoTemporaryFile) {
    class CancelOnFirstBlock : public IUnzipProgress {
    public:
        explicit CancelOnFirstBlock(CPUnzip* u) : u_(u) {}
        void OnUnzipBlock(const std::string&, std::uint32_t, std::uint64_t,
                          std::uint64_t) override {
            u_->Cancel();
        }
        CPUnzip* u_;
    };
    testing::TempFolder t;
    const fs::path dest = P(t, "dest");
    // 4 × 0x8000 = 131072 bytes, so the entry is read in more than one progress block.
    std::string big(0x8000 * 4, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + (i >> 7));
    ZipEntry entry{"app.bin", big, {}, 1700000000, 0644};
    ASSERT_TRUE(WriteZip(P(t, "new.zip"), {entry}));
    // Damaged copy: flip bytes in the middle of the compressed data.
    std::string damaged = ReadAll(P(t, "new.zip"));
    for (size_t i = 200; i < 260; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    WriteAll(P(t, "damaged.zip"), damaged);
    // Stored copy with one byte changed: only the CRC can tell.
    entry.stored = true;
    ASSERT_TRUE(WriteZip(P(t, "stored.zip"), {entry}));
    std::string changed = ReadAll(P(t, "stored.zip"));
    // In the stored archive the original bytes appear as they are, so a 64-byte slice locates
    // them. XOR with 0x20 changes one byte without changing the length.
    const size_t at = changed.find(big.substr(5000, 64));
    ASSERT_NE(at, std::string::npos);
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    WriteAll(P(t, "changed.zip"), changed);

    // Index by mode: 0 cancels on the first block and 1 has the verifier refuse, both using the
    // intact archive; 2 is the damaged archive and 3 the changed stored one.
    const char* archives[] = {"new.zip", "new.zip", "damaged.zip", "changed.zip"};
    // The default limit reads entries whole, and a limit of 0 streams every entry. Every mode is
    // run both ways.
    for (std::uint64_t limit : {CPUnzip::kDefaultWholeEntryLimit, std::uint64_t{0}}) {
        for (int mode = 0; mode < 4; ++mode) {
            // The old file is rewritten each round so every case starts from the same target.
            WriteAll(dest / "app.bin", "old program");
            CPUnzip unzip;
            unzip.SetWholeEntryLimit(limit);
            CancelOnFirstBlock cancel(&unzip);
            if (mode == 0)
                unzip.SetProgress(&cancel);
            if (mode == 1)
                unzip.SetVerifier([](const std::string&, const fs::path&) { return false; });
            ASSERT_TRUE(unzip.Open(P(t, archives[mode])));
            EXPECT_FALSE(unzip.ExtractAll(dest)) << mode << " limit " << limit;
            EXPECT_EQ(ReadAll(dest / "app.bin"), "old program") << mode << " limit " << limit;
            // Only app.bin remains, so no temporary file was left behind.
            EXPECT_EQ(Tree(dest), (std::vector<std::string>{"app.bin"})) << mode;
        }
    }
}

// Entries read whole and entries streamed give the same files, the same
// progress blocks and the SHA-256 of what was written.
TEST(CPUnzip, WholeAndStreamedEntriesGiveTheSameFilesProgressAndDigests) {
    class Blocks : public IUnzipProgress {
    public:
        void OnUnzipBlock(const std::string& entry, std::uint32_t block, std::uint64_t bytes,
                          std::uint64_t size) override {
            seen.push_back(entry + ":" + std::to_string(block) + "/" + std::to_string(bytes) + "/" +
                           std::to_string(size));
        }
        std::vector<std::string> seen;
    };
    testing::TempFolder t;
    // The entry is 3 × 32768 + 999 = 99303 bytes of varied data.
    std::string noisy(0x8000 * 3 + 999, '\0');
    for (size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The entries are a compressed file in a subfolder, a stored (uncompressed) file, an empty
    // file, and 200000 repeated bytes.
    const std::vector<ZipEntry> entries = {
        {"a/noisy.bin", noisy, {}, 1700000000, 0644},
        {"a/stored.bin", noisy.substr(0, 70000), {}, 1700000000, 0644, true},
        {"empty.txt", "", {}, 1700000000, 0644},
        {"text.txt", std::string(200000, 'x'), {}, 1700000000, 0644},
    };
    ASSERT_TRUE(WriteZip(P(t, "r.zip"), entries));

    std::vector<std::string> progress[2];
    for (int streamed = 0; streamed < 2; ++streamed) {
        const fs::path dest = P(t, streamed ? "streamed" : "whole");
        CPUnzip unzip;
        unzip.SetWholeEntryLimit(streamed ? 0 : CPUnzip::kDefaultWholeEntryLimit);
        unzip.SetEntrySha256(true);
        Blocks blocks;
        unzip.SetProgress(&blocks);
        std::map<std::string, CPUnzip::Sha256> digests;
        // The verifier reads EntrySha256 while each entry is being checked, so it gets the digest
        // of the bytes just written for that entry.
        unzip.SetVerifier([&](const std::string& name, const fs::path&) {
            digests[name] = unzip.EntrySha256();
            return true;
        });
        ASSERT_TRUE(unzip.Open(P(t, "r.zip")));
        ASSERT_TRUE(unzip.ExtractAll(dest));
        for (const ZipEntry& e : entries) {
            EXPECT_EQ(ReadAll(dest / e.name), e.data) << e.name << " streamed " << streamed;
            CPUnzip::Sha256 expected{};
            SHA256(reinterpret_cast<const unsigned char*>(e.data.data()), e.data.size(),
                   expected.data());
            EXPECT_EQ(digests[e.name], expected) << e.name << " streamed " << streamed;
        }
        progress[streamed] = blocks.seen;
    }
    // Both ways must report the same blocks in the same order.
    EXPECT_EQ(progress[0], progress[1]);
    // The first report for noisy.bin is 32768 in both the block and bytes fields, out of a size of
    // 99303.
    EXPECT_EQ(progress[0].front(), "a/noisy.bin:32768/32768/" + std::to_string(noisy.size()));
}

TEST(CPUnzip, ExtractNamedIgnoresCaseAndFlattens) {
    testing::TempFolder t;
    ZipEntry a{"Bin/Fetchor", "new updater", {}, 1700000000, 0755};
    ZipEntry b{"other.txt", "other", {}, 1700000000, 0644};
    ASSERT_TRUE(WriteZip(P(t, "u.zip"), {a, b}));
    CPUnzip unzip;
    ASSERT_TRUE(unzip.Open(P(t, "u.zip")));
    // Names are listed in archive order, with their original case.
    EXPECT_EQ(unzip.EntryNames(), (std::vector<std::string>{"Bin/Fetchor", "other.txt"}));
    EXPECT_FALSE(unzip.ExtractNamed("bin/missing", P(t, "out")));
    // "bin/fetchor" matches "Bin/Fetchor" regardless of case. With true, only the base name
    // Fetchor is written into the folder.
    ASSERT_TRUE(unzip.ExtractNamed("bin/fetchor", P(t, "_u_temp_"), true));
    EXPECT_EQ(ReadAll(P(t, "_u_temp_/Fetchor")), "new updater");
    EXPECT_FALSE(fs::exists(P(t, "_u_temp_/other.txt")));
    // A failed Open leaves nothing to extract, so ExtractAll fails even though an earlier Open
    // succeeded.
    EXPECT_FALSE(unzip.Open(P(t, "missing.zip")));
    EXPECT_FALSE(unzip.ExtractAll(P(t, "out")));
}

} // namespace
} // namespace darvell
