/*
 * Passes each request to Qt. Programs start detached, so they outlive this process, and files open
 * as local file URLs in the desktop's default program.
 */
#include "platform/launcher.h"

#include <QDesktopServices>
#include <QProcess>

namespace darvell {

bool SystemLauncher::start_program(const QString& program, const QStringList& arguments,
                                   const QString& working_folder) {
    return QProcess::startDetached(program, arguments, working_folder);
}

bool SystemLauncher::open_url(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool SystemLauncher::open_file(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace darvell
