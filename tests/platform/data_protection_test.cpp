/*
 * Checks that protect and unprotect, using only a key file, round-trip a secret. A sealed text
 * differs on each call. A second instance reads the same key file, which only its owner may read
 * and write. A changed sealed text, plain text, or a key from another folder makes unprotect
 * return nothing.
 */
#include "platform/data_protection.h"
#include "temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

using darvell::UserDataProtection;

TEST(DataProtection, KeyFileRoundTripAndTamperDetection) {
    darvell::testing::TempFolder dir;
    UserDataProtection p(dir.path() + "keys", UserDataProtection::Backend::KeyFileOnly);
    const QString secret = QStringLiteral("pa$$ 비밀");
    const QString sealed = p.protect(secret);
    EXPECT_FALSE(sealed.contains(secret));
    EXPECT_NE(sealed, p.protect(secret)) << "every protection uses a fresh nonce";
    EXPECT_EQ(p.unprotect(sealed).value_or("?"), secret);

    // A second instance reads the same key file; the key file is private.
    UserDataProtection again(dir.path() + "keys", UserDataProtection::Backend::KeyFileOnly);
    EXPECT_EQ(again.unprotect(sealed).value_or("?"), secret);
    // Qt sets the User flags for the current user's own file, so the owner-only file shows both
    // Owner and User read and write.
    EXPECT_EQ(QFile::permissions(dir.path() + "keys/protect.key"),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    QString damaged = sealed;
    // The third character from the end becomes 'A', or 'B' if it already was 'A', so the text
    // always changes.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(p.unprotect(damaged).has_value());
    EXPECT_FALSE(p.unprotect("plain text").has_value());

    // Another user's key cannot open it.
    UserDataProtection other(dir.path() + "other", UserDataProtection::Backend::KeyFileOnly);
    EXPECT_FALSE(other.unprotect(sealed).has_value());
}
