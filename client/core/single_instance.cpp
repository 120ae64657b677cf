/*
 * Keeps one running copy per user by holding a lock file in the given folder. The copy that gets
 * the lock listens on a local socket beside it. A later start calls send_to_running to pass its
 * bytes, and the first copy emits them as message_received. acquire has to succeed before any
 * message can arrive.
 */
#include "client/core/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace darvell {

SingleInstance::SingleInstance(QString folder, QString mutex_name, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), name_(std::move(mutex_name)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        // Drains every pending connection; each socket deletes itself once it is disconnected.
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll();
                // Disconnecting right after the read lets the sender's waitForDisconnected return.
                socket->disconnectFromServer();
                Q_EMIT message_received(data);
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    server_.close();
}

QString SingleInstance::default_folder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/darvell");
}

QString SingleInstance::socket_path() const {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".sock");
}

bool SingleInstance::acquire() {
    QDir().mkpath(folder_);
    lock_ =
        std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    // With a timeout of zero this gives up at once when another copy holds the lock.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    // Removes a socket file left by an earlier copy, so that listen can bind the path.
    QLocalServer::removeServer(socket_path());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socket_path());
    return true;
}

bool SingleInstance::send_to_running(const QByteArray& message, int timeout_ms) const {
    QLocalSocket socket;
    socket.connectToServer(socket_path());
    if (!socket.waitForConnected(timeout_ms))
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeout_ms))
        return false;
    // The result of this wait is ignored: once the bytes are written, the send counts as
    // delivered.
    socket.waitForDisconnected(timeout_ms);
    return true;
}

} // namespace darvell
