/*
 * Keeps a folder path with '/' separators and one trailing '/', and joins relative names onto it:
 * file() turns each '\' into '/' and strips leading '/', so "\data\a.ini" under "C:\app" gives
 * "C:/app/data/a.ini".
 */
#include "platform/program_folder.h"

#include <QCoreApplication>

namespace darvell {

ProgramFolder::ProgramFolder(const QString& path) : path_(path) {
    path_.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path_.endsWith(QLatin1Char('/')))
        path_ += QLatin1Char('/');
}

ProgramFolder ProgramFolder::of_executable() {
    return ProgramFolder(QCoreApplication::applicationDirPath());
}

QString ProgramFolder::file(const QString& relative) const {
    QString rel = to_native_separators_here(relative);
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return path_ + rel;
}

QString to_native_separators_here(const QString& name) {
    QString out = name;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

} // namespace darvell
