#include "client/core/activity_log.h"
#include "client/core/http_exception_reporter.h"
#include "client/core/main_frm.h"
#include "client/core/request_layer.h"
#include "client/core/service_settings.h"
#include "client/core/settings.h"
#include "platform/clock.h"
#include "platform/data_protection.h"
#include "platform/program_folder.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[]) {
    using namespace darvell;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Darvell"));
    const ProgramFolder folder = ProgramFolder::of_executable();
    SystemClock clock;
    auto protection = UserDataProtection::for_current_user();
    Settings settings(folder.file(QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                                  QStringLiteral(".ini")),
                      protection);
    // Where the office web service is and which extra authority vouches for it.
    const ServiceSettings service = ServiceSettings::from_settings(settings, folder);
    HttpExceptionReporter reporter(service.base, service.trusted_ca);
    ActivityLog log(folder, clock, reporter);
    QtDialogs dialogs;
    TmainFrm window(settings, log, dialogs);
    dialogs.set_parent(&window);
    RequestLayer requests(service, window, log, dialogs, clock, folder);
    requests.set_window(&window);
    window.set_request_layer(&requests);
    window.show();
    return app.exec();
}
