#pragma once
#include "client/core/activity_log.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

namespace darvell {

// Sends each report as one GET to <base>/Darvell/write_exception.php with a bounded
// time-out; the answer is not read and failures are ignored. Safe to call from any
// thread: the request is made on the reporter's own thread.
class HttpExceptionReporter final : public QObject, public ExceptionReporter {
    Q_OBJECT
public:
    HttpExceptionReporter(QUrl base, QList<QSslCertificate> extra_ca, int timeout_ms = 5000,
                          QObject* parent = nullptr);

    void set_base(const QUrl& base) { base_ = base; }
    void send(const ExceptionReport& report) override;

private:
    void send_now(const QByteArray& query);

    QUrl base_;
    QList<QSslCertificate> extra_ca_;
    int timeout_ms_;
    QNetworkAccessManager network_;
};

} // namespace darvell
