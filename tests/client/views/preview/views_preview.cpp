// Shows the working panel signed in to the stand-in's demo office.
//   views_preview [0 customers|1 calls|2 notifications|3 transferred work|4 menu] [png file] (with
//   a file: saves the window after 2 s and ends)
#include <QWidget>

#include "client/core/activity_log.h"
#include "client/core/http_exception_reporter.h"
#include "client/core/request_layer.h"
#include "client/views/alrim_list.h"
#include "client/views/alrim_tab.h"
#include "client/views/customer_tab.h"
#include "client/views/view_context.h"
#include "client/views/view_operations.h"
#include "client/views/view_session.h"
#include "client/views/working_panel.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/widgets/dialogs.h"
#include "standin/office/demo_office.h"
#include "standin/office/office_server.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPushButton>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

using namespace darvell;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // Loading the font is optional: addApplicationFont returns −1 on failure, and the default font
    // then stays.
    const int font = QFontDatabase::addApplicationFont(folder + QStringLiteral("NanumGothic.ttf"));
    if (font >= 0)
        QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(font).value(0), 9));
    const QStringList args = QApplication::arguments();
    // The first argument picks the tab; when it is missing or not a number, toInt gives 0, the
    // customers.
    const int tab = args.value(1, QStringLiteral("0")).toInt();
    // An empty output path leaves the window running until it is closed.
    const QString out = args.value(2);

    // The temporary folder, with its log and txt subfolders, holds the program's files and is
    // removed when main returns.
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/log"));
    QDir().mkpath(dir.path() + QStringLiteral("/txt"));
    // The office server runs in this process; its base URL and CA certificate become the client's
    // service settings for the requests below.
    standin::OfficeServer server;
    server.start();
    ServiceSettings service;
    service.base = QUrl(QString::fromStdString(server.base_url()));
    service.trusted_ca = QSslCertificate::fromData(QByteArray::fromStdString(server.ca_pem()));
    SystemClock clock;
    HttpExceptionReporter reporter(service.base, service.trusted_ca, 5000);
    ActivityLog log(ProgramFolder(dir.path()), clock, reporter);
    FixedSessionFields fields;
    fields.user_id = QString::fromLatin1(standin::DemoLogin::kUserId);
    fields.tel_no = QString::fromLatin1(standin::DemoLogin::kPhone);
    QtDialogs dialogs;
    RequestLayer requests(service, fields, log, dialogs, clock, ProgramFolder(dir.path()));
    // Clears the parameters on each call so none carry over from the previous request; answers
    // land in requests.dgrid.
    auto ask = [&requests](const QString& kind, const QString& path,
                           const QList<QPair<QString, QString>>& params) {
        requests.clear_param();
        requests.add_param(QStringLiteral("pKind"), kind);
        for (const auto& [name, value] : params)
            requests.add_param(name, value);
        requests.get_data1(requests.address(path), requests.make_param());
    };
    ask(QStringLiteral("login"), QString::fromLatin1(kLoginPath),
        {{QStringLiteral("passwd"), QString::fromLatin1(standin::DemoLogin::kPassword)}});
    // The office id is column 1 of the login answer and has to be set in fields before myname is
    // asked.
    fields.off_id = requests.dgrid.cell(0, 1);
    ask(QStringLiteral("myname"), QString::fromLatin1(kGetDataPath), {});
    // The myname answer holds the name in column 0, the user number in 2, the totals for all, mine
    // and bookmarks in 3 to 5, and the office name in 6.
    FixedViewSession session;
    const ResultGrid& g = requests.dgrid;
    session.offId = fields.off_id;
    session.uName = g.cell(0, 0);
    session.uNum = g.cell(0, 2);
    session.total = g.cell(0, 3).toInt();
    session.mine = g.cell(0, 4).toInt();
    session.bookmarks = g.cell(0, 5).toInt();
    session.office = g.cell(0, 6);
    session.userId = fields.user_id;
    session.pass = QString::fromLatin1(standin::DemoLogin::kPassword);
    // The totals stay strings because load_groups_and_captions takes them as captions.
    const QStringList totals{g.cell(0, 3), g.cell(0, 4), g.cell(0, 5)};

    ViewOperations operations;
    SystemLauncher launcher;
    Pictures pictures{ProgramFolder(folder)};
    WorkingPanel panel(ViewContext{requests, session, operations, log, dialogs, clock, launcher,
                                   ProgramFolder(dir.path()), pictures});
    requests.set_window(&panel);
    panel.setWindowTitle(QStringLiteral("Darvell - ") + session.office + QStringLiteral(" ") +
                         session.uName);
    panel.resize(400, 640);
    panel.move(40, 40);
    panel.show();
    // The data loads in the order the tests use: groups and captions, the first customer page, the
    // rows, then calendar, missed calls and notifications.
    panel.load_groups_and_captions(totals[0], totals[1], totals[2]);
    panel.load_first_customer_page();
    panel.build_customer_rows_if_missing();
    panel.load_calendar();
    panel.missed_call();
    panel.count_notifications();
    // Tab 1 opens the calls; 2 and 3 open the notifications; 0 and 4 stay on the customers.
    if (tab == 1)
        panel.open_tab(WorkingPanel::Calls);
    else if (tab >= 2 && tab != 4)
        panel.open_tab(WorkingPanel::Notifications);
    // Opens the first trans_s notification in the list, if there is one.
    if (tab == 3) { // the work a colleague transferred
        const auto& rows = panel.notifications().rows();
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.item(r).kind == QLatin1String("trans_s")) {
                panel.notifications().notification_clicked(rows.item(r).kind, rows.item(r).seq);
                break;
            }
    }
    if (tab == 4) // the menu panel over the customers
        panel.customers().Image10->click();
    // With an output file, the window is grabbed after 2 seconds, saved to that file, and the
    // program quits.
    if (!out.isEmpty())
        QTimer::singleShot(2000, &app, [&] {
            panel.grab().save(out);
            app.quit();
        });
    return app.exec();
}
