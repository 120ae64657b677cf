#pragma once
#include "platform/clock.h"
#include "platform/program_folder.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>

namespace darvell {

// What the log reads from the rest of the program: the signed-in identity and the
// request layer's last request and secondary answer buffer.
class LogContext {
public:
    virtual ~LogContext() = default;
    virtual QString user_id() const { return {}; }
    virtual QString phone() const { return {}; }
    virtual QString last_request() const { return {}; }
    virtual QString secondary_answer_buffer() const { return {}; }
};

struct ExceptionReport {
    QString off_id, telno, formname, state, param, fcname;
    // "off_id=...&telno=...&..." with every value passed through encode_report.
    QByteArray query() const;
};

// Sends exception reports; must never block the caller and swallows every failure.
class ExceptionReporter {
public:
    virtual ~ExceptionReporter() = default;
    virtual void send(const ExceptionReport& report) = 0;
};

// Query value encoding of the exception report (code page 949 bytes, upper-case %XX).
QByteArray encode_report(const QString& text);

// Appends to day files with one lock per file, so writers on several threads lose nothing.
class DayFileAppender {
public:
    bool append(const QString& path, const QByteArray& bytes);

private:
    QMutex* lock_for(const QString& path);

    QMutex map_mutex_;
    QHash<QString, std::shared_ptr<QMutex>> locks_;
};

// The activity log ("log/log_yyyymmdd.txt") and the recording log ("log/record_yyyymmdd.txt").
class ActivityLog {
public:
    ActivityLog(ProgramFolder folder, const Clock& clock, ExceptionReporter& reporter);

    // Later set by the main window once the session and the request layer exist.
    void set_context(const LogContext* context) { context_ = context; }

    void write_log(const QString& form, const QString& label, const QString& text);
    void write_record_log(const QString& a, const QString& b);
    // Appends a ready-made entry (the request layer's exchange entries) to today's
    // activity file; false when it could not be written.
    bool append_activity(const QString& entry);
    void delete_logs(int days);

    QString activity_file(const QDate& day) const;
    QString record_file(const QDate& day) const;
    static QString except_text(const QString& message) {
        return QStringLiteral("except=|") + message + QLatin1Char('|');
    }

private:
    QString stamp() const;

    ProgramFolder folder_;
    const Clock& clock_;
    ExceptionReporter& reporter_;
    const LogContext* context_ = nullptr;
    LogContext no_context_;
    DayFileAppender appender_;
};

} // namespace darvell
