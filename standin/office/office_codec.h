#pragma once
#include <QDateTime>
#include <string>
#include <utility>
#include <vector>

namespace darvell::standin {

// Request parameters in the order the client sent them, values decoded.
using Params = std::vector<std::pair<std::string, std::string>>;

// Value of the first parameter called `name`, or empty.
std::string param(const Params& params, const std::string& name);

// "%XX" and "+" decoding of one value; false on a broken escape.
bool url_decode(const std::string& in, std::string& out);
// A request value as the user typed it: URL-decoded, then the quote markers
// ("&singile", "&double") and the escaped plus sign ("%2B") restored.
bool decode_request_value(const std::string& in, std::string& out);
// An answer value: UTF-8 bytes URL-encoded (blank as "+", lower-case hex), which the
// client's value decoding turns back into the same text.
std::string encode_answer_value(const std::string& text);

// Reads `param=` + {"param":[{...}]} (the raw form body). False when it is not that.
bool parse_param_body(const std::string& body, Params& out);

// The running-key scrambler and its inverse over bytes.
std::string scramble(const std::string& bytes, unsigned key, unsigned mask, unsigned addend);
std::string unscramble(const std::string& digits, unsigned key, unsigned mask, unsigned addend);
// With the fixed constants the client uses for stored and sent passwords.
std::string unscramble_fixed(const std::string& digits);
std::string scramble_fixed(const std::string& bytes);

// Decodes a request code to the client's local time; invalid when it cannot be read.
QDateTime cercode_time(const std::string& cercode);
// True when the code's time lies within `tolerance_secs` of `now`.
bool cercode_ok(const std::string& cercode, const QDateTime& now, int tolerance_secs);

// SHA-512 of the bytes as 128 lower-case hex digits.
std::string sha512_hex(const std::string& bytes);

} // namespace darvell::standin
