/*
 * Builds the notification tab: a title, a refresh button, the scroll list fed by AlrimRows, and a
 * hidden panel for work transferred by a colleague. Loading goes through AlrimList, with the
 * host's state turned off around each load. Opening the tab also marks the listed unread
 * notifications read, while the refresh button only reloads. A click on a row part with the Open
 * action is dispatched by the notification kind's label, either to an admin page or to the
 * transfer panel.
 */
#include "client/views/alrim_tab.h"
#include "client/core/cfunction.h"
#include "client/views/panel_host.h"
#include "client/views/view_context.h"
#include "client/views/view_operations.h"
#include "client/views/view_session.h"
#include "platform/widgets/dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace darvell {

AlrimTab::AlrimTab(ViewContext& context, PanelHost& host, QWidget* parent)
    : QWidget(parent), context_(context), host_(host), list_(context) {
    setObjectName(QStringLiteral("cxTab3"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* title = new QLabel(QStringLiteral("알림"), this);
    title->setGeometry(14, 12, 200, 24);
    title->setStyleSheet(
        QStringLiteral("color:#35467A;font-family:'NanumGothic';font-size:15px;font-weight:bold;"));
    Image17 = image_button(this, context_.pictures, QStringLiteral("img/refresh.gif"),
                           QStringLiteral("새로고침"));
    connect(Image17, &QPushButton::clicked, this, [this] { refresh(); });

    // rows_ and the scroll list are parented to the tab, so Qt frees them with it.
    rows_ = new AlrimRows(context_.pictures, this);
    alrim_sbox = new ScrollList(context_.pictures, this);
    alrim_sbox->setObjectName(QStringLiteral("alrim_sbox"));
    alrim_sbox->set_model(rows_);
    // The list counts as busy while the host's loading indicator is visible.
    alrim_sbox->busy = [this] { return host_.loading_visible(); };
    alrim_sbox->on_click = [this](int row, const RowPart& part, Qt::MouseButton, const QPoint&) {
        // Clicks that fall outside the model's rows are ignored.
        if (part.action == AlrimRows::Open && row >= 0 && row < rows_->rowCount())
            notification_clicked(rows_->item(row).kind, rows_->item(row).seq);
    };
    build_transpanel();
}

void AlrimTab::build_transpanel() {
    Transpanel = new QFrame(this);
    Transpanel->setObjectName(QStringLiteral("Transpanel"));
    Transpanel->setStyleSheet(
        QStringLiteral("#Transpanel{background:white;border:1px solid #CFDCE9;border-radius:6px;}"
                       "QLabel{font-family:'NanumGothic';color:#333333;}"));
    auto label = [this](const QString& text, QRect r, const QString& style = {}) {
        auto* l = new QLabel(text, Transpanel);
        l->setGeometry(r);
        if (!style.isEmpty())
            l->setStyleSheet(style);
        return l;
    };
    auto* head = new QFrame(Transpanel);
    head->setGeometry(1, 1, 298, 36);
    head->setStyleSheet(QStringLiteral(
        "background:#35467A;border-top-left-radius:6px;border-top-right-radius:6px;"));
    l_exp = label(
        {}, {14, 9, 150, 20},
        QStringLiteral("color:white;font-weight:bold;font-size:13px;background:transparent;"));
    from_ = label(QStringLiteral("의로 부터"), {164, 9, 100, 20},
          QStringLiteral("color:#DEEAF7;font-size:12px;background:transparent;"));
    label(QStringLiteral("전달된 업무가 있습니다."), {14, 48, 270, 20},
          QStringLiteral("font-size:13px;font-weight:bold;"));
    label(QStringLiteral("거래처"), {14, 78, 60, 18}, QStringLiteral("color:#999999;"));
    l_com = label({}, {78, 78, 210, 18});
    label(QStringLiteral("연락처"), {14, 100, 60, 18}, QStringLiteral("color:#999999;"));
    l_tel = label({}, {78, 100, 210, 18});
    label(QStringLiteral("일시"), {14, 122, 60, 18}, QStringLiteral("color:#999999;"));
    l_time = label({}, {78, 122, 210, 18});
    l_comment =
        label({}, {14, 148, 272, 70},
              QStringLiteral("background:#F4F3ED;border-radius:4px;padding:6px;color:#38497C;"));
    l_comment->setWordWrap(true);
    l_comment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // l_hp stays hidden with no size; it only holds the number that the call and SMS buttons use.
    l_hp = label({}, {0, 0, 0, 0});
    l_hp->hide();
    l_exp->setObjectName(QStringLiteral("l_exp"));
    l_com->setObjectName(QStringLiteral("l_com"));
    l_tel->setObjectName(QStringLiteral("l_tel"));
    l_time->setObjectName(QStringLiteral("l_time"));
    l_comment->setObjectName(QStringLiteral("l_comment"));
    l_hp->setObjectName(QStringLiteral("l_hp"));
    auto* call = image_button(Transpanel, context_.pictures, QStringLiteral("img/tel.gif"),
                              QStringLiteral("전화걸기"));
    call->move(214, 228);
    connect(call, &QPushButton::clicked, this,
            [this] { context_.operations.dial_number(l_hp->text()); });
    auto* sms = image_button(Transpanel, context_.pictures, QStringLiteral("img/sms_btn.gif"),
                             QStringLiteral("문자보내기"));
    sms->move(250, 228);
    connect(sms, &QPushButton::clicked, this,
            [this] { context_.operations.send_sms_to(l_hp->text()); });
    Image18 = image_button(Transpanel, context_.pictures, QStringLiteral("img/close.gif"),
                           QStringLiteral("닫기"));
    Image18->move(270, 9);
    connect(Image18, &QPushButton::clicked, Transpanel, &QWidget::hide);
    Transpanel->resize(300, 268);
    Transpanel->hide();
}

void AlrimTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The refresh button keeps 12 pixels from the right edge, and the list fills everything below
    // the 48-pixel header. The panel is centred horizontally, 70 pixels from the top.
    Image17->move(width() - Image17->width() - 12, 12);
    alrim_sbox->setGeometry(0, 48, width(), height() - 48);
    Transpanel->move((width() - Transpanel->width()) / 2, 70);
}

void AlrimTab::remove_alrim_control() {
    try {
        rows_->clear();
        // In this file, every change to rows_ is followed by the scroll list's set_rs.
        alrim_sbox->set_rs();
    } catch (const std::exception& e) {
        // Errors while clearing are logged and reported in an error dialog rather than passed on.
        context_.log_failure(QStringLiteral("remove_alrim_control"), QString::fromUtf8(e.what()));
        context_.dialogs.message(
            QStringLiteral("화면갱신중 오류가 발생하였습니다. 관리자에게 문의하세요."),
            QStringLiteral("오류"), Dialogs::Icon::Error);
    }
}

bool AlrimTab::load_and_show() {
    QVector<AlrimRow> rows;
    if (!list_.get_list(&rows))
        return false;
    rows_->set_rows(rows);
    alrim_sbox->set_rs();
    return true;
}

void AlrimTab::display_alrim_data() {
    // A successful first load returns at once. Only the retry path re-enables the host's
    // navigation, whatever the retry's result.
    if (load_and_show())
        return;
    // One more try from scratch after a failure.
    remove_alrim_control();
    load_and_show();
    host_.enable_navigation(true);
}

void AlrimTab::open_tab() {
    host_.set_state(false);
    remove_alrim_control();
    display_alrim_data();
    // The list is loaded before update_alrim, so its new marks come from the last polled count,
    // which update_alrim then empties.
    list_.update_alrim();
    host_.set_state(true);
}

void AlrimTab::refresh() {
    // Unlike open_tab, nothing is marked read here.
    host_.set_state(false);
    remove_alrim_control();
    display_alrim_data();
    host_.set_state(true);
}

void AlrimTab::notification_clicked(const QString& kind, const QString& seq) {
    const QString label = alrim_kind_label(kind);
    const ViewSession& s = context_.session;
    // Labels without a branch here do nothing. The three consultation labels open the admin page
    // at their own tab path, with the session's user id and password.
    if (label == QStringLiteral("1:1상담"))
        open_admin_page(context_, s.user_id(), s.password(),
                        QStringLiteral("homepage@tab=oneonone"));
    else if (label == QStringLiteral("세무상담"))
        open_admin_page(context_, s.user_id(), s.password(),
                        QStringLiteral("homepage@tab=board@b_class=12"));
    else if (label == QStringLiteral("견적상담"))
        open_admin_page(context_, s.user_id(), s.password(),
                        QStringLiteral("homepage@tab=homepage_online"));
    else if (label == QStringLiteral("업무요청")) {
        show_manage(seq);
        // The panel is shown and raised over the list even when show_manage finds nothing; in that
        // case its labels keep their earlier texts.
        Transpanel->show();
        Transpanel->raise();
    }
}

void AlrimTab::show_manage(const QString& seq) {
    TransferInfo info;
    if (!list_.show_manage(seq, &info))
        return;
    l_exp->setText(info.exp);
    // The sender's name runs on into "의로 부터".
    l_exp->adjustSize();
    // adjustSize shrinks l_exp to the width of the name, and from_ is placed 5 pixels after it so
    // that the two read as one sentence.
    from_->move(l_exp->geometry().right() + 5, from_->y());
    l_com->setText(info.com);
    l_tel->setText(info.tel);
    l_time->setText(info.time);
    l_comment->setText(info.comment);
    l_hp->setText(info.hp);
}

} // namespace darvell
