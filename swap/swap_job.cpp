/*
 * Replaces a program file with an entry from an archive. SwapArguments::parse reads the command
 * line, then run goes through unpack, end_old_process, copy_over, clean_up and an optional
 * restart, stopping at the first step that fails after showing an error dialog. Each step first
 * reports its status text through status_. Relative paths resolve against folder_, and the work
 * folder _u_temp_ inside it holds the unpacked file from unpack until clean_up.
 */
#include "swap/swap_job.h"

#include "common/unzip/cp_unzip.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace darvell {

const QString SwapJob::kWorkFolder = QStringLiteral("_u_temp_");
const QString SwapJob::kCaption = QStringLiteral("swivex");
const QString SwapJob::kStatusArguments = QStringLiteral("인자 정보를 분석합니다.");
const QString SwapJob::kStatusUnpack = QStringLiteral("압축을 해제합니다.");
const QString SwapJob::kStatusWait = QStringLiteral("프로세스의 중단을 대기합니다.");
const QString SwapJob::kStatusTerminate = QStringLiteral("프로세스를 강제 종료합니다.");
const QString SwapJob::kStatusCopy = QStringLiteral("변경된 파일을 복사합니다.");
const QString SwapJob::kStatusCleanUp = QStringLiteral("임시 파일을 제거합니다.");
const QString SwapJob::kStatusRestart = QStringLiteral("프로그램을 다시 시작합니다.");
const QString SwapJob::kUsage =
    QStringLiteral("인자가 잘못되었습니다.\r\nex) swivex.exe app.exe app.zip restart param");

// FILE and ARCHIVE must both be present and non-empty; a fifth argument or more is ignored. For
// ["app", "app.zip"], restart and parameter stay empty.
std::optional<SwapArguments> SwapArguments::parse(const QStringList& arguments) {
    if (arguments.size() < 2 || arguments[0].isEmpty() || arguments[1].isEmpty())
        return std::nullopt;
    SwapArguments a;
    a.file = arguments[0];
    a.archive = arguments[1];
    if (arguments.size() > 2)
        a.restart = arguments[2];
    if (arguments.size() > 3)
        a.parameter = arguments[3];
    return a;
}

// path_of and the steps append names straight onto the folder as ProgramFolder gives it.
SwapJob::SwapJob(QString folder, Dialogs& dialogs, Launcher& launcher, ProcessTable& processes,
                 Status status, Pause pause)
    : folder_(ProgramFolder(folder).path()), dialogs_(dialogs), launcher_(launcher),
      processes_(processes), status_(std::move(status)), pause_(std::move(pause)) {}

QString SwapJob::path_of(const QString& relative) const {
    const QString name = to_native_separators_here(relative);
    return QDir::isAbsolutePath(name) ? name : folder_ + name;
}

void SwapJob::fail(const QString& text) {
    dialogs_.message(text, kCaption, Dialogs::Icon::Error);
}

bool SwapJob::run(const SwapArguments& args) {
    QString unpacked;
    if (!unpack(args, &unpacked))
        return false;
    if (!end_old_process(args))
        return false;
    if (!copy_over(unpacked, args))
        return false;
    clean_up(unpacked, args);
    // The restart gets the parameter as one argument, or no argument at all, and runs with the
    // program folder as its working directory.
    if (!args.restart.isEmpty()) {
        status_(kStatusRestart);
        QStringList arguments;
        if (!args.parameter.isEmpty())
            arguments << args.parameter;
        launcher_.start_program(path_of(args.restart), arguments, folder_);
    }
    return true;
}

