/*
 * Runs one blocking GET on a fresh network manager, with optional extra certificate authorities
 * and a transfer timeout, and returns the body or nullopt with the error text.
 */
#include "client/core/plain_fetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace darvell {

std::optional<QByteArray> fetch_plain(const QUrl& url, const QList<QSslCertificate>& extra_ca,
                                      int timeout_ms, QString* error) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeout_ms);
    if (!extra_ca.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(extra_ca);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // User input is held back while waiting, so clicks and keys are not handled, but painting and
    // timers go on.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Deletion is deferred, so the reply can still be read for the rest of this function.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        if (error)
            *error = reply->errorString();
        return std::nullopt;
    }
    return reply->readAll();
}

} // namespace darvell
