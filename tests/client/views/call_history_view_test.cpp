/*
 * Tests the call history tab of WorkingPanel, and its text helpers, against the test server's call
 * table. add_calls inserts 45 calls for u_num 9999. The tab then loads them 20 at a time, with a
 * More row until all are shown, plus day headers, shortened notes with full hints, a dial button
 * and a new-customer action for unknown numbers. part finds the first RowPart in a row's parts
 * that matches a predicate.
 */
#include "views_fixture.h"

#include "client/core/cfunction.h"
#include "client/views/call_history.h"
#include "client/views/call_history_tab.h"
#include "client/views/working_panel.h"

#include <QLabel>
#include <QSlider>

using namespace darvell;
using namespace darvell::testing;

namespace {

const QString kLongNote =
    "부가세 신고 자료를 모두 받았는지 확인해 주세요 급합니다"; // 30 characters

class CallHistoryViewTest : public ViewsFixture {
protected:
    // 45 calls of a user without other calls, newest today: 3 today, 2 yesterday, the
    // rest one a day before. One comes from an unknown mobile, one has a long note.
    void add_calls() {
        const QDateTime now = clock.now();
        const QDate today = now.date();
        const std::int64_t customer = std::stoll(
            server.db()
                .query("SELECT m_num FROM customer WHERE off_id = ? LIMIT 1", {office()})[0][0]
                .second);
        // Calls 0 to 2 fall on today, 3 and 4 on yesterday, and from 5 on, four calls share each
        // earlier day: 5 to 8 are two days back, 9 to 12 three days back, and so on. Within a day
        // the hour is 20 minus i%10 and the minute is i%60, so call 0 is at 20:00, call 1 at 19:01
        // and call 2 at 18:02, newest first.
        for (int i = 0; i < 45; ++i) {
            QDate day = today;
            if (i >= 3 && i < 5)
                day = today.addDays(-1);
            else if (i >= 5)
                day = today.addDays(-2 - (i - 5) / 4);
            const QString stamp =
                day.toString("yyyy-MM-dd") + QString(" %1:%2:00")
                                                 .arg(20 - i % 10, 2, 10, QChar('0'))
                                                 .arg(i % 60, 2, 10, QChar('0'));
            // Call 1 has no customer and a mobile number, so its row offers the new-customer
            // action.
            const bool unknown = i == 1;
            std::string content =
                i == 2 ? kLongNote.toStdString() : (i == 0 ? "첫 줄[enter]둘째 줄" : "");
            // c_flag cycles 0, 1, 10, 2 by i%4; the unconnected filter later keeps only flags
            // other than 0 and 1.
            server.db().execute(
                "INSERT INTO call (off_id, u_num, m_num, c_tel, c_flag, c_date, c_content) "
                "VALUES (?, 9999, ?, ?, ?, ?, ?)",
                {office(), unknown ? std::int64_t(0) : customer,
                 std::string(unknown ? "01098765432" : "0212345678"),
                 std::string(i % 4 == 0 ? "0" : (i % 4 == 1 ? "1" : (i % 4 == 2 ? "10" : "2"))),
                 stamp.toStdString(), content});
        }
    }
    // The returned pointer points into parts, so it is valid only while that vector lives.
    static const RowPart* part(const QVector<RowPart>& parts,
                               const std::function<bool(const RowPart&)>& which) {
        for (const RowPart& p : parts)
            if (which(p))
                return &p;
        return nullptr;
    }
};

} // namespace

TEST(CallHistoryTextTest, NotesAndDays) {
    // A note over 20 characters keeps its first 20 plus ".."; shorter notes are trimmed and their
    // line breaks become spaces.
    EXPECT_EQ(call_note_text(kLongNote), kLongNote.left(20) + "..");
    EXPECT_EQ(call_note_text("짧은 메모"), "짧은 메모");
    EXPECT_EQ(call_note_text(" 줄\n바꿈 "), "줄 바꿈");
    // Hints turn [enter], in plain or full-width brackets, into line breaks.
    EXPECT_EQ(call_note_hint(" 첫 줄[enter]둘째 줄 "), "첫 줄\n둘째 줄");
    EXPECT_EQ(call_note_hint("첫 줄［enter］둘째 줄"), "첫 줄\n둘째 줄");
    const QDate today(2024, 5, 15); // a Wednesday
    // Today and yesterday get a word before the date; other days show only the date and the
    // weekday.
    EXPECT_EQ(call_day_text("2024-05-15", today), "오늘 2024-05-15 수요일");
    EXPECT_EQ(call_day_text("2024-05-14", today), "어제 2024-05-14 화요일");
    EXPECT_EQ(call_day_text("2024-05-13", today), "2024-05-13 월요일");
}

