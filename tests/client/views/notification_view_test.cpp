/*
 * Tests the notification side of the working panel: the sentence and page each kind maps to, the
 * pop-up and unread badge that count_notifications drives, marking notifications read when their
 * tab opens, and what clicking one opens. NotificationViewTest sets is_read directly in the
 * server's alrim table, then calls the panel and checks requests->dgrid2, the l_alrim badge, the
 * launcher and the database. The tests expect the office's data to list eight notifications in the
 * tab.
 */
#include "views_fixture.h"

#include "client/core/cfunction.h"
#include "client/views/alrim_list.h"
#include "client/views/alrim_tab.h"
#include "client/views/nalrim_frm.h"
#include "client/views/working_panel.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

using namespace darvell;
using namespace darvell::testing;

namespace {

class NotificationViewTest : public ViewsFixture {
protected:
    // Creates the panel the tests reach, so it must run first.
    void open_panel() {
        login();
        panel = std::make_unique<WorkingPanel>(*context);
        panel->resize(400, 640);
        panel->show();
    }
    // Marks every notification of the office read, then only the given kinds unread, so exactly
    // those kinds end up unread; an empty list leaves none unread.
    void set_unread(const std::vector<std::string>& kinds) {
        server.db().execute("UPDATE alrim SET is_read = 1 WHERE off_id = ?", {office()});
        for (const std::string& k : kinds)
            server.db().execute("UPDATE alrim SET is_read = 0 WHERE off_id = ? AND kind = ?",
                                {office(), k});
    }
    // Reads the first row's seq without a check, so the kind must exist in the office.
    QString seq_of(const std::string& kind) {
        return QString::fromStdString(
            server.db()
                .query("SELECT seq FROM alrim WHERE off_id = ? AND kind = ?",
                       {office(), kind})[0][0]
                .second);
    }
    std::unique_ptr<WorkingPanel> panel;
};

} // namespace

TEST(NoticeTextTest, SentenceByKind) {
    // The request kinds put the name in parentheses, the answer kinds do not, and an unknown kind
    // gives an empty sentence.
    const QPair<QString, QString> cases[] = {{"ooo_q", "1:1상담요청(한빛상사)"},
                                             {"ooo_a", "1:1상담 답변완료"},
                                             {"semoo_q", "세무상담요청(한빛상사)"},
                                             {"semoo_a", "세무상담 답변완료"},
                                             {"quotation_k", "기장서비스 신청(한빛상사)"},
                                             {"quotation_s", "신고대행서비스 신청(한빛상사)"},
                                             {"trans_s", "업무이관신청(한빛상사)"},
                                             {"trans_e", "이관된 업무 완료(한빛상사)"},
                                             {"other", ""}};
    for (const auto& [kind, text] : cases)
        EXPECT_EQ(nalrim_text(kind, "한빛상사"), text) << kind.toStdString();
    EXPECT_EQ(nalrim_page("semoo_a"), "homepage@tab=board@b_class=12");
    // trans_s has no web page; clicking it opens the notification tab instead, as tested below.
    EXPECT_EQ(nalrim_page("trans_s"), "");

    // An unknown kind still appears, with an empty sentence.
    TnalrimFrm frm;
    frm.kind = "something_new";
    frm.show_form();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.sentence(), "");
}

