/*
 * Unit tests for the updater UI's run-time rules. They cover download speed and remaining time
 * measured against an injected clock, and the texts built from those numbers. They also cover how
 * command-line arguments become the application's parameter and the parameter carried through a
 * restart. The swap hand-over is tested with a registry store in a temporary folder, a manual
 * clock and a recording launcher for its precondition, launch arguments, once-per-minute limit,
 * and tolerance of an unwritable registry.
 */
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/registry_store.h"
#include "temp_folder.h"
#include "updater/ui/cp_speed.h"
#include "updater/ui/fetchor_arguments.h"
#include "updater/ui/progress_texts.h"
#include "updater/ui/swap_hand_over.h"

#include <gtest/gtest.h>

using namespace darvell;

TEST(CPSpeedTest, RateOverTheTimeBetweenResetAndLastBlock) {
    std::int64_t now = 1000;
    // The clock lambda captures now by reference, so the test moves time simply by changing now.
    CPSpeed speed([&now]() { return now; });
    speed.Reset(100000);
    EXPECT_EQ(speed.RatePerMs(), 0);
    speed.Add(5000);
    EXPECT_EQ(speed.RatePerMs(), 0) << "no time has passed";
    EXPECT_EQ(speed.RemainingSeconds(), 0) << "no rate, no estimate";
    now += 10;
    speed.Add(5000); // 10000 bytes in 10 ms
    // 10000 bytes over 10 ms gives 1000 bytes per ms, or 1000000 per second.
    EXPECT_EQ(speed.RatePerMs(), 1000);
    EXPECT_EQ(speed.RatePerSecond(), 1000000);
    // The remaining 90000 bytes at 1000 per ms take 90 ms, which is rounded up to one whole
    // second.
    EXPECT_EQ(speed.RemainingSeconds(), 1) << "90 ms left rounds up to a second";
    now += 1000; // idle time without a block does not lower the rate
    EXPECT_EQ(speed.RatePerMs(), 1000);
    now += 4990;
    // The rate is measured from Reset to the last Add, so Add(0) moves only the end point. 10000
    // bytes over 6000 ms is 1 in integer division.
    speed.Add(0); // 10000 bytes in 6000 ms: integer rate 1
    EXPECT_EQ(speed.RatePerMs(), 1);
    EXPECT_EQ(speed.RemainingSeconds(), 90); // 90000 ms at 1 byte/ms
    speed.Reset(10);
    EXPECT_EQ(speed.Bytes(), 0);
    EXPECT_EQ(speed.RatePerMs(), 0);
}

TEST(ProgressTexts, UnitsAndTheMinuteBoundary) {
    // Sizes are divided by 1024 and floored: 1023 gives 0, and 2048000 gives 2000.
    EXPECT_EQ(rate_text(1023), QStringLiteral("0KB/초"));
    EXPECT_EQ(rate_text(2048 * 1000), QStringLiteral("2000KB/초"));
    // 1536 bytes floors to 1KB.
    EXPECT_EQ(size_text(1536, 10 * 1024), QStringLiteral("1KB/10KB"));
    EXPECT_EQ(remaining_text(59), QStringLiteral("59초"));
    // From 60 seconds on, minutes are shown, and they are never turned into hours: 3725 = 62 * 60
    // + 5.
    EXPECT_EQ(remaining_text(60), QStringLiteral("1분 0초"));
    EXPECT_EQ(remaining_text(3725), QStringLiteral("62분 5초"));
}

