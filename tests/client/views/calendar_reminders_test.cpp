/*
 * Tests CalendarReminders over calendar.txt, whose CRLF lines read time|lead minutes|text|shown
 * flag and are stored in code page 949. check_calendar launches the alrim program once for an
 * entry inside its lead time, marks it 1 and rewrites the file without bad lines. get_calendar
 * replaces the file with the day's entries from the service. Each calendar() call builds a fresh
 * object on the fixture's requests, clock and launcher.
 */
#include "views_fixture.h"

#include "client/core/cfunction.h"
#include "client/views/calendar_reminders.h"
#include "platform/cp949.h"
#include "tools/alrim/alrim_window.h"

using namespace darvell;
using namespace darvell::testing;

namespace {

class CalendarTest : public ViewsFixture {
protected:
    CalendarReminders calendar() {
        return CalendarReminders(*requests, clock, launcher, ProgramFolder(dir.path()));
    }
    void write(const QString& text) { write_file(dir.path() + "calendar.txt", text); }
    QString read() const { return read_file(dir.path() + "calendar.txt"); }
    // Fixes the clock on one day, 30 seconds past the given minute.
    void at(int hour, int minute) {
        clock.set(QDateTime(QDate(2024, 5, 15), QTime(hour, minute, 30)));
    }
};

} // namespace

TEST_F(CalendarTest, EntryFiresOnceInsideItsLeadTime) {
    struct Case {
        int hour, minute;
        QString line;
        bool fires;
    } cases[] = {{14, 19, "14:30|10|X|0", false}, {14, 20, "14:30|10|X|1", true},
                 {14, 29, "14:30|10|X|1", true},  {14, 30, "14:30|10|X|0", false},
                 {15, 0, "14:30|10|X|0", false},  {0, 0, "14:30|10|X|0", false}};
    // For 14:30 with a 10 minute lead, the window runs from 14:20 up to but not including 14:30:
    // 14:19 is early, 14:20 and 14:29 fire, and neither 14:30, any later time nor midnight fires.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1:%2").arg(c.hour).arg(c.minute).toStdString());
        launcher.launches.clear();
        write("14:30|10|X|0\r\n");
        at(c.hour, c.minute);
        calendar().check_calendar();
        EXPECT_EQ(read(), c.line + "\r\n");
        ASSERT_EQ(launcher.launches.size(), c.fires ? 1 : 0);
        if (c.fires) {
            EXPECT_EQ(launcher.launches[0].kind, RecordingLauncher::Launch::Program);
            EXPECT_EQ(launcher.launches[0].target, dir.path() + "alrim");
            EXPECT_EQ(launcher.launches[0].arguments, QStringList{"X"});
        }
    }
}

TEST_F(CalendarTest, ShownEntriesStayShownZeroLeadNeverFiresBadLinesDisappear) {
    // Lines with a bad time, a bad lead or no content are dropped, and 14:30|0 is kept but never
    // fires. The 14:45 entry is inside its 20 minute lead at 14:25, but it is already marked
    // shown, so it stays without firing.
    write("14:30|10|거래처 방문 "
          "상담|0\r\nab:cd|10|Z|0\r\n14:30|0|Y|0\r\n14:40|x|W|0\r\n\r\n14:45|20|V|1\r\n");
    at(14, 25);
    calendar().check_calendar();
    EXPECT_EQ(read(), "14:30|10|거래처 방문 상담|1\r\n14:30|0|Y|0\r\n14:45|20|V|1\r\n");
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].arguments, QStringList{"거래처 방문 상담"});
    // The file is code page 949 on disk.
    EXPECT_EQ(dir.read("calendar.txt").left(20),
              cp949::encode("14:30|10|거래처 방문 상담|1\r\n").left(20));

    // Later checks inside the window and at its end find the entry shown and launch nothing more.
    at(14, 29);
    calendar().check_calendar();
    at(14, 30);
    calendar().check_calendar();
    EXPECT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(read(), "14:30|10|거래처 방문 상담|1\r\n14:30|0|Y|0\r\n14:45|20|V|1\r\n");
}

TEST_F(CalendarTest, EmptyFileIsLeftAlone) {
    write("");
    at(14, 25);
    calendar().check_calendar();
    EXPECT_EQ(dir.read("calendar.txt"), QByteArray());
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(CalendarTest, DownloadWritesTheDaysEntriesUnshown) {
    login();
    write("09:00|5|old|1\r\n");
    CalendarReminders reminders = calendar();
    // The old 09:00 line is replaced, not merged, so the file then holds three lines, all with
    // shown 0.
    reminders.get_calendar(session.uNum);
    EXPECT_EQ(sent("pKind"), "get_calendar");
    EXPECT_EQ(sent("u_num"), session.uNum);
    const QStringList lines = read().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.contains("16:30|30|부가세 신고 마감 확인|0"));
    EXPECT_TRUE(lines.contains("09:00|5|주간 회의|0"));
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith("|0"));

    // Nobody's reminders: the file is emptied and the check then does nothing.
    reminders.get_calendar("9999");
    EXPECT_EQ(dir.read("calendar.txt"), QByteArray());
}

TEST(AlrimProgramTest, ShowsTheTextOfItsCommandLine) {
    EXPECT_EQ(AlrimWindow::text_of({"/opt/darvell/alrim", "거래처 방문 상담"}), "거래처 방문 상담");
    EXPECT_EQ(AlrimWindow::text_of({"alrim", "주간", "회의"}), "주간 회의");
    EXPECT_EQ(AlrimWindow::text_of({"alrim"}), "");
    AlrimWindow window("부가세 <b>신고</b>");
    EXPECT_EQ(window.text(), "부가세 <b>신고</b>");
}