bool SwapJob::unpack(const SwapArguments& args, QString* unpacked) {
    status_(kStatusUnpack);
    const QString failure = QStringLiteral("'%1'에서 '%2'의 압축을 '%3'에 풀 수 없습니다.")
                                .arg(args.archive, args.file, kWorkFolder);
    CPUnzip zip;
    const std::string entry = to_native_separators_here(args.file).toStdString();
    if (!zip.Open(QFile::encodeName(path_of(args.archive)).toStdString()) ||
        !zip.ExtractNamed(entry, QFile::encodeName(folder_ + kWorkFolder).toStdString(), false)) {
        fail(failure);
        return false;
    }
    // The entry keeps the letter case the archive gives it, which may differ from `file`.
    QString stored = to_native_separators_here(args.file);
    // Searches the entry names, made safe and with forward slashes, for one that equals FILE
    // ignoring case. For FILE "App.exe" and entry "app.exe" the result is "_u_temp_/app.exe".
    // Without a match, FILE's own spelling is kept.
    for (const std::string& name : zip.EntryNames()) {
        const QString candidate = QString::fromStdString(CPUnzip::SafeEntryPath(name))
                                      .replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (candidate.compare(stored, Qt::CaseInsensitive) == 0) {
            stored = candidate;
            break;
        }
    }
    *unpacked = kWorkFolder + QLatin1Char('/') + stored;
    // Extraction can report success without leaving a file at this path, so the file is checked on
    // disk.
    if (!QFileInfo::exists(folder_ + *unpacked)) {
        fail(failure);
        return false;
    }
    return true;
}

bool SwapJob::end_old_process(const SwapArguments& args) {
    status_(kStatusWait);
    QList<qint64> running;
    // Five looks with one-second pauses give the old program about five seconds to end by itself
    // before a sixth look decides on forcing.
    for (int attempt = 0; attempt < 5; ++attempt) {
        running = processes_.find(args.file);
        if (running.isEmpty())
            return true;
        pause_(1000);
    }
    running = processes_.find(args.file);
    if (running.isEmpty())
        return true;
    status_(kStatusTerminate);
    // Only the lowest pid is ended; after that the copy waits up to one second for it to
    // disappear.
    const qint64 pid = running.first();
    if (!processes_.terminate(pid)) {
        fail(QStringLiteral("'%1'를 종료 할 수 없습니다.").arg(args.file));
        return false;
    }
    processes_.wait_gone(pid, 1000);
    return true;
}

bool SwapJob::copy_over(const QString& unpacked, const SwapArguments& args) {
    status_(kStatusCopy);
    const QString failure =
        QStringLiteral(
            "'%1'를 '%2'로 복사 할 수 없습니다.\r\n파일의 읽기전용 속성등이 설정되어 있을 "
            "수 있습니다. ")
            .arg(unpacked, args.file);
    const QString source = folder_ + unpacked;
    const QString target = path_of(args.file);
    // The source's mode is used only for a new file; an existing target's mode is kept for the
    // replacement.
    QFileDevice::Permissions permissions = QFile::permissions(source);
    if (QFileInfo::exists(target)) {
        permissions = QFile::permissions(target);
        // The old file's missing write permission stands for the read-only attribute.
        if (!(permissions & QFileDevice::WriteOwner)) {
            fail(failure);
            return false;
        }
    }
    // Written beside the target and renamed over it, so a running old copy keeps its
    // image and the target is never half written.
    const QString staged = target + QStringLiteral(".swivex-new");
    // QFile::copy does not overwrite, so a staged file left by an earlier run must be removed
    // first.
    QFile::remove(staged);
    if (!QFile::copy(source, staged)) {
        fail(failure);
        return false;
    }
    QFile::setPermissions(staged, permissions);
    std::error_code error;
    // The unpacked file carries the release's time; the next update check compares it.
    std::filesystem::last_write_time(
        QFile::encodeName(staged).toStdString(),
        std::filesystem::last_write_time(QFile::encodeName(source).toStdString(), error), error);
    std::filesystem::rename(QFile::encodeName(staged).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    if (error) {
        QFile::remove(staged);
        fail(failure);
        return false;
    }
    return true;
}

void SwapJob::clean_up(const QString& unpacked, const SwapArguments& args) {
    status_(kStatusCleanUp);
    // Owner write permission is added before each removal; a file that cannot be removed is left
    // in place without an error.
    for (const QString& path : {path_of(args.archive), folder_ + unpacked}) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
    }
    QDir(folder_).rmdir(kWorkFolder); // only when empty
}

} // namespace darvell
