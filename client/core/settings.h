#pragma once
#include "platform/data_protection.h"
#include "platform/profile_file.h"

#include <QString>

namespace darvell {

// The client's settings store: an INI file named after the executable, one section per
// setting holding one entry "String" with the scrambled value. Passwords (`pw`,
// `upluspass`) are also protected with the user's data protection.
class Settings {
public:
    Settings(QString ini_path, DataProtection& protection)
        : file_(std::move(ini_path)), protection_(protection) {}

    QString read_setting(const QString& name) const;
    void write_setting(const QString& name, const QString& value);

    static bool is_protected_setting(const QString& name);
    const QString& path() const { return file_.path(); }

private:
    ProfileFile file_;
    DataProtection& protection_;
};

} // namespace darvell
