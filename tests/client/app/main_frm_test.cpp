/*
 * Drives the main window end to end against a local office server on loopback. Each test gets a
 * fresh fixture, scripts the server's answers or version, acts on the window, and then checks the
 * results. The checks cover the window's state, the settings store, the remembered credentials,
 * the day's log file, the launcher's recorded launches, the scripted dialog texts and the quit
 * counter. Fixture members are declared in the order they have to be built, since later ones take
 * references or paths from earlier ones.
 */
#include "client/core/activity_log.h"
#include "client/core/cfunction.h"
#include "client/core/forwarding_session_fields.h"
#include "client/core/http_exception_reporter.h"
#include "client/core/main_frm.h"
#include "client/core/remembered_credentials.h"
#include "client/core/request_layer.h"
#include "client/core/settings.h"
#include "client/core/single_instance.h"
#include "client/core/update_frm.h"
#include "platform/launcher.h"
#include "platform/registry_store.h"
#include "platform/widgets/dialogs.h"
#include "standin/office/demo_office.h"
#include "standin/office/office_server.h"
#include "temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace darvell;
using Answer = Dialogs::Answer;

namespace {

// The main window wired to a stand-in office on loopback, with scripted dialogs and a
// recording launcher; ending the program is only counted.
class MainFrmTest : public ::testing::Test {
protected:
    // The version parameter matches the one written into version.txt below, so the service and
    // local versions start equal and no update is pending unless a test changes one of them.
    explicit MainFrmTest(std::string version = "1.02.47") {
        standin::OfficeServerOptions options;
        options.cert_folder = (dir.path() + "certs").toStdString();
        options.version = version;
        server = std::make_unique<standin::OfficeServer>(options);
        server->start();
        // The service address, its certificate authority and the sha512 setting go into the
        // settings file before ServiceSettings::from_settings reads them back a few lines later.
        settings.write_setting("service_url", QString::fromStdString(server->base_url()));
        settings.write_setting("service_ca", QString::fromStdString(server->ca_file()));
        settings.write_setting("sha512", QString(128, 'a'));
        dir.write("version.txt", "1.02.47");
        // The log folder has to exist before logging starts: ActivityLog silently drops entries
        // when it is missing, as its own tests show.
        QDir().mkpath(dir.path() + "log");
        // Marking this version's release notes as seen keeps first activation from opening the
        // notes window; ReleaseNotesOncePerVersion removes the marker again.
        mark_release_notes_seen(folder, "1.02.47");
        service = ServiceSettings::from_settings(settings, folder);
        reporter = std::make_unique<HttpExceptionReporter>(service.base, service.trusted_ca);
        log = std::make_unique<ActivityLog>(folder, clock, *reporter);
        requests = std::make_unique<RequestLayer>(service, session, *log, dialogs, clock, folder);
        // The window gets every dependency by reference, so everything it uses must be a fixture
        // member that outlives it.
        window = std::make_unique<TmainFrm>(MainFrmDeps{settings, *log, dialogs, clock, launcher,
                                                        registry, protection, folder, *requests,
                                                        views, telephony});
        // The forwarding session fields can only be pointed at the window once it exists.
        session.set_target(window.get());
        // Ending the program only bumps quits, so tests that trigger a quit keep running and
        // assert on the count.
        window->set_quit_handler([this] { ++quits; });
    }

    // Puts the server's demo phone, id and password into the login fields; each test calls login
    // itself.
    void fill_demo_login() {
        window->set_login_fields(QString::fromUtf8(standin::DemoLogin::kPhone),
                                 QString::fromUtf8(standin::DemoLogin::kUserId),
                                 QString::fromUtf8(standin::DemoLogin::kPassword));
    }

    // Members are built in declaration order, and folder, protection, settings and registry all
    // use paths inside dir, so dir must come first.
    darvell::testing::TempFolder dir;
    ProgramFolder folder{dir.path()};
    SystemClock clock;
    UserDataProtection protection{dir.path() + "keys", UserDataProtection::Backend::KeyFileOnly};
    Settings settings{dir.file("Darvell.ini"), protection};
    RegistryStore registry{dir.path() + "reg"};
    std::unique_ptr<standin::OfficeServer> server;
    ServiceSettings service;
    std::unique_ptr<HttpExceptionReporter> reporter;
    std::unique_ptr<ActivityLog> log;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    ForwardingSessionFields session;
    std::unique_ptr<RequestLayer> requests;
    MainViews views;
    Telephony telephony;
    // Declared last, the window is destroyed first, before the log, requests and other objects it
    // refers to.
    std::unique_ptr<TmainFrm> window;
    int quits = 0;
};

} // namespace

