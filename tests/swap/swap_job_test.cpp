/*
 * Runs SwapJob and CSwivexDlg end to end inside a temporary folder. Each test zips a new program
 * into a .tmp archive and runs the swap with an argument list shaped like the command line. It
 * then checks the replaced file, the status texts, the pauses, the messages shown and the recorded
 * launches. Statuses and pauses reach the fixture through the two callbacks given to SwapJob, so
 * each step can be asserted in order. Copies of sleep under unique names serve as running programs
 * that the job must wait for and end.
 */
#include "swap/process_table.h"
#include "swap/swap_job.h"
#include "swap/swivex_dlg.h"
#include "temp_folder.h"
#include "tools/pack/zip_writer.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace darvell;

namespace {

// A running process whose executable has a name of our choosing: a copy of sleep.
class NamedProcess {
public:
    // Starting the copy makes the process table list it under the chosen name, and the argument 60
    // keeps it alive far longer than any test runs.
    NamedProcess(const QString& folder, const QString& name) {
        path_ = folder + name;
        QFile::copy(QStringLiteral("/bin/sleep"), path_);
        process_.start(path_, {QStringLiteral("60")});
        process_.waitForStarted(10000);
    }
    // Killing the process here ends it even when the job under test did not, so no sleep copy
    // outlives its test.
    ~NamedProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    qint64 pid() const { return process_.processId(); }

private:
    QString path_;
    QProcess process_;
};

} // namespace

class SwapJobTest : public ::testing::Test {
protected:
    darvell::testing::TempFolder dir;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    ProcessTable processes;
    QStringList statuses;
    QList<int> pauses;
    // Unique per test run, so that no other process of the machine is ever touched.
    QString app = QStringLiteral("swapapp%1").arg(QCoreApplication::applicationPid());

    // Every test starts with an owner-executable "old program" named app and an archive app.tmp
    // holding its replacement. This gives the permission check in the first test an execute bit to
    // keep.
    void SetUp() override {
        dir.write(app, "old program");
        QFile::setPermissions(dir.file(app),
                              QFile::permissions(dir.file(app)) | QFileDevice::ExeOwner);
        zip("app.tmp", app, "new program");
    }
    void zip(const QString& archive, const QString& entry, const QByteArray& data) {
        ZipEntry e;
        e.name = entry.toStdString();
        e.data = data.toStdString();
        ASSERT_TRUE(WriteZip(dir.file(archive).toStdString(), {e}));
    }
    // A new SwapJob is built on every call with the fixture's collaborators, so repeated runs in
    // one test share only the recorded lists.
    bool run(const QStringList& arguments) {
        auto args = SwapArguments::parse(arguments);
        EXPECT_TRUE(args.has_value());
        SwapJob job(
            dir.path(), dialogs, launcher, processes, [this](const QString& s) { statuses << s; },
            [this](int ms) {
                pauses << ms;
                QTest::qWait(20); // the program being waited for may end meanwhile
            });
        return job.run(*args);
    }
};

// Arguments are program, archive, restart target and parameter. The fourth argument reaches the
// launcher as a single string. Because no process named app is running, the wait step passes
// without any pause.
TEST_F(SwapJobTest, EndedProgramIsNotWaitedForAndTheFileIsReplaced) {
    ASSERT_TRUE(run({app, "app.tmp", app, "/swivex_param -x"}));
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_EQ(statuses,
              QStringList({SwapJob::kStatusUnpack, SwapJob::kStatusWait, SwapJob::kStatusCopy,
                           SwapJob::kStatusCleanUp, SwapJob::kStatusRestart}));
    EXPECT_EQ(dir.read(app), "new program");
    EXPECT_TRUE(QFile::permissions(dir.file(app)) & QFileDevice::ExeOwner) << "permissions kept";
    EXPECT_FALSE(QFileInfo::exists(dir.file("app.tmp")));
    // _u_temp_ is the unpack folder, and cleanup removes it along with the archive.
    EXPECT_FALSE(QFileInfo::exists(dir.file("_u_temp_")));
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].target, dir.file(app));
    EXPECT_EQ(launcher.launches[0].arguments, QStringList({"/swivex_param -x"}));
    EXPECT_EQ(launcher.launches[0].working_folder, dir.path());
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// The job waits five times for one second for the program to end by itself and then terminates it.
// With no third argument, nothing is restarted.
TEST_F(SwapJobTest, RunningProgramIsWaitedForThenEnded) {
    NamedProcess running(dir.path(), app + "run");
    zip("run.tmp", app + "run", "new program");
    // The process table may not see the new process at once, so this polls for up to 5 s before
    // the job starts.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !processes.find(app + "run").isEmpty(); }, 5000));
    EXPECT_EQ(processes.find((app + "RUN").toUpper()), QList<qint64>({running.pid()}))
        << "names compare without case";
    ASSERT_TRUE(run({app + "run", "run.tmp"}));
    EXPECT_EQ(pauses, QList<int>({1000, 1000, 1000, 1000, 1000}));
    EXPECT_TRUE(statuses.contains(SwapJob::kStatusTerminate));
    EXPECT_TRUE(processes.find(app + "run").isEmpty());
    EXPECT_EQ(dir.read(app + "run"), "new program");
    EXPECT_TRUE(launcher.launches.isEmpty()) << "no restart command";
}

