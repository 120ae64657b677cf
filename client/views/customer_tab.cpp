/*
 * Provides the customer tab widget: a search box, a toolbar, four filter buttons, a scrolling
 * customer list and a drop-down menu panel. A reload always runs in the same order. The rows are
 * removed, list_ fetches a page into pending_, and make_customer_rows moves pending_ into the row
 * model, adding the group header first when the filter is Group. Reaching the end of the list
 * appends the next page of 100 instead and keeps the scroll position. Clicks on row parts are
 * dispatched by their action to the shared view operations. Long actions hide the menu and bracket
 * themselves with the host's state and loading indicator.
 */
#include "client/views/customer_tab.h"

// request_layer.h holds a QPointer<QWidget>, which needs the whole class.
#include <QWidget>

#include "client/core/cfunction.h"
#include "client/core/placeholder_field.h"
#include "client/core/request_layer.h"
#include "client/views/customer_rows.h"
#include "client/views/panel_host.h"
#include "client/views/row_list.h"
#include "client/views/view_context.h"
#include "client/views/view_operations.h"
#include "client/views/view_session.h"
#include "platform/widgets/dialogs.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace darvell {
namespace {

// The button never takes keyboard focus and starts painted as unselected; its width and position
// are set later in resizeEvent.
QPushButton* filter_button(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(28);
    paint_filter(b, false);
    return b;
}

} // namespace

