/*
 * Tests the customer tab of the working panel against the server database: where the staff caption
 * sits in a row, paging when the slider reaches its end, search and filter requests, the SMS
 * button, the company editor and the group filter. CustomerViewTest logs in through ViewsFixture,
 * builds a WorkingPanel over the fixture's context and inserts customers straight into the
 * server's database. Each expectation then compares what the tab shows or sent (read back with
 * sent) with rows queried from that same database. open_panel must run before any tab is touched,
 * since the panel only exists after it.
 */
#include "views_fixture.h"

#include "client/views/customer_rows.h"
#include "client/views/customer_tab.h"
#include "client/views/working_panel.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>

using namespace darvell;
using namespace darvell::testing;

namespace {

// Takes the first text part whose action is 0 as the staff label; the company part carries an
// action and is skipped. Returns nullptr when there is no such part, and callers assert against
// that.
const RowPart* staff_part(const QVector<RowPart>& parts) {
    for (const RowPart& p : parts)
        if (p.kind == RowPart::Text && p.action == 0)
            return &p;
    return nullptr;
}

class CustomerViewTest : public ViewsFixture {
protected:
    // Shows the panel at 400×640 so list widths and slider ranges exist, then processes events so
    // pending show and layout work has run before a test reads geometry.
    void open_panel() {
        login();
        panel = std::make_unique<WorkingPanel>(*context);
        panel->resize(400, 640);
        panel->show();
        QCoreApplication::processEvents();
    }
    // Adds a customer to the current office with a fixed main telephone and returns the new row
    // id, which the SMS test passes as the customer number. An empty string leaves that mobile or
    // contact field empty.
    std::int64_t add_customer(const std::string& company, const std::string& hp,
                              const std::string& hp_ceo, const std::string& add_tel,
                              const std::string& add_name) {
        server.db().execute(
            "INSERT INTO customer (off_id, m_com, m_tel, m_hp, m_hp_ceo, add_tel, add_name) "
            "VALUES (?, ?, '0212345678', ?, ?, ?, ?)",
            {office(), company, hp, hp_ceo, add_tel, add_name});
        return server.db().last_insert_id();
    }
    // The m_num of the customer at a position of the "전체" order.
    QString customer_at(int position) {
        // Ordering by m_com and then m_num breaks ties between equal company names the same way
        // every time; an offset past the last row returns no rows, and the method then gives a
        // null QString.
        const auto rows =
            server.db().query("SELECT m_num FROM customer WHERE off_id = ? ORDER BY m_com, m_num "
                              "LIMIT 1 OFFSET ?",
                              {office(), static_cast<std::int64_t>(position)});
        return rows.empty() ? QString() : QString::fromStdString(rows[0][0].second);
    }
    // Held by the fixture so the panel lives for the whole test and is destroyed with it.
    std::unique_ptr<WorkingPanel> panel;
};

} // namespace

// Names up to 6 bytes put the caption at top 25 with width 35, longer ones at top 20 with width
// 30. The byte counts in the cases count each Hangul syllable as two bytes and each Latin letter
// as one, so 이a준 is 2+1+2 = 5 and stays low, while Jonathan is 8 and moves up.
TEST(CustomerRowsTest, StaffCaptionAndItsPlacementByByteLength) {
    // Images are looked up in the test executable's folder.
    Pictures pictures{ProgramFolder(QCoreApplication::applicationDirPath())};
    struct Case {
        QString u_name, shown;
        int top, width;
    } cases[] = {{"", "미배정", 25, 35},           // nobody assigned: 6 bytes
                 {"김민준", "김민준", 25, 35},     // 6 bytes
                 {"남궁민수", "남궁민수", 20, 30}, // 8 bytes: 5 pixels higher
                 {"Kim", "Kim", 25, 35},           {"Jonathan", "Jonathan", 20, 30},
                 {"이a준", "이a준", 25, 35}}; // 5 bytes
    CustomerRows rows(pictures);
    QVector<CustomerRow> data;
    for (const Case& c : cases)
        data.push_back({QString::number(data.size() + 1), "상사", c.u_name});
    rows.append(data);
    ASSERT_EQ(rows.rowCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < rows.rowCount(); ++i) {
        SCOPED_TRACE(cases[i].shown.toStdString());
        // 330 is the row width handed to the layout; the tests here always lay rows out at this
        // width.
        const auto parts = rows.row_parts(i, 330);
        const RowPart* staff = staff_part(parts);
        ASSERT_NE(staff, nullptr);
        EXPECT_EQ(staff->text, cases[i].shown);
        EXPECT_EQ(staff->rect.top(), cases[i].top);
        EXPECT_EQ(staff->rect.width(), cases[i].width);
        // The company sits at the staff label's height and carries the customer number.
        const auto company = std::find_if(parts.begin(), parts.end(), [](const RowPart& p) {
            return p.action == CustomerRows::Company;
        });
        ASSERT_NE(company, parts.end());
        EXPECT_EQ(company->rect.top(), cases[i].top);
        EXPECT_EQ(company->data, QString::number(i + 1));
        // The row height stays 70 whichever caption position was chosen.
        EXPECT_EQ(rows.row_height(i), 70);
    }
}

