/*
 * Allows one updater per name: a lock file marks the holder, and the holder's local server lets
 * later starts probe it or ask it to come forward. create() takes the lock and opens the server;
 * find_running() is for a process that did not get the lock.
 */
#include "updater/ui/updater_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace darvell {
namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kProbe = QByteArrayLiteral("probe\n");
} // namespace

QString UpdaterInstance::mutex_name_of(const QString& executable_path) {
    QString name = executable_path;
    // Separators and ':' are replaced so the name is a single file name within the folder.
    for (QChar& c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            c = QLatin1Char('_');
    }
    // Example: a 100-character name keeps its last 60 characters, then '_' and 12 hex digits of
    // its SHA-1, 73 in all.
    if (name.size() > 80) {
        const QByteArray digest =
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        name = name.right(60) + QLatin1Char('_') + QString::fromLatin1(digest);
    }
    return name;
}

UpdaterInstance::UpdaterInstance(QString name, QString folder)
    : name_(std::move(name)), folder_(folder.isEmpty() ? QDir::tempPath() : std::move(folder)) {}

UpdaterInstance::~UpdaterInstance() {
    if (server_)
        server_->close();
}

bool UpdaterInstance::create() {
    if (server_)
        return true;
    if (!lock_) {
        QDir().mkpath(folder_);
        lock_ = std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + name_ +
                                            QStringLiteral(".lock"));
        lock_->setStaleLockTime(0); // only a dead holder makes the lock stale
    }
    // A zero timeout makes a held lock fail at once instead of waiting.
    if (!lock_->tryLock(0))
        return false;
    const QString socket = folder_ + QLatin1Char('/') + name_;
    // A socket file left by a holder that died is ours to replace now.
    QLocalServer::removeServer(socket);
    server_ = new QLocalServer(this);
    // Only the same user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer]() {
                while (peer->canReadLine()) {
                    const QByteArray line = peer->readLine();
                    // Every complete line, probe or activate, is answered with "ok", which is what
                    // find_running waits for.
                    if (line == kActivate)
                        Q_EMIT activation_requested();
                    peer->write(QByteArrayLiteral("ok\n"));
                }
            });
        }
    });
    server_->listen(socket);
    return true;
}

bool UpdaterInstance::find_running(bool activate) const {
    QLocalSocket socket;
    socket.connectToServer(folder_ + QLatin1Char('/') + name_);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(activate ? kActivate : kProbe);
    socket.flush();
    // The holder answers once its event loop is running.
    bool answered = false;
    // The loop repeats because a read may bring data without a full line. A 2-second silence ends
    // the wait unanswered.
    while (!answered && socket.waitForReadyRead(2000))
        answered = socket.canReadLine();
    socket.disconnectFromServer();
    return answered;
}

} // namespace darvell
