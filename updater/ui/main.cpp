#include "platform/program_folder.h"
#include "updater/ui/c_updater_dlg.h"
#include "updater/ui/fetchor_startup.h"

#include <QApplication>
#include <QDir>
#include <QNetworkInformation>
#include <csignal>

// fetchor: brings the installation in its own folder up to date, then starts the
// application its "fetchor.ini" names.
int main(int argc, char* argv[]) {
    // Started detached, the program may outlive whoever reads its output; a closed pipe must
    // not end it in the middle of its work.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // for the notice page
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the window may stay hidden; it ends the program
    const QString folder = darvell::ProgramFolder::of_executable().path();
    QDir::setCurrent(folder);
    const QStringList arguments = app.arguments().mid(1);

    darvell::QtDialogs dialogs;
    if (!darvell::FetchorStartup::may_run(folder, darvell::FetchorArguments::parse(arguments),
                                          dialogs))
        return 0;

    darvell::SystemLauncher launcher;
    darvell::RegistryStore registry = darvell::RegistryStore::for_current_user();
    darvell::SystemClock clock;
    darvell::ProcessTable processes;
    // Without a way to ask, the network counts as there.
    const bool network_known = QNetworkInformation::loadDefaultBackend();
    auto connected = [network_known]() {
        return !network_known || QNetworkInformation::instance()->reachability() !=
                                     QNetworkInformation::Reachability::Disconnected;
    };

    darvell::CUpdaterDlg::Options options;
    options.folder = folder;
    options.executable_path = QCoreApplication::applicationFilePath();
    options.arguments = arguments;
    darvell::CUpdaterDlg dialog(options,
                                {dialogs, launcher, registry, clock, processes, connected});
    dialog.setWindowIcon(QIcon(QStringLiteral(":/fetchor/icon.png")));
    dialogs.set_parent(&dialog);
    QObject::connect(&dialog, &darvell::CUpdaterDlg::closed, &app, &QCoreApplication::quit);
    dialog.initialise();
    return app.exec();
}