TEST_F(CustomerViewTest, NextPageOnlyAtTheVeryEndAndOnlyWhenTheFilterHasMoreThanAHundred) {
    open_panel();
    // More than 200 customers guarantee a full first page of 100 and a full second page.
    ASSERT_GT(session.total, 200);
    CustomerTab& tab = panel->customers();
    ASSERT_TRUE(panel->load_first_customer_page());
    request("myname"); // the login asks more before it builds the rows
    panel->build_customer_rows_if_missing();
    ScrollList& box = tab.box();
    ASSERT_EQ(tab.rows().customer_count(), 100);
    // One hundred rows overflow the 640-pixel panel, so the slider must be shown.
    ASSERT_TRUE(box.slider()->isVisible());
    EXPECT_EQ(tab.list().StringGrid1.size(), 100);

    // Half way and one pixel short of the end load nothing.
    box.slider()->setValue(box.slider()->maximum() / 2);
    // Slider value v maps to scroll position scroll_maximum − v, so value 0 is the very end and
    // value 1 is one pixel short of it.
    EXPECT_EQ(box.scroll_position(), box.scroll_maximum() - box.slider()->maximum() / 2);
    box.slider()->setValue(1);
    EXPECT_EQ(tab.rows().customer_count(), 100);

    // The very end loads the second page below the first; the view stays where it was.
    const int end = box.scroll_maximum();
    box.slider()->setValue(0);
    ASSERT_EQ(tab.rows().customer_count(), 200);
    // The second request starts at offset 100, right after the first page.
    EXPECT_EQ(sent("offSet"), "100");
    // Positions 0, 100 and 199 follow the server's m_com, m_num order, showing that the new page
    // was appended after the first rather than replacing it.
    EXPECT_EQ(tab.rows().customer(0).m_num, customer_at(0));
    EXPECT_EQ(tab.rows().customer(100).m_num, customer_at(100));
    EXPECT_EQ(tab.rows().customer(199).m_num, customer_at(199));
    EXPECT_EQ(box.scroll_position(), end);
    EXPECT_GT(box.scroll_maximum(), end);
    EXPECT_EQ(tab.list().StringGrid1.size(), 200);
    EXPECT_EQ(tab.list().StringGrid1[150][0], customer_at(150));
    EXPECT_FALSE(panel->loading_visible());

    // A filter whose total is not over 100 never pages, even at the end.
    session.total = 100;
    tab.list().filter = CustomerList::Bookmarks;
    tab.filter_clicked(CustomerList::All);
    ASSERT_EQ(tab.rows().customer_count(), 100);
    box.slider()->setValue(0);
    EXPECT_EQ(tab.rows().customer_count(), 100);
    // offSet still reads 0 from the reload, so reaching the end sent no second-page request.
    EXPECT_EQ(sent("offSet"), "0");
}

TEST_F(CustomerViewTest, SearchSendsEmptyWordWhileThePlaceholderShows) {
    open_panel();
    CustomerTab& tab = panel->customers();
    // clear_search fills the box with the placeholder text, which go_search must send as an empty
    // word.
    tab.clear_search();
    EXPECT_EQ(tab.search_box()->text(), QString::fromUtf8(CustomerTab::kPlaceholder));
    tab.go_search();
    EXPECT_EQ(sent("pKind"), "customer");
    EXPECT_EQ(sent("searchWord"), "");
    EXPECT_EQ(tab.rows().customer_count(), 100);

    // The surrounding spaces are trimmed before the word is sent.
    tab.search_box()->setText("  한빛 ");
    tab.go_search();
    EXPECT_EQ(sent("searchWord"), "한빛");
    ASSERT_GT(tab.rows().customer_count(), 0);
    // Each returned customer matches the word in its company name or its staff name.
    for (int i = 0; i < tab.rows().customer_count(); ++i) {
        const CustomerRow& c = tab.rows().customer(i);
        EXPECT_TRUE(c.m_com.contains("한빛") || c.u_name.contains("한빛")) << c.m_com.toStdString();
    }

    // Filters send their own parameter after the search word.
    tab.clear_search();
    tab.filter_clicked(CustomerList::Mine);
    // Mine sends the user's number and returns only customers assigned to that user.
    EXPECT_EQ(sent("u_num"), session.uNum);
    EXPECT_EQ(tab.rows().customer_count(), session.mine);
    for (int i = 0; i < tab.rows().customer_count(); ++i)
        EXPECT_EQ(tab.rows().customer(i).u_name, session.uName);
    tab.filter_clicked(CustomerList::Bookmarks);
    // Bookmarks sends the user number wrapped in commas, the same form get_bookmark is then given
    // to find it in the first customer's record.
    EXPECT_EQ(sent("m_bookmark"), "," + session.uNum + ",");
    EXPECT_EQ(tab.rows().customer_count(), session.bookmarks);
    EXPECT_TRUE(tab.list().get_bookmark("," + session.uNum + ",", tab.rows().customer(0).m_num));
    EXPECT_GE(operations.popups_closed, 2);
}

