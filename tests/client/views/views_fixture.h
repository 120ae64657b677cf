/*
 * Builds one ready environment per test. The constructor starts the loopback office server and
 * points the service settings and exception reporter at its URL and CA certificate. It then builds
 * the activity log, request layer and view context from members declared earlier in the class. A
 * test calls login() before anything that needs a user. login() fills in fields and session, which
 * were handed to the request layer and context at construction. RecordingOperations takes the
 * place of the window operations and keeps every call in public members that the test reads
 * afterwards.
 */
#pragma once
// A signed-in demo office for the views: the stand-in office service on loopback, the
// request layer logged in, a fixed session with the user's record and recorders for
// the windows the rows open.
#include <QWidget>

#include "client/core/activity_log.h"
#include "client/core/http_exception_reporter.h"
#include "client/core/request_layer.h"
#include "client/views/view_context.h"
#include "client/views/view_operations.h"
#include "client/views/view_session.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/widgets/dialogs.h"
#include "standin/office/demo_office.h"
#include "standin/office/office_server.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSslCertificate>
#include <gtest/gtest.h>
#include <memory>

namespace darvell::testing {

// Records what the rows asked the other windows to do.
class RecordingOperations final : public ViewOperations {
public:
    // Stores the editor data and answers with whatever editor_answer the test preset, which is
    // false unless changed.
    bool show_customerFrm(const CustomerEditorData& data) override {
        editors.push_back(data);
        return editor_answer;
    }
    void call_to_customer(const QString& m_num, const QPoint&) override { pickers << m_num; }
    // The four values are joined with "|" into one string, so a test compares a single expected
    // string per call.
    void show_quick_sms(const QString& number, const QString& u_num, const QString& u_name,
                        const QString& source) override {
        quick_sms << (number + "|" + u_num + "|" + u_name + "|" + source);
    }
    bool recipient_picker_open() const override { return picker_open; }
    // Clears picker_open and counts the close. recipient_picker_open reports picker_open, so a
    // test sets it true to make the picker look open.
    void close_recipient_picker() override {
        picker_open = false;
        ++picker_closed;
    }
    void show_recipient_picker(const QString& pairs, const QString& u_num, const QString& u_name,
                               const QPoint&) override {
        recipient_pickers << (pairs + "|" + u_num + "|" + u_name);
    }
    void show_rmenu(const CustomerMenuData& data, const QPoint&) override { menus.push_back(data); }
    void close_popups() override { ++popups_closed; }
    void show_calendarFrm(const QString& off_id, const QString& u_num) override {
        calendars << (off_id + "|" + u_num);
    }
    void dial_number(const QString& number) override { dialed << number; }

    // These members are public so tests can preset the answers and read the records directly. Each
    // list grows by one entry per call, in call order.
    QVector<CustomerEditorData> editors;
    bool editor_answer = false;
    QStringList pickers, quick_sms, recipient_pickers, calendars, dialed;
    QVector<CustomerMenuData> menus;
    bool picker_open = false;
    int picker_closed = 0;
    int popups_closed = 0;
};

class ViewsFixture : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir and server already exist here. The log and
    // txt folders are made before any object built on ProgramFolder(dir.path()).
    ViewsFixture() {
        QDir().mkpath(dir.path() + "log");
        QDir().mkpath(dir.path() + "txt");
        // The server must be started before ca_pem() and base_url() are read on the next lines.
        server.start();
        const auto ca = QSslCertificate::fromData(QByteArray::fromStdString(server.ca_pem()));
        service.base = QUrl(QString::fromStdString(server.base_url()));
        service.trusted_ca = ca;
        // The reporter and log are held by pointer because they need values known only after the
        // server starts. The log takes the reporter by reference. The reporter is declared before
        // log, so it is destroyed after it.
        reporter = std::make_unique<HttpExceptionReporter>(service.base, ca, 5000);
        log = std::make_unique<ActivityLog>(ProgramFolder(dir.path()), system_clock, *reporter);
        fields.user_id = QString::fromLatin1(standin::DemoLogin::kUserId);
        fields.tel_no = QString::fromLatin1(standin::DemoLogin::kPhone);
        // The request layer gets the real system clock, while the view context gets the manual
        // clock.
        requests = std::make_unique<RequestLayer>(service, fields, *log, dialogs, system_clock,
                                                  ProgramFolder(dir.path()));
        // The manual clock starts at the current time, so views see present-day dates until a test
        // sets another time.
        clock.set(QDateTime::currentDateTime());
        context = std::make_unique<ViewContext>(ViewContext{*requests, session, operations, *log,
                                                            dialogs, clock, launcher,
                                                            ProgramFolder(dir.path()), pictures});
    }