// Logs in with the demo account, with auto-login on and remember off. The settings still get id,
// pw and up=1. The remembered credentials keep empty tel, id and pw, while autologin stays true.
// The day's log must not contain the password.
TEST_F(MainFrmTest, DemoLoginOpensTheWorkingPanelAndRemembersNothingUnlessAsked) {
    fill_demo_login();
    window->auto_login_box()->setChecked(true);
    window->remember_box()->setChecked(false);
    window->login();
    // The dialog texts are printed on failure, so a rejected login shows why.
    ASSERT_TRUE(window->logged_in()) << dialogs.message_texts().join("|").toStdString();
    EXPECT_TRUE(window->working_panel_shown());
    EXPECT_FALSE(window->offId().isEmpty());
    EXPECT_FALSE(window->u_num().isEmpty());
    EXPECT_TRUE(window->timer("t_alrim")->isActive());
    EXPECT_EQ(settings.read_setting("id"), standin::DemoLogin::kUserId);
    EXPECT_EQ(settings.read_setting("pw"), standin::DemoLogin::kPassword);
    EXPECT_EQ(settings.read_setting("up"), "1");
    const auto remembered = RememberedCredentials(registry, protection).restore();
    EXPECT_EQ(remembered.tel, "");
    EXPECT_EQ(remembered.id, "");
    EXPECT_EQ(remembered.pw, "");
    EXPECT_TRUE(remembered.autologin) << "autologin follows its box after the values were emptied";
    EXPECT_FALSE(QString::fromLatin1(
                     dir.read("log/log_" + QDate::currentDate().toString("yyyyMMdd") + ".txt"))
                     .contains(standin::DemoLogin::kPassword));
}

// Four answers that must all leave the login panel showing: two offices in one answer, result 0
// with msg nothing, result 0 with fail_input, and a null return. Only the last two show a message.
TEST_F(MainFrmTest, LoginAnswersThatNeverLogIn) {
    struct Case {
        std::string body;
        QStringList messages;
    };
    const Case cases[] = {
        {R"({"return":[{"result":"1","off_id":"o1"},{"result":"1","off_id":"o2"}]})", {}},
        {R"({"return":[{"result":"0","msg":"nothing"}]})", {}},
        {R"({"return":[{"result":"0","msg":"fail_input"}]})",
         {"아이디와 비밀번호, 전화번호를 다시 확인하세요."}},
        {R"({"return":null})", {"로그인 실패 다시 시도하세요.."}},
    };
    fill_demo_login();
    for (const Case& c : cases) {
        // Messages are cleared per case, so each expectation sees only its own answer's texts.
        dialogs.clear();
        server->script_answer("login", c.body);
        window->login();
        EXPECT_FALSE(window->logged_in()) << c.body;
        EXPECT_TRUE(window->login_panel_shown());
        EXPECT_EQ(dialogs.message_texts(), c.messages) << c.body;
    }
}

TEST_F(MainFrmTest, EmptyFieldsStopWithTheirWarning) {
    window->set_login_fields("0212345678", "", "");
    // A field that still shows its hint counts as filled; an emptied one does not.
    window->findChild<QLineEdit*>("idHompy")->clear();
    // Exactly one warning is expected: the phone is filled, the password field still shows its
    // hint, and the check of the emptied id field stops the login.
    window->login();
    EXPECT_EQ(dialogs.message_texts(), QStringList{"아이디를  입력하세요."});
    EXPECT_FALSE(window->logged_in());
}

// A user record whose u_name is cer_deny ends the login. The first message must be the time-reset
// notice, and the quit handler must have run at least once.
TEST_F(MainFrmTest, CerDenyInTheUserRecordEndsTheProgram) {
    fill_demo_login();
    server->script_answer("myname", R"({"return":[{"u_name":"cer_deny","u_position":""}]})");
    window->login();
    EXPECT_FALSE(window->logged_in());
    ASSERT_FALSE(dialogs.message_texts().isEmpty());
    EXPECT_EQ(dialogs.message_texts().first(),
              "인증 오류입니다. PC 시간을 재설정해주세요. 프로그램을 종료합니다.");
    EXPECT_GE(quits, 1);
}

