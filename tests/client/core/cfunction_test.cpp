/*
 * Table tests for the string, phone, number, text and file helpers. Each case pairs an input with
 * its exact expected output, and every EXPECT prints the input, so a change to a helper shows up
 * as the failing input.
 */
#include "client/core/cfunction.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace darvell;

// Quote, plus, double quote and "&" get service-specific escapes, and a space becomes "+".
// Non-ASCII text becomes lowercase UTF-8 escapes, while the listed punctuation passes unchanged.
TEST(EncodeValue, EncodesLikeTheService) {
    const std::pair<QString, QString> cases[] = {
        {"a'b", "a%26singileb"},
        {"1+1", "1%252B1"},
        {"a b", "a+b"},
        {QStringLiteral("가"), "%ea%b0%80"},
        {"x\"y", "x%26doubley"},
        {"a&b", "a%26b"},
        {"*@._-$!()", "*@._-$!()"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(encode_value(in), out) << in.toStdString();
}

TEST(DecodeValue, DecodesAndRoundTrips) {
    // Decoding undoes "+" and the escapes, maps "&double" back to a quote, trims outer spaces and
    // turns "%%" into "%".
    EXPECT_EQ(decode_value("%ea%b0%80+x&double"), QStringLiteral("가 x\""));
    EXPECT_EQ(decode_value("  100%%  "), "100%");
    EXPECT_EQ(decode_value("   "), "");
    // Characters that code page 949 cannot hold come back as "?".
    EXPECT_EQ(decode_value("%F0%9F%98%80"), "?") << "characters outside code page 949";
    for (const QString& s :
         {QStringLiteral("it's \"quoted\" 1 & 가나다 ~"), QStringLiteral("a&b c=d")})
        EXPECT_EQ(decode_value(encode_value(s)), s);
    // "+" is pre-escaped for the service, which undoes the inner "%2B" itself.
    EXPECT_EQ(decode_value(encode_value("1+1")), "1%2B1");
}

// A "%" not followed by two hex digits throws ValueError instead of passing through.
TEST(DecodeValue, BrokenEscapeIsAnErrorForTheCaller) {
    for (const char* bad : {"%", "%4", "abc%zz", "%g0"})
        EXPECT_THROW(decode_value(bad), ValueError) << bad;
}

// scramble_fixed gives digits only, in groups of three, and unscramble_fixed restores the input,
// Korean text included.
TEST(Scramblers, RoundTripAndDigitGroups) {
    for (const QString& s :
         {QStringLiteral("hvrtkan4!"), QStringLiteral("한글 pw"), QString("x")}) {
        const QString scrambled = scramble_fixed(s);
        EXPECT_EQ(scrambled.size() % 3, 0);
        EXPECT_TRUE(scrambled.contains(QRegularExpression("^[0-9]+$")));
        EXPECT_EQ(unscramble_fixed(scrambled), s);
    }
    EXPECT_EQ(scramble_fixed(""), "");
    EXPECT_EQ(unscramble_fixed(""), "");
    // The keyed rule by hand: K=0x1234, first output = 'A' ^ 0x12 = 0x53 = 083.
    EXPECT_EQ(scramble_keyed("A", 0x1234, 0, 0), "083");
    // K' = (0x1234 + 0x53) ^ 0x10 + 1 = 0x1298; 'B' ^ 0x12 = 0x50 = 080.
    EXPECT_EQ(scramble_keyed("AB", 0x1234, 0x10, 1), "083080");
}

// 02 numbers group as 2-x-4, other 0 prefixes as 3-x-4, and numbers without a leading 0 as x-4.
// Five-digit inputs come back unchanged in every group, and so does input that already has dashes
// or has 13 digits.
TEST(PhoneNumbers, FormatPhoneTable) {
    const std::pair<QString, QString> cases[] = {
        {"0212345678", "02-1234-5678"},
        {"021234567", "02-123-4567"},
        {"021", "02-1"},
        {"02123", "02123"},
        {"021234", "02-123-4"},
        {"01012345678", "010-1234-5678"},
        {"0311234567", "031-123-4567"},
        {"12345678", "1234-5678"},
        {"01012", "01012"},
        {"0101234", "010-123-4"},
        {"12345", "12345"},
        {"1234", "123-4"},
        {"", ""},
        {"010-1234-5678", "010-1234-5678"},
        {"0101234567890", "0101234567890"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(format_phone(in), out) << in.toStdString();
}

// 010 counts as mobile only with 11 digits and 011 only with 10; 019 with 10 digits counts too.
// Dashes and outer spaces are ignored.
TEST(PhoneNumbers, IsMobileTable) {
    const std::pair<QString, bool> cases[] = {
        {"010-1234-5678", true},
        {"0101234567", false},
        {"0111234567", true},
        {"01112345678", false},
        {" 019-123-4567 ", true},
        {"0212345678", false},
        {"", false},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(is_mobile(in), out) << in.toStdString();
    EXPECT_EQ(only_digits("A12-34"), "1234");
    EXPECT_EQ(only_digits("abc"), "");
    EXPECT_EQ(strip_dash("02-123-4567"), "021234567");
}

// The last digit must equal the check digit computed from the other nine. A valid number comes
// back without dashes; a wrong check digit, wrong length or empty input gives an empty string.
TEST(BusinessNumber, CheckDigit) {
    EXPECT_EQ(check_business_number("220-81-62517"), "2208162517");
    EXPECT_EQ(check_business_number("220-81-62518"), "");
    // 2,1,0,...,0,1: S = 2 + 3 + 5 = 10, so the check digit is 0.
    EXPECT_EQ(check_business_number("2100000010"), "2100000010");
    EXPECT_EQ(check_business_number("123"), "");
    EXPECT_EQ(check_business_number(""), "");
}

// An empty amount reads as 0, a minus sign is kept, and a non-digit throws ValueError.
TEST(Texts, AmountsTimesAndWeekdays) {
    EXPECT_EQ(format_amount("1234567"), "1,234,567");
    EXPECT_EQ(format_amount(""), "0");
    EXPECT_EQ(format_amount("-1000"), "-1,000");
    EXPECT_THROW(format_amount("12a"), ValueError);
    // Hour 12 stays 오전 and 00 becomes 오전 0. A one-digit or non-numeric hour gives an empty string.
    const std::pair<QString, QString> times[] = {
        {"09:05:00", QStringLiteral("오전 9:05")},
        {"12:30:00", QStringLiteral("오전 12:30")},
        {"13:30:00", QStringLiteral("오후 1:30")},
        {"00:10:00", QStringLiteral("오전 0:10")},
        {"9:05:00", ""},
        {"xx:10:00", ""},
    };
    for (const auto& [in, out] : times)
        EXPECT_EQ(ampm_time(in), out) << in.toStdString();
    EXPECT_EQ(weekday_name(QDate(2024, 4, 10)), QStringLiteral("수요일"));
    EXPECT_EQ(weekday_name(QDate(2024, 4, 14)), QStringLiteral("일요일"));
}

// Unknown or empty kinds give empty text rather than a default.
TEST(Texts, NotificationKinds) {
    EXPECT_EQ(alrim_message("trans_s", QStringLiteral("홍길동")),
              QStringLiteral("홍길동 으로 부터 전달된 업무가 있습니다."));
    EXPECT_EQ(alrim_kind_label("semoo_a"), QStringLiteral("세무상담"));
    EXPECT_EQ(alrim_message("unknown", QStringLiteral("홍길동")), "");
    EXPECT_EQ(alrim_kind_label(""), "");
}

// event_value is case-sensitive, takes the last matching key, and cuts the value at the next ":",
// so Time gives "12".
TEST(Texts, EventValueTextBetweenReplaceAll) {
    const QString ev = "Event:Ring|Caller:0212345678|Time:12:30|Caller:0311112222";
    EXPECT_EQ(event_value(ev, "Caller"), "0311112222") << "a later match wins";
    EXPECT_EQ(event_value(ev, "Time"), "12") << "value cut at its own ':'";
    EXPECT_EQ(event_value(ev, "caller"), "");
    EXPECT_EQ(event_value("", "x"), "");

    // With flag 1 the text between the markers comes back trimmed; without a start marker it is
    // the text before the end marker, or empty if that is missing too. Flag 0 returns from the end
    // marker onward, or the whole text when there is no end marker.
    EXPECT_EQ(text_between("aa<b> mid </b>zz", "<b>", "</b>", 1), "mid");
    EXPECT_EQ(text_between("aa<b> mid </b>zz", "<b>", "</b>", 0), "</b>zz");
    EXPECT_EQ(text_between("no markers", "<b>", "</b>", 1), "");
    EXPECT_EQ(text_between("no markers", "<b>", "</b>", 0), "no markers");
    EXPECT_EQ(text_between("x</b>y", "<b>", "</b>", 1), "x");

    // The match ignores case, and the input is trimmed before replacing, so the leading break
    // survives as the leading newline.
    EXPECT_EQ(replace_all("  <BR>a<br>b  ", "<br>", "\n"), "\na\nb");
}

// make_folders accepts backslash separators. write_file turns a lone LF into CRLF and writes code
// page 949, and read_file reads it back. The size 14 is two 2-byte characters, CRLF, "second" and
// CRLF; a missing file reads as empty with size 0.
TEST(Files, WriteFileUsesCrLfAndCodePage949AndReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/a/b/c.txt";
    make_folders(dir.path() + "\\a\\b");
    write_file(path, QStringLiteral("첫줄\nsecond\r\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xc3\xb9\xc1\xd9\r\nsecond\r\n"));
    EXPECT_EQ(read_file(path), QStringLiteral("첫줄\r\nsecond\r\n"));
    EXPECT_EQ(read_file(dir.path() + "/missing.txt"), "");
    EXPECT_EQ(wait_file_size(path, true), 14);
    EXPECT_EQ(wait_file_size(dir.path() + "/missing.txt", true), 0);
    EXPECT_EQ(excel_version(), "16.0");
}
