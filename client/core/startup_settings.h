#pragma once
#include <QString>

namespace darvell {

class RegistryStore;
class Settings;

// The settings the main window puts in order when it is created and shown, and the
// configuration values that have defaults of their own.
class StartupSettings {
public:
    explicit StartupSettings(Settings& settings) : settings_(settings) {}

    // At creation: the carrier's factory password when none is stored. Returns the
    // carrier password to keep in the window.
    QString apply_creation_defaults();
    // At every show: u_sk becomes "0" (empty or "0") or "1" (anything else); true for "1".
    bool normalize_carrier();
    // At every show: chk_busy and upluspass when empty.
    void apply_show_defaults(const QString& carrier_password);
    // At the first show: record, booting, and the registry values of other platforms.
    void apply_first_show_defaults(RegistryStore& registry);

    // Configuration values (settings with defaults).
    QString carrier_default_password() const;
    QString sha512_fallback() const;
    QString remote_support_url() const;
    QString advert_url() const;

private:
    QString value_or(const char* name, const char* fallback) const;

    Settings& settings_;
};

} // namespace darvell
