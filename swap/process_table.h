#pragma once
#include <QList>
#include <QString>

namespace darvell {

// The processes of the current user, found by the file name of their executable
// (a /proc scan). Processes of other users are never listed nor ended.
class ProcessTable {
public:
    explicit ProcessTable(QString proc_root = QStringLiteral("/proc"));

    // Process ids whose executable file name equals `file_name` ignoring case (only the
    // file-name part of `file_name` counts), in the order of the process list.
    QList<qint64> find(const QString& file_name) const;
    bool is_running(qint64 pid) const;
    // Ends the process at once. False when it is not one of ours or cannot be signalled.
    bool terminate(qint64 pid);
    // Polls until the process is gone; false when it still runs after `timeout_ms`.
    bool wait_gone(qint64 pid, int timeout_ms) const;

private:
    // The executable's file name of one of our processes; empty otherwise (other user,
    // ended, zombie, kernel thread).
    QString executable_name(qint64 pid) const;

    QString proc_root_;
};

} // namespace darvell
