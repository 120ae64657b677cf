#include "swap/process_table.h"
#include "swap/swivex_dlg.h"

#include <QApplication>
#include <QDir>
#include <csignal>

// swivex FILE ARCHIVE [RESTART [PARAMETER]]: replaces FILE with the entry of ARCHIVE once
// the program FILE has ended, then starts RESTART.
int main(int argc, char* argv[]) {
    // Started detached, the program may outlive whoever reads its output; a closed pipe must
    // not end it in the middle of its work.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    darvell::QtDialogs dialogs;
    darvell::SystemLauncher launcher;
    darvell::ProcessTable processes;
    darvell::CSwivexDlg dialog(app.arguments().mid(1), QDir::currentPath(),
                               {dialogs, launcher, processes});
    dialog.set_icon(QIcon(QStringLiteral(":/swivex/icon.png")));
    dialogs.set_parent(&dialog);
    dialog.run();
    return 0;
}