// A word that matches no customer makes the first page load return false; building rows then
// leaves the list empty with the slider hidden, and no dialog is raised.
TEST_F(CustomerViewTest, NullFirstPageLeavesTheListEmpty) {
    open_panel();
    CustomerTab& tab = panel->customers();
    tab.search_box()->setText("존재하지않는거래처");
    EXPECT_FALSE(panel->load_first_customer_page());
    panel->build_customer_rows_if_missing();
    EXPECT_EQ(tab.rows().rowCount(), 0);
    EXPECT_TRUE(tab.box().slider()->isHidden());
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(CustomerViewTest, SmsButtonByNumberOfMobiles) {
    open_panel();
    // none has only a landline, one has a single mobile, and many has mobiles in m_hp, m_hp_ceo
    // and add_tel, with add_name labelling the extra contact.
    const auto none = add_customer("문자테스트 없음", "", "", "0311234567", "");
    const auto one = add_customer("문자테스트 하나", "010-1234-5678", "", "0311234567", "");
    const auto many =
        add_customer("문자테스트 여럿", "01033334444", "01011112222", "01055556666", "경리");
    CustomerTab& tab = panel->customers();
    tab.search_box()->setText("문자테스트");
    tab.go_search();
    ASSERT_EQ(tab.rows().customer_count(), 3);

    // With no mobile an error dialog is the only effect: neither a quick SMS nor a picker opens.
    tab.sms_clicked(QString::number(none), {});
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, "등록된 휴대번호가 없습니다.");
    EXPECT_EQ(dialogs.calls()[0].icon, Dialogs::Icon::Error);
    EXPECT_TRUE(operations.quick_sms.isEmpty());
    EXPECT_TRUE(operations.recipient_pickers.isEmpty());

    // A single mobile goes straight to a quick SMS as number|user number|user name|customer.
    tab.sms_clicked(QString::number(one), {});
    EXPECT_EQ(operations.quick_sms,
              QStringList{"010-1234-5678|" + session.uNum + "|" + session.uName + "|customer"});

    tab.sms_clicked(QString::number(many), {});
    // Several mobiles open the picker as label,number pairs: m_hp_ceo under 대표자 first, then m_hp
    // under 담당자, then add_tel under its add_name.
    EXPECT_EQ(operations.recipient_pickers,
              QStringList{"대표자,01011112222,담당자,01033334444,경리,01055556666|" + session.uNum +
                          "|" + session.uName});

    // With the picker open the button only closes it.
    operations.picker_open = true;
    tab.sms_clicked(QString::number(many), {});
    EXPECT_EQ(operations.picker_closed, 1);
    EXPECT_EQ(operations.recipient_pickers.size(), 1);
    // No further dialog was raised, so the click only closed the open picker.
    EXPECT_EQ(dialogs.calls().size(), 1);
}

