#pragma once
#include "platform/profile_file.h"

#include <QString>

namespace darvell {

// Registry values kept in profile files: one file per hive, one section per key path.
// The folder is $XDG_CONFIG_HOME/darvell/ unless DARVELL_REGISTRY_DIR names another.
class RegistryStore {
public:
    enum class Hive { CurrentUser, LocalMachine };

    explicit RegistryStore(QString folder);
    static RegistryStore for_current_user();

    bool key_exists(Hive hive, const QString& key) const;
    // Empty text when the value is missing; `found` tells the difference.
    QString read(Hive hive, const QString& key, const QString& name, bool* found = nullptr) const;
    bool write(Hive hive, const QString& key, const QString& name, const QString& value);
    bool create_key(Hive hive, const QString& key);
    bool remove_value(Hive hive, const QString& key, const QString& name);

    const QString& folder() const { return folder_; }

private:
    ProfileFile file_of(Hive hive) const;
    static QString section_of(const QString& key);
    static QString entry_of(const QString& name);

    QString folder_;
};

} // namespace darvell
