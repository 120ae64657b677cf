#pragma once
#include <QString>

namespace darvell {

// The folder every relative file name of a program is resolved against,
// always with a trailing '/'.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& path);
    // The folder of the running executable.
    static ProgramFolder of_executable();

    const QString& path() const { return path_; }
    // `relative` may use '/' or '\' as separator and may start with one.
    QString file(const QString& relative) const;

private:
    QString path_;
};

// Turns a Windows-style relative or absolute name into one with '/' separators.
QString to_native_separators_here(const QString& name);

} // namespace darvell