    // Clears the previous parameters, adds pKind first and then the given pairs in order, and
    // sends them to path, the data path by default. The answer lands in requests->dgrid. For
    // example, request("myname") sends only pKind=myname.
    void request(const QString& kind, const QList<QPair<QString, QString>>& params = {},
                 const QString& path = QString::fromLatin1(kGetDataPath)) {
        requests->clear_param();
        requests->add_param("pKind", kind);
        for (const auto& [name, value] : params)
            requests->add_param(name, value);
        requests->get_data1(requests->address(path), requests->make_param());
    }

    // Signs in as the demo office's first employee and copies the user record.
    void login() {
        // Login goes to the login path with the password. A single row whose first cell is "1"
        // means success, and its second cell is the office id.
        request("login", {{"passwd", QString::fromLatin1(standin::DemoLogin::kPassword)}},
                QString::fromLatin1(kLoginPath));
        // ASSERT_* in this helper leaves only login(); the calling test keeps running unless it
        // checks for a fatal failure.
        ASSERT_EQ(requests->dgrid.row_count(), 1);
        ASSERT_EQ(requests->dgrid.cell(0, 0), "1");
        // The office id goes into fields before the next request, so myname is asked with the
        // office just logged into.
        fields.off_id = requests->dgrid.cell(0, 1);
        request("myname");
        ASSERT_EQ(requests->dgrid.row_count(), 1);
        const ResultGrid& g = requests->dgrid;
        // The myname row is read by column position: 0 name, 2 user number, 3 to 5 counts, 6
        // office name. Column 1 is not used here.
        session.offId = fields.off_id;
        session.uName = g.cell(0, 0);
        session.uNum = g.cell(0, 2);
        session.total = g.cell(0, 3).toInt();
        session.mine = g.cell(0, 4).toInt();
        session.bookmarks = g.cell(0, 5).toInt();
        session.office = g.cell(0, 6);
        session.userId = fields.user_id;
        session.pass = QString::fromLatin1(standin::DemoLogin::kPassword);
    }

    std::string office() const { return fields.off_id.toStdString(); }
    // QString::toLongLong gives 0 when uNum is empty, so me() is 0 before login().
    std::int64_t me() const { return session.uNum.toLongLong(); }

    // The value of a parameter of the last request.
    QString sent(const QString& name) const {
        const auto i = requests->pN.indexOf(name);
        return i < 0 ? QStringLiteral("<none>") : requests->pV.value(i);
    }

    TempFolder dir;
    standin::OfficeServer server;
    ServiceSettings service;
    SystemClock system_clock;
    ManualClock clock;
    ScriptedDialogs dialogs;
    FixedSessionFields fields;
    FixedViewSession session;
    RecordingOperations operations;
    RecordingLauncher launcher;
    // Pictures are read from the folder of the running test program, not from the temporary
    // folder.
    Pictures pictures{ProgramFolder(QCoreApplication::applicationDirPath())};
    std::unique_ptr<HttpExceptionReporter> reporter;
    std::unique_ptr<ActivityLog> log;
    std::unique_ptr<RequestLayer> requests;
    std::unique_ptr<ViewContext> context;
};

} // namespace darvell::testing
