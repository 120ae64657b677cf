/*
 * Builds the working panel: a fixed-width left bar with three tab buttons, two counter badges and
 * a calendar button, beside a stacked widget holding the customer, call-history and notification
 * tabs, plus a hidden loading overlay. The stack's page index doubles as the Tab value, so
 * current_tab casts it and display_leftSide picks each button's picture by comparing its position
 * with it. The notification list reports back through callbacks set in the constructor (pop-up,
 * badge refresh, enabling state), and the call tab's new-customer callback switches to the
 * customer tab. The missed-call count and the notification count both feed set_badges, which
 * repaints the two badges.
 */
#include "client/views/working_panel.h"
#include "client/core/activity_log.h"
#include "client/core/cfunction.h"
#include "client/views/alrim_tab.h"
#include "client/views/call_history_tab.h"
#include "client/views/customer_rows.h"
#include "client/views/customer_tab.h"
#include "client/views/nalrim_frm.h"
#include "client/views/row_list.h"
#include "client/views/view_operations.h"
#include "client/views/view_session.h"

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMovie>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

namespace darvell {
namespace {

// Width of the left bar in pixels; the tab pages start at this x and the bar's buttons are centred
// within it.
constexpr int kBarWidth = 64;

// Red round 20×20 counter that starts as "0" and hidden; set_badges sets its text and shows it
// only for a non-zero count.
QLabel* badge(QWidget* parent, const QString& name) {
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(20, 20);
    l->setStyleSheet(QStringLiteral("background:#E5484D;color:white;border-radius:10px;"
                                    "font-family:'NanumGothic';font-size:10px;font-weight:bold;"));
    l->hide();
    return l;
}

} // namespace

// calendar_ is built from members of context_, which works because context_ is declared before
// calendar_ and members are initialised in declaration order.
WorkingPanel::WorkingPanel(ViewContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)),
      calendar_(context_.requests, context_.clock, context_.launcher, context_.folder) {
    setObjectName(QStringLiteral("FlatPanel2"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    l_area = new QFrame(this);
    l_area->setObjectName(QStringLiteral("l_area"));
    l_area->setStyleSheet(QStringLiteral("#l_area{background:#2B3A66;}"));
    // Only the first picture is the plain one; the others use the "_" name, the same choice
    // display_leftSide makes while the customer tab is current.
    Image11 = image_button(l_area, context_.pictures, QStringLiteral("img/lmenu1.gif"),
                           QStringLiteral("거래처관리"));
    Image12 = image_button(l_area, context_.pictures, QStringLiteral("img/lmenu2_.gif"),
                           QStringLiteral("통화관리"));
    Image13 = image_button(l_area, context_.pictures, QStringLiteral("img/lmenu3_.gif"),
                           QStringLiteral("알림관리"));
    // Stacks the buttons from y 16 with 10-pixel gaps, each centred in the bar; a 48-pixel-wide
    // button lands at x (64 - 48) / 2 = 8.
    int y = 16;
    for (QPushButton* b : {Image11, Image12, Image13}) {
        b->move((kBarWidth - b->width()) / 2, y);
        y += b->height() + 10;
    }
    connect(Image11, &QPushButton::clicked, this, [this] { open_tab(Customers); });
    connect(Image12, &QPushButton::clicked, this, [this] { open_tab(Calls); });
    connect(Image13, &QPushButton::clicked, this, [this] { open_tab(Notifications); });
    l_busyCall = badge(l_area, QStringLiteral("l_busyCall"));
    l_alrim = badge(l_area, QStringLiteral("l_alrim"));
    // Each badge sits over the top-right corner of its button: 16 pixels left of the right edge, 2
    // pixels below the top.
    l_busyCall->move(Image12->geometry().right() - 16, Image12->y() + 2);
    l_alrim->move(Image13->geometry().right() - 16, Image13->y() + 2);
    // The calendar button is placed in resizeEvent, because it follows the bottom of the bar.
    i_calendar = image_button(l_area, context_.pictures, QStringLiteral("img/calendar.gif"),
                              QStringLiteral("일정관리"));
    connect(i_calendar, &QPushButton::clicked, this, [this] { calendar_clicked(); });

    cxPg1 = new QStackedWidget(this);
    cxPg1->setObjectName(QStringLiteral("cxPg1"));
    customer_tab_ = new CustomerTab(context_, *this, cxPg1);
    call_tab_ = new CallHistoryTab(context_, *this, cxPg1);
    alrim_tab_ = new AlrimTab(context_, *this, cxPg1);
    // The order of these adds sets the page indices that select_tab and current_tab use as Tab
    // values, so it must follow the order of the Tab values.
    cxPg1->addWidget(customer_tab_);
    cxPg1->addWidget(call_tab_);
    cxPg1->addWidget(alrim_tab_);
    // A call-history number with no customer opens the customer form on the customer tab,
    // prefilled with the formatted phone.
    call_tab_->new_customer = [this](const QString& phone) {
        select_tab(Customers);
        customer_tab_->show_customerFrm(0, format_phone(phone));
    };

    AlrimList& alrim = alrim_tab_->list();
    alrim.popup = [this](const QString& kind, const QString& name) { show_notice(kind, name); };
    alrim.set_badges = [this] { set_badges(); };
    alrim.set_state = [this](bool on) { set_state(on); };

    FlatPanel3 = new QFrame(this);
    FlatPanel3->setObjectName(QStringLiteral("FlatPanel3"));
    FlatPanel3->setStyleSheet(
        QStringLiteral("#FlatPanel3{background:rgba(255,255,255,235);border:1px solid #D5DAE5;"
                       "border-radius:8px;}"));
    // 96×96 overlay holding a 64×64 animation with 16-pixel margins; the movie file itself is set
    // on the first show_loading.
    FlatPanel3->resize(96, 96);
    loading_image_ = new QLabel(FlatPanel3);
    loading_image_->setGeometry(16, 16, 64, 64);
    loading_image_->setAlignment(Qt::AlignCenter);
    loading_movie_ = new QMovie(this);
    FlatPanel3->hide();

    resize(400, 640);
}

// The pop-up is created without a parent, so the panel deletes it; the QPointer is null when the
// form was already destroyed, and the delete is then skipped.
WorkingPanel::~WorkingPanel() {
    if (nalrim_)
        delete nalrim_.data();
}

TnalrimFrm* WorkingPanel::nalrimFrm() const {
    return nalrim_.data();
}

// The bar spans the full height, the pages take the remaining width, and the calendar button stays
// 16 pixels above the bottom edge.
void WorkingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    l_area->setGeometry(0, 0, kBarWidth, height());
    i_calendar->move((kBarWidth - i_calendar->width()) / 2, height() - i_calendar->height() - 16);
    cxPg1->setGeometry(kBarWidth, 0, width() - kBarWidth, height());
}

// Empties all three tabs and zeroes both counters before set_badges, so both badges end hidden,
// then shows the customer tab.
void WorkingPanel::reset() {
    hide_loading();
    customer_tab_->remove_customer_rows();
    customer_tab_->list().StringGrid1.clear();
    call_tab_->remove_callhistory_control();
    alrim_tab_->remove_alrim_control();
    alrim_tab_->Transpanel->hide();
    alrim_tab_->list().count = 0;
    missed_ = 0;
    set_badges();
    select_tab(Customers);
}

// Clearing append mode and the loaded count makes the relocation restart the list from its first
// page instead of adding to it.
bool WorkingPanel::load_first_customer_page() {
    CustomerList& list = customer_tab_->list();
    list.append = false;
    list.loaded = 0;
    return customer_tab_->relocate_customer_data();
}

// Rows are built only when none exist, so repeated calls do not duplicate them.
void WorkingPanel::build_customer_rows_if_missing() {
    if (customer_tab_->rows().rowCount() == 0)
        customer_tab_->make_customer_rows();
}

void WorkingPanel::hide_customer_slider() {
    customer_tab_->box().slider()->hide();
}

void WorkingPanel::open_customer_import() {
    context_.operations.show_excelFrm();
}

void WorkingPanel::load_groups_and_captions(const QString& total, const QString& mine,
                                            const QString& bookmarks) {
    customer_tab_->list().get_group_data();
    customer_tab_->set_filter_captions(total, mine, bookmarks);
}

void WorkingPanel::reset_filter_captions() {
    customer_tab_->reset_filter_captions();
}

void WorkingPanel::clear_search() {
    customer_tab_->clear_search();
}

void WorkingPanel::load_calendar() {
    calendar_.get_calendar(context_.session.u_num());
}

void WorkingPanel::check_calendar() {
    calendar_.check_calendar();
}

// loading_ is what loading_visible reports; the raise keeps the overlay above the tab pages.
void WorkingPanel::show_loading() {
    loading_ = true;
    FlatPanel3->raise();
    // Centred over the lists, right of the left bar.
    const int left = kBarWidth + (width() - kBarWidth - FlatPanel3->width()) / 2;
    // With a 400×640 panel: left = 64 + (400 - 64 - 96) / 2 = 184, top = (640 - 96) / 2 = 272.
    FlatPanel3->move(left, (height() - FlatPanel3->height()) / 2);
    // The file is set only once; later calls just restart the same movie.
    if (loading_movie_->fileName().isEmpty()) {
        loading_movie_->setFileName(context_.pictures.path(QStringLiteral("img/loading_img.gif")));
        loading_image_->setMovie(loading_movie_);
    }
    loading_movie_->start();
    FlatPanel3->show();
}

// The movie is stopped as well, so it does not keep animating while hidden.
void WorkingPanel::hide_loading() {
    loading_ = false;
    FlatPanel3->hide();
    loading_movie_->stop();
}

void WorkingPanel::count_notifications() {
    alrim_tab_->list().get_alrim_cnt();
}

// Enables or disables the panel, its pages and the notification timer together; a std::exception
// from any step is logged under "set_state" instead of propagating.
void WorkingPanel::set_state(bool on) {
    try {
        setEnabled(on);
        cxPg1->setEnabled(on);
        context_.session.set_alrim_timer(on);
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("set_state"), QString::fromUtf8(e.what()));
    }
}

