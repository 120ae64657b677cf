#pragma once
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace darvell {

// One running updater per executable path. The lock file stands for the named mutex; the
// local server of the holder stands for its window, which a second start finds and
// brings to the front.
class UpdaterInstance final : public QObject {
    Q_OBJECT
public:
    // The mutex name: the executable's full path with '\', '/' and ':' made '_'. Very long
    // names keep their end and get a digest of the whole, to fit a socket name.
    static QString mutex_name_of(const QString& executable_path);

    // `folder`: where the lock and the socket live (default: the temporary folder).
    explicit UpdaterInstance(QString name, QString folder = {});
    ~UpdaterInstance() override;

    // Takes the lock and starts listening. False when another process holds it.
    bool create();
    bool held() const { return server_ != nullptr; }

    // Whether the holder's window answers; with `activate` it is asked to come to the front.
    bool find_running(bool activate) const;

    const QString& name() const { return name_; }

Q_SIGNALS:
    // Another start asked this one to come to the front.
    void activation_requested();

private:
    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace darvell
