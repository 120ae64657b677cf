#pragma once
#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace darvell {

// One running copy per user: a lock file named after the mutex and a local socket on
// which a second start hands over its message before it ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock and the socket (the user's runtime folder in production).
    SingleInstance(QString folder, QString mutex_name, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString default_folder();

    // True when this is the first copy; it then listens for later starts.
    bool acquire();
    // Sends `message` to the first copy; false when none answers.
    bool send_to_running(const QByteArray& message, int timeout_ms = 3000) const;

Q_SIGNALS:
    void message_received(const QByteArray& message);

private:
    QString socket_path() const;

    QString folder_;
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace darvell