TEST_F(NotificationViewTest, PopUpOnlyWhenTheCountChangesAndBadgeHiddenAtZero) {
    open_panel();
    set_unread({"ooo_q", "semoo_q"});
    // Two unread notifications give two rows in dgrid2 and one pop-up that shows the sentence of
    // the first, ooo_q.
    panel->count_notifications();
    EXPECT_EQ(requests->dgrid2.row_count(), 2);
    ASSERT_EQ(panel->notices_shown(), 1);
    ASSERT_NE(panel->nalrimFrm(), nullptr);
    EXPECT_TRUE(panel->nalrimFrm()->isVisible());
    EXPECT_EQ(panel->nalrimFrm()->sentence(), nalrim_text("ooo_q", panel->nalrimFrm()->name));
    EXPECT_TRUE(panel->l_alrim->isVisible());
    EXPECT_EQ(panel->l_alrim->text(), "2");

    panel->count_notifications(); // unchanged
    EXPECT_EQ(panel->notices_shown(), 1);

    // Its text opens the administration page of the kind, logged in.
    panel->nalrimFrm()->click_text();
    ASSERT_EQ(launcher.launches.size(), 1);
    // The launch carries the password as scramble_fixed produces it and ends with the ooo_q page.
    EXPECT_TRUE(launcher.launches[0].target.contains("user_pwd=" + scramble_fixed(session.pass)));
    EXPECT_TRUE(launcher.launches[0].target.endsWith("class=homepage@tab=oneonone"));

    session.timer = false; // changed, but the timer is off: no pop-up
    set_unread({"ooo_q", "semoo_q", "trans_s"});
    panel->count_notifications();
    EXPECT_EQ(panel->notices_shown(), 1);
    EXPECT_EQ(panel->l_alrim->text(), "3");

    // Transferred work opens the notification tab instead.
    panel->nalrimFrm()->kind = "trans_s";
    panel->nalrimFrm()->click_text();
    // The launch count is unchanged, so trans_s opened no browser.
    EXPECT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(panel->current_tab(), WorkingPanel::Notifications);
    EXPECT_EQ(panel->notifications().rows().rowCount(), 8);
    EXPECT_EQ(panel->l_alrim->text(), "0"); // read on opening

    session.timer = true;
    set_unread({"ooo_q"});
    panel->count_notifications();
    // The count changed from 0 to 1 with the timer on, so a second pop-up appears.
    EXPECT_EQ(panel->notices_shown(), 2);
    EXPECT_TRUE(panel->l_alrim->isVisible());
    set_unread({}); // down to 0: no pop-up, badge hidden
    panel->count_notifications();
    EXPECT_EQ(panel->notices_shown(), 2);
    EXPECT_FALSE(panel->l_alrim->isVisible());
    EXPECT_EQ(panel->l_alrim->text(), "0");

    session.loggedIn = false; // logged out: nothing is asked
    set_unread({"ooo_q"});
    panel->count_notifications();
    EXPECT_FALSE(panel->l_alrim->isVisible());
}

TEST_F(NotificationViewTest, OpeningTheTabMarksTheUnreadWithNewAndSendsThemRead) {
    open_panel();
    set_unread({"ooo_q", "trans_s", "semoo_q"});
    panel->count_notifications();
    // Column 0 of dgrid2 holds the kind and column 3 the number sent back when marking them read.
    ASSERT_EQ(requests->dgrid2.row_count(), 3);
    QStringList kinds, numbers;
    for (int r = 0; r < 3; ++r) {
        kinds << requests->dgrid2.cell(r, 0);
        numbers << requests->dgrid2.cell(r, 3);
    }
    EXPECT_EQ(kinds, (QStringList{"ooo_q", "semoo_q", "trans_s"})); // newest first

    panel->open_tab(WorkingPanel::Notifications);
    AlrimRows& rows = panel->notifications().rows();
    EXPECT_EQ(rows.rowCount(), 8);
    // Each of the three unread notifications, and no other, gets the new mark.
    EXPECT_EQ(rows.new_marks(), 3);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const bool unread = kinds.contains(rows.item(r).kind);
        EXPECT_EQ(rows.item(r).is_new, unread) << rows.item(r).kind.toStdString();
    }
    EXPECT_EQ(sent("pKind"), "update_alrim");
    // Kinds and numbers are joined with '|' in dgrid2's order, so the two lists pair up item by
    // item.
    EXPECT_EQ(sent("aKindList"), kinds.join('|'));
    EXPECT_EQ(sent("noList"), numbers.join('|'));
    // Once they are sent as read, the unread grid is emptied and the badge hidden, and the
    // database holds no unread rows.
    EXPECT_EQ(requests->dgrid2.row_count(), 0);
    EXPECT_FALSE(panel->l_alrim->isVisible());
    EXPECT_EQ(server.db()
                  .query("SELECT 1 FROM alrim WHERE off_id = ? AND is_read = 0", {office()})
                  .size(),
              0u);

    // Notifications of the same date share one header; the last row ends the timeline.
    EXPECT_TRUE(rows.item(0).header);
    for (int r = 1; r < rows.rowCount(); ++r)
        EXPECT_EQ(rows.item(r).header,
                  rows.item(r).date_time.left(10) != rows.item(r - 1).date_time.left(10));
    // The last row draws the end image of the timeline and the first row draws its start clock.
    const auto last = rows.row_parts(rows.rowCount() - 1, 330);
    EXPECT_TRUE(std::any_of(last.begin(), last.end(),
                            [](const RowPart& p) { return p.text == "img/bg_end.gif"; }));
    const auto first = rows.row_parts(0, 330);
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const RowPart& p) { return p.text == "img/clock_start.gif"; }));
}

