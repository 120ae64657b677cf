/*
 * Runs the updater window end to end over the real update engine. Each fixture test packs a
 * release from a temporary app folder, serves it from a loopback file server and writes the
 * install folder's settings file. It then builds a CUpdaterDlg over scripted dialogs, a recording
 * launcher, a registry store, a manual clock and a fixed time zone. run() starts the window and
 * pumps events until it closes or shows a given state, returning every state text in order. The
 * tests check the fetched files, counters and bars, which programs were launched with which
 * arguments, and which questions were asked; the last test covers the protected-folder check made
 * before any window exists.
 */
#include "common/unzip/time_zone.h"
#include "standin/fileserver/file_server.h"
#include "temp_folder.h"
#include "tools/pack/release_packer.h"
#include "updater/ui/c_updater_dlg.h"
#include "updater/ui/fetchor_startup.h"

#include <QDir>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace darvell;

namespace {

// Counts the times a widget was shown.
class ShowWatcher final : public QObject {
public:
    int shows = 0;
    // Only counts; returning false lets every event on to the watched widget.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

const QString kDone = QStringLiteral("업데이트가 완료되었습니다.");

} // namespace

// The window over the real engine, fetching from a file server on loopback.
class UpdaterDlgTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before registry takes a path inside
    // it.
    darvell::testing::TempFolder dir;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    RegistryStore registry{dir.path() + "registry"};
    // A clock the tests move by hand, so the once-per-minute hand-over rule can be checked without
    // waiting.
    ManualClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC)};
    ProcessTable processes;
    FixedTimeZone zone{9 * 3600};
    std::unique_ptr<FileServer> server;
    // Captured when the fixture is built and restored in TearDown, so a working-directory change
    // made during one test does not carry into the next.
    QString saved_cwd = QDir::currentPath();
    QByteArray big_file;

    QString install() const { return dir.path() + "install/"; }

    void SetUp() override {
        QDir().mkpath(install());
        dir.write("app/app", "#!/bin/sh\necho v2\n");
        dir.write("app/data/readme.txt", "read me");
        // 600 KiB filled as 153,600 random 32-bit words from the fixed seed 7, so every run packs
        // the same bytes.
        big_file.resize(600 * 1024);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(big_file.data()), big_file.size() / 4);
        dir.write("app/data/big.bin", big_file);
    }
    void TearDown() override {
        // Only serve() creates the server, so tests without one skip the stop.
        if (server)
            server->Stop();
        QDir::setCurrent(saved_cwd);
    }

    void publish(int version) {
        PackOptions options;
        options.app_folder = (dir.path() + "app").toStdString();
        options.out_folder = (dir.path() + "server").toStdString();
        options.name = "demo";
        options.version = version;
        ReleasePacker packer(options);
        // An ASSERT in a void helper returns only from the helper; the calling test goes on after
        // it.
        ASSERT_TRUE(packer.Pack()) << packer.error();
    }
    void serve() {
        server = std::make_unique<FileServer>(
            FileServer::Options{(dir.path() + "server").toStdString(), {}, {}});
        ASSERT_TRUE(server->Start());
    }
    QString base_url() const {
        // Without a server the settings point at port 9 on loopback, which the tests use as an
        // address that gives no answer.
        return server ? QString::fromStdString(server->BaseUrl())
                      : QStringLiteral("http://127.0.0.1:9");
    }
    void write_ini(const QString& extra) {
        // The settings use CRLF line ends; extra is appended inside the [main] section unless it
        // opens sections of its own.
        dir.write("install/fetchor.ini", ("[main]\r\nname=Demo\r\nupdate_url=" + base_url() +
                                          "\r\nupdate_name=demo\r\napp_name=app\r\n" + extra)
                                             .toUtf8());
    }
    // The same settings with the shipped skin around them.
    void write_ini_with_skin(const QString& extra) {
        QDir().mkpath(install() + "skin");
        QFile::copy(QStringLiteral(DARVELL_BIN_DIR "/skin/fetchor_skin.bmp"),
                    install() + "skin/fetchor_skin.bmp");
        QFile shipped(QStringLiteral(DARVELL_BIN_DIR "/fetchor.ini"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(shipped.readAll());
        // Everything from [font1] on is kept and placed after the caller's [main] keys; the
        // assertion needs [font1] present and not at the very start.
        const qsizetype skin_sections = text.indexOf("[font1]");
        ASSERT_GT(skin_sections, 0);
        write_ini(extra +
                  "image_name=skin\\fetchor_skin.bmp\r\nmain_image=(0,0,460,300)\r\n"
                  "trans_color=(255,0,255)\r\n" +
                  text.mid(skin_sections));
    }
    std::unique_ptr<CUpdaterDlg> make_dialog(const QStringList& arguments = {}) {
        CUpdaterDlg::Options options;
        options.folder = install();
        options.executable_path = install() + "fetchor";
        options.arguments = arguments;
        options.engine.log_folder = (dir.path() + "log").toStdString();
        options.engine.time_zone = &zone;
        options.instance_folder = dir.path() + "instance";
        // Every dialog made in one test gets the same fixture services, so a later dialog sees
        // what an earlier one left in the registry and clock.
        return std::make_unique<CUpdaterDlg>(
            options, CUpdaterDlg::Services{dialogs, launcher, registry, clock, processes, {}});
    }
    // Runs a window until it closes (or a state arrives); the states it showed, in order.
    QStringList run(CUpdaterDlg& dlg, const QString& until = {}) {
        QStringList states;
        // Connected before initialise() so that states emitted during start-up are recorded too.
        QObject::connect(&dlg, &CUpdaterDlg::state_changed,
                         [&states](const QString& s) { states << s; });
        dlg.initialise();
        // Waits at most 60 s; with until empty, only closing ends the wait.
        const bool ended = QTest::qWaitFor(
            [&]() { return dlg.closing() || (!until.isEmpty() && states.contains(until)); }, 60000);
        EXPECT_TRUE(ended) << states.join('\n').toStdString();
        return states;
    }
    QStringList launched_programs() const {
        QStringList out;
        for (const auto& l : launcher.launches)
            out << QFileInfo(l.target).fileName() + "|" + l.arguments.join(' ');
        return out;
    }
};

TEST_F(UpdaterDlgTest, FirstRunFetchesEverythingAndShowsTheTotals) {
    publish(3);
    serve();
    write_ini("auto_start=1\r\n");
    auto dlg = make_dialog();
    const QStringList states = run(*dlg, kDone);
    ASSERT_TRUE(states.contains(kDone)) << states.join('\n').toStdString();
    EXPECT_TRUE(dlg->isVisible()) << "there was something to fetch";
    EXPECT_EQ(dir.read("install/data/big.bin"), big_file);
    EXPECT_EQ(dir.read("install/app"), "#!/bin/sh\necho v2\n");
    // Files begun of files to fetch; the two workers' last begins may arrive in either order.
    EXPECT_TRUE(QRegularExpression("^[23]/3$").match(dlg->text(TextId::FullFileCount)).hasMatch())
        << dlg->text(TextId::FullFileCount).toStdString();
    const CMProgress& full = dlg->bar(BarId::Full);
    EXPECT_GT(full.maximum(), 600 * 1024) << "the archives' total";
    EXPECT_EQ(full.pos(), full.maximum()) << "the last block always refreshes the display";
    // Both sides of the size text are the total integer-divided by 1024, followed by KB.
    EXPECT_EQ(dlg->text(TextId::FullFileSize),
              QStringLiteral("%1KB/%1KB").arg(full.maximum() / 1024));
    EXPECT_TRUE(dlg->text(TextId::FullSpeed).endsWith(QStringLiteral("KB/초")));
    EXPECT_TRUE(dlg->button(ButtonId::Start)->isEnabled());
    EXPECT_TRUE(dlg->button(ButtonId::Start)->isDefault());
    EXPECT_EQ(launched_programs(), QStringList({"app|"}));
    EXPECT_EQ(launcher.launches[0].target, install() + "app");
    EXPECT_FALSE(dlg->closing()) << "neither start_close nor auto_close";
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(UpdaterDlgTest, NothingToFetchStaysHiddenStartsTheAppAndEnds) {
    publish(3);
    serve();
    write_ini("");
    {
        auto first = make_dialog();
        // A first run on the same release installs it, so the next dialog finds nothing to fetch.
        ASSERT_TRUE(run(*first, kDone).contains(kDone));
    }
    // With nothing to fetch, noupdate_noshow keeps the window hidden and auto_close lets run() end
    // without a state to wait for.
    write_ini("noupdate_noshow=1\r\nauto_start=1\r\nauto_close=1\r\n");
    auto dlg = make_dialog();
    ShowWatcher watcher;
    dlg->installEventFilter(&watcher);
    QSignalSpy closed(dlg.get(), &CUpdaterDlg::closed);
    const QStringList states = run(*dlg);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(states.contains(kDone));
    EXPECT_EQ(watcher.shows, 0) << "the window never appeared";
    EXPECT_EQ(launched_programs(), QStringList({"app|"}));
}

TEST_F(UpdaterDlgTest, RetriesCountDownBeforeTheFailure) {
    publish(3);
    serve();
    server->SetFilter([](const std::string& path) {
        // Any request whose path contains u_dat.dat_ is answered with status 500.
        return path.find("u_dat.dat_") != std::string::npos ? 500 : 0;
    });
    write_ini("retry_count=2\r\nretry_delay=0\r\nauto_start=1\r\n");
    auto dlg = make_dialog();
    const QString failed = QStringLiteral("업데이트가 실패하였습니다. (코드:3020)");
    QStringList states = run(*dlg, failed);
    QStringList retries_and_end;
    for (const QString& s : states)
        if (s.contains(QStringLiteral("재시도")) || s.contains(QStringLiteral("실패")))
            retries_and_end << s;
    EXPECT_EQ(retries_and_end,
              QStringList({QStringLiteral("업데이트를 재시도 합니다. (1,코드:3020)"),
                           QStringLiteral("업데이트를 재시도 합니다. (0,코드:3020)"), failed}));
    // retry_count=2 gives the first try plus two retries, three requests for the same archive,
    // while the count in the state text goes 1 then 0.
    EXPECT_EQ(server->CountRequests("u_dat.dat_3.dat"), 3);
    EXPECT_EQ(launched_programs(), QStringList({"app|"})) << "auto_start also after a failure";
}

TEST_F(UpdaterDlgTest, HandOverCarriesTheParameterAndHappensOncePerMinute) {
    // A file named fetchor in the app folder makes the release carry a new updater, which leads to
    // the hand-over.
    dir.write("app/fetchor", "the new updater");
    publish(4);
    serve();
    write_ini("auto_start=1\r\n");
    {
        auto dlg = make_dialog({"/app_param", "-x"});
        run(*dlg);
        ASSERT_TRUE(dlg->closing());
    }
    EXPECT_EQ(launched_programs(),
              QStringList({"swivex|fetchor fetchor.tmp fetchor /swivex_param -x"}))
        << "the application waits for the restarted updater";
    EXPECT_EQ(launcher.launches[0].target, install() + "swivex");
    // The new updater is left beside the install as fetchor.tmp.
    EXPECT_TRUE(QFileInfo::exists(install() + "fetchor.tmp"));
    EXPECT_FALSE(QFileInfo::exists(install() + "fetchor")) << "the running updater is not touched";

    // The restarted updater within the minute: the new archive again, but no second hand-over.
    launcher.launches.clear();
    // 30 s is still inside the minute since the hand-over, so the second dialog must not hand over
    // again.
    clock.advance_secs(30);
    auto again = make_dialog({"/swivex_param -x"});
    const QStringList states = run(*again, kDone);
    EXPECT_TRUE(states.contains(kDone));
    EXPECT_TRUE(QFileInfo::exists(install() + "fetchor.tmp"));
    EXPECT_EQ(launched_programs(), QStringList({"app|-x"}));
}

TEST_F(UpdaterDlgTest, AppParamWinsOverTheCarriedParameter) {
    publish(3);
    serve();
    write_ini("auto_start=1\r\n");
    // The -x after /app_param is expected to win over the -y carried by /swivex_param.
    auto dlg = make_dialog({"/swivex_param -y", "/app_param", "-x"});
    run(*dlg, kDone);
    EXPECT_EQ(launched_programs(), QStringList({"app|-x"}));
}

TEST_F(UpdaterDlgTest, CancelWhileIdleClosesWithoutAQuestion) {
    write_ini("auto_start=0\r\n"); // no server answers
    auto dlg = make_dialog();
    const QString failed = QStringLiteral("업데이트 생성이 실패하였습니다. (코드:1020)");
    run(*dlg, failed);
    // The failed creation leaves the window open, with Start enabled for another try.
    ASSERT_FALSE(dlg->closing());
    EXPECT_TRUE(dlg->button(ButtonId::Start)->isEnabled());
    QSignalSpy closed(dlg.get(), &CUpdaterDlg::closed);
    // With nothing running, cancel closes at once and asks no question.
    dlg->on_cancel();
    EXPECT_TRUE(closed.wait(5000));
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(UpdaterDlgTest, CancelDuringARunAsksThenStopsWithoutRetryOrStart) {
    publish(3);
    serve();
    // The server stops sending after 64 KiB, which holds the run open so cancel can be tried while
    // the engine is busy.
    server->StallAfter(64 * 1024);
    write_ini_with_skin("retry_count=2\r\nauto_start=1\r\n");
    auto dlg = make_dialog();
    dlg->initialise();
    // Reaching the stall proves the run is under way before the buttons are checked.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return server->Stalled() > 0; }, 30000));
    EXPECT_FALSE(dlg->button(ButtonId::Start)->isEnabled()) << "disabled while running";
    EXPECT_TRUE(dlg->button(ButtonId::Homepage)->isDefault());
    // The display shows the file being fetched and how far it got.
    auto big_shown = [&]() {
        // Two workers fetch at once, so the big file may appear on either current-file line.
        return dlg->text(TextId::CurrentFileName1) == "data/big.bin" ||
               dlg->text(TextId::CurrentFileName2) == "data/big.bin";
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&]() { return big_shown() && dlg->bar(BarId::Full).pos() > 0; }, 10000));
    EXPECT_EQ(dlg->text(TextId::State), QStringLiteral("업데이트를 진행합니다."));
    EXPECT_LT(dlg->bar(BarId::Full).pos(), dlg->bar(BarId::Full).maximum());
    if (qEnvironmentVariableIsSet("DARVELL_SCREENSHOT")) {
        // A picture of the window with both workers' files on it.
        (void)QTest::qWaitFor([&]() { return dlg->text(TextId::FullFileCount) == "3/3"; }, 3000);
        dlg->grab().save(qEnvironmentVariable("DARVELL_SCREENSHOT"));
    }

    // Answering the confirmation with Cancel must leave the run going and the cancelled flag
    // unset.
    dialogs.answer_next(Dialogs::Answer::Cancel);
    dlg->on_cancel();
    EXPECT_EQ(dialogs.message_texts(),
              QStringList({QStringLiteral("업데이트를 취소하시겠습니까?")}));
    EXPECT_FALSE(dlg->cancelled());
    EXPECT_TRUE(dlg->engine().IsBusy());

    dialogs.answer_next(Dialogs::Answer::Ok);
    QSignalSpy closed(dlg.get(), &CUpdaterDlg::closed);
    dlg->on_cancel();
    EXPECT_TRUE(dlg->cancelled());
    // Confirming sets the retries left to zero, so the stopped transfer is not retried before the
    // window closes.
    EXPECT_EQ(dlg->retries_left(), 0);
    EXPECT_TRUE(closed.wait(10000));
    // Releasing the stall lets the workers finish, so IsBusy can drop and any late end events
    // arrive.
    server->Release();
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !dlg->engine().IsBusy(); }, 10000));
    QTest::qWait(100); // any late end event is handled now
    EXPECT_TRUE(launcher.launches.isEmpty()) << "a cancelled run starts nothing";
    // Two confirmation questions were asked and nothing else.
    EXPECT_EQ(dialogs.calls().size(), 2);
}

