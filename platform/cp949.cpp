/*
 * Converts between Qt text and code page 949 bytes through iconv, keeping one Converter per thread
 * for each direction and a rule for each direction that says what to emit for input iconv cannot
 * convert. Pure ASCII takes a Latin-1 shortcut and never opens iconv. representable and byte_count
 * are both built on encode.
 */
#include "platform/cp949.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace darvell::cp949 {
namespace {

// One conversion descriptor per thread and direction; iconv_t is not thread safe.
class Converter {
public:
    // Throws when iconv lacks either encoding. The instances are block-scope thread_local, so a
    // construction that throws is tried again on that thread's next call.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv: code page 949 is not available");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on a sequence the target cannot hold, `on_bad` decides what to emit
    // and how many input bytes to skip.
    template <typename OnBad> QByteArray run(const QByteArray& in, OnBad on_bad) {
        // Resets the shift state so nothing left from a previous call carries into this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        QByteArray out;
        // The starting size is twice the input plus 16 bytes. It doubles on E2BIG, and `used`
        // restores dst because resize may move the buffer.
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.constData());
        size_t src_left = static_cast<size_t>(in.size());
        char* dst = out.data();
        size_t dst_left = static_cast<size_t>(out.size());
        while (src_left > 0) {
            // Any result other than -1 means all input was consumed, so the loop ends.
            if (iconv(cd_, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dst_left = static_cast<size_t>(out.size() - used);
                continue;
            }
            // EILSEQ or EINVAL: substitute and skip the offending input.
            const QByteArray replacement = on_bad.replacement;
            // The skip is counted from the byte iconv stopped at, before any output is written.
            size_t skip = on_bad.skip(reinterpret_cast<const unsigned char*>(src), src_left);
            if (dst_left < static_cast<size_t>(replacement.size()) + 1) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2 + replacement.size());
                dst = out.data() + used;
                dst_left = static_cast<size_t>(out.size() - used);
            }
            memcpy(dst, replacement.constData(), static_cast<size_t>(replacement.size()));
            dst += replacement.size();
            dst_left -= static_cast<size_t>(replacement.size());
            src += skip;
            src_left -= skip;
            // Resets the state again so conversion restarts cleanly after the skipped bytes.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        // Trims the buffer to the bytes actually written.
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t cd_;
};

struct SkipUtf8Char {
    QByteArray replacement = QByteArrayLiteral("?");
    // Skips a lead byte and up to three following 10xxxxxx bytes, so one bad character becomes one
    // '?'. For example, E4 B8 AD gives 3.
    size_t skip(const unsigned char* p, size_t left) const {
        size_t n = 1;
        while (n < left && n < 4 && (p[n] & 0xC0) == 0x80)
            ++n;
        return n;
    }
};

struct SkipCp949Char {
    QByteArray replacement = QByteArrayLiteral("\xEF\xBF\xBD");
    size_t skip(const unsigned char* p, size_t left) const {
        // A lead byte in 0x81..0xFE with at least one byte after it skips the whole pair.
        // Otherwise only one byte is skipped.
        return (p[0] >= 0x81 && p[0] <= 0xFE && left >= 2) ? 2 : 1;
    }
};

bool is_ascii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool is_ascii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

// For characters below 0x80, Latin-1 bytes equal ASCII, so iconv is not needed.
QByteArray encode(const QString& text) {
    if (is_ascii(text))
        return text.toLatin1();
    thread_local Converter to_cp949("CP949", "UTF-8");
    return to_cp949.run(text.toUtf8(), SkipUtf8Char{});
}

QString decode(const QByteArray& bytes) {
    if (is_ascii(bytes))
        return QString::fromLatin1(bytes);
    thread_local Converter from_cp949("UTF-8", "CP949");
    return QString::fromUtf8(from_cp949.run(bytes, SkipCp949Char{}));
}

QString representable(const QString& text) {
    if (is_ascii(text))
        return text;
    // Characters the code page lacks come back as '?', because that is what encode put in their
    // place.
    return decode(encode(text));
}

qsizetype byte_count(const QString& text) {
    // Counts bytes after substitution, so each character the code page lacks counts as one byte,
    // for its '?'.
    return encode(text).size();
}

} // namespace darvell::cp949