TEST_F(CustomerViewTest, CompanyClickOpensTheEditorFilledFromTheRecord) {
    open_panel();
    // The raw values need formatting in the editor: a 10-digit business number, a corporate number
    // padded with spaces, and a memo and password URL-encoded with %2B for '+'.
    server.db().execute("INSERT INTO customer (off_id, m_com, m_gubun, m_comNum, m_corNum, u_num, "
                        "m_tel, m_hp, m_use, "
                        "m_memo, hometax_pwd) VALUES (?, '편집테스트', '0', '1234567890', ' 123456 "
                        "', ?, '0212345678', "
                        "'01012345678', '1', 'a%2Bb', 'p%2Bw')",
                        {office(), me()});
    const QString m_num = QString::number(server.db().last_insert_id());
    CustomerTab& tab = panel->customers();
    tab.search_box()->setText("편집테스트");
    tab.go_search();
    ASSERT_EQ(tab.rows().customer_count(), 1);
    const auto parts = tab.rows().row_parts(0, 330);
    const auto company = std::find_if(parts.begin(), parts.end(), [](const RowPart& p) {
        return p.action == CustomerRows::Company;
    });
    ASSERT_NE(company, parts.end());
    operations.editor_answer = true;
    tab.box().click(0, *company);
    ASSERT_EQ(operations.editors.size(), 1);
    const CustomerEditorData& d = operations.editors[0];
    EXPECT_TRUE(d.loaded);
    EXPECT_EQ(d.m_num, m_num.toInt());
    EXPECT_EQ(d.m_com, "편집테스트");
    // m_gubun '0' is expected to show as 법인 and m_use '1' as 이용.
    EXPECT_EQ(d.kind, "법인");
    // The ten digits are split 3-2-5: 1234567890 becomes 123-45-67890.
    EXPECT_EQ(d.m_comNum, "123-45-67890");
    // The corporate number is trimmed to its six digits and the rest of it masked.
    EXPECT_EQ(d.m_corNum, "123456-*******");
    EXPECT_EQ(d.staff_name, session.uName);
    // 0212345678 takes the two-digit 02 area code, then groups of 4 and 4.
    EXPECT_EQ(d.m_tel, "02-1234-5678");
    EXPECT_EQ(d.m_hp, "010-1234-5678");
    EXPECT_EQ(d.m_memo, "a+b");
    EXPECT_EQ(d.hometax_pwd, "p+w");
    EXPECT_EQ(d.state, "이용");
    // Staff names and staff numbers are parallel lists and must stay the same length.
    EXPECT_EQ(d.staff_names.size(), d.staff_numbers.size());
    EXPECT_GE(d.staff_names.size(), 6);
    // Saved: the user record is refreshed and the list reloaded.
    EXPECT_EQ(session.get_name_calls, 1);
    EXPECT_EQ(tab.rows().customer_count(), 1);
    // The panel is enabled again once the editor has returned.
    EXPECT_TRUE(panel->isEnabled());

    // The right button opens the customer menu with the bookmark state.
    tab.box().click(0, *company, Qt::RightButton);
    ASSERT_EQ(operations.menus.size(), 1);
    EXPECT_EQ(operations.menus[0].m_num, m_num);
    // The customer was inserted without any bookmark, so the menu reports it unbookmarked.
    EXPECT_FALSE(operations.menus[0].bookmarked);
    EXPECT_EQ(operations.menus[0].m_com, "편집테스트");
    EXPECT_EQ(operations.menus[0].office_name, session.office);
}

TEST_F(CustomerViewTest, GroupsFillTheTableAndTheGroupFilterShowsItsHeader) {
    open_panel();
    // The three strings are the totals for all, mine and bookmarks; the all total shows in the 전체
    // caption.
    panel->load_groups_and_captions("320", "40", "19");
    CustomerTab& tab = panel->customers();
    // Each StringGrid2 row holds the group name, its comma-separated member list and its g_num.
    ASSERT_EQ(tab.list().StringGrid2.size(), 2);
    EXPECT_EQ(tab.list().StringGrid2[0][0], "주요 거래처");
    EXPECT_EQ(tab.f_group->text(), "그룹(2)");
    EXPECT_EQ(tab.f_totalcus->text(), "전체(320)");
    const QString members = tab.list().StringGrid2[0][1];
    const QString g_num = tab.list().StringGrid2[0][2];
    tab.select_group_filter(members, g_num, "주요 거래처");
    EXPECT_EQ(sent("group"), "group");
    EXPECT_EQ(tab.rows().customer_count(), members.split(',').size());
    // A group filter adds one header row above the customers.
    ASSERT_EQ(tab.rows().rowCount(), tab.rows().customer_count() + 1);
    const auto header = tab.rows().row_parts(0, 330);
    ASSERT_GE(header.size(), 3);
    EXPECT_EQ(header[0].text, "img/group_sms.gif");
    // The header has the group SMS image at (195, 5), then a part carrying g_num at x 240, then a
    // third part 10 pixels to the right of it.
    EXPECT_EQ(header[0].rect.topLeft(), QPoint(195, 5));
    EXPECT_EQ(header[1].data, g_num);
    EXPECT_EQ(header[1].rect.left(), 240);
    EXPECT_EQ(header[2].rect.left(), 240 + header[1].rect.width() + 10);
    EXPECT_EQ(tab.f_group->text(), QString("주요 거래처(%1)").arg(members.split(',').size()));
    // Resetting the captions drops the counts, leaving just 전체.
    panel->reset_filter_captions();
    EXPECT_EQ(tab.f_totalcus->text(), "전체");
}
