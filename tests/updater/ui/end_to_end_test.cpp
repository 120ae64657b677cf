/*
 * Runs the real updater and swap-helper programs in a temporary install folder and checks what
 * they leave behind. Each test copies the built binaries under a name that includes this process's
 * pid, and starts them with an environment that moves state, config, registry and temp folders
 * into the test folder. Outcomes are judged by files written and processes still alive rather than
 * by exit codes. The first test packs and serves a signed release and follows it through the
 * updater's self-replacement and restart. The second drives a dialog object in-process against a
 * running updater to check the duplicate-start question.
 */
#include "standin/fileserver/file_server.h"
#include "temp_folder.h"
#include "tools/pack/release_packer.h"
#include "updater/ui/c_updater_dlg.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace darvell;

namespace {

// The folder of built programs comes from a build-time definition. The trailing slash lets names
// be appended directly.
const QString kBin = QStringLiteral(DARVELL_BIN_DIR "/");

// Processes whose executable lies in `folder` (ours only: the test made them).
QList<qint64> processes_in(const QString& folder) {
    // Scans /proc, where process entries are the numeric directory names; other entries are
    // skipped.
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // Resolves the exe link to the program's path. An empty target, as for a link that cannot
        // be read, never matches a non-empty folder.
        const QString exe =
            QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        // This is a plain prefix match, so folder should end in a slash; otherwise an install2
        // folder would match install too.
        if (exe.startsWith(folder))
            out << pid;
    }
    return out;
}

// Starts from the real environment and overrides only what must be isolated. The offscreen
// platform lets the GUI programs run without a display. root must end in a slash, since names are
// appended to it directly.
QProcessEnvironment isolated_environment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_STATE_HOME", root + "state");
    env.insert("XDG_CONFIG_HOME", root + "config");
    env.insert("DARVELL_REGISTRY_DIR", root + "registry");
    env.insert("TMPDIR", root + "tmp");
    // The tmp folder is created here because TMPDIR is expected to name an existing folder.
    QDir().mkpath(root + "tmp");
    return env;
}

} // namespace

// The real programs in a temporary install folder: the updater fetches a release that
// replaces an application file and the updater itself, hands over to the swap helper,
// which puts the new updater in place and restarts it; the new updater starts the
// application with the parameter the first one was given.
TEST(EndToEnd, UpdaterReplacesItselfThroughTheSwapHelper) {
    darvell::testing::TempFolder dir;
    const QString install = dir.path() + "install/";
    const QString release = dir.path() + "release/";
    // A name of its own, so that no other updater on this machine is waited for or ended.
    const QString updater = QStringLiteral("fetchor-e2e%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(install);
    QDir().mkpath(release);

    ASSERT_TRUE(QFile::copy(kBin + "fetchor", install + updater));
    ASSERT_TRUE(QFile::copy(kBin + "swivex", install + "swivex"));
    // Each script writes its version tag and its arguments into app_started.txt beside itself. The
    // test can then tell which copy ran and what parameter reached it.
    const QByteArray app_v1 = "#!/bin/sh\necho \"v1 $*\" > \"$(dirname \"$0\")/app_started.txt\"\n";
    const QByteArray app_v2 = "#!/bin/sh\necho \"v2 $*\" > \"$(dirname \"$0\")/app_started.txt\"\n";
    dir.write("install/app", app_v1);
    dir.write("release/app", app_v2);
    // Both scripts get the owner executable bit, so whichever copy ends up installed can be
    // started.
    for (const QString& app : {install + "app", release + "app"})
        QFile::setPermissions(app, QFile::permissions(app) | QFileDevice::ExeOwner);
    // The new updater: the same program with a release mark after its end.
    QFile old_updater(kBin + "fetchor");
    ASSERT_TRUE(old_updater.open(QIODevice::ReadOnly));
    // Appending bytes after the program makes the release copy differ from the installed one, so
    // the packer has a changed updater to ship. The test relies on the copy still running, and the
    // exact bytes are compared after the update.
    const QByteArray new_updater = old_updater.readAll() + QByteArray("\nrelease 2\n");
    dir.write("release/" + updater, new_updater);
    // Takes the installed copy's permissions so the new updater carries the executable bit.
    QFile::setPermissions(release + updater, QFile::permissions(install + updater));

    std::string public_key;
    // The private key file signs the release; the returned public key goes into the updater's
    // settings to check it.
    ASSERT_TRUE(GenerateKeyPair((dir.path() + "release.pem").toStdString(), public_key));
    PackOptions pack;
    pack.app_folder = release.toStdString();
    pack.out_folder = (dir.path() + "server").toStdString();
    pack.name = "demo";
    pack.version = 2;
    pack.private_key = (dir.path() + "release.pem").toStdString();
    ReleasePacker packer(pack);
    ASSERT_TRUE(packer.Pack()) << packer.error();
    FileServer server({(dir.path() + "server").toStdString(), {}, {}});
    ASSERT_TRUE(server.Start());

    // The settings point the updater at the local server, the release name and the public key, and
    // name the script to start afterwards.
    dir.write("install/fetchor.ini",
              ("[main]\r\nname=E2E\r\nupdate_url=" + QString::fromStdString(server.BaseUrl()) +
               "\r\nupdate_name=demo\r\npublic_key=" + QString::fromStdString(public_key) +
               "\r\napp_name=app\r\nauto_start=1\r\nstart_close=1\r\n")
                  .toUtf8());

    QProcess first;
    first.setProcessEnvironment(isolated_environment(dir.path()));
    first.setWorkingDirectory(dir.path());
    // As when the client starts it: nobody reads the output, which outlives the first updater.
    first.setStandardOutputFile(dir.path() + "fetchor.out");
    // Append keeps stderr from truncating the stdout already written to the same file.
    first.setStandardErrorFile(dir.path() + "fetchor.out", QIODevice::Append);
    first.start(install + updater, {"/app_param", "-x"});
    ASSERT_TRUE(first.waitForStarted(10000));

    // Waits up to 90 seconds for the v2 script to run. The result is asserted only after cleanup,
    // so a failed run still kills stray processes.
    const bool started = QTest::qWaitFor(
        [&]() { return dir.read("install/app_started.txt").startsWith("v2"); }, 90000);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return processes_in(install).isEmpty(); }, 20000))
        << "the restarted updater ends after starting the application";
    // Kills anything still running from the install folder, so no test process outlives the test.
    for (qint64 pid : processes_in(install))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    first.waitForFinished(5000);
    // On failure, the updater's log from the redirected state folder is printed.
    ASSERT_TRUE(started) << "log:\n" << dir.read("state/darvell/u_log.log").toStdString();

    // Only "-x", the argument after /app_param, must reach the new application through the
    // hand-over and restart.
    EXPECT_EQ(dir.read("install/app_started.txt"), "v2 -x\n")
        << "the restarted updater kept the application parameter";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(dir.read("install/" + updater), new_updater);
    EXPECT_TRUE(QFile::permissions(install + updater) & QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(install + "fetchor.tmp")) << "the new updater was current";
    EXPECT_FALSE(QFileInfo::exists(install + "_u_temp_"));
    // The updater archive is requested exactly once, so the restarted updater did not fetch itself
    // again.
    EXPECT_EQ(server.CountRequests("/demo/2/" + updater.toStdString() + ".zip"), 1);
    // LastChange in the redirected registry file shows the hand-over recorded its time.
    EXPECT_TRUE(dir.read("registry/hklm.reg.ini").contains("LastChange"));
}

