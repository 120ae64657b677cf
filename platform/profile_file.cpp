/*
 * Reads and edits an INI-style profile whose bytes are in code page 949. Each call reads the whole
 * file again. Edits rewrite it through QSaveFile, so the file changes only if commit succeeds.
 * Lines keep their own line ends, so untouched lines are written back byte for byte. Section and
 * key names are decoded and compared ignoring case, with surrounding spaces removed. Values read
 * are unquoted and cut to the value buffer size.
 */
#include "platform/profile_file.h"

#include "platform/cp949.h"

#include <QFile>
#include <QSaveFile>
#include <optional>
#include <vector>

namespace darvell {
namespace {

struct Line {
    QByteArray raw; // without its line end
    QByteArray end; // "\r\n", "\n" or empty for the last line
};

// A '\r' is removed only when it comes right before '\n'. A final line without a newline gets an
// empty end, and empty data gives no lines. For example, "a\r\nb" gives {"a","\r\n"} and {"b",""}.
std::vector<Line> split_lines(const QByteArray& data) {
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({data.mid(start), {}});
            break;
        }
        qsizetype content_end = (nl > start && data[nl - 1] == '\r') ? nl - 1 : nl;
        lines.push_back(
            {data.mid(start, content_end - start), data.mid(content_end, nl + 1 - content_end)});
        start = nl + 1;
    }
    return lines;
}

QByteArray trimmed(const QByteArray& b) {
    return b.trimmed();
}

// A header is a trimmed line starting with '[' that contains a ']'. Text after ']' is ignored and
// the name is trimmed, so "[ Main ] ;x" gives "Main".
std::optional<QByteArray> section_name(const QByteArray& raw) {
    QByteArray t = trimmed(raw);
    if (!t.startsWith('['))
        return std::nullopt;
    qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimmed(t.mid(1, close - 1));
}

// Only `b` is trimmed here; names from the file were already trimmed by split_entry or
// section_name.
bool same_name(const QByteArray& a, const QString& b) {
    return cp949::decode(a).compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Blank lines count as comments, so they are never taken as entries.
bool is_comment(const QByteArray& raw) {
    QByteArray t = trimmed(raw);
    return t.isEmpty() || t.startsWith(';');
}

// Splits "key=value"; false for lines without '='.
bool split_entry(const QByteArray& raw, QByteArray& key, QByteArray& value) {
    qsizetype eq = raw.indexOf('=');
    if (eq < 0)
        return false;
    key = trimmed(raw.left(eq));
    value = trimmed(raw.mid(eq + 1));
    return true;
}

// Removes one pair of quotes only when both ends carry the same kind. Then it cuts the value to
// one byte less than ProfileFile::kValueBufferSize.
QByteArray unquote_and_cut(QByteArray value) {
    if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                              (value.startsWith('\'') && value.endsWith('\''))))
        value = value.mid(1, value.size() - 2);
    if (value.size() > ProfileFile::kValueBufferSize - 1) {
        value.truncate(ProfileFile::kValueBufferSize - 1);
        // Do not leave half of a double-byte character at the end.
        qsizetype i = 0;
        // Walks from the start, pairing each lead byte in 0x81..0xFE with the byte after it. If
        // the cut leaves a lead byte last, that byte is dropped as well.
        while (i < value.size()) {
            unsigned char c = static_cast<unsigned char>(value[i]);
            if (c >= 0x81 && c <= 0xFE) {
                if (i + 1 >= value.size()) {
                    value.truncate(i);
                    break;
                }
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return value;
}

// A missing or unreadable file reads as empty. Reads then return their fallbacks, and writes
// create the file.
QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool save_all(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    return f.commit();
}

// Index range [begin, end) of the lines of a section, begin being its header; nullopt if absent.
std::optional<std::pair<size_t, size_t>> find_section(const std::vector<Line>& lines,
                                                      const QString& section) {
    // The first matching header wins, and its section runs to the next header or to the end of the
    // file. Later sections of the same name are ignored by every caller.
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = section_name(lines[i].raw);
        if (name && same_name(*name, section)) {
            size_t j = i + 1;
            while (j < lines.size() && !section_name(lines[j].raw))
                ++j;
            return std::make_pair(i, j);
        }
    }
    return std::nullopt;
}

QByteArray join(const std::vector<Line>& lines) {
    QByteArray out;
    for (const Line& l : lines)
        out += l.raw + l.end;
    return out;
}

} // namespace

