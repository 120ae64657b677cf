#pragma once
#include <QObject>
#include <QString>

namespace darvell {

// Session change codes as the main window records them.
enum class SessionEvent {
    ConsoleConnect = 1,
    ConsoleDisconnect = 2,
    RemoteConnect = 3,
    RemoteDisconnect = 4,
    SessionLogon = 5,
    SessionLogoff = 6,
    SessionLock = 7,
    SessionUnlock = 8,
    SessionRemoteControl = 9,
};

QString session_event_name(int code);

// Lock, unlock and suspend notices from logind on the system bus. Without a bus
// (or without logind) nothing is ever reported.
class SessionWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionWatcher(QObject* parent = nullptr);
    bool connected() const { return connected_; }

Q_SIGNALS:
    void session_changed(int code, int session_number);
    void suspend_query();

private Q_SLOTS:
    void on_lock();
    void on_unlock();
    void on_prepare_for_sleep(bool starting);

private:
    bool connected_ = false;
    int session_number_ = 0;
};

} // namespace darvell
