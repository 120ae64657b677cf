/*
 * Reads and writes one setting at a time through the profile file. Each value is scrambled into
 * digits and stored in the section named after the setting, under the entry held in kEntry. For
 * the protected names the value also goes through the data protection: it is protected before
 * scrambling on write and unprotected after unscrambling on read.
 */
#include "client/core/settings.h"

#include "client/core/cfunction.h"

namespace darvell {
namespace {

const QString kEntry = QStringLiteral("String");

// True when every character is an ASCII digit; read_setting rejects empty text before calling
// this.
bool only_digit_groups(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool Settings::is_protected_setting(const QString& name) {
    return name == QLatin1String("pw") || name == QLatin1String("upluspass") ||
           name == QLatin1String("sha512");
}

QString Settings::read_setting(const QString& name) const {
    const QString stored = file_.read_string(name, kEntry).trimmed();
    // A damaged entry (not the digit groups we write) reads as empty.
    if (stored.isEmpty() || !only_digit_groups(stored))
        return {};
    const QString value = unscramble_fixed(stored);
    if (!is_protected_setting(name))
        return value;
    // A protected value that fails to unprotect reads as empty, the same as a missing entry.
    return protection_.unprotect(value).value_or(QString());
}

void Settings::write_setting(const QString& name, const QString& value) {
    QString text = value;
    // An empty protected value is stored scrambled but not protected, and it reads back empty.
    if (is_protected_setting(name) && !value.isEmpty())
        text = protection_.protect(value);
    ProfileFile file = file_;
    file.write_string(name, kEntry, scramble_fixed(text).trimmed());
}

} // namespace darvell