// With an empty u_position the caption is the bare name, u_num is copied as "7", and the t value
// "12" becomes total_customers 12.
TEST_F(MainFrmTest, UserRecordWithoutPositionShowsTheBareName) {
    fill_demo_login();
    server->script_answer(
        "myname",
        R"({"return":[{"u_name":"김세무","u_position":"","u_num":"7","t":"12","m":"3","b":"1","c":"x"}]})");
    window->login();
    ASSERT_TRUE(window->logged_in());
    EXPECT_EQ(window->name_caption(), "김세무");
    EXPECT_EQ(window->u_num(), "7");
    EXPECT_EQ(window->total_customers(), 12);
}

// logout does nothing while the i_connect timer is stopped. With the timer running, logout returns
// to the login panel and stops both t_alrim and i_connect.
TEST_F(MainFrmTest, LogoutOnlyWhileTheConnectionWatchRuns) {
    fill_demo_login();
    window->login();
    ASSERT_TRUE(window->logged_in());
    window->timer("i_connect")->stop();
    window->logout();
    EXPECT_TRUE(window->logged_in()) << "logout does nothing while i_connect is stopped";
    window->timer("i_connect")->start();
    window->logout();
    EXPECT_FALSE(window->logged_in());
    EXPECT_TRUE(window->login_panel_shown());
    EXPECT_FALSE(window->timer("t_alrim")->isActive());
    EXPECT_FALSE(window->timer("i_connect")->isActive());
}

// Any u_sk value, here 7, is rewritten to 1 on the first show; the same show starts t_event and
// sets record to 1.
TEST_F(MainFrmTest, FirstShowTurnsAnyCarrierFlagIntoOne) {
    settings.write_setting("u_sk", "7");
    window->show();
    EXPECT_EQ(settings.read_setting("u_sk"), "1");
    EXPECT_TRUE(window->timer("t_event")->isActive());
    EXPECT_EQ(settings.read_setting("record"), "1");
    window->hide();
}

TEST_F(MainFrmTest, UpdateCheckCases) {
    // Local 1.02.46 against the service's 1.02.47: asked; Cancel keeps running.
    dir.write("version.txt", "1.02.46");
    // answer_next queues one reply for the next question; after Cancel, launches must stay empty
    // and quits must stay 0.
    dialogs.answer_next(Answer::Cancel);
    window->update();
    EXPECT_EQ(dialogs.message_texts(),
              QStringList{"업데이트가 있습니다. \r\n업데이트 하시겠습니까?"});
    EXPECT_TRUE(launcher.launches.isEmpty());
    EXPECT_EQ(quits, 0);
    // OK starts fetchor from the program folder and ends.
    dialogs.clear();
    window->update();
    // After the clear, the question gets the default answer. Exactly one launch must follow,
    // naming fetchor in the program folder with no arguments, plus one quit.
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].target, folder.file("fetchor"));
    EXPECT_TRUE(launcher.launches[0].arguments.isEmpty());
    EXPECT_EQ(quits, 1);
}

// The service's 1.2.47 against the local 1.02.47 must ask nothing, yet last_service_version still
// records 1.2.47.
TEST_F(MainFrmTest, NoUpdateWhenDigitsCompareHigher) {
    server->set_version("1.2.47");
    dir.write("version.txt", "1.02.47");
    window->update();
    EXPECT_TRUE(dialogs.message_texts().isEmpty());
    EXPECT_EQ(window->last_service_version(), "1.2.47");
}

// An empty service version shows the check error and writes a mainFrm_update_except entry into the
// day's log.
TEST_F(MainFrmTest, EmptyServiceVersionIsACheckError) {
    server->set_version("");
    window->update();
    EXPECT_EQ(dialogs.message_texts(), QStringList{"업데이트 체크 오류"});
    EXPECT_TRUE(dir.read("log/log_" + QDate::currentDate().toString("yyyyMMdd") + ".txt")
                    .contains("mainFrm_update_except=|"));
}