TEST_F(NotificationViewTest, TransferredWorkFallsBackToCallDataEmpty) {
    open_panel();
    panel->open_tab(WorkingPanel::Notifications);
    AlrimTab& tab = panel->notifications();
    // The colleague is the office's second staff member by u_num; the panel shows them as name and
    // position joined by a space.
    const auto colleague =
        server.db().query("SELECT u_name, u_position FROM staff WHERE off_id = ? ORDER BY u_num "
                          "LIMIT 1 OFFSET 1",
                          {office()});
    const QString name = QString::fromStdString(colleague[0][0].second) + " " +
                         QString::fromStdString(colleague[0][1].second);

    // With a customer.
    tab.notification_clicked("trans_s", seq_of("trans_s"));
    EXPECT_TRUE(tab.Transpanel->isVisible());
    EXPECT_EQ(tab.l_exp->text(), name);
    EXPECT_FALSE(tab.l_com->text().isEmpty());
    EXPECT_FALSE(tab.l_hp->text().isEmpty());

    // Without one: callData answers "null", callData_empty fills the panel.
    tab.notification_clicked("trans_e", seq_of("trans_e"));
    EXPECT_EQ(sent("pKind"), "callData_empty");
    const auto transfer = server.db().query("SELECT c_tel, c_date FROM transfer WHERE seq = ?",
                                            {seq_of("trans_e").toLongLong()});
    const QString tel = QString::fromStdString(transfer[0][0].second);
    const QString date = QString::fromStdString(transfer[0][1].second);
    EXPECT_EQ(tab.l_exp->text(), name);
    EXPECT_EQ(tab.l_com->text(), "");
    EXPECT_EQ(tab.l_hp->text(), tel);
    EXPECT_EQ(tab.l_tel->text(), format_phone(tel));
    // The time label takes characters 2 to 9 of c_date and, in parentheses, characters 11 to 18.
    EXPECT_EQ(tab.l_time->text(), date.mid(2, 8) + "(" + date.mid(11, 8) + ")");
    // Image18 closes the transfer panel.
    tab.Image18->click();
    EXPECT_FALSE(tab.Transpanel->isVisible());

    // A consultation opens the web administration, logged in.
    tab.notification_clicked("semoo_q", seq_of("semoo_q"));
    ASSERT_EQ(launcher.launches.size(), 1);
    const QUrl url(launcher.launches[0].target);
    // The consultation goes through the login page, with the user id and the scrambled password as
    // query items and the board page as return_url.
    EXPECT_EQ(url.path(), "/hp_admin/login_app.php");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("user_id"), session.userId);
    EXPECT_EQ(query.queryItemValue("user_pwd"), scramble_fixed(session.pass));
    EXPECT_TRUE(launcher.launches[0].target.endsWith(
        "return_url=/hp_admin/main.php?class=homepage@tab=board@b_class=12"));
}
