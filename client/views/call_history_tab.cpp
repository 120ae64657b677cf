/*
 * Builds the call history tab: two filter buttons above a ScrollList that shows CallHistoryRows.
 * Opening the tab or switching the filter clears the rows and the list's counters, fetches the
 * first page into pending_ and appends it. "더보기" moves the offset on by a page and appends the
 * next page while keeping the scroll position. pending_ carries the calls from
 * get_callhistory_data to make_callhistory_rows, so the two must run in that order. Clicks on a
 * row part are dispatched by their action.
 */
#include "client/views/call_history_tab.h"
#include "client/views/panel_host.h"
#include "client/views/view_context.h"
#include "client/views/view_operations.h"
#include "client/views/view_session.h"
#include "platform/widgets/dialogs.h"

#include <QPushButton>

namespace darvell {

CallHistoryTab::CallHistoryTab(ViewContext& context, PanelHost& host, QWidget* parent)
    : QWidget(parent), context_(context), host_(host), list_(context) {
    setObjectName(QStringLiteral("cxTab2"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    FlatPanel4 = new QPushButton(QStringLiteral("전체기록"), this);
    FlatPanel5 = new QPushButton(QStringLiteral("미연결전화"), this);
    for (QPushButton* b : {FlatPanel4, FlatPanel5}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(FlatPanel4, &QPushButton::clicked, this, [this] { choose_filter(false); });
    connect(FlatPanel5, &QPushButton::clicked, this, [this] { choose_filter(true); });
    paint_filters();

    rows_ = new CallHistoryRows(context_.pictures, context_.clock, this);
    call_sbox = new ScrollList(context_.pictures, this);
    call_sbox->setObjectName(QStringLiteral("call_sbox"));
    call_sbox->set_model(rows_);
    // While the host shows its loading overlay, the list reports itself busy.
    call_sbox->busy = [this] { return host_.loading_visible(); };
    call_sbox->on_click = [this](int, const RowPart& part, Qt::MouseButton, const QPoint&) {
        switch (part.action) {
        case CallHistoryRows::NewCustomer:
            // The callback may be unset, in which case the click does nothing.
            if (new_customer)
                new_customer(part.data);
            break;
        case CallHistoryRows::Dial:
            context_.operations.dial_number(part.data);
            break;
        case CallHistoryRows::More:
            more();
            break;
        default:
            break;
        }
    };
}

void CallHistoryTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons split the width less 24 px of margins: a width of 300 gives 138 each, and the
    // second starts at x 154.
    const int half = (width() - 24) / 2;
    FlatPanel4->setGeometry(8, 10, half, 30);
    FlatPanel5->setGeometry(16 + half, 10, half, 30);
    call_sbox->setGeometry(0, 50, width(), height() - 50);
}

void CallHistoryTab::paint_filters() {
    // Here the chosen filter takes the light colours and the other one the dark.
    paint_filter(FlatPanel4, list_.unconnected);
    paint_filter(FlatPanel5, !list_.unconnected);
}

void CallHistoryTab::open_tab() {
    list_.unconnected = false;
    paint_filters();
    host_.set_state(false);
    remove_callhistory_control();
    get_callhistory_data();
    make_callhistory_rows();
    host_.set_badges();
    host_.set_state(true);
    call_sbox->view()->setFocus();
}

void CallHistoryTab::get_callhistory_data() {
    host_.show_loading();
    list_.get_callhistory_data(&pending_);
    host_.hide_loading();
}

void CallHistoryTab::make_callhistory_rows() {
    try {
        // The "more" row stays while loaded is below total. With a total of 45, it still shows
        // after two pages (40 loaded) and disappears after the third (45).
        if (list_.total > 0)
            rows_->append(pending_, list_.loaded < list_.total);
        // pending_ is cleared even when nothing was appended, so a later call never appends stale
        // calls.
        pending_.clear();
        call_sbox->set_rs();
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("display_callhistory_data"),
                             QStringLiteral("except ") + QString::fromUtf8(e.what()));
        context_.dialogs.message(QStringLiteral("데이터 로딩 오류입니다. 다시 시도해주세요."),
                                 QStringLiteral("오류"), Dialogs::Icon::Error);
        // After a failed display, the tab falls back to the customer tab.
        host_.select_tab(PanelHost::Customers);
    }
}

void CallHistoryTab::remove_callhistory_control() {
    try {
        rows_->clear();
        list_.reset();
        pending_.clear();
        call_sbox->set_rs();
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("remove_callhistory_control"),
                             QString::fromUtf8(e.what()));
        context_.dialogs.message(
            QStringLiteral("화면갱신중 오류가 발생하였습니다. 관리자에게 문의하세요."),
            QStringLiteral("오류"), Dialogs::Icon::Error);
        // A failure while clearing logs the user out, after the message.
        context_.session.logout();
    }
}

void CallHistoryTab::more() {
    // A click while loading is ignored, so two pages cannot be fetched at once.
    if (host_.loading_visible())
        return;
    host_.show_loading();
    // The position is saved before the append; doItemsLayout recomputes the row heights before the
    // position is restored.
    const int position = call_sbox->scroll_position();
    list_.offset += CallHistoryList::kPage;
    get_callhistory_data();
    make_callhistory_rows();
    call_sbox->view()->doItemsLayout();
    call_sbox->set_scroll_position(position);
    host_.hide_loading();
    call_sbox->set_rs();
}

void CallHistoryTab::choose_filter(bool unconnected) {
    host_.enable_navigation(false);
    // Choosing the filter that is already active reloads nothing. Navigation is disabled either
    // way while the method runs.
    if (list_.unconnected != unconnected) {
        list_.unconnected = unconnected;
        remove_callhistory_control();
        get_callhistory_data();
        make_callhistory_rows();
        paint_filters();
    }
    host_.enable_navigation(true);
}

} // namespace darvell
