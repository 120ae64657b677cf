/*
 * Checks conversion to and from code page 949. Hangul takes two bytes and ASCII one, a character
 * with no code becomes '?', and an empty byte array decodes to an empty string.
 */
#include "platform/cp949.h"

#include <gtest/gtest.h>

namespace cp949 = darvell::cp949;

TEST(Cp949, EncodesHangulAsTwoBytesAndMissingCharactersAsQuestionMarks) {
    EXPECT_EQ(cp949::encode(QStringLiteral("가a")), QByteArray("\xb0\xa1"
                                                               "a"));
    // Three Hangul characters × 2 bytes + 1 space + 3 ASCII letters = 10 bytes.
    EXPECT_EQ(cp949::byte_count(QStringLiteral("홍길동 abc")), 10);
    EXPECT_EQ(cp949::encode(QStringLiteral("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(cp949::representable(QStringLiteral("똠방각하 😀")), QStringLiteral("똠방각하 ?"));
    EXPECT_EQ(cp949::decode(QByteArray("\xb0\xa1")), QStringLiteral("가"));
    EXPECT_EQ(cp949::decode(QByteArray()), QString());
}