// Removing the marker the fixture wrote lets the notes window show once. close_notes counts each
// visible notes window and clicks its ok button.
TEST_F(MainFrmTest, ReleaseNotesOncePerVersion) {
    QFile::remove(release_notes_marker(folder, "1.02.47"));
    dir.write("txt/update.txt", "버전 1.02.47\r\n개선");
    int shown = 0;
    auto close_notes = [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* notes = qobject_cast<TupdateFrm*>(w); notes && notes->isVisible()) {
                ++shown;
                QTest::mouseClick(notes->findChild<QPushButton*>("ok"), Qt::LeftButton);
            }
    };
    // The timer is scheduled before the call so it fires while first_activation is still waiting
    // on the notes window.
    QTimer::singleShot(50, close_notes);
    window->first_activation();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(release_notes_seen(folder, "1.02.47"));
    // A later run finds the marker and shows nothing.
    TmainFrm second(MainFrmDeps{settings, *log, dialogs, clock, launcher, registry, protection,
                                folder, *requests, views, telephony});
    QTimer::singleShot(50, close_notes);
    second.first_activation();
    // qWait lets the second timer fire, so a notes window opened by the second run would be
    // counted.
    QTest::qWait(100);
    EXPECT_EQ(shown, 1);
}

// A real second Darvell process, started with the same runtime folder as first, must exit with
// code 0. The first instance must then show the duplicate-start notice and become visible again.
TEST_F(MainFrmTest, SecondProgramStartEndsAndTheFirstShowsTheNotice) {
    const QString runtime = dir.path() + "runtime";
    QDir().mkpath(runtime);
    // The runtime folder is owner-only, as XDG_RUNTIME_DIR folders are required to be.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SingleInstance first(runtime + "/darvell", "MyMutex2");
    ASSERT_TRUE(first.acquire());
    QObject::connect(&first, &SingleInstance::message_received, window.get(),
                     &TmainFrm::handle_instance_message);
    window->hide();

    // The child runs offscreen with a registry folder of its own, so it shares only the runtime
    // folder with the fixture.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DARVELL_REGISTRY_DIR", dir.path() + "reg2");
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(DARVELL_BIN_DIR "/Darvell"), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    // QTRY polls while processing events, which lets first deliver the child's message to
    // handle_instance_message while the test waits.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    EXPECT_EQ(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs.message_texts().isEmpty(), 10000);
    EXPECT_TRUE(dialogs.message_texts().first().startsWith("중복실행을 시도하셨습니다."));
    EXPECT_TRUE(window->isVisible()) << "a hidden window comes back";
    window->hide();
}

// Session change 7 with session 2 only adds a WTS_SESSION_LOCK line to Memo1 and quits nothing.
// Change 3 quits once and shows the restart message. A later instance message without Mutex adds
// no dialog.
TEST_F(MainFrmTest, SessionLockOnlyAddsALineAndRemoteConnectEnds) {
    window->handle_session_change(7, 2);
    EXPECT_TRUE(requests->Memo1.contains("WTS_SESSION_LOCK 2"));
    EXPECT_EQ(quits, 0);
    window->handle_session_change(3, 2);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(dialogs.message_texts().contains(
        "Darvell의 연결이 종료되었습니다. 프로그램을 재시작해 주세요"));
    window->handle_instance_message("nothing here");
    EXPECT_EQ(dialogs.message_texts().size(), 1) << "a message without Mutex is ignored";
}

// The admin link sends user_id demo and the password passed through scramble_fixed. The plain
// password must not appear in the URL, and the argument becomes the class value of return_url.
TEST_F(MainFrmTest, AdminLinksSignInThroughTheBrowser) {
    fill_demo_login();
    window->open_admin_page("nimbrel@tab=work_history");
    ASSERT_EQ(launcher.launches.size(), 1);
    const QString url = launcher.launches[0].target;
    EXPECT_TRUE(url.contains("/hp_admin/login_app.php?mode=LOGIN_ACTION&user_id=demo&user_pwd=" +
                             scramble_fixed("demo1234")));
    EXPECT_TRUE(url.endsWith("&return_url=/hp_admin/main.php?class=nimbrel@tab=work_history"));
    EXPECT_FALSE(url.contains("demo1234"));
}

// The panel lives in panel_views and is reparented into the window. Destroying the window must
// leave it without a parent, since Qt deletes child widgets with their parent and own_panel is a
// member here.
TEST_F(MainFrmTest, TheListsPanelOutlivesTheWindowThatShowedIt) {
    struct PanelViews : MainViews {
        QWidget own_panel;
        QWidget* panel() override { return &own_panel; }
    } panel_views;
    {
        TmainFrm frm(MainFrmDeps{settings, *log, dialogs, clock, launcher, registry, protection,
                                 folder, *requests, panel_views, telephony});
        EXPECT_NE(panel_views.own_panel.parentWidget(), nullptr);
    }
    EXPECT_EQ(panel_views.own_panel.parentWidget(), nullptr);
}
