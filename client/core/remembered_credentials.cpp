/*
 * Stores the login fields under one per-user registry key, sealing the password with the data
 * protection service on save and unsealing it on restore.
 */
#include "client/core/remembered_credentials.h"

namespace darvell {

namespace {
constexpr auto kHive = RegistryStore::Hive::CurrentUser;
QString key() {
    return QString::fromUtf8(RememberedCredentials::kKey);
}
} // namespace

QString RememberedCredentials::read(const char* name) const {
    return registry_.read(kHive, key(), QString::fromLatin1(name));
}

void RememberedCredentials::write(const char* name, const QString& value) {
    registry_.write(kHive, key(), QString::fromLatin1(name), value);
}

RememberedCredentials::Values RememberedCredentials::restore() const {
    Values v;
    v.tel = read("tel");
    v.id = read("id");
    const QString sealed = read("pw");
    // An empty stored value and one that fails to unprotect both give an empty password.
    v.pw = sealed.isEmpty() ? QString() : protection_.unprotect(sealed).value_or(QString());
    // Only the exact text "1" turns autologin on.
    v.autologin = read("autologin") == QLatin1String("1");
    return v;
}

void RememberedCredentials::save(bool remember, bool auto_login, const QString& tel,
                                 const QString& id, const QString& pw) {
    if (remember) {
        write("tel", tel);
        write("id", id);
        // An empty password is stored empty rather than sealed.
        write("pw", pw.isEmpty() ? QString() : protection_.protect(pw));
    } else {
        write("tel", QString());
        write("id", QString());
        write("pw", QString());
        write("autologin", QStringLiteral("0"));
    }
    write("autologin", auto_login ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace darvell
