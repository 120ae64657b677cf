/*
 * Maps registry-style calls onto profile files in one folder: file_of picks the file of a hive,
 * section_of turns a key path into a section name and entry_of turns a value name into an entry
 * name. Each call builds a fresh ProfileFile, so nothing is cached between calls. Writes and key
 * creation make the folder first; reads and removals do not.
 */
#include "platform/registry_store.h"

#include <QDir>
#include <QStandardPaths>

namespace darvell {

RegistryStore::RegistryStore(QString folder) : folder_(std::move(folder)) {
    if (!folder_.endsWith(QLatin1Char('/')))
        folder_ += QLatin1Char('/');
}

RegistryStore RegistryStore::for_current_user() {
    // A non-empty DARVELL_REGISTRY_DIR wins; an empty one counts as unset.
    const QString override_dir = qEnvironmentVariable("DARVELL_REGISTRY_DIR");
    if (!override_dir.isEmpty())
        return RegistryStore(override_dir);
    return RegistryStore(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/darvell"));
}

ProfileFile RegistryStore::file_of(Hive hive) const {
    return ProfileFile(folder_ + (hive == Hive::CurrentUser ? QStringLiteral("hkcu.reg.ini")
                                                            : QStringLiteral("hklm.reg.ini")));
}

// Gives '\' separators with no leading or trailing ones, so "/a/b/" and "a\b" both become section
// "a\b".
QString RegistryStore::section_of(const QString& key) {
    QString s = key;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    return s;
}

QString RegistryStore::entry_of(const QString& name) {
    // An empty value name is stored as the entry "@".
    return name.isEmpty() ? QStringLiteral("@") : name;
}

bool RegistryStore::key_exists(Hive hive, const QString& key) const {
    return file_of(hive).sections().contains(section_of(key), Qt::CaseInsensitive);
}

QString RegistryStore::read(Hive hive, const QString& key, const QString& name, bool* found) const {
    const ProfileFile f = file_of(hive);
    // Checked first so that a value stored as empty text and a missing value can be told apart
    // through found.
    const bool exists = f.has_key(section_of(key), entry_of(name));
    if (found)
        *found = exists;
    return exists ? f.read_string(section_of(key), entry_of(name)) : QString();
}

bool RegistryStore::write(Hive hive, const QString& key, const QString& name,
                          const QString& value) {
    // The folder may not exist before the first write, and the profile file is written inside it.
    QDir().mkpath(folder_);
    ProfileFile f = file_of(hive);
    return f.write_string(section_of(key), entry_of(name), value);
}

bool RegistryStore::create_key(Hive hive, const QString& key) {
    if (key_exists(hive, key))
        return true;
    QDir().mkpath(folder_);
    ProfileFile f = file_of(hive);
    // A key without values is a section holding only its marker entry.
    return f.write_string(section_of(key), QStringLiteral("@@key"), QStringLiteral("1"));
}

bool RegistryStore::remove_value(Hive hive, const QString& key, const QString& name) {
    ProfileFile f = file_of(hive);
    return f.remove_key(section_of(key), entry_of(name));
}

} // namespace darvell