CustomerTab::CustomerTab(ViewContext& context, PanelHost& host, QWidget* parent)
    : QWidget(parent), context_(context), host_(host), list_(context) {
    setObjectName(QStringLiteral("cxTab1"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    txt_search = new QLineEdit(this);
    txt_search->setObjectName(QStringLiteral("txt_search"));
    txt_search->setGeometry(10, 10, 190, 30);
    txt_search->setFont(QFont(QStringLiteral("NanumGothic"), 9));
    txt_search->setFrame(true);
    // search_word reads its text through this wrapper's value() rather than through txt_search
    // directly.
    placeholder_ = new PlaceholderField(txt_search, QString::fromUtf8(kPlaceholder), false, this);
    // The filter lets a press inside the search box close the menu panel; see eventFilter.
    txt_search->installEventFilter(this);
    // Pressing Enter runs a full search, with the host's state switched off for the duration and
    // back on afterwards.
    connect(txt_search, &QLineEdit::returnPressed, this, [this] {
        host_.set_state(false);
        go_search();
        host_.set_state(true);
    });

    Image8 = image_button(this, context_.pictures, QStringLiteral("img/cus_add.gif"),
                          QStringLiteral("거래처등록"));
    Image26 = image_button(this, context_.pictures, QStringLiteral("img/excel_up.gif"),
                           QStringLiteral("거래처 엑셀등록"));
    Image27 = image_button(this, context_.pictures, QStringLiteral("img/refresh.gif"),
                           QStringLiteral("거래처 새로고침"));
    Image10 = image_button(this, context_.pictures, QStringLiteral("img/menu.gif"),
                           QStringLiteral("메뉴"));
    // The four toolbar buttons sit 32 pixels apart at x 208, 240, 272 and 304.
    int x = 208;
    for (QPushButton* b : {Image8, Image26, Image27, Image10}) {
        b->move(x, 12);
        x += 32;
    }
    connect(Image8, &QPushButton::clicked, this, [this] {
        hide_menu();
        show_customerFrm(0, {});
    });
    connect(Image26, &QPushButton::clicked, this, [this] {
        hide_menu();
        context_.operations.show_excelFrm();
    });
    connect(Image27, &QPushButton::clicked, this, [this] { refresh(); });
    // Toggles the menu panel and raises it so it is drawn over the list.
    connect(Image10, &QPushButton::clicked, this, [this] {
        FlatPanel6->setVisible(!FlatPanel6->isVisible());
        FlatPanel6->raise();
    });

    f_totalcus = filter_button(this, QStringLiteral("전체"));
    f_mycus = filter_button(this, QStringLiteral("내거래처"));
    f_group = filter_button(this, QStringLiteral("그룹"));
    f_bookmark = filter_button(this, QStringLiteral("즐겨찾기"));
    connect(f_totalcus, &QPushButton::clicked, this, [this] { filter_clicked(CustomerList::All); });
    connect(f_mycus, &QPushButton::clicked, this, [this] { filter_clicked(CustomerList::Mine); });
    connect(f_bookmark, &QPushButton::clicked, this,
            [this] { filter_clicked(CustomerList::Bookmarks); });
    // The group button never calls filter_clicked. It asks the operations to open a chooser at the
    // button's lower-left corner in global coordinates, and select_group_filter is the method here
    // that switches to Group mode.
    connect(f_group, &QPushButton::clicked, this, [this] {
        context_.operations.f_groupClick(f_group->mapToGlobal(QPoint(0, f_group->height())));
    });
    // Matches list_.filter, which starts at All.
    paint_filter(f_totalcus, true);

    rows_ = new CustomerRows(context_.pictures, this);
    cus_sbox = new ScrollList(context_.pictures, this);
    cus_sbox->setObjectName(QStringLiteral("cus_sbox"));
    cus_sbox->set_model(rows_);
    // The list asks busy() while the loading indicator may be up, and on_end drives paging through
    // next_page.
    cus_sbox->busy = [this] { return host_.loading_visible(); };
    cus_sbox->on_end = [this] { next_page(); };
    cus_sbox->on_press = [this] { hide_menu(); };
    cus_sbox->on_click = [this](int row, const RowPart& part, Qt::MouseButton button,
                                const QPoint& pos) { row_clicked(row, part, button, pos); };

    FlatPanel6 = new QFrame(this);
    FlatPanel6->setObjectName(QStringLiteral("FlatPanel6"));
    FlatPanel6->setStyleSheet(QStringLiteral(
        "#FlatPanel6{background:white;border:1px solid #D5DAE5;border-radius:4px;}"));
    auto* menu = new QVBoxLayout(FlatPanel6);
    menu->setContentsMargins(4, 4, 4, 4);
    menu->setSpacing(2);
    Image14 = image_button(FlatPanel6, context_.pictures, QStringLiteral("img/menu_sms.gif"),
                           QStringLiteral("문자보내기"));
    Image25 = image_button(FlatPanel6, context_.pictures, QStringLiteral("img/menu_kakao.gif"),
                           QStringLiteral("알림톡"));
    Image15 = image_button(FlatPanel6, context_.pictures, QStringLiteral("img/menu_emp.gif"),
                           QStringLiteral("직원연락처"));
    Image16 = image_button(FlatPanel6, context_.pictures, QStringLiteral("img/menu_admin.gif"),
                           QStringLiteral("거래처관리"));
    for (QPushButton* b : {Image14, Image25, Image15, Image16})
        menu->addWidget(b);
    FlatPanel6->adjustSize();
    FlatPanel6->hide();
    connect(Image14, &QPushButton::clicked, this, [this] { open_sms_composer(); });
    connect(Image25, &QPushButton::clicked, this, [this] { open_alimtalk(); });
    connect(Image15, &QPushButton::clicked, this, [this] { open_staff(); });
    connect(Image16, &QPushButton::clicked, this, [this] { open_customer_admin(); });
}

void CustomerTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    // The width minus an 8-pixel margin on each side and three 4-pixel gaps, split four ways; for
    // a width of 360 this gives (360 - 16 - 12) / 4 = 83, putting the buttons at x 8, 95, 182 and
    // 269.
    const int fw = (w - 16 - 3 * 4) / 4;
    int x = 8;
    for (QPushButton* b : {f_totalcus, f_mycus, f_group, f_bookmark}) {
        b->setGeometry(x, 48, fw, 28);
        x += fw + 4;
    }
    // The list fills everything below the filter row, starting at y 84.
    cus_sbox->setGeometry(0, 84, w, height() - 84);
    // The menu is kept 6 pixels from the right edge, just under the toolbar.
    FlatPanel6->move(w - FlatPanel6->width() - 6, 42);
}

QString CustomerTab::search_word() const {
    return placeholder_->value().trimmed();
}

void CustomerTab::clear_search() {
    placeholder_->set_value({});
}

void CustomerTab::hide_menu() {
    FlatPanel6->hide();
}

// rows_->clear also drops the group header, so after this call only make_customer_rows restores
// it.
void CustomerTab::remove_customer_rows() {
    rows_->clear();
    cus_sbox->set_rs();
}

// Rows wait in pending_ until make_customer_rows or next_page adds them; when nothing is found
// pending_ is emptied, so no stale rows from an earlier fetch get appended.
bool CustomerTab::relocate_customer_data() {
    const bool found = list_.relocate_customer_data(search_word());
    pending_ = found ? list_.rows_from_grid() : QVector<CustomerRow>();
    return found;
}

void CustomerTab::make_customer_rows() {
    // This must come before append, because set_group_header resets the model.
    if (list_.filter == CustomerList::Group)
        rows_->set_group_header(list_.group_number);
    rows_->append(pending_);
    pending_.clear();
    cus_sbox->set_rs();
}

// A full reload: the list is emptied and rebuilt from a new fetch. On an exception the loading
// indicator is hidden and the failure logged, and the list may stay empty.
void CustomerTab::go_search() {
    try {
        host_.show_loading();
        remove_customer_rows();
        relocate_customer_data();
        make_customer_rows();
        host_.hide_loading();
    } catch (const std::exception& e) {
        host_.hide_loading();
        context_.log_failure(QStringLiteral("go_search"), QString::fromUtf8(e.what()));
    }
}

void CustomerTab::next_page() {
    // Skipped while the loading indicator is up, which also stops repeated end-of-list signals
    // from stacking page loads, and when the list says no next page is allowed.
    if (host_.loading_visible() || !list_.next_page_allowed())
        return;
    // append is true only around this one fetch, so the page is loaded at the advanced offset; for
    // example, the second page starts at offset 100.
    list_.append = true;
    list_.offset += CustomerList::kPage;
    host_.show_loading();
    // The position is taken before the fetch and restored after the new rows are laid out, so the
    // view does not jump back to the top.
    const int position = cus_sbox->scroll_position();
    relocate_customer_data();
    list_.append = false;
    rows_->append(pending_);
    pending_.clear();
    cus_sbox->view()->doItemsLayout();
    cus_sbox->set_scroll_position(position);
    host_.hide_loading();
    cus_sbox->set_rs();
}

void CustomerTab::filter_clicked(int mode) {
    // Clicking the filter that is already active does nothing, so it never triggers a reload.
    if (list_.filter == mode)
        return;
    host_.set_state(false);
    clear_search();
    select_filter(mode);
    go_search();
    hide_menu();
    host_.set_state(true);
}

void CustomerTab::select_filter(int mode) {
    // When leaving group mode, the group button goes back to its generic caption with the number
    // of groups (rows of StringGrid2). In Group mode the caption is left for select_group_filter
    // to set.
    if (mode < CustomerList::Group)
        f_group->setText(QStringLiteral("그룹(%1)").arg(list_.StringGrid2.size()));
    context_.operations.close_popups();
    // The array is indexed by mode and follows the enum order All=0, Mine=1, Bookmarks=2, Group=3;
    // mode 2, for example, marks f_bookmark. mode must therefore be within 0 to 3.
    const QPushButton* chosen[] = {f_totalcus, f_mycus, f_bookmark, f_group};
    for (QPushButton* b : {f_totalcus, f_mycus, f_bookmark, f_group})
        paint_filter(b, b == chosen[mode]);
    list_.filter = mode;
}

void CustomerTab::select_group_filter(const QString& members, const QString& g_num,
                                      const QString& name) {
    // The group's members, number and name are stored on list_ before the search runs.
    list_.group_members = members;
    list_.group_number = g_num;
    list_.group_name = name;
    host_.set_state(false);
    clear_search();
    select_filter(CustomerList::Group);
    go_search();
    hide_menu();
    host_.set_state(true);
    // The count is the number of comma-separated members, so "3,8,12" gives 3; an empty string is
    // checked separately because splitting it would give one empty item.
    const auto count = members.isEmpty() ? 0 : members.split(QLatin1Char(',')).size();
    f_group->setText(name + QStringLiteral("(%1)").arg(count));
}

// The three counts arrive already formatted as text; the group count is the number of rows in
// StringGrid2.
void CustomerTab::set_filter_captions(const QString& total, const QString& mine,
                                      const QString& bookmarks) {
    f_totalcus->setText(QStringLiteral("전체(") + total + QLatin1Char(')'));
    f_mycus->setText(QStringLiteral("내거래처(") + mine + QLatin1Char(')'));
    f_bookmark->setText(QStringLiteral("즐겨찾기(") + bookmarks + QLatin1Char(')'));
    f_group->setText(QStringLiteral("그룹(%1)").arg(list_.StringGrid2.size()));
}

// Only these two captions lose their counts; the bookmark and group captions are left as they are.
void CustomerTab::reset_filter_captions() {
    f_totalcus->setText(QStringLiteral("전체"));
    f_mycus->setText(QStringLiteral("내거래처"));
}

void CustomerTab::refresh() {
    // refreshing_ ignores a second refresh while one is running. Navigation is turned back on even
    // after an exception, because the catch does not rethrow.
    if (refreshing_)
        return;
    refreshing_ = true;
    host_.enable_navigation(false);
    try {
        context_.session.get_name();
        host_.show_loading();
        remove_customer_rows();
        relocate_customer_data();
        make_customer_rows();
        host_.hide_loading();
    } catch (const std::exception& e) {
        host_.hide_loading();
        context_.log_failure(QStringLiteral("refresh"), QString::fromUtf8(e.what()));
    }
    host_.enable_navigation(true);
    refreshing_ = false;
}

// Only these five buttons are affected; the group and bookmark filters and the menu entries stay
// as they are.
void CustomerTab::enable_buttons(bool on) {
    for (QPushButton* b : {Image8, Image26, Image27, f_totalcus, f_mycus})
        b->setEnabled(on);
}

// The row index is unused, because each part carries what its action needs. Customer parts carry
// the customer number in data, and the header's edit and delete parts carry the group number.
void CustomerTab::row_clicked(int row, const RowPart& part, Qt::MouseButton button,
                              const QPoint& pos) {
    (void)row;
    switch (part.action) {
    case CustomerRows::Company:
        // A right-click on the company name opens the context menu with the company text; any
        // other button opens the customer editor.
        if (button == Qt::RightButton)
            show_rmenu(part.data, part.text, pos);
        else
            show_customer(part.data);
        break;
    case CustomerRows::Call:
        context_.operations.call_to_customer(part.data, pos);
        break;
    case CustomerRows::Sms:
        sms_clicked(part.data, pos);
        break;
    case CustomerRows::GroupSms:
        context_.operations.group_sms();
        break;
    case CustomerRows::GroupModify:
        context_.operations.group_modify(part.data);
        break;
    case CustomerRows::GroupDelete:
        context_.operations.group_delete(part.data);
        break;
    default:
        break;
    }
}

void CustomerTab::sms_clicked(const QString& m_num, const QPoint& pos) {
    ViewOperations& ops = context_.operations;
    // While the recipient picker is open, a click on an SMS icon only closes it.
    if (ops.recipient_picker_open()) {
        ops.close_recipient_picker();
        return;
    }
    const QString pairs = list_.get_mobile(m_num);
    // get_mobile returns "label,number" pairs. Fewer than two items means the customer has no
    // mobile number. Exactly two items send straight to that one number (items[1]). More than two
    // open the picker with the whole string.
    const QStringList items = pairs.isEmpty() ? QStringList() : pairs.split(QLatin1Char(','));
    if (items.size() < 2) {
        context_.dialogs.message(QStringLiteral("등록된 휴대번호가 없습니다."),
                                 QStringLiteral("오류"), Dialogs::Icon::Error);
        return;
    }
    const QString u_num = context_.session.u_num();
    const QString u_name = context_.session.u_name();
    if (items.size() == 2)
        ops.show_quick_sms(items[1], u_num, u_name, QStringLiteral("customer"));
    else
        ops.show_recipient_picker(pairs, u_num, u_name, pos);
}

void CustomerTab::show_customer(const QString& m_num) {
    try {
        // A number that does not parse gives 0, which show_customerFrm treats as a new, blank
        // customer.
        show_customerFrm(m_num.toInt(), {});
    } catch (const std::exception& e) {
        context_.dialogs.message(QStringLiteral("거래처 정보로딩 오류."), QStringLiteral("오류"),
                                 Dialogs::Icon::Warning);
        context_.log_failure(QStringLiteral("show_customer"), QString::fromUtf8(e.what()));
    }
}

// Always fetches the staff list first, so the editor's staff choices are filled even for a new
// customer. A first cell of "null" means the answer had no rows.
CustomerEditorData CustomerTab::editor_data(int m_num, const QString& phone) {
    RequestLayer& rq = context_.requests;
    CustomerEditorData d;
    d.m_num = m_num;
    d.phone = phone;
    rq.clear_param();
    rq.add_param(QStringLiteral("pKind"), QStringLiteral("myemp"));
    rq.get_data1(rq.get_data_url(), rq.make_param());
    if (rq.dgrid.row_count() > 0 && rq.dgrid.column_count() > 0 &&
        rq.dgrid.cell(0, 0) != QLatin1String("null")) {
        for (int r = 0; r < rq.dgrid.row_count(); ++r) {
            d.staff_names << rq.dgrid.cell(r, QStringLiteral("u_name"));
            d.staff_numbers << rq.dgrid.cell(r, QStringLiteral("u_num"));
        }
    }
    // An existing customer is loaded only when the lookup returns exactly one row. Otherwise
    // loaded stays false and only the staff list is filled.
    if (m_num > 0) {
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("select_customer"));
        rq.add_param(QStringLiteral("m_num"), QString::number(m_num));
        rq.get_data1(rq.get_data_url(), rq.make_param());
        const ResultGrid& g = rq.dgrid;
        if (g.row_count() == 1 && g.cell(0, 0) != QLatin1String("null")) {
            auto cell = [&g](const char* name) { return g.cell(0, QString::fromLatin1(name)); };
            d.loaded = true;
            d.m_com = cell("m_com");
            // An m_gubun of "0" selects one kind label; any other value, including an empty one,
            // selects the other.
            d.kind = cell("m_gubun") != QLatin1String("0") ? QStringLiteral("개인")
                                                           : QStringLiteral("법인");
            d.m_comNum = cell("m_comNum");
            // A 10-character business number is split 3-2-5, so "1234567890" becomes
            // "123-45-67890".
            if (d.m_comNum.size() == 10)
                d.m_comNum = d.m_comNum.left(3) + QLatin1Char('-') + d.m_comNum.mid(3, 2) +
                             QLatin1Char('-') + d.m_comNum.right(5);
            d.m_corNum = cell("m_corNum").trimmed();
            if (d.m_corNum.size() == 6)
                d.m_corNum += QStringLiteral("-*******");
            // The assigned staff member is matched by u_num within the fetched staff list; when no
            // entry matches, a prompt caption is used instead of a name.
            const qsizetype staff = d.staff_numbers.indexOf(cell("u_num"));
            d.staff_name = staff >= 0 ? d.staff_names.at(staff) : QStringLiteral("선택하세요");
            d.m_addrZip = cell("m_addrZip");
            d.m_addr = cell("m_addr");
            d.m_tel = format_phone(cell("m_tel"));
            d.add_tel = format_phone(cell("add_tel"));
            d.add_tel_1 = format_phone(cell("add_tel_1"));
            d.add_tel_2 = format_phone(cell("add_tel_2"));
            d.m_hp = format_phone(cell("m_hp"));
            d.m_hp_ceo = format_phone(cell("m_hp_ceo"));
            d.add_name = cell("add_name");
            d.add_name_1 = cell("add_name_1");
            d.add_name_2 = cell("add_name_2");
            d.m_name = cell("m_name");
            d.m_name_ceo = cell("m_name_ceo");
            d.hometax_id = cell("hometax_id");
            // Only the "%2B" sequence is turned back into "+"; no other escapes are decoded in
            // these two fields.
            d.m_memo = cell("m_memo").replace(QStringLiteral("%2B"), QStringLiteral("+"));
            d.hometax_pwd = cell("hometax_pwd").replace(QStringLiteral("%2B"), QStringLiteral("+"));
            // Only "1" gives the in-use label; every other value gives the stopped label.
            d.state = cell("m_use") == QLatin1String("1") ? QStringLiteral("이용")
                                                          : QStringLiteral("중지");
        }
    } else if (!phone.isEmpty()) {
        // With no customer number, a given phone number pre-fills the phone field, and it also
        // fills the mobile field when it starts with "010".
        d.m_tel = phone;
        if (phone.startsWith(QLatin1String("010")))
            d.m_hp = phone;
    }
    return d;
}

