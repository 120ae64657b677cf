#pragma once
// Shared helper functions of the client: value encoding, scramblers, phone and
// business numbers, texts and a few file and system lookups.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <stdexcept>

namespace darvell {

// Raised by decode_value and format_amount; callers catch and log it.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Request values and answer cells.
QString encode_value(const QString& text);
QString decode_value(const QString& text);

// Scramblers. Output is three decimal digits per scrambled byte.
QString scramble_keyed(const QString& text, quint32 start_key, quint32 mask, quint32 addend);
QString scramble_fixed(const QString& text);
QString unscramble_fixed(const QString& digits);

// Phone numbers and business numbers.
bool is_mobile(const QString& text);
QString format_phone(const QString& text);
QString strip_dash(const QString& text);
QString only_digits(const QString& text);
QString check_business_number(const QString& text);
bool is_number_key(QChar key);

// Texts.
QString format_amount(const QString& text);
QString ampm_time(const QString& time_text);
QString weekday_name(const QDate& date);
QString alrim_kind_label(const QString& kind);
QString alrim_message(const QString& kind, const QString& name);
QString event_value(const QString& event_text, const QString& key);
QString text_between(const QString& text, const QString& start, const QString& end, int mode);
QString replace_all(const QString& text, const QString& pattern, const QString& replacement);

// Files. Texts are code page 949 on disk.
QString read_file(const QString& path);
void write_file(const QString& path, const QString& text);
void make_folders(const QString& path);
// Size once the file can be opened for writing; 0 if missing; -1 if locked and `give_up`.
qint64 wait_file_size(const QString& path, bool give_up);

// System lookups.
QString desktop_folder();
QString excel_version();

} // namespace darvell
