/*
 * Builds request parameter text, posts it to the office web service and loads the answer into a
 * result grid. make_param turns pN/pV into JSON and adds the session fields and a fresh cercode.
 * get_data1 and get_data2 choose a buffer, grid and timeout and share exchange, which posts, waits
 * in a nested loop under a timer, writes a masked activity line and hands the answer to load.
 * Secrets are masked in the parameter file, the last request and the activity line, while the
 * posted text keeps them.
 */
#include "client/core/request_layer.h"

#include "client/core/cfunction.h"
#include "client/core/json_answer.h"
#include "platform/widgets/dialogs.h"

#include <QEventLoop>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>
#include <QWidget>

namespace darvell {

namespace {

const QString kMask = QStringLiteral("****");

// Names the service never sees again in clear outside the request itself.
const QRegularExpression& param_secret_pattern() {
    // Matches only the quoted form "name":"value" without escaped quotes; for example "pw":"abc"
    // becomes "pw":"****".
    static const QRegularExpression re(
        QStringLiteral("\"(passwd|pw|skb_pass|m_pwd|hometax_pwd)\":\"[^\"]*\""));
    return re;
}

const QRegularExpression& answer_secret_pattern() {
    // Also allows spaces around the colon, escaped characters and unquoted values: {"m_pwd" :
    // null} becomes {"m_pwd" : "****"}, with the key and spacing kept by group 1.
    static const QRegularExpression re(QStringLiteral(
        "(\"(?:m_pwd|hometax_pwd)\"\\s*:\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s]+)"));
    return re;
}

} // namespace

QString mask_param_secrets(const QString& param) {
    QString out = param;
    out.replace(param_secret_pattern(), QStringLiteral("\"\\1\":\"****\""));
    return out;
}

QString mask_answer_secrets(const QString& answer) {
    QString out = answer;
    out.replace(answer_secret_pattern(), QStringLiteral("\\1\"****\""));
    return out;
}

struct RequestLayer::Channel {
    QString& buffer;
    ResultGrid& grid;
    int timeout_ms;
    bool primary;
};

RequestLayer::RequestLayer(ServiceSettings service, const SessionFields& session, ActivityLog& log,
                           Dialogs& dialogs, const Clock& clock, ProgramFolder folder,
                           QObject* parent)
    : QObject(parent), service_(std::move(service)), session_(session), log_(log),
      dialogs_(dialogs), clock_(clock), folder_(std::move(folder)) {
    // The jar is parented to the manager, so cookies set by one answer go out with later
    // exchanges.
    network_.setCookieJar(new QNetworkCookieJar(&network_));
    // Cleared in the destructor, so the log does not keep a pointer to a destroyed layer.
    log_.set_context(this);
}

RequestLayer::~RequestLayer() {
    log_.set_context(nullptr);
}

void RequestLayer::clear_param() {
    pN.clear();
    pV.clear();
}

QString RequestLayer::make_cercode() const {
    auto* random = QRandomGenerator::global();
    // bounded(99) gives 0..98, each written as two digits, so the code starts with six digits.
    const quint32 r1 = random->bounded(99u);
    const quint32 r2 = random->bounded(99u);
    const quint32 r3 = random->bounded(99u);
    const QString stamp = clock_.now().toString(QStringLiteral("yyyyMMddHHmmss"));
    auto two = [](quint32 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(r1) + two(r2) + two(r3) + scramble_keyed(stamp, r1, r2, r3);
}

QString RequestLayer::make_param() {
    // Names without values cannot be paired; the user sees an error and the caller gets "discord"
    // instead of JSON.
    if (pN.size() > pV.size()) {
        dialogs_.message(QStringLiteral("시스템 오류 잠시후 다시 시도하세요."),
                         QStringLiteral("오류"), Dialogs::Icon::Error, Dialogs::Buttons::OkCancel);
        return QStringLiteral("discord");
    }
    // Surplus values are left out.
    QStringList names = pN;
    // Example: pN {pKind, a} and pV {x, y, z} pair pKind=x and a=y and drop z.
    QStringList values = pV.mid(0, pN.size());
    names << QStringLiteral("off_id") << QStringLiteral("telNo") << QStringLiteral("cercode");
    // off_id falls back to idHompy() when the session has no office id.
    values << (session_.offId().isEmpty() ? session_.idHompy() : session_.offId())
           << session_.telNo() << make_cercode();
    QString text = QStringLiteral("{\"param\":[{");
    for (qsizetype i = 0; i < names.size(); ++i) {
        text += QLatin1Char('"') + names[i].trimmed() + QStringLiteral("\":\"") +
                encode_value(values[i]).trimmed();
        // Each pair ends with a comma except the last, which closes the object and array:
        // {"param":[{"pKind":"x",...,"cercode":"..."}]}.
        text += i + 1 < names.size() ? QStringLiteral("\",") : QStringLiteral("\"}]}");
    }
    try {
        write_file(folder_.file(QStringLiteral("txt/param.txt")), mask_param_secrets(text));
    } catch (...) {
        // The copy is only for support; the request goes out anyway.
    }
    return text;
}

void RequestLayer::get_data1(const QUrl& url, const QString& param) {
    Channel channel{Memo1, dgrid, service_.primary_timeout_ms, true};
    exchange(channel, url, param);
}

void RequestLayer::get_data2(const QUrl& url, const QString& param) {
    Channel channel{Memo2, dgrid2, service_.secondary_timeout_ms, false};
    exchange(channel, url, param);
}

void RequestLayer::exchange(Channel& channel, const QUrl& url, const QString& param) {
    // While the request waits, this buffer reads empty rather than holding the previous answer.
    channel.buffer.clear();
    const QString masked_param = mask_param_secrets(param);
    // Set before the post so that a failure report carries the request that failed.
    last_request_ = get_data_url().toString() + QStringLiteral("?param=") + masked_param;

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    if (!service_.trusted_ca.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(service_.trusted_ca);
        request.setSslConfiguration(ssl);
    }
    // The JSON text travels as it is, without a second form encoding.
    QNetworkReply* reply = network_.post(request, QByteArrayLiteral("param=") + param.toUtf8());

    bool timed_out = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // On timeout the reply is aborted, which finishes it and so also ends the loop.
    connect(&timer, &QTimer::timeout, reply, [&] {
        timed_out = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(channel.timeout_ms);
    // A reply that has already finished will not signal again, so the loop would not be ended.
    if (!reply->isFinished())
        loop.exec();
    timer.stop();

    // An aborted reply is closed, so its body is taken as empty.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    qint64 size = body.size();
    // A timeout counts as failure even when the reply reports no error.
    if (reply->error() == QNetworkReply::NoError && !timed_out) {
        channel.buffer = QString::fromUtf8(body);
        if (channel.buffer.isEmpty())
            channel.buffer = QStringLiteral("{\"return\":[{\"result\":\"null\"}]}");
        size += 1; // the reader's terminating zero byte
    } else {
        const QString message =
            timed_out ? QStringLiteral("Read timed out.") : reply->errorString();
        log_.write_log(QStringLiteral("mainFrm"),
                       channel.primary ? QStringLiteral("get_data1")
                                       : QStringLiteral("get_data2_1"),
                       ActivityLog::except_text(message));
        // Both kinds of failure leave the literal "timeout", which is handed to load like any
        // answer.
        channel.buffer = QStringLiteral("timeout");
    }
    reply->deleteLater();

    const QString entry =
        clock_.now().toString(QStringLiteral("yyyyMMdd HHmmss")) + QStringLiteral(" paramdata: ") +
        masked_param + QStringLiteral(" threaddata: ") + mask_answer_secrets(channel.buffer) +
        QStringLiteral(" size=") + QString::number(size) + QStringLiteral("\r\n\r\n");
    if (!log_.append_activity(entry))
        log_.write_log(QStringLiteral("mainFrm"),
                       channel.primary ? QStringLiteral("get_data2")
                                       : QStringLiteral("get_data2_2"),
                       ActivityLog::except_text(QStringLiteral("Cannot write the day log file")));

    // The buffer keeps the answer while it loads and is emptied only afterwards.
    const QString answer = channel.buffer;
    load(answer, channel.grid, channel.primary);
    channel.buffer.clear();
}

void RequestLayer::set_busy(bool busy) {
    // window_ is a QPointer, so a destroyed window makes this do nothing.
    if (window_)
        window_->setEnabled(!busy);
}

void RequestLayer::load(const QString& answer, ResultGrid& grid, bool primary) {
    try {
        const AnswerLoad result =
            load_json_answer(answer, grid, primary ? QString() : QStringLiteral("2"),
                             [this](bool busy) { set_busy(busy); });
        // Text that is not JSON alerts the user on either channel; other failures and exceptions
        // are logged only for the primary channel.
        if (result.outcome == AnswerLoad::NotJson) {
            dialogs_.message(QStringLiteral("데이터 전송오류 다시 시도하세요."),
                             QStringLiteral("오류"), Dialogs::Icon::Error);
        } else if (result.outcome == AnswerLoad::Failed && primary) {
            log_.write_log(QStringLiteral("cfunction"), QStringLiteral("set_jsonData_1"),
                           ActivityLog::except_text(result.error));
        }
    } catch (const std::exception& e) {
        if (primary)
            log_.write_log(QStringLiteral("cfunction"), QStringLiteral("set_jsonData_2"),
                           ActivityLog::except_text(QString::fromUtf8(e.what())));
    }
}

void RequestLayer::set_jsonData(const QString& answer) {
    load(answer, dgrid, true);
}

void RequestLayer::set_jsonData2(const QString& answer) {
    load(answer, dgrid2, false);
}

} // namespace darvell