void CustomerTab::show_customerFrm(int m_num, const QString& phone) {
    try {
        hide_menu();
        const CustomerEditorData data = editor_data(m_num, phone);
        host_.set_state(false);
        // The host's state is off while the editor is open. The list is reloaded only when the
        // editor reports a save.
        const bool saved = context_.operations.show_customerFrm(data);
        host_.set_state(true);
        if (saved) {
            host_.show_loading();
            context_.session.get_name();
            remove_customer_rows();
            relocate_customer_data();
            make_customer_rows();
            host_.hide_loading();
        }
    } catch (const std::exception& e) {
        // The state and loading indicator are restored here too, because the exception may come
        // from inside the bracketed section.
        host_.set_state(true);
        host_.hide_loading();
        context_.log_failure(QStringLiteral("show_customerFrm"), QString::fromUtf8(e.what()));
    }
}

void CustomerTab::show_rmenu(const QString& m_num, const QString& company, const QPoint& pos) {
    try {
        const ViewSession& s = context_.session;
        CustomerMenuData d;
        d.m_num = m_num;
        // The bookmark mark is the user's number wrapped in commas; user 12, for example, gives
        // ",12,".
        d.bookmarked = list_.get_bookmark(QLatin1Char(',') + s.u_num() + QLatin1Char(','), m_num);
        d.u_name = s.u_name();
        d.office_name = s.office_name();
        d.m_com = company;
        d.u_num = s.u_num();
        context_.operations.show_rmenu(d, pos);
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("show_rmenu"), QString::fromUtf8(e.what()));
    }
}