TEST_F(UpdaterDlgTest, HiddenCloseButtonLeavesCancelWorking) {
    write_ini("[cancel_button]\r\nshow=1\r\npos=(10,20,100,16)\r\n[x_button]\r\nshow=0\r\n"
              "pos=(200,0,20,20)\r\n");
    auto dlg = make_dialog({"/ui_test"});
    dlg->initialise();
    CSkinButton* cancel = dlg->button(ButtonId::Cancel);
    EXPECT_TRUE(dlg->button(ButtonId::Close)->isHidden());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->geometry().topLeft(), QPoint(10, 20));
    // pos is left, top, width, height; QRect's bottomRight is the last pixel (109, 35), so adding
    // 1 gives the far corner (110, 36).
    EXPECT_EQ(cancel->geometry().bottomRight() + QPoint(1, 1), QPoint(110, 36));
    EXPECT_EQ(cancel->command(), 2);
    QSignalSpy closed(dlg.get(), &CUpdaterDlg::closed);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(closed.wait(5000));

    auto other = make_dialog({"/ui_test"});
    other->initialise();
    QSignalSpy other_closed(other.get(), &CUpdaterDlg::closed);
    QMenu* menu = other->create_system_menu();
    ASSERT_FALSE(menu->actions().isEmpty());
    menu->actions().first()->trigger(); // the menu's close
    EXPECT_TRUE(other_closed.wait(5000));
    EXPECT_TRUE(menu->actions().last()->text().startsWith(QStringLiteral("Updater 정보")));
}

