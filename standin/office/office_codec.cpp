/*
 * Converts between the client's wire formats and plain text: parse_param_body reads the form body,
 * unwraps its JSON list and runs every value through decode_request_value, while
 * encode_answer_value prepares text for answers. scramble and unscramble are inverse running-key
 * ciphers that turn each byte into three decimal digits; the fixed variants use the build's
 * constants, and cercode_time reuses unscramble with a key taken from the code itself. sha512_hex
 * hashes through OpenSSL. No function keeps state between calls.
 */
#include "standin/office/office_codec.h"

#include "build_settings.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace darvell::standin {
namespace {

// Returns -1 for anything that is not a hex digit, which url_decode treats as a broken escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Searching resumes after the inserted text, so a replacement that itself contains `from` is not
// replaced again.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t pos = s.find(from); pos != std::string::npos;
         pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

// Letters, digits and these ten marks pass through encode_answer_value unchanged; every other
// byte, including each UTF-8 byte of a multi-byte character, becomes %xx.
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

} // namespace

// Linear scan: with duplicate names the first wins, and a missing name looks the same as an empty
// value.
std::string param(const Params& params, const std::string& name) {
    for (const auto& [n, v] : params)
        if (n == name)
            return v;
    return {};
}

bool url_decode(const std::string& in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // A '%' needs two characters after it; "ab%4" fails here rather than reading past the
            // end.
            if (i + 2 >= in.size())
                return false;
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            // Example: "%41" gives hi 4 and lo 1, so 4*16+1 = 65, the byte 'A'.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

bool decode_request_value(const std::string& in, std::string& out) {
    if (!url_decode(in, out))
        return false;
    // These replacements act on the already decoded text; for instance "%252B" decodes to "%2B",
    // which the third replacement then turns into "+".
    replace_all(out, "&singile", "'");
    replace_all(out, "&double", "\"");
    replace_all(out, "%2B", "+");
    return true;
}

std::string encode_answer_value(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Reserves an estimate of 1.5 times the input; longer output simply grows the string.
    out.reserve(text.size() + text.size() / 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (url_safe(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High nibble first, then the low one: byte 0xEA becomes "%ea".
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

bool parse_param_body(const std::string& body, Params& out) {
    out.clear();
    static const std::string prefix = "param=";
    if (body.compare(0, prefix.size(), prefix) != 0)
        return false;
    // Parsing with exceptions off yields a discarded value on bad JSON instead of throwing.
    const auto doc = nlohmann::ordered_json::parse(body.begin() + static_cast<long>(prefix.size()),
                                                   body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("param"))
        return false;
    const auto& list = doc["param"];
    if (!list.is_array() || list.empty() || !list[0].is_object())
        return false;
    // Only the first object of the "param" array is read; ordered_json keeps its keys in the order
    // sent, and Params preserves that order.
    for (auto it = list[0].begin(); it != list[0].end(); ++it) {
        if (!it.value().is_string())
            return false;
        std::string value;
        if (!decode_request_value(it.value().get<std::string>(), value))
            return false;
        out.emplace_back(it.key(), std::move(value));
    }
    return true;
}

std::string scramble(const std::string& bytes, unsigned key, unsigned mask, unsigned addend) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        // Example with key 0x0123: (0x0123>>8)&0xFF is 1, so 'A' (65) XOR 1 gives 64, written
        // "064". The key then advances by the output byte o, not the input byte, which lets
        // unscramble advance it identically.
        const unsigned o = (static_cast<unsigned char>(ch) ^ ((key >> 8) & 0xFF)) & 0xFF;
        key = ((key + o) ^ mask) + addend;
        out += static_cast<char>('0' + o / 100);
        out += static_cast<char>('0' + (o / 10) % 10);
        out += static_cast<char>('0' + o % 10);
    }
    return out;
}

std::string unscramble(const std::string& digits, unsigned key, unsigned mask, unsigned addend) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); i += 3) {
        unsigned o = 0;
        bool ok = true;
        // A trailing group shorter than three digits is still read, as a shorter number.
        for (std::size_t j = i; j < i + 3 && j < digits.size(); ++j) {
            if (digits[j] < '0' || digits[j] > '9')
                ok = false;
            else
                o = o * 10 + static_cast<unsigned>(digits[j] - '0');
        }
        // A group containing a non-digit counts as 0, and the 0xFF mask wraps values such as 300
        // to 44, so any digit string unscrambles without an error.
        if (!ok)
            o = 0;
        o &= 0xFF;
        out += static_cast<char>(o ^ ((key >> 8) & 0xFF));
        key = ((key + o) ^ mask) + addend;
    }
    return out;
}

std::string unscramble_fixed(const std::string& digits) {
    return unscramble(digits, build::kScrambleKey, build::kScrambleMask, build::kScrambleAdd);
}

std::string scramble_fixed(const std::string& bytes) {
    return scramble(bytes, build::kScrambleKey, build::kScrambleMask, build::kScrambleAdd);
}

QDateTime cercode_time(const std::string& cercode) {
    if (cercode.size() != 48)
        return {};
    for (char c : cercode)
        if (c < '0' || c > '9')
            return {};
    // The first six digits give three two-digit numbers used as key, mask and addend; the
    // remaining 42 digits unscramble to 14 characters, the length of "yyyyMMddHHmmss".
    const unsigned r1 = static_cast<unsigned>(std::stoi(cercode.substr(0, 2)));
    const unsigned r2 = static_cast<unsigned>(std::stoi(cercode.substr(2, 2)));
    const unsigned r3 = static_cast<unsigned>(std::stoi(cercode.substr(4, 2)));
    if (r1 > 98 || r2 > 98 || r3 > 98)
        return {};
    const std::string stamp = unscramble(cercode.substr(6), r1, r2, r3);
    return QDateTime::fromString(
        QString::fromLatin1(stamp.data(), static_cast<qsizetype>(stamp.size())),
        QStringLiteral("yyyyMMddHHmmss"));
}

bool cercode_ok(const std::string& cercode, const QDateTime& now, int tolerance_secs) {
    const QDateTime t = cercode_time(cercode);
    // secsTo is signed, so taking its absolute value accepts codes up to tolerance_secs before or
    // after now.
    return t.isValid() && std::llabs(t.secsTo(now)) <= tolerance_secs;
}

std::string sha512_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // SHA-512 yields 64 bytes, hence 128 hex digits below.
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha512(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

} // namespace darvell::standin
