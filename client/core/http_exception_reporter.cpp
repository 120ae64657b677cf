#include "client/core/http_exception_reporter.h"

#include <QNetworkReply>
#include <QSslConfiguration>

namespace darvell {

HttpExceptionReporter::HttpExceptionReporter(QUrl base, QList<QSslCertificate> extra_ca,
                                             int timeout_ms, QObject* parent)
    : QObject(parent), base_(std::move(base)), extra_ca_(std::move(extra_ca)),
      timeout_ms_(timeout_ms) {}

void HttpExceptionReporter::send(const ExceptionReport& report) {
    const QByteArray query = report.query();
    QMetaObject::invokeMethod(
        this, [this, query] { send_now(query); }, Qt::QueuedConnection);
}

void HttpExceptionReporter::send_now(const QByteArray& query) {
    if (!base_.isValid() || base_.isEmpty())
        return;
    QByteArray address = base_.toEncoded();
    while (address.endsWith('/'))
        address.chop(1);
    // The report text keeps '?' (the request copy in `param` has one); it travels as %3F
    // so that servers which split the target at every '?' read the same text.
    QByteArray wire = query;
    wire.replace('?', "%3F");
    address += "/Darvell/write_exception.php?" + wire;
    QNetworkRequest request(QUrl::fromEncoded(address));
    request.setTransferTimeout(timeout_ms_);
    if (!extra_ca_.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(extra_ca_);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace darvell