// Returns the first matching key of the first matching section. Lines without '=' are skipped.
QString ProfileFile::read_string(const QString& section, const QString& key,
                                 const QString& fallback) const {
    const auto lines = split_lines(read_all(path_));
    auto range = find_section(lines, section);
    if (!range)
        return fallback;
    for (size_t i = range->first + 1; i < range->second; ++i) {
        QByteArray k, v;
        if (is_comment(lines[i].raw) || !split_entry(lines[i].raw, k, v))
            continue;
        if (same_name(k, key))
            return cp949::decode(unquote_and_cut(v));
    }
    return fallback;
}

// A missing or empty value gives the fallback, while a value with no leading digit gives 0. Text
// after the digits is ignored, so "12abc" gives 12. The size is capped at 0x7fffffff, so
// "-99999999999" gives -2147483647.
int ProfileFile::read_int(const QString& section, const QString& key, int fallback) const {
    const QString text = read_string(section, key, QString());
    if (text.isEmpty())
        return fallback;
    // Leading digits with an optional sign, like the profile API.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    bool any = false;
    // Only ASCII digits count; isDigit alone would also accept digits from other scripts.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > 0x7fffffffLL)
            value = 0x7fffffffLL;
        any = true;
        ++i;
    }
    if (!any)
        return 0;
    return static_cast<int>(negative ? -value : value);
}

bool ProfileFile::has_key(const QString& section, const QString& key) const {
    // Passes a marker as the fallback to tell a missing key from a present one, so an empty value
    // still counts as present.
    const QString marker = QStringLiteral("\x01missing\x01");
    return read_string(section, key, marker) != marker;
}

// Lists every header in file order, duplicates included.
QStringList ProfileFile::sections() const {
    QStringList out;
    for (const Line& l : split_lines(read_all(path_)))
        if (auto name = section_name(l.raw))
            out << cp949::decode(*name);
    return out;
}

// Lists only the keys of the first matching section, in file order.
QStringList ProfileFile::keys(const QString& section) const {
    const auto lines = split_lines(read_all(path_));
    QStringList out;
    auto range = find_section(lines, section);
    if (!range)
        return out;
    for (size_t i = range->first + 1; i < range->second; ++i) {
        QByteArray k, v;
        if (!is_comment(lines[i].raw) && split_entry(lines[i].raw, k, v))
            out << cp949::decode(k);
    }
    return out;
}

// The value is encoded as given, with no trimming or quoting. A missing section is added at the
// end with CRLF lines. The old last line first gets a CRLF so the header does not join onto it.
bool ProfileFile::write_string(const QString& section, const QString& key, const QString& value) {
    auto lines = split_lines(read_all(path_));
    const QByteArray entry = cp949::encode(key.trimmed()) + '=' + cp949::encode(value);
    auto range = find_section(lines, section);
    if (!range) {
        if (!lines.empty() && lines.back().end.isEmpty())
            lines.back().end = "\r\n";
        lines.push_back({'[' + cp949::encode(section.trimmed()) + ']', "\r\n"});
        lines.push_back({entry, "\r\n"});
        return save_all(path_, join(lines));
    }
    for (size_t i = range->first + 1; i < range->second; ++i) {
        QByteArray k, v;
        // Only the first matching key is replaced. Its line keeps its original line end.
        if (!is_comment(lines[i].raw) && split_entry(lines[i].raw, k, v) && same_name(k, key)) {
            lines[i].raw = entry;
            return save_all(path_, join(lines));
        }
    }
    // Append after the last non-blank line of the section.
    size_t at = range->second;
    // Inserts after the section's last non-blank line, so blank lines before the next header stay
    // in place. If the section holds only blank lines, the entry goes right after the header.
    while (at > range->first + 1 && trimmed(lines[at - 1].raw).isEmpty())
        --at;
    // The line before the insertion point may be the file's last line with no end; it gets a CRLF
    // so the entries stay separate.
    if (lines[at - 1].end.isEmpty())
        lines[at - 1].end = "\r\n";
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{entry, "\r\n"});
    return save_all(path_, join(lines));
}

// A missing section or key counts as success, and nothing is written. Only the first matching line
// is removed.
bool ProfileFile::remove_key(const QString& section, const QString& key) {
    auto lines = split_lines(read_all(path_));
    auto range = find_section(lines, section);
    if (!range)
        return true;
    for (size_t i = range->first + 1; i < range->second; ++i) {
        QByteArray k, v;
        if (!is_comment(lines[i].raw) && split_entry(lines[i].raw, k, v) && same_name(k, key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return save_all(path_, join(lines));
        }
    }
    return true;
}

// Removes the header and every line up to the next header, comments and blank lines included. Only
// the first matching section is removed.
bool ProfileFile::remove_section(const QString& section) {
    auto lines = split_lines(read_all(path_));
    auto range = find_section(lines, section);
    if (!range)
        return true;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                lines.begin() + static_cast<std::ptrdiff_t>(range->second));
    return save_all(path_, join(lines));
}

} // namespace darvell
