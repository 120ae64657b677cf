/*
 * Checks ProfileFile against ini-style rules. Section and key names match without regard to case,
 * and spaces and enclosing double quotes around values are dropped. Integers take their leading
 * digits. A missing or unreadable file gives the default. Values are cut to 1023 bytes. Writes
 * keep every other byte of the file and store text as code page 949.
 */
#include "platform/profile_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using darvell::ProfileFile;
using darvell::testing::TempFolder;

TEST(ProfileFile, ReadsWithProfileRules) {
    TempFolder dir;
    dir.write("a.ini", "; comment\r\n[Main]\r\n  Name =  \"quoted value\" \r\nnum=42abc\r\n"
                       "[other]\r\nname=second\r\n");
    ProfileFile f(dir.file("a.ini"));
    EXPECT_EQ(f.read_string("main", "NAME"), "quoted value");
    EXPECT_EQ(f.read_string("Other", "name"), "second");
    EXPECT_EQ(f.read_string("Main", "missing", "dflt"), "dflt");
    EXPECT_EQ(f.read_string("Nope", "name", "dflt"), "dflt");
    // "42abc" reads as 42, since only the leading digits count.
    EXPECT_EQ(f.read_int("main", "num", 7), 42);
    EXPECT_EQ(f.read_int("main", "missing", 7), 7);
    // Sections are listed in file order with their original case.
    EXPECT_EQ(f.sections(), QStringList({"Main", "other"}));
}

TEST(ProfileFile, MissingOrGarbledFileGivesDefaults) {
    TempFolder dir;
    EXPECT_EQ(ProfileFile(dir.file("none.ini")).read_string("a", "b", "d"), "d");
    // The length 14 is given explicitly so the embedded NUL bytes are kept.
    dir.write("junk.ini", QByteArray("\x00\xff\xfe garbage \x01\x02", 14));
    EXPECT_EQ(ProfileFile(dir.file("junk.ini")).read_string("a", "b", "d"), "d");
}

TEST(ProfileFile, ValuesAreCutTo1023Bytes) {
    TempFolder dir;
    dir.write("long.ini", "[s]\r\nk=" + QByteArray(2000, 'x') + "\r\n");
    // A value of 2000 characters comes back as 1023.
    EXPECT_EQ(ProfileFile(dir.file("long.ini")).read_string("s", "k").size(), 1023);
}

TEST(ProfileFile, WritingKeepsOtherBytesAndUsesCodePage949) {
    TempFolder dir;
    dir.write("w.ini", "; keep me\n[a]\nx=1\n\n[b]\ny=2\n");
    ProfileFile f(dir.file("w.ini"));
    ASSERT_TRUE(f.write_string("A", "x", QStringLiteral("한글")));
    ASSERT_TRUE(f.write_string("a", "z", "3"));
    ASSERT_TRUE(f.write_string("new", "k", "v"));
    // Existing lines keep their LF endings, and x is replaced where it stood even though the
    // section was named as "A". The new key z follows the last key of [a]. The new section goes at
    // the end. Only added lines end in CRLF.
    EXPECT_EQ(dir.read("w.ini"),
              QByteArray("; keep me\n[a]\nx=\xc7\xd1\xb1\xdb\nz=3\r\n\n[b]\ny=2\n"
                         "[new]\r\nk=v\r\n"));
    EXPECT_EQ(f.read_string("a", "x"), QStringLiteral("한글"));
    ASSERT_TRUE(f.remove_key("a", "x"));
    EXPECT_FALSE(f.has_key("a", "x"));
    EXPECT_TRUE(f.has_key("a", "z"));
}
