/*
 * Puts the main window's settings in order at creation, at each show and at the first show. It
 * also supplies configuration values whose defaults are written in the code. Every value is read
 * through Settings, so an empty or damaged entry counts as missing. Only the apply methods and
 * normalize_carrier write anything.
 */
#include "client/core/startup_settings.h"

#include "client/core/settings.h"
#include "platform/registry_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>

namespace darvell {
namespace {

QString s(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

// An empty read yields the fallback text, whether the entry is absent or damaged.
QString StartupSettings::value_or(const char* name, const char* fallback) const {
    const QString v = settings_.read_setting(s(name));
    return v.isEmpty() ? QString::fromUtf8(fallback) : v;
}

QString StartupSettings::carrier_default_password() const {
    return value_or("carrier_default_password", "hvrtkan4!");
}

QString StartupSettings::sha512_fallback() const {
    // Without a configured value: the digest of the carrier's factory password.
    const QString configured = settings_.read_setting(s("sha512_fallback"));
    if (!configured.isEmpty())
        return configured;
    // This is the lowercase hexadecimal SHA-512 digest of the UTF-8 bytes of the carrier default
    // password, 128 characters long.
    return QString::fromLatin1(
        QCryptographicHash::hash(carrier_default_password().toUtf8(), QCryptographicHash::Sha512)
            .toHex());
}

QString StartupSettings::remote_support_url() const {
    return value_or("remote_support_url", "https://remote.darvell.example/");
}

QString StartupSettings::advert_url() const {
    return value_or("advert_url", "https://www.darvell.example/");
}

QString StartupSettings::apply_creation_defaults() {
    // upluspass is a protected setting, so the default is stored through the data protection. A
    // value that is already stored is returned unchanged.
    QString pass = settings_.read_setting(s("upluspass"));
    if (pass.isEmpty()) {
        pass = carrier_default_password();
        settings_.write_setting(s("upluspass"), pass);
    }
    return pass;
}

bool StartupSettings::normalize_carrier() {
    const QString u_sk = settings_.read_setting(s("u_sk"));
    // Only empty and "0" read as false. "0" stays "0", an absent entry becomes "0", and "2" or
    // "abc" becomes "1". The entry is rewritten on every call.
    const bool sk = !u_sk.isEmpty() && u_sk != QLatin1String("0");
    settings_.write_setting(s("u_sk"), sk ? s("1") : s("0"));
    return sk;
}

void StartupSettings::apply_show_defaults(const QString& carrier_password) {
    // Each default is written only when the setting reads empty, so values the user chose survive
    // every show.
    if (settings_.read_setting(s("chk_busy")).isEmpty())
        settings_.write_setting(s("chk_busy"), s("chk"));
    if (settings_.read_setting(s("upluspass")).isEmpty())
        settings_.write_setting(s("upluspass"), carrier_password);
}

void StartupSettings::apply_first_show_defaults(RegistryStore& registry) {
    if (settings_.read_setting(s("record")).isEmpty())
        settings_.write_setting(s("record"), s("1"));
    if (settings_.read_setting(s("booting")).isEmpty())
        settings_.write_setting(s("booting"), s("1"));
    using Hive = RegistryStore::Hive;
    // Values that only mean something on other platforms are kept for fidelity.
    const QString policy = s("\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");
    // The policy value is written only when its key already exists. The emulation value is always
    // written, under a name equal to the executable's file name.
    if (registry.key_exists(Hive::LocalMachine, policy))
        registry.write(Hive::LocalMachine, policy, s("EnableLinkedConnections"), s("1"));
    const QString emulation = s("\\SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\MAIN\\"
                                "FeatureControl\\FEATURE_BROWSER_EMULATION");
    registry.write(Hive::LocalMachine, emulation,
                   QFileInfo(QCoreApplication::applicationFilePath()).fileName(), s("11000"));
    const QString run = s("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    // Removes the KVLINE entry and the entry whose name is empty from the current user's Run key.
    registry.remove_value(Hive::CurrentUser, run, s("KVLINE"));
    registry.remove_value(Hive::CurrentUser, run, QString());
}

} // namespace darvell
