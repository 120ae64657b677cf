#pragma once
#include "client/core/activity_log.h"
#include "client/core/result_grid.h"
#include "client/core/service_settings.h"
#include "client/core/session_fields.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QNetworkCookieJar;
class QWidget;

namespace darvell {

class Dialogs;

// Script paths under the service base address.
inline constexpr const char* kGetDataPath = "/Darvell/get_data.php";
inline constexpr const char* kLoginPath = "/Darvell/login_ok.php";

// Replaces the values of the password parameters (passwd, pw, skb_pass, m_pwd,
// hometax_pwd) in a parameter text by "****".
QString mask_param_secrets(const QString& param);
// Replaces the values of the members m_pwd and hometax_pwd in an answer text by "****".
QString mask_answer_secrets(const QString& answer);

// The one way to the office web service: parameter lists, the request code, the two
// exchange channels with their answer buffers and result grids, the exchange log and
// the last request that error reports carry. Used on the user-interface thread only;
// an exchange waits in a nested event loop so the window keeps painting and timers
// keep firing (which may start an exchange on the other channel).
class RequestLayer final : public QObject, public LogContext {
    Q_OBJECT
public:
    // Registers itself as the log's context for as long as it lives.
    RequestLayer(ServiceSettings service, const SessionFields& session, ActivityLog& log,
                 Dialogs& dialogs, const Clock& clock, ProgramFolder folder,
                 QObject* parent = nullptr);
    ~RequestLayer() override;

    // Parameter names and values in order; the first pair is pKind.
    QStringList pN;
    QStringList pV;
    void clear_param();
    void add_param(const QString& name, const QString& value) {
        pN << name;
        pV << value;
    }
    // The JSON parameter text of pN/pV plus off_id, telNo and cercode; also saved
    // (masked) to txt/param.txt. "discord" when there are more names than values.
    QString make_param();
    // R1 R2 R3 (two digits each, 00..98) and the local time yyyymmddhhnnss scrambled
    // with start key R1, mask R2, addend R3: 48 digits.
    QString make_cercode() const;

    QUrl address(const QString& path) const { return service_.address(path); }
    QUrl get_data_url() const { return address(QString::fromLatin1(kGetDataPath)); }
    QUrl login_url() const { return address(QString::fromLatin1(kLoginPath)); }

    // Primary exchange (every window): on return `dgrid` holds the answer.
    void get_data1(const QUrl& url, const QString& param);
    // Secondary exchange (the notification count): on return `dgrid2` holds the answer.
    void get_data2(const QUrl& url, const QString& param);

    void set_jsonData(const QString& answer);
    void set_jsonData2(const QString& answer);
    // Column of `dgrid` named exactly `name`; 0 when absent.
    int find_column(const QString& name) const { return dgrid.find_column(name); }

    ResultGrid dgrid;
    ResultGrid dgrid2;
    // Raw answer text of the exchange in progress on each channel.
    QString Memo1;
    QString Memo2;

    // LogContext
    QString user_id() const override { return session_.idHompy(); }
    QString phone() const override { return session_.telNo(); }
    QString last_request() const override { return last_request_; }
    QString secondary_answer_buffer() const override { return Memo2; }

    // The window disabled while an answer loads into a grid (the main window).
    void set_window(QWidget* window) { window_ = window; }
    QNetworkCookieJar* cookie_jar() const { return network_.cookieJar(); }
    const ServiceSettings& service() const { return service_; }

private:
    struct Channel;
    void exchange(Channel& channel, const QUrl& url, const QString& param);
    void load(const QString& answer, ResultGrid& grid, bool primary);
    void set_busy(bool busy);

    ServiceSettings service_;
    const SessionFields& session_;
    ActivityLog& log_;
    Dialogs& dialogs_;
    const Clock& clock_;
    ProgramFolder folder_;
    QNetworkAccessManager network_;
    QPointer<QWidget> window_;
    QString last_request_;
};

} // namespace darvell