void CustomerTab::open_sms_composer() {
    hide_menu();
    host_.set_state(false);
    host_.show_loading();
    // The whole customer list, not only the user's own customers, goes into the phone book before
    // the SMS window opens.
    list_.get_customer_data_total(false);
    context_.operations.show_smsFrm();
    host_.hide_loading();
    host_.set_state(true);
}

void CustomerTab::open_alimtalk() {
    try {
        hide_menu();
        const ViewSession& s = context_.session;
        context_.operations.show_kakaoFrm(s.office_name(), s.u_num(), s.u_name());
    } catch (const std::exception& e) {
        // The failure is logged under the tag "Image25Click".
        context_.log_failure(QStringLiteral("Image25Click"), QString::fromUtf8(e.what()));
    }
    host_.set_state(true);
}

void CustomerTab::open_staff() {
    hide_menu();
    host_.set_state(false);
    RequestLayer& rq = context_.requests;
    // The staff list request leaves its answer in the request layer's dgrid just before the staff
    // window opens.
    rq.clear_param();
    rq.add_param(QStringLiteral("pKind"), QStringLiteral("myemp"));
    rq.get_data1(rq.get_data_url(), rq.make_param());
    context_.operations.show_empFrm();
    host_.set_state(true);
}

void CustomerTab::open_customer_admin() {
    open_admin_page(context_, context_.session.user_id(), context_.session.password(),
                    QStringLiteral("customer@tab=member"));
    hide_menu();
}

bool CustomerTab::eventFilter(QObject* watched, QEvent* event) {
    // The press is still passed on, so the search box behaves normally after the menu closes.
    if (watched == txt_search && event->type() == QEvent::MouseButtonPress)
        hide_menu();
    return QWidget::eventFilter(watched, event);
}

void CustomerTab::mousePressEvent(QMouseEvent* event) {
    // A press on the tab's own background closes the menu panel.
    hide_menu();
    QWidget::mousePressEvent(event);
}

} // namespace darvell