// Each missed call raises the call badge by one; open_tab zeroes the count when the call tab is
// opened.
void WorkingPanel::missed_call() {
    ++missed_;
    set_badges();
}

void WorkingPanel::enable_navigation(bool on) {
    for (QPushButton* b : {Image11, Image12, Image13})
        b->setEnabled(on);
    customer_tab_->enable_buttons(on);
    call_tab_->FlatPanel4->setEnabled(on);
    call_tab_->FlatPanel5->setEnabled(on);
}

// Valid only because the pages were added in Tab order in the constructor.
PanelHost::Tab WorkingPanel::current_tab() const {
    return static_cast<Tab>(cxPg1->currentIndex());
}

// Switches the page without the open actions of open_tab, repaints the bar pictures and puts
// keyboard focus on the customer list.
void WorkingPanel::select_tab(Tab tab) {
    cxPg1->setCurrentIndex(tab);
    display_leftSide();
    if (tab == Customers)
        customer_tab_->box().view()->setFocus();
}

// A click on the current tab does nothing; opening Calls zeroes the missed-call count before the
// call tab's own open step.
void WorkingPanel::open_tab(Tab tab) {
    if (current_tab() == tab)
        return;
    select_tab(tab);
    if (tab == Calls) {
        missed_ = 0;
        call_tab_->open_tab();
    } else if (tab == Notifications) {
        alrim_tab_->open_tab();
    }
}

