/*
 * Text helpers for the client: value encoding for requests, a keyed digit scramble, checks and
 * formatting for phone, amount and business numbers, notification text, and code page 949 file
 * input and output. encode_value's output is what decode_value reads. Quotes become marker tokens,
 * '+' becomes the text %2B and unsafe bytes become %xx; decoding undoes the percent step and the
 * markers. scramble_fixed and unscramble_fixed share the build key constants and advance the key
 * the same way, so they must change together. No function keeps state between calls beyond
 * constant tables.
 */
#include "client/core/cfunction.h"

#include "build_settings.h"
#include "platform/cp949.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <freexl.h>
#include <sys/file.h>
#include <unistd.h>

namespace darvell {
namespace {

// Marker tokens for ' and " inside encoded values; encode_value inserts them before escaping, and
// decode_value turns them back into quotes.
const QString kSingleQuote = QStringLiteral("&singile");
const QString kDoubleQuote = QStringLiteral("&double");

// Bytes that encode_value passes through unescaped: ASCII letters, digits and the ten marks
// listed. Spaces are handled by the caller.
bool url_safe(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '*':
    case '@':
    case '.':
    case '_':
    case '-':
    case '$':
    case '!':
    case '\'':
    case '(':
    case ')':
        return true;
    default:
        return false;
    }
}

// Value of one hex digit of either case, or -1 for anything else, which decode_value treats as a
// bad escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns each byte into three decimal digits: the byte XORed with bits 8 to 15 of key. The key then
// moves on by the output o as ((key + o) ^ mask) + addend, wrapping as quint32. With those key
// bits at 0x01, byte 65 gives o = 64 and the text "064". Each output depends on every earlier
// byte.
QString scramble_bytes(const QByteArray& bytes, quint32 key, quint32 mask, quint32 addend) {
    QString out;
    out.reserve(bytes.size() * 3);
    char digits[4];
    for (char ch : bytes) {
        const quint32 c = static_cast<unsigned char>(ch);
        const quint32 o = (c ^ ((key >> 8) & 0xFF)) & 0xFF;
        key = ((key + o) ^ mask) + addend;
        digits[0] = static_cast<char>('0' + o / 100);
        digits[1] = static_cast<char>('0' + (o / 10) % 10);
        digits[2] = static_cast<char>('0' + o % 10);
        digits[3] = 0;
        out += QLatin1String(digits, 3);
    }
    return out;
}

bool is_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// Quotes become markers and '+' becomes %2B before the UTF-8 bytes are escaped, so that '%' is
// escaped again: "1+1" gives "1%252B1", which decode_value returns as "1%2B1". A space becomes '+'
// and other unsafe bytes become lower-case %xx.
QString encode_value(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\''), kSingleQuote);
    t.replace(QLatin1Char('"'), kDoubleQuote);
    t.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    const QByteArray utf8 = t.toUtf8();
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (url_safe(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return QString::fromLatin1(out);
}

QString decode_value(const QString& text) {
    // Surrounding whitespace is dropped first, and blank text gives an empty string.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QByteArray in = t.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // "%%" is a literal percent sign and uses up both characters.
            if (i + 1 < in.size() && in[i + 1] == '%') {
                bytes += '%';
                ++i;
                continue;
            }
            // A '%' needs two more characters: a "%4" at the end throws ValueError, as does a
            // non-hex character after the '%'.
            if (i + 2 >= in.size())
                throw ValueError("decode_value: incomplete escape");
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            if (hi < 0 || lo < 0)
                throw ValueError("decode_value: bad escape");
            bytes += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Plain ASCII needs no round trip through code page 949 (the common case by far).
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Non-ASCII bytes are read as UTF-8 and passed through cp949::representable; ASCII bytes map
    // one to one through Latin-1.
    QString out =
        ascii ? QString::fromLatin1(bytes) : cp949::representable(QString::fromUtf8(bytes));
    // Both markers begin with '&', so text without one skips the two replacements.
    if (out.contains(QLatin1Char('&'))) {
        out.replace(kSingleQuote, QStringLiteral("'"));
        out.replace(kDoubleQuote, QStringLiteral("\""));
    }
    return out;
}

QString scramble_keyed(const QString& text, quint32 start_key, quint32 mask, quint32 addend) {
    return scramble_bytes(cp949::encode(text), start_key, mask, addend);
}

QString scramble_fixed(const QString& text) {
    return scramble_keyed(text, build::kScrambleKey, build::kScrambleMask, build::kScrambleAdd);
}

// Reverses scramble_fixed. It reads the digits three at a time, XORs each value with bits 8 to 15
// of the key, and advances the key with the scrambled value exactly as the scramble did. A group
// that is not a number counts as 0, and a shorter last group is still read.
QString unscramble_fixed(const QString& digits) {
    if (digits.isEmpty())
        return {};
    quint32 key = build::kScrambleKey;
    QByteArray out;
    out.reserve(digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); i += 3) {
        bool ok = false;
        quint32 o = digits.mid(i, 3).toUInt(&ok);
        if (!ok)
            o = 0;
        out += static_cast<char>((o ^ ((key >> 8) & 0xFF)) & 0xFF);
        key = ((key + o) ^ build::kScrambleMask) + build::kScrambleAdd;
    }
    return cp949::decode(out);
}

