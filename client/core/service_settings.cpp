/*
 * Turns the settings store's values into the service base address and the extra CA list, and joins
 * that base with script paths.
 */
#include "client/core/service_settings.h"

#include "client/core/settings.h"

#include <QFileInfo>

namespace darvell {

QUrl ServiceSettings::address(const QString& path) const {
    QString text = base.toString();
    // Trailing slashes are dropped and one is added before a path that lacks it, so a base ending
    // in "/" and the path "Darvell/x.php" join with exactly one slash.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
}

ServiceSettings ServiceSettings::from_settings(const Settings& settings,
                                               const ProgramFolder& folder) {
    ServiceSettings out;
    out.base = QUrl(settings.read_setting(QString::fromLatin1(kBaseSetting)).trimmed());
    const QString ca = settings.read_setting(QString::fromLatin1(kCaSetting)).trimmed();
    if (!ca.isEmpty()) {
        const QString path = QFileInfo(ca).isAbsolute() ? ca : folder.file(ca);
        // A relative name is taken from the program folder.
        out.trusted_ca = QSslCertificate::fromPath(path, QSsl::Pem);
    }
    return out;
}

} // namespace darvell
