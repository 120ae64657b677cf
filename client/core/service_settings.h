#pragma once
#include "platform/program_folder.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace darvell {

class Settings;

// Where the office web service is and which extra certificate authority the client
// trusts for it (the stand-in's test CA). Certificate and host checks always stay on.
struct ServiceSettings {
    // Names of the settings in the client's settings store.
    static constexpr const char* kBaseSetting = "service_url";
    static constexpr const char* kCaSetting = "service_ca";

    QUrl base;
    QList<QSslCertificate> trusted_ca;
    int primary_timeout_ms = 7000;
    int secondary_timeout_ms = 8000;

    // Base address + script path ("/Darvell/get_data.php").
    QUrl address(const QString& path) const;

    // Reads `service_url` and `service_ca` (a PEM file; a relative name is taken from
    // the program folder). An unreadable CA file leaves only the system's authorities.
    static ServiceSettings from_settings(const Settings& settings, const ProgramFolder& folder);
};

} // namespace darvell
