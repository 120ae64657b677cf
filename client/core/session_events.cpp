/*
 * Maps session change codes to names and turns logind's lock, unlock and suspend notices on the
 * system bus into Qt signals. The constructor subscribes to the manager's sleep signal, then asks
 * logind for this process's session and subscribes to that session's Lock and Unlock signals. The
 * slots forward these with the session number.
 */
#include "client/core/session_events.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace darvell {

QString session_event_name(int code) {
    switch (code) {
    // Codes 1 to 9 match SessionEvent; any other code gives "WTS_Unknown".
    case 1:
        return QStringLiteral("WTS_CONSOLE_CONNECT");
    case 2:
        return QStringLiteral("WTS_CONSOLE_DISCONNECT");
    case 3:
        return QStringLiteral("WTS_REMOTE_CONNECT");
    case 4:
        return QStringLiteral("WTS_REMOTE_DISCONNECT");
    case 5:
        return QStringLiteral("WTS_SESSION_LOGON");
    case 6:
        return QStringLiteral("WTS_SESSION_LOGOFF");
    case 7:
        return QStringLiteral("WTS_SESSION_LOCK");
    case 8:
        return QStringLiteral("WTS_SESSION_UNLOCK");
    case 9:
        return QStringLiteral("WTS_SESSION_REMOTE_CONTROL");
    default:
        return QStringLiteral("WTS_Unknown");
    }
}

SessionWatcher::SessionWatcher(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    const QString service = QStringLiteral("org.freedesktop.login1");
    const QString manager_path = QStringLiteral("/org/freedesktop/login1");
    const QString manager_iface = QStringLiteral("org.freedesktop.login1.Manager");
    // Subscribed before the session lookup, so suspend notices still arrive when the lookup fails.
    bus.connect(service, manager_path, manager_iface, QStringLiteral("PrepareForSleep"), this,
                SLOT(on_prepare_for_sleep(bool)));
    QDBusInterface manager(service, manager_path, manager_iface, bus);
    const QDBusReply<QDBusObjectPath> session = manager.call(
        QStringLiteral("GetSessionByPID"), static_cast<uint>(QCoreApplication::applicationPid()));
    if (!session.isValid())
        return;
    const QString path = session.value().path();
    // Takes the last path segment without underscores; for example "_32" gives 32, and a segment
    // that is not a number gives 0.
    session_number_ = path.section(QLatin1Char('/'), -1).remove(QLatin1Char('_')).toInt();
    const QString session_iface = QStringLiteral("org.freedesktop.login1.Session");
    bus.connect(service, path, session_iface, QStringLiteral("Lock"), this, SLOT(on_lock()));
    bus.connect(service, path, session_iface, QStringLiteral("Unlock"), this, SLOT(on_unlock()));
    // Set only once the session lookup succeeded and the lock signals were subscribed.
    connected_ = true;
}

void SessionWatcher::on_lock() {
    Q_EMIT session_changed(static_cast<int>(SessionEvent::SessionLock), session_number_);
}

void SessionWatcher::on_unlock() {
    Q_EMIT session_changed(static_cast<int>(SessionEvent::SessionUnlock), session_number_);
}

void SessionWatcher::on_prepare_for_sleep(bool starting) {
    // logind sends true before sleeping and false after waking; only true is passed on.
    if (starting)
        Q_EMIT suspend_query();
}

} // namespace darvell
