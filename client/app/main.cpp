/*
 * Starts the client. If another copy is already running, it passes control to that copy and exits.
 * Otherwise it builds the settings, log, request layer and working panel, creates the main window
 * over them and enters the event loop. The request layer and panel need session data before the
 * window exists, so they get forwarding objects that are pointed at the window right after it is
 * built. All objects live on main's stack and outlive the event loop.
 */
#include "client/app/main_window_view_session.h"
#include "client/core/activity_log.h"
#include "client/core/forwarding_session_fields.h"
#include "client/core/http_exception_reporter.h"
#include "client/core/main_frm.h"
#include "client/core/request_layer.h"
#include "client/core/session_events.h"
#include "client/core/settings.h"
#include "client/core/single_instance.h"
#include "client/views/view_operations.h"
#include "client/views/working_panel.h"
#include "platform/clock.h"
#include "platform/data_protection.h"
#include "platform/launcher.h"
#include "platform/program_folder.h"
#include "platform/registry_store.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    using namespace darvell;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Darvell"));
    // Closing the last window does not end the program; app.exec returns only when quit is called.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start hands "Mutex" to the first copy and ends.
    SingleInstance instance(SingleInstance::default_folder(), QStringLiteral("MyMutex2"));
    if (!instance.acquire()) {
        instance.send_to_running(QByteArrayLiteral("Mutex"));
        return 0;
    }

    const ProgramFolder folder = ProgramFolder::of_executable();
    // Relative paths used later resolve against the program folder.
    QDir::setCurrent(folder.path());
    QDir().mkpath(folder.file(QStringLiteral("log")));
    SystemClock clock;
    auto protection = UserDataProtection::for_current_user();
    auto registry = RegistryStore::for_current_user();
    // Darvell.ini is read with the current user's data protection.
    Settings settings(folder.file(QStringLiteral("Darvell.ini")), protection);
    const ServiceSettings service = ServiceSettings::from_settings(settings, folder);
    HttpExceptionReporter reporter(service.base, service.trusted_ca);
    ActivityLog log(folder, clock, reporter);
    QtDialogs dialogs;
    SystemLauncher launcher;
    ForwardingSessionFields session;
    RequestLayer requests(service, session, log, dialogs, clock, folder);
    ViewOperations operations;
    Pictures pictures(folder);
    ForwardingViewSession view_session;
    WorkingPanel views(ViewContext{requests, view_session, operations, log, dialogs, clock,
                                   launcher, folder, pictures});
    Telephony telephony;

    TmainFrm window(MainFrmDeps{settings, log, dialogs, clock, launcher, registry, protection,
                                folder, requests, views, telephony});
    // The forwarding targets, the dialog parent and the request layer's window are all set before
    // the window is shown and events start to run.
    session.set_target(&window);
    MainWindowViewSession window_session(window);
    view_session.set_target(&window_session);
    dialogs.set_parent(&window);
    requests.set_window(&window);

    // Messages from a second start and the session and suspend events are all delivered to the
    // window.
    QObject::connect(&instance, &SingleInstance::message_received, &window,
                     &TmainFrm::handle_instance_message);
    SessionWatcher session_watcher;
    QObject::connect(&session_watcher, &SessionWatcher::session_changed, &window,
                     &TmainFrm::handle_session_change);
    QObject::connect(&session_watcher, &SessionWatcher::suspend_query, &window,
                     &TmainFrm::handle_suspend_query);

    window.show();
    return app.exec();
}
