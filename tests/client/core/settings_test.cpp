/*
 * Checks Settings on a temporary Darvell.ini. Each setting is a section whose String key holds the
 * value passed through scramble_fixed, while pw and upluspass go through UserDataProtection
 * instead. Garbled values, and files that cannot be written, read back as empty.
 */
#include "client/core/cfunction.h"
#include "client/core/settings.h"
#include "platform/profile_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace darvell;

class SettingsTest : public ::testing::Test {
protected:
    darvell::testing::TempFolder dir;
    UserDataProtection protection{dir.path() + "keys", UserDataProtection::Backend::KeyFileOnly};
    Settings settings{dir.file("Darvell.ini"), protection};
};

TEST_F(SettingsTest, StoresScrambledSectionsAndReadsBack) {
    settings.write_setting("u_sk", "1");
    settings.write_setting("serverpath", QStringLiteral("/mnt/공유"));
    EXPECT_EQ(settings.read_setting("u_sk"), "1");
    EXPECT_EQ(settings.read_setting("serverpath"), QStringLiteral("/mnt/공유"));
    EXPECT_EQ(settings.read_setting("missing"), "");
    // The raw file value equals scramble_fixed of what was written.
    EXPECT_EQ(ProfileFile(settings.path()).read_string("u_sk", "String"), scramble_fixed("1"));
}

TEST_F(SettingsTest, PasswordsAreProtectedOnDisk) {
    settings.write_setting("pw", "secret-pass");
    settings.write_setting("upluspass", "hvrtkan4!");
    EXPECT_EQ(settings.read_setting("pw"), "secret-pass");
    EXPECT_EQ(settings.read_setting("upluspass"), "hvrtkan4!");
    const QString stored = ProfileFile(settings.path()).read_string("pw", "String");
    // The protected value is more than the fixed scramble, and the plain text never appears in the
    // file.
    EXPECT_NE(unscramble_fixed(stored), "secret-pass");
    EXPECT_FALSE(dir.read("Darvell.ini").contains("secret"));
}

TEST_F(SettingsTest, GarbledOrUnreadableFileReadsEmpty) {
    dir.write("Darvell.ini", "[u_sk]\r\nString=zz#\xff\r\n[pw]\r\nString=123456\r\n");
    EXPECT_EQ(settings.read_setting("u_sk"), "");
    // 123456 is readable but not in protected form, so pw reads empty.
    EXPECT_EQ(settings.read_setting("pw"), "") << "not a protected value";
    Settings nowhere(dir.file("no/such/folder/x.ini"), protection);
    EXPECT_EQ(nowhere.read_setting("u_sk"), "");
    // The folder does not exist, so the write is lost without an error.
    nowhere.write_setting("u_sk", "1"); // lost silently
    EXPECT_EQ(nowhere.read_setting("u_sk"), "");
}
