#pragma once
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>

namespace darvell {

// One plain GET that waits in a nested event loop (the window keeps painting).
// nullopt and `error` set when the transfer fails or `timeout_ms` passes.
std::optional<QByteArray> fetch_plain(const QUrl& url, const QList<QSslCertificate>& extra_ca,
                                      int timeout_ms, QString* error = nullptr);

} // namespace darvell
