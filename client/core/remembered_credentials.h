#pragma once
#include "platform/data_protection.h"
#include "platform/registry_store.h"

namespace darvell {

// The login remembered in the registry store: tel, id, the protected pw and autologin.
class RememberedCredentials {
public:
    static constexpr const char* kKey = "\\SOFTWARE\\(주)Maroven\\darvell";

    struct Values {
        QString tel, id, pw;
        bool autologin = false;
    };

    RememberedCredentials(RegistryStore& registry, DataProtection& protection)
        : registry_(registry), protection_(protection) {}

    Values restore() const;
    // Written after a successful login: empty values and autologin "0" unless `remember`;
    // then autologin follows `auto_login`.
    void save(bool remember, bool auto_login, const QString& tel, const QString& id,
              const QString& pw);

private:
    QString read(const char* name) const;
    void write(const char* name, const QString& value);

    RegistryStore& registry_;
    DataProtection& protection_;
};

} // namespace darvell