TEST_F(UpdaterDlgTest, UiTestShowsTheSkinAndRunsNothing) {
    QDir().mkpath(install() + "skin");
    QFile::copy(QStringLiteral(DARVELL_BIN_DIR "/skin/fetchor_skin.bmp"),
                install() + "skin/fetchor_skin.bmp");
    QFile shipped(QStringLiteral(DARVELL_BIN_DIR "/fetchor.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    dir.write("install/fetchor.ini", shipped.readAll());
    // The switch in capitals still counts as the UI test, so the window shows its skin and starts
    // no run.
    auto dlg = make_dialog({"/UI_TEST"});
    dlg->initialise();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->size(), QSize(460, 300));
    EXPECT_EQ(dlg->title(), QStringLiteral("Darvell - 테셀 업데이트 :: www.tessel.example"));
    EXPECT_EQ(dlg->text(TextId::Title), dlg->title());
    EXPECT_EQ(dlg->text(TextId::CurrentFileName1), "-");
    EXPECT_FALSE(dlg->mask().contains(QPoint(0, 0))) << "rounded corner cut out";
    EXPECT_TRUE(
        dlg->button(ButtonId::Start)->toolTip().startsWith(QStringLiteral("시작\nDarvell")));
    EXPECT_EQ(dlg->notice_view(), nullptr);
    // Waits 400 ms to show that the engine stays idle rather than starting late.
    QTest::qWait(400);
    EXPECT_FALSE(dlg->engine().IsBusy());
    EXPECT_TRUE(dlg->text(TextId::State).isEmpty()) << "no run";
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(UpdaterDlgTest, NoticePageOnlyWhenSwitchedOn) {
    // notice_pos is left, top, width, height in window coordinates, as the geometry check below
    // expects.
    write_ini("notice_show=1\r\nnotice_pos=(20,30,200,100)\r\n");
    auto dlg = make_dialog({"/ui_test"});
    dlg->initialise();
    ASSERT_NE(dlg->notice_view(), nullptr);
    EXPECT_EQ(dlg->notice_view()->geometry(), QRect(20, 30, 200, 100));
}

TEST(FetchorStartupTest, ProtectedFolderEndsBeforeAnything) {
    darvell::testing::TempFolder dir;
    ScriptedDialogs dialogs;
    // Without the marker file the folder may run; once the marker exists, may_run refuses and
    // shows exactly one message.
    EXPECT_TRUE(FetchorStartup::may_run(dir.path(), FetchorArguments::parse({}), dialogs));
    dir.write(FetchorStartup::kProtectedMarker, "");
    EXPECT_FALSE(FetchorStartup::may_run(dir.path(), FetchorArguments::parse({}), dialogs));
    EXPECT_EQ(dialogs.message_texts(),
              QStringList({QStringLiteral("자동 업데이트가 보호되는 폴더입니다.")}));
    // /ui_test is still allowed in a protected folder.
    EXPECT_TRUE(
        FetchorStartup::may_run(dir.path(), FetchorArguments::parse({"/ui_test"}), dialogs));
}