// Builds "img/lmenu<n><suffix>.gif" with the suffix "_" for every button but the current one; with
// page index 1 current the names are lmenu1_.gif, lmenu2.gif and lmenu3_.gif.
void WorkingPanel::display_leftSide() {
    try {
        QPushButton* images[] = {Image11, Image12, Image13};
        for (int i = 0; i < 3; ++i) {
            const QString name =
                QStringLiteral("img/lmenu%1%2.gif")
                    .arg(i + 1)
                    .arg(i == cxPg1->currentIndex() ? QString() : QStringLiteral("_"));
            images[i]->setIcon(QIcon(context_.pictures.get(name)));
        }
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("display_leftSide"), QString::fromUtf8(e.what()));
    }
}

void WorkingPanel::set_badges() {
    l_busyCall->setText(QString::number(missed_));
    l_busyCall->setVisible(missed_ != 0);
    const int count = alrim_tab_->list().count;
    l_alrim->setText(QString::number(count));
    l_alrim->setVisible(count != 0);
    // Raised so the badges stay drawn above the buttons they overlap.
    l_busyCall->raise();
    l_alrim->raise();
}

// The pop-up is created on the first notice and reused afterwards; a visible one is closed first
// so each notice is shown anew. The credentials are copied again on every show, and notices_shown_
// counts only shows that threw nothing.
void WorkingPanel::show_notice(const QString& kind, const QString& name) {
    try {
        if (nalrim_ && nalrim_->isVisible())
            nalrim_->close();
        if (!nalrim_) {
            nalrim_ = new TnalrimFrm();
            // The link reads the credentials stored on the form, i.e. those copied at its latest
            // show.
            nalrim_->open_admin = [this](const QString& page) {
                open_admin_page(context_, nalrim_->user_id, nalrim_->password, page);
            };
            // Brings the main window forward, then goes through open_tab, which does nothing if
            // the notification tab is already current.
            nalrim_->open_notifications = [this] {
                context_.session.show_main_window();
                open_tab(Notifications);
            };
        }
        nalrim_->kind = kind;
        nalrim_->name = name;
        nalrim_->user_id = context_.session.user_id();
        nalrim_->password = context_.session.password();
        nalrim_->show_form();
        nalrim_->setFocus();
        ++notices_shown_;
    } catch (const std::exception& e) {
        context_.log.write_log(QStringLiteral("nalrimFrm"), QStringLiteral("show_form"),
                               ActivityLog::except_text(QString::fromUtf8(e.what())));
    }
}

void WorkingPanel::calendar_clicked() {
    try {
        context_.operations.show_calendarFrm(context_.session.off_id(), context_.session.u_num());
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("i_calendarClick"), QString::fromUtf8(e.what()));
    }
    // Runs after the try block, so the calendar reloads even when opening the calendar form threw.
    load_calendar();
}

} // namespace darvell
