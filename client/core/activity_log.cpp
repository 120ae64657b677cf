/*
 * Writes the program's day-named activity and recording logs in code page 949, and sends an
 * exception report when an activity entry carries an except marker. DayFileAppender serialises
 * writers for each file path. ActivityLog builds entries from its clock and the optional
 * LogContext, and encode_report builds the report query. delete_logs prunes the log folder using
 * the date digits in each file name.
 */
#include "client/core/activity_log.h"

#include "client/core/cfunction.h"
#include "platform/cp949.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace darvell {

// Keeps ASCII letters, digits and & - . / : ; = ? _ as they are and writes every other code page
// 949 byte as upper-case %XX, so a space becomes %20.
QByteArray encode_report(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = cp949::encode(text);
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '&' || c == '-' || c == '.' || c == '/' ||
                          c == ':' || c == ';' || c == '=' || c == '?' || c == '_';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

QByteArray ExceptionReport::query() const {
    return "off_id=" + encode_report(off_id) + "&telno=" + encode_report(telno) +
           "&formname=" + encode_report(formname) + "&state=" + encode_report(state) +
           "&param=" + encode_report(param) + "&fcname=" + encode_report(fcname);
}

// The hash is guarded by map_mutex_. Each path's mutex sits in a shared_ptr, so its address stays
// valid when the hash rehashes. Entries are never removed, leaving one per distinct path.
QMutex* DayFileAppender::lock_for(const QString& path) {
    QMutexLocker guard(&map_mutex_);
    auto& lock = locks_[path];
    if (!lock)
        lock = std::make_shared<QMutex>();
    return lock.get();
}

// Opens in append mode for each write and returns false when the file cannot be opened or fewer
// bytes were written.
bool DayFileAppender::append(const QString& path, const QByteArray& bytes) {
    QMutexLocker guard(lock_for(path));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return f.write(bytes) == bytes.size();
}

ActivityLog::ActivityLog(ProgramFolder folder, const Clock& clock, ExceptionReporter& reporter)
    : folder_(std::move(folder)), clock_(clock), reporter_(reporter) {}

QString ActivityLog::activity_file(const QDate& day) const {
    return folder_.file(QStringLiteral("log/log_") + day.toString(QStringLiteral("yyyyMMdd")) +
                        QStringLiteral(".txt"));
}

QString ActivityLog::record_file(const QDate& day) const {
    return folder_.file(QStringLiteral("log/record_") + day.toString(QStringLiteral("yyyyMMdd")) +
                        QStringLiteral(".txt"));
}

QString ActivityLog::stamp() const {
    return clock_.now().toString(QStringLiteral("yyyyMMdd HHmmss"));
}

void ActivityLog::write_log(const QString& form, const QString& label, const QString& text) {
    try {
        // Until set_context is called, the empty defaults of no_context_ are used.
        const LogContext& ctx = context_ ? *context_ : no_context_;
        QString param = ctx.last_request();
        // '&' becomes "|||" because encode_report leaves '&' unescaped, so the request stays
        // within the report's param field.
        param.replace(QLatin1Char('&'), QStringLiteral("|||"));
        const QString entry = stamp() + QLatin1Char(' ') + form + QLatin1Char('_') + label +
                              QLatin1Char('_') + text + ctx.secondary_answer_buffer() +
                              QStringLiteral("\r\n\r\n");
        appender_.append(activity_file(clock_.today()), cp949::encode(entry));
        // Only texts containing "except", such as except_text output, are reported. The report
        // takes the user id as off_id, the phone as telno, the form as formname, the text as state
        // and the label as fcname.
        if (text.contains(QLatin1String("except")))
            reporter_.send({ctx.user_id(), ctx.phone(), form, text, param, label});
    } catch (...) {
        // The log never raises.
    }
}

bool ActivityLog::append_activity(const QString& entry) {
    return appender_.append(activity_file(clock_.today()), cp949::encode(entry));
}

void ActivityLog::write_record_log(const QString& a, const QString& b) {
    try {
        const QString entry =
            stamp() + QLatin1Char(' ') + a + QLatin1Char('_') + b + QStringLiteral("\r\n\r\n");
        appender_.append(record_file(clock_.today()), cp949::encode(entry));
    } catch (...) {
    }
}

void ActivityLog::delete_logs(int days) {
    // Keeps today and the days - 1 days before it: with days = 7 the cutoff is six days ago as a
    // yyyyMMdd number, and any file whose digits form a smaller number is removed, log and record
    // files alike.
    const qint64 cutoff =
        clock_.today().addDays(-(days - 1)).toString(QStringLiteral("yyyyMMdd")).toLongLong();
    const QDir dir(folder_.file(QStringLiteral("log")));
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        bool ok = false;
        const QString digits = only_digits(entry.fileName());
        const qint64 number = digits.toLongLong(&ok);
        // A name with no digits cannot be compared, so it is kept and logged as an exception
        // entry, which also sends a report.
        if (!ok) {
            write_log(QStringLiteral("mainFrm"), QStringLiteral("delete_logs"),
                      except_text(QStringLiteral("'") + entry.fileName() +
                                  QStringLiteral("' is not a valid integer value")));
            continue;
        }
        if (number < cutoff)
            QFile::remove(entry.filePath());
    }
}

} // namespace darvell
