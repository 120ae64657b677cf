#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace darvell {

// An INI profile file with the usual profile rules: sections and keys match without
// regard to letter case, values are trimmed and lose one pair of surrounding quotes,
// values read are cut to 1023 bytes, a missing file or entry gives the default.
// Text is code page 949. Writing keeps every other byte of the file as it was and
// replaces the file atomically. The file is opened for each call.
class ProfileFile {
public:
    static constexpr int kValueBufferSize = 1024;

    explicit ProfileFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    QString read_string(const QString& section, const QString& key,
                        const QString& fallback = {}) const;
    int read_int(const QString& section, const QString& key, int fallback) const;
    bool has_key(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    bool write_string(const QString& section, const QString& key, const QString& value);
    bool remove_key(const QString& section, const QString& key);
    bool remove_section(const QString& section);

private:
    QString path_;
};

} // namespace darvell