// A second start while the first one runs: Cancel brings the first to the front and
// closes the second; OK ends the first and the second goes on.
TEST(EndToEnd, SecondStartAsksWhetherToEndTheFirst) {
    darvell::testing::TempFolder dir;
    const QString install = dir.path() + "install/";
    const QString updater = QStringLiteral("fetchor-si%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(install);
    ASSERT_TRUE(QFile::copy(kBin + "fetchor", install + updater));
    // With no update_url, the first updater has nothing to fetch and is expected to stay running.
    dir.write("install/fetchor.ini", "[main]\r\nname=Single\r\n"); // nothing to update from

    QProcess first;
    first.setProcessEnvironment(isolated_environment(dir.path()));
    first.start(install + updater, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first updater creates a file named after its mutex name in the temp folder. Its
    // appearance is taken as the sign that it listens.
    const QString name = UpdaterInstance::mutex_name_of(install + updater);
    ASSERT_TRUE(
        QTest::qWaitFor([&]() { return QFileInfo::exists(dir.path() + "tmp/" + name); }, 20000))
        << "the first updater listens";

    // In-process test services replace the real ones. instance_folder is the same tmp folder, so
    // the dialog finds the running first updater.
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    RegistryStore registry(dir.path() + "registry");
    SystemClock clock;
    ProcessTable processes;
    auto make = [&]() {
        CUpdaterDlg::Options options;
        options.folder = install;
        options.executable_path = install + updater;
        options.engine.log_folder = (dir.path() + "log").toStdString();
        options.instance_folder = dir.path() + "tmp";
        return std::make_unique<CUpdaterDlg>(
            options, CUpdaterDlg::Services{dialogs, launcher, registry, clock, processes, {}});
    };
    const QString question = QStringLiteral(
        "프로그램이 중복실행되었습니다.\r\n\r\n실행중인 프로그램을 강제 종료하시겠습니까?");

    // The answer is queued before initialise, because the duplicate-start question is asked during
    // initialise.
    dialogs.answer_next(Dialogs::Answer::Cancel);
    auto second = make();
    QSignalSpy closed(second.get(), &CUpdaterDlg::closed);
    second->initialise();
    EXPECT_TRUE(closed.wait(20000));
    EXPECT_EQ(dialogs.message_texts(), QStringList({question}));
    EXPECT_TRUE(second->windowTitle().endsWith(" - Close Wait"));
    EXPECT_EQ(first.state(), QProcess::Running) << "the first one is left alone";
    EXPECT_TRUE(second->text(TextId::State).isEmpty()) << "the second ran nothing";
    second.reset();

    // Clearing the recorded messages means the next check sees only the question the third
    // instance asked.
    dialogs.clear();
    dialogs.answer_next(Dialogs::Answer::Ok);
    auto third = make();
    QStringList states;
    QObject::connect(third.get(), &CUpdaterDlg::state_changed,
                     [&](const QString& s) { states << s; });
    third->initialise();
    // After OK, the first process must end, and the third must then report at least one state
    // change, showing its run went on.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return first.state() == QProcess::NotRunning; }, 20000))
        << "the first one was ended";
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !states.isEmpty(); }, 20000))
        << "and the run goes on";
    EXPECT_EQ(dialogs.message_texts(), QStringList({question}));
    EXPECT_FALSE(third->closing());
}