TEST(FetchorArgumentsTest, ApplicationParameterAndRestartParameter) {
    struct Case {
        QStringList args;
        QString ini_param;
        QString application; // as the application gets it
        QString swivex;      // as the swap helper gets it
        bool ui_test;
    } cases[] = {
        {{}, "", "", "", false},
        {{"/app_param", "-x"}, "", " -x", "/swivex_param -x", false},
        {{"/APP_PARAM", "-x", "/app_param", "-y"}, "-a", "-a -x -y", "/swivex_param -y", false},
        {{"/swivex_param -x"}, "", "-x", "", false},
        {{"/Swivex_Param  spaced value  "}, "", "spaced value", "", false},
        // "/app_param" wins over the carried parameter, and so does the settings' value.
        {{"/swivex_param -y", "/app_param", "-x"}, "", " -x", "/swivex_param -x", false},
        {{"/swivex_param -y"}, "-a", "-a", "", false},
        {{"/app_param"}, "", "", "", false},
        {{"x/ui_testy"}, "", "", "", true},
    };
    // The cases show these rules. /app_param takes the arguments after it, in any letter case, and
    // several uses add up behind the settings' value after one space, so an empty setting leaves a
    // leading space. The restart parameter keeps only the last /app_param's arguments.
    // /swivex_param carries its value, trimmed, inside the same argument and is used only when
    // neither /app_param nor the settings give one. Any argument containing /ui_test switches the
    // test mode on.
    for (const Case& c : cases) {
        const FetchorArguments a = FetchorArguments::parse(c.args);
        EXPECT_EQ(a.application_parameter(c.ini_param), c.application)
            << c.args.join(' ').toStdString();
        EXPECT_EQ(a.swivex_parameter(), c.swivex) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.ui_test(), c.ui_test) << c.args.join(' ').toStdString();
    }
}

class SwapHandOverTest : public ::testing::Test {
protected:
    darvell::testing::TempFolder dir;
    RegistryStore registry{dir.path() + "registry"};
    // A fixed UTC moment makes the stored LastChange value predictable.
    ManualClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC)};
    RecordingLauncher launcher;
    SwapHandOver hand_over{registry, clock, launcher};
    const QString title = QStringLiteral("Darvell - 테셀 업데이트 :: www.tessel.example");

    // LastChange is read from the local-machine hive under a key derived from the window title.
    QString last_change() {
        return registry.read(RegistryStore::Hive::LocalMachine, SwapHandOver::registry_key(title),
                             "LastChange");
    }
};

TEST_F(SwapHandOverTest, OnlyWithANewUpdaterArchive) {
    // Without fetchor.tmp in the folder, nothing is launched and no time is recorded.
    EXPECT_FALSE(hand_over.try_hand_over(dir.path(), title, "fetchor", ""));
    EXPECT_TRUE(launcher.launches.isEmpty());
    EXPECT_EQ(last_change(), "");
}

TEST_F(SwapHandOverTest, AtMostOncePerMinute) {
    dir.write("fetchor.tmp", "zip");
    ASSERT_TRUE(hand_over.try_hand_over(dir.path(), title, "fetchor", "/swivex_param -x"));
    ASSERT_EQ(launcher.launches.size(), 1);
    const auto& launch = launcher.launches[0];
    EXPECT_EQ(launch.target, dir.path() + "swivex");
    // The launch arguments are the updater name, the archive name, the updater name again, and the
    // parameter only when it is non-empty.
    EXPECT_EQ(launch.arguments,
              QStringList({"fetchor", "fetchor.tmp", "fetchor", "/swivex_param -x"}));
    EXPECT_EQ(launch.working_folder, dir.path());
    // LastChange is stored as seconds since the epoch.
    EXPECT_EQ(last_change(), QString::number(clock.now().toSecsSinceEpoch()));

    clock.advance_secs(60);
    EXPECT_FALSE(hand_over.try_hand_over(dir.path(), title, "fetchor", ""))
        << "LastChange + 60 is not earlier than now";
    EXPECT_EQ(launcher.launches.size(), 1);
    clock.advance_secs(1);
    EXPECT_TRUE(hand_over.try_hand_over(dir.path(), title, "fetchor", ""));
    ASSERT_EQ(launcher.launches.size(), 2);
    EXPECT_EQ(launcher.launches[1].arguments, QStringList({"fetchor", "fetchor.tmp", "fetchor"}))
        << "no parameter, no fourth argument";
}

TEST_F(SwapHandOverTest, UnwritableRegistryDoesNotStopTheHandOver) {
    dir.write("fetchor.tmp", "zip");
    dir.write("blocked", "a file where the registry folder should be");
    // A plain file stands where the registry folder should be created, so every write under it
    // fails.
    RegistryStore broken(dir.path() + "blocked/registry");
    SwapHandOver blocked(broken, clock, launcher);
    EXPECT_TRUE(blocked.try_hand_over(dir.path(), title, "fetchor", ""));
    EXPECT_EQ(launcher.launches.size(), 1);
}
