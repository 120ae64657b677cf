/*
 * Finds and ends processes by reading a proc-style tree under proc_root_. executable_name is the
 * single gate: it gives a name only for an entry owned by the calling user whose exe link
 * resolves, and find, is_running, terminate and wait_gone all rest on it. A process of another
 * user therefore counts as not running and is never signalled.
 */
#include "swap/process_table.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace darvell {

ProcessTable::ProcessTable(QString proc_root) : proc_root_(std::move(proc_root)) {}

QString ProcessTable::executable_name(qint64 pid) const {
    const QString entry = proc_root_ + QLatin1Char('/') + QString::number(pid);
    struct stat info {};
    // The owner of the pid directory is the process's owner; a missing entry or another uid gives
    // an empty name.
    if (::stat(QFile::encodeName(entry).constData(), &info) != 0 || info.st_uid != ::getuid())
        return {};
    QString target = QFileInfo(entry + QStringLiteral("/exe")).symLinkTarget();
    if (target.isEmpty())
        return {};
    // A binary replaced while it runs shows as "name (deleted)".
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(target).fileName();
}

QList<qint64> ProcessTable::find(const QString& file_name) const {
    // Backslashes become slashes first, so a Windows-style "bin\App.exe" is compared as "App.exe".
    const QString wanted =
        QFileInfo(QString(file_name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    QList<qint64> pids;
    const QStringList entries = QDir(proc_root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && executable_name(pid).compare(wanted, Qt::CaseInsensitive) == 0)
            pids.push_back(pid);
    }
    // Sorted ascending, so the lowest pid comes first; the swap job ends only that first one.
    std::sort(pids.begin(), pids.end());
    return pids;
}

bool ProcessTable::is_running(qint64 pid) const {
    return !executable_name(pid).isEmpty();
}

bool ProcessTable::terminate(qint64 pid) {
    if (!is_running(pid))
        return false;
    // SIGKILL cannot be caught or ignored; the ownership check above is what limits it to our own
    // processes.
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool ProcessTable::wait_gone(qint64 pid, int timeout_ms) const {
    // Checks every 20 ms and once more when the time is up: a timeout of 1000 gives 51 checks, a
    // timeout of 0 gives one.
    for (int waited = 0;; waited += 20) {
        if (!is_running(pid))
            return true;
        if (waited >= timeout_ms)
            return false;
        QThread::msleep(20);
    }
}

} // namespace darvell