// After trimming and removing dashes, true for eleven digits starting 010, or ten starting 011,
// 017, 018 or 019: "010-1234-5678" qualifies, "02-123-4567" does not.
bool is_mobile(const QString& text) {
    const QString d = strip_dash(text.trimmed());
    if (d.size() == 11)
        return d.startsWith(QLatin1String("010"));
    if (d.size() == 10)
        return d.startsWith(QLatin1String("011")) || d.startsWith(QLatin1String("017")) ||
               d.startsWith(QLatin1String("018")) || d.startsWith(QLatin1String("019"));
    return false;
}

// Inserts dashes by digit count once existing dashes are removed: "0212345678" gives
// "02-1234-5678", "01012345678" gives "010-1234-5678" and "12345678" gives "1234-5678". Counts not
// listed return the text as given, and 13 or more digits return its first 13 characters.
QString format_phone(const QString& text) {
    const QString d = strip_dash(text);
    const auto n = d.size();
    if (n == 0)
        return {};
    if (n >= 13)
        return text.left(13);
    // Cuts d into consecutive pieces of the given lengths and joins them with '-'.
    auto dash = [&d](std::initializer_list<qsizetype> parts) {
        QStringList out;
        qsizetype at = 0;
        for (qsizetype len : parts) {
            out << d.mid(at, len);
            at += len;
        }
        return out.join(QLatin1Char('-'));
    };
    if (!d.startsWith(QLatin1Char('0'))) {
        if (n == 4)
            return dash({3, 1});
        if (n == 8)
            return dash({4, 4});
        return text;
    }
    if (d.startsWith(QLatin1String("02"))) {
        switch (n) {
        case 3:
            return dash({2, 1});
        case 6:
            return dash({2, 3, 1});
        case 9:
            return dash({2, 3, 4});
        case 10:
            return dash({2, 4, 4});
        default:
            return text;
        }
    }
    switch (n) {
    case 4:
        return dash({3, 1});
    case 7:
        return dash({3, 3, 1});
    case 10:
        return dash({3, 3, 4});
    case 11:
        return dash({3, 4, 4});
    default:
        return text;
    }
}

QString strip_dash(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('-'));
    return out;
}

// Keeps every digit character in order and drops all others: "a1-b23" gives "123".
QString only_digits(const QString& text) {
    QString out;
    bool started = false;
    for (QChar c : text) {
        if (is_digit(c)) {
            started = true;
            out += c;
        } else if (!started) {
            continue;
        }
    }
    return out;
}