TEST_F(CallHistoryViewTest, TwentyAtATimeWithMoreUntilAllAreShown) {
    login();
    add_calls();
    session.uNum = "9999";
    WorkingPanel panel(*context);
    panel.resize(400, 640);
    panel.show();
    // Two missed calls show 2 on l_busyCall; opening the calls tab resets the count and hides the
    // label.
    panel.missed_call();
    panel.missed_call();
    EXPECT_TRUE(panel.l_busyCall->isVisible());
    EXPECT_EQ(panel.l_busyCall->text(), "2");

    panel.open_tab(WorkingPanel::Calls);
    CallHistoryTab& tab = panel.calls();
    CallHistoryRows& rows = tab.rows();
    EXPECT_EQ(tab.list().total, 45);
    EXPECT_EQ(rows.call_count(), 20);
    ASSERT_TRUE(rows.more_shown());
    EXPECT_EQ(panel.missed_calls(), 0);
    EXPECT_FALSE(panel.l_busyCall->isVisible());
    EXPECT_TRUE(tab.box().slider()->isVisible());

    // Each More click loads the next 20, from offSet 20 and then 40, while the scroll position
    // stays put; after the second click all 45 are shown and the More row is gone.
    for (int click = 0; click < 2; ++click) {
        const int last = rows.rowCount() - 1;
        const auto parts = rows.row_parts(last, 330);
        const RowPart* more =
            part(parts, [](const RowPart& p) { return p.action == CallHistoryRows::More; });
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->text, "더보기");
        const int position = tab.box().scroll_position();
        tab.box().click(last, *more);
        EXPECT_EQ(tab.box().scroll_position(), position);
    }
    EXPECT_EQ(rows.call_count(), 45);
    EXPECT_FALSE(rows.more_shown());
    EXPECT_EQ(rows.rowCount(), 45);
    EXPECT_EQ(sent("offSet"), "40");

    // Day headers: today first, yesterday at the fourth call; none inside a day.
    const auto first = rows.row_parts(0, 330);
    const QString today = clock.today().toString("yyyy-MM-dd");
    EXPECT_NE(part(first,
                   [&](const RowPart& p) {
                       return p.text == "오늘 " + today + " " + weekday_name(clock.today());
                   }),
              nullptr);
    EXPECT_TRUE(rows.has_header(3));
    EXPECT_FALSE(rows.has_header(4));
    const auto yesterday = rows.row_parts(3, 330);
    EXPECT_NE(part(yesterday, [](const RowPart& p) { return p.text.startsWith("어제 "); }),
              nullptr);
    // Rows are 80 high; the first row's header adds 25 and a later day header adds 45.
    EXPECT_EQ(rows.row_height(0), 25 + 80);
    EXPECT_EQ(rows.row_height(3), 45 + 80);
    EXPECT_EQ(rows.row_height(4), 80);

    // The note of 30 characters shows 20 and "..", the whole note with its line breaks is the hint.
    const auto noted = rows.row_parts(2, 330);
    const RowPart* note = part(noted, [](const RowPart& p) { return !p.hint.isEmpty(); });
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, kLongNote.left(20) + "..");
    const RowPart* hinted =
        part(rows.row_parts(0, 330), [](const RowPart& p) { return !p.hint.isEmpty(); });
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(hinted->hint, "첫 줄\n둘째 줄");

    // The call button dials the formatted number.
    const RowPart* dial =
        part(noted, [](const RowPart& p) { return p.action == CallHistoryRows::Dial; });
    ASSERT_NE(dial, nullptr);
    // For a row width of 330 the dial button starts at x 260, and a click dials the number in
    // 02-1234-5678 form.
    EXPECT_EQ(dial->rect.left(), 260);
    tab.box().click(2, *dial);
    EXPECT_EQ(operations.dialed, QStringList{"02-1234-5678"});

    // A call without a company offers "(+)": the editor opens for a new customer.
    const auto unknown = rows.row_parts(1, 330);
    const RowPart* plus =
        part(unknown, [](const RowPart& p) { return p.action == CallHistoryRows::NewCustomer; });
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->text, "010-9876-5432(+)");
    tab.box().click(1, *plus);
    EXPECT_EQ(panel.current_tab(), WorkingPanel::Customers);
    ASSERT_EQ(operations.editors.size(), 1);
    EXPECT_EQ(operations.editors[0].m_num, 0);
    EXPECT_EQ(operations.editors[0].m_tel, "010-9876-5432");
    EXPECT_EQ(operations.editors[0].m_hp, "010-9876-5432");
}

TEST_F(CallHistoryViewTest, UnconnectedFilterAndAnEmptyHistory) {
    login();
    add_calls();
    session.uNum = "9999";
    WorkingPanel panel(*context);
    panel.resize(400, 640);
    panel.show();
    panel.open_tab(WorkingPanel::Calls);
    CallHistoryTab& tab = panel.calls();
    // The unconnected filter sends callhistory_out and keeps only calls whose flag is neither 0
    // nor 1, which is some but not all of the 45.
    tab.choose_filter(true);
    EXPECT_EQ(sent("pKind"), "callhistory_out");
    EXPECT_GT(tab.list().total, 0);
    EXPECT_LT(tab.list().total, 45);
    for (int i = 0; i < tab.rows().call_count(); ++i)
        EXPECT_TRUE(tab.rows().call(i).c_flag != "0" && tab.rows().call(i).c_flag != "1");

    // With no calls the list is empty and the slider is hidden.
    session.uNum = "9998"; // nobody's calls
    tab.choose_filter(false);
    EXPECT_EQ(tab.list().total, 0);
    EXPECT_EQ(tab.rows().rowCount(), 0);
    EXPECT_TRUE(tab.box().slider()->isHidden());
}
