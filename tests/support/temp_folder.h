/*
 * Gives each test a private folder that QTemporaryDir deletes when the object is destroyed. Names
 * are joined onto path(), and write() creates any missing parent folders before writing.
 */
#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace darvell::testing {

// A fresh folder per test, removed afterwards; `path()` ends with '/'.
class TempFolder {
public:
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return path() + name; }
    void write(const QString& name, const QByteArray& bytes) const {
        // Creating the parent folders lets a name such as "a/b.bin" be written in one call.
        QDir().mkpath(QFileInfo(file(name)).path());
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryDir dir_;
};

} // namespace darvell::testing