// Unpacking comes first, so a missing entry stops the job after the unpack status alone and leaves
// the running program untouched.
TEST_F(SwapJobTest, MissingEntryFailsBeforeAnythingIsEnded) {
    NamedProcess running(dir.path(), app + "run");
    zip("other.tmp", "something-else", "x");
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !processes.find(app + "run").isEmpty(); }, 5000));
    EXPECT_FALSE(run({app + "run", "other.tmp", app + "run"}));
    EXPECT_EQ(
        dialogs.message_texts(),
        QStringList({QStringLiteral("'other.tmp'에서 '%1run'의 압축을 '_u_temp_'에 풀 수 없습니다.")
                         .arg(app)}));
    EXPECT_EQ(statuses, QStringList({SwapJob::kStatusUnpack}));
    EXPECT_EQ(processes.find(app + "run"), QList<qint64>({running.pid()})) << "still running";
    EXPECT_TRUE(launcher.launches.isEmpty());
}

// An archive entry matches the program name regardless of letter case.
TEST_F(SwapJobTest, EntryOfOtherLetterCaseIsFound) {
    zip("upper.tmp", app.toUpper(), "new from upper case");
    ASSERT_TRUE(run({app, "upper.tmp"}));
    EXPECT_EQ(dir.read(app), "new from upper case");
    EXPECT_FALSE(QFileInfo::exists(dir.file("_u_temp_")));
}

// The third argument names the file to launch, resolved inside the folder. An empty fourth
// argument gives no launch arguments, and a non-empty one is passed as one argument.
TEST_F(SwapJobTest, RestartOnlyWithAThirdArgumentAndParameterOnlyWithAFourth) {
    struct Case {
        QStringList extra;
        int launches;
        QStringList arguments;
    } cases[] = {{{}, 0, {}},
                 {{"restart"}, 1, {}},
                 {{"restart", ""}, 1, {}},
                 {{"restart", "/swivex_param a b"}, 1, {"/swivex_param a b"}}};
    for (const Case& c : cases) {
        launcher.launches.clear();
        // The archive is written again on each pass because a successful run deletes it.
        zip("app.tmp", app, "new program");
        ASSERT_TRUE(run(QStringList{app, "app.tmp"} + c.extra));
        ASSERT_EQ(launcher.launches.size(), c.launches) << c.extra.join(',').toStdString();
        if (c.launches) {
            EXPECT_EQ(launcher.launches[0].target, dir.file("restart"));
            EXPECT_EQ(launcher.launches[0].arguments, c.arguments);
        }
    }
}

// Without owner write permission the copy fails. The archive and the unpacked file both stay, and
// cleanup and restart never run.
TEST_F(SwapJobTest, ReadOnlyTargetFailsWithTheReadOnlyMessage) {
    QFile::setPermissions(dir.file(app), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(run({app, "app.tmp", app}));
    EXPECT_EQ(dialogs.message_texts(),
              QStringList({QStringLiteral("'_u_temp_/%1'를 '%1'로 복사 할 수 없습니다.\r\n파일의 "
                                          "읽기전용 속성등이 설정되어 있을 수 있습니다. ")
                               .arg(app)}));
    EXPECT_EQ(dir.read(app), "old program");
    EXPECT_TRUE(QFileInfo::exists(dir.file("app.tmp"))) << "left in place";
    EXPECT_TRUE(QFileInfo::exists(dir.file("_u_temp_/" + app)));
    EXPECT_TRUE(launcher.launches.isEmpty());
    EXPECT_FALSE(statuses.contains(SwapJob::kStatusCleanUp));
}

// An empty name or fewer than two arguments is rejected while parsing, before any step runs. Only
// the usage message appears, label 1001 keeps "-", and the status stays at the argument step.
TEST(SwivexDlgTest, WrongArgumentsShowTheUsageOnly) {
    darvell::testing::TempFolder dir;
    for (const QStringList& args : {QStringList{"fetchor"}, QStringList{"", "fetchor.tmp"},
                                    QStringList{"fetchor", ""}, QStringList{}}) {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        ProcessTable processes;
        CSwivexDlg dlg(args, dir.path(), {dialogs, launcher, processes});
        EXPECT_FALSE(dlg.run());
        EXPECT_EQ(dialogs.message_texts(), QStringList({SwapJob::kUsage}));
        EXPECT_TRUE(launcher.launches.isEmpty());
        EXPECT_EQ(dlg.label_text(1001), "-");
        EXPECT_EQ(dlg.status_text(), QStringLiteral("인자 정보를 분석합니다."));
    }
}

// status_changed fires before each step. Reading labels 1001 and 1003 inside the handler shows
// that both already hold app at the first of the five steps.
TEST(SwivexDlgTest, ShowsTheArgumentsAndEachStepBeforeItRuns) {
    darvell::testing::TempFolder dir;
    const QString app = QStringLiteral("dlgapp%1").arg(QCoreApplication::applicationPid());
    dir.write(app, "old");
    ZipEntry e;
    e.name = app.toStdString();
    e.data = "new";
    ASSERT_TRUE(WriteZip(dir.file("x.tmp").toStdString(), {e}));
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    ProcessTable processes;
    CSwivexDlg dlg({app, "x.tmp", app}, dir.path(), {dialogs, launcher, processes});
    QStringList seen;
    QObject::connect(&dlg, &CSwivexDlg::status_changed, [&](const QString& s) {
        seen << s + "|" + dlg.label_text(1001) + "|" + dlg.label_text(1003);
    });
    EXPECT_TRUE(dlg.run());
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.first(), SwapJob::kStatusUnpack + "|" + app + "|" + app);
    EXPECT_EQ(dir.read(app), "new");
    EXPECT_EQ(launcher.launches.size(), 1);
    // A successful run closes the dialog.
    EXPECT_FALSE(dlg.isVisible()) << "closed when done";
}
