#pragma once
#include "platform/launcher.h"
#include "platform/widgets/dialogs.h"
#include "swap/process_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace darvell {

// swivex FILE ARCHIVE [RESTART [PARAMETER]], all relative to the current folder.
struct SwapArguments {
    QString file;      // the file to replace and the program to wait for
    QString archive;   // zip holding an entry named like `file`
    QString restart;   // started afterwards when not empty
    QString parameter; // its one argument when not empty

    // None when there are fewer than two arguments or file or archive is empty.
    static std::optional<SwapArguments> parse(const QStringList& arguments);
};

// The swap itself: unpack the new file, wait for (or end) the running program, copy the
// file over the old one keeping its permissions, clean up and restart. Every failure
// shows one message and stops before anything else happens.
class SwapJob {
public:
    using Status = std::function<void(const QString&)>;
    using Pause = std::function<void(int ms)>;

    SwapJob(QString folder, Dialogs& dialogs, Launcher& launcher, ProcessTable& processes,
            Status status, Pause pause);

    bool run(const SwapArguments& args);

    static const QString kWorkFolder; // "_u_temp_"
    static const QString kCaption;

    static const QString kStatusArguments;
    static const QString kStatusUnpack;
    static const QString kStatusWait;
    static const QString kStatusTerminate;
    static const QString kStatusCopy;
    static const QString kStatusCleanUp;
    static const QString kStatusRestart;
    static const QString kUsage;

private:
    QString path_of(const QString& relative) const;
    bool unpack(const SwapArguments& args, QString* unpacked);
    bool end_old_process(const SwapArguments& args);
    bool copy_over(const QString& unpacked, const SwapArguments& args);
    void clean_up(const QString& unpacked, const SwapArguments& args);
    void fail(const QString& text);

    QString folder_; // with a trailing '/'
    Dialogs& dialogs_;
    Launcher& launcher_;
    ProcessTable& processes_;
    Status status_;
    Pause pause_;
};

} // namespace darvell