// Returns the ten digits when the check digit matches, else empty. The first eight digits are
// weighted 1,3,7,1,3,7,1,3; the ninth is multiplied by 5 and both digits of that product are
// added. The check digit is (10 - s % 10) % 10. For 123456789, s = 129, so "1234567891" passes.
QString check_business_number(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('-'));
    // Spaces and dashes are removed before the first ten characters are taken, so "123-45-67891"
    // still yields ten digits.
    const QString digits = only_digits(t.left(10)).trimmed();
    if (digits.size() != 10)
        return {};
    int d[10];
    for (int i = 0; i < 10; ++i)
        d[i] = digits[i].unicode() - '0';
    const int s = d[0] + 3 * d[1] + 7 * d[2] + d[3] + 3 * d[4] + 7 * d[5] + d[6] + 3 * d[7] +
                  (5 * d[8]) % 10 + (5 * d[8]) / 10;
    return d[9] == (10 - s % 10) % 10 ? digits : QString();
}

// Accepts a digit, '-' or the backspace character (code 8), so editing keys get through.
bool is_number_key(QChar key) {
    return is_digit(key) || key == QLatin1Char('-') || key == QChar(8);
}

// Groups an integer with a comma every three digits: for "1234567", commas go in at positions 4
// and then 1, giving "1,234,567"; "-1234" gives "-1,234". Empty text gives "0", and text that is
// not a whole number throws ValueError.
QString format_amount(const QString& text) {
    const QString t = text.trimmed();
    if (text.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    if (!ok)
        throw ValueError("format_amount: not an integer");
    // The magnitude is taken as quint64, so the most negative qint64 is still formatted.
    QString digits = QString::number(value < 0 ? -static_cast<quint64>(value) : value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// Expects eight characters, with the hour in the first two and the minutes at positions 3 and 4:
// "14:05:00" gives 오후 2:05, while hours 0 to 12 keep their value and take 오전. Any other length or
// a non-numeric hour gives empty.
QString ampm_time(const QString& time_text) {
    if (time_text.size() != 8)
        return {};
    bool ok = false;
    const int h = time_text.left(2).toInt(&ok);
    if (!ok)
        return {};
    const QString minutes = time_text.mid(3, 2);
    if (h < 13)
        return QStringLiteral("오전 %1:%2").arg(h).arg(minutes);
    return QStringLiteral("오후 %1:%2").arg(h - 12).arg(minutes);
}

// QDate::dayOfWeek runs from 1 for Monday to 7 for Sunday and is 0 for an invalid date, which
// returns empty.
QString weekday_name(const QDate& date) {
    static const char* const names[] = {"월요일", "화요일", "수요일", "목요일",
                                        "금요일", "토요일", "일요일"};
    const int dow = date.dayOfWeek();
    if (dow < 1 || dow > 7)
        return {};
    return QString::fromUtf8(names[dow - 1]);
}

namespace {
// A notification kind with its label and the sentence that follows a name; each sentence starts
// with a space for that reason, and several kinds share a label.
struct AlrimKind {
    const char* kind;
    const char* label;
    const char* sentence;
};
constexpr AlrimKind kAlrimKinds[] = {
    {"ooo_q", "1:1상담", " 고객님의 1:1상담 요청이 있습니다."},
    {"ooo_a", "1:1상담", " 고객님의 1:1상담 요청에 대한 답변을 하였습니다."},
    {"semoo_q", "세무상담", " 고객님의 세무상담 요청이 있습니다."},
    {"semoo_a", "세무상담", " 고객님의 세무상담 요청에 대한 답변을 하였습니다."},
    {"quotation_k", "견적상담", " 고객님의 기장서비스 신청이 있습니다."},
    {"quotation_s", "견적상담", " 고객님의 신고대행 신청이 있습니다."},
    {"trans_s", "업무요청", " 으로 부터 전달된 업무가 있습니다."},
    {"trans_e", "업무요청", " 으로 부터 전달된 업무를 처리하였습니다."},
};
// Linear search by exact kind text; an unknown kind gives nullptr, and both callers then return
// empty.
const AlrimKind* find_kind(const QString& kind) {
    for (const AlrimKind& k : kAlrimKinds)
        if (kind == QLatin1String(k.kind))
            return &k;
    return nullptr;
}
} // namespace

QString alrim_kind_label(const QString& kind) {
    const AlrimKind* k = find_kind(kind);
    return k ? QString::fromUtf8(k->label) : QString();
}

QString alrim_message(const QString& kind, const QString& name) {
    const AlrimKind* k = find_kind(kind);
    return k ? name + QString::fromUtf8(k->sentence) : QString();
}

// Reads key:value items separated by '|' and returns the value of the last item with that key.
// Only the part between the first and any second ':' is kept, so "t:12:30" gives "12". A later
// bare item equal to the key clears an earlier value.
QString event_value(const QString& event_text, const QString& key) {
    QString value;
    for (const QString& item : event_text.split(QLatin1Char('|'))) {
        const QStringList pieces = item.split(QLatin1Char(':'));
        if (pieces.size() >= 2 && pieces[0] == key)
            value = pieces[1];
        else if (pieces.size() == 1 && pieces[0] == key && !key.isEmpty())
            value.clear();
    }
    return value;
}

// Cuts from the first occurrence of start, or uses the whole text when start is empty or absent.
// Mode 1 returns the trimmed text up to the next end, or empty if there is none. Other modes
// return the rest from end onward, or the cut when end is missing. For "x[a]y" with "[" and "]",
// mode 1 gives "a" and mode 0 gives "]y".
QString text_between(const QString& text, const QString& start, const QString& end, int mode) {
    QString cut = text;
    const qsizetype s = start.isEmpty() ? -1 : text.indexOf(start);
    qsizetype after_start = 0;
    if (s >= 0) {
        cut = text.mid(s);
        after_start = start.size();
    }
    const qsizetype e = end.isEmpty() ? -1 : cut.indexOf(end, after_start);
    if (mode == 1)
        return e < 0 ? QString() : cut.mid(after_start, e - after_start).trimmed();
    return e < 0 ? cut : cut.mid(e);
}

// Trims first, then replaces without regard to case; an empty pattern leaves the text trimmed
// only.
QString replace_all(const QString& text, const QString& pattern, const QString& replacement) {
    QString out = text.trimmed();
    if (!pattern.isEmpty())
        out.replace(pattern, replacement, Qt::CaseInsensitive);
    return out;
}

// A file that cannot be opened gives empty text, the same as an empty file.
QString read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return cp949::decode(f.readAll());
}

// Line breaks are normalised to '\n' and the text is split, dropping one trailing empty line, so
// "a\nb\n" becomes two lines, each written as code page 949 with CRLF. A file that cannot be
// opened is left as it was, without notice.
void write_file(const QString& path, const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normal.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp949::encode(line) + "\r\n";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Backslash separators become '/', and every missing folder along the path is created.
void make_folders(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.isEmpty())
        QDir().mkpath(p);
}

// Polls until no writer holds the file, processing events on each pass. A missing file gives 0.
// Once a non-blocking exclusive flock succeeds, the size comes from lseek and the lock is dropped.
// With give_up, the first failed attempt returns -1; otherwise it retries every 20 ms with no
// limit.
qint64 wait_file_size(const QString& path, bool give_up) {
    const QByteArray native = QFile::encodeName(path);
    for (;;) {
        QCoreApplication::processEvents();
        if (!QFileInfo::exists(path))
            return 0;
        // A writer still holding the file keeps an exclusive lock on it.
        const int fd = ::open(native.constData(), O_RDWR);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                const qint64 size = ::lseek(fd, 0, SEEK_END);
                ::flock(fd, LOCK_UN);
                ::close(fd);
                return size;
            }
            ::close(fd);
        }
        if (give_up)
            return -1;
        QThread::msleep(20);
    }
}

QString desktop_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString excel_version() {
    // Spreadsheets are read by our own layer in place of Excel; it answers as the newest
    // Excel while its reader library is there.
    const char* reader = freexl_version();
    return reader && *reader ? QStringLiteral("16.0") : QString();
}

} // namespace darvell
