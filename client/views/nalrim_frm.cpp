/*
 * Builds the notice pop-up and the two lookups it relies on. nalrim_text turns a kind and a name
 * into the sentence for the lower label, and nalrim_page turns a kind into an administration page.
 * show_form writes that sentence and slides the window up into the bottom right corner of the
 * primary screen's work area. A release on either label passes through the event filter to
 * click_text. click_text calls open_admin with the page or, for transferred work,
 * open_notifications; either callback may be left unset. kind and name must be set before
 * show_form.
 */
#include "client/views/nalrim_frm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>

namespace darvell {

constexpr int kHeight = 96;

QString nalrim_text(const QString& kind, const QString& name) {
    // The name in parentheses is appended only for the request kinds; the two answer kinds ("_a")
    // show a fixed sentence without it.
    const QString x = QLatin1Char('(') + name + QLatin1Char(')');
    if (kind == QLatin1String("ooo_q"))
        return QStringLiteral("1:1상담요청") + x;
    if (kind == QLatin1String("ooo_a"))
        return QStringLiteral("1:1상담 답변완료");
    if (kind == QLatin1String("semoo_q"))
        return QStringLiteral("세무상담요청") + x;
    if (kind == QLatin1String("semoo_a"))
        return QStringLiteral("세무상담 답변완료");
    if (kind == QLatin1String("quotation_k"))
        return QStringLiteral("기장서비스 신청") + x;
    if (kind == QLatin1String("quotation_s"))
        return QStringLiteral("신고대행서비스 신청") + x;
    if (kind == QLatin1String("trans_s"))
        return QStringLiteral("업무이관신청") + x;
    if (kind == QLatin1String("trans_e"))
        return QStringLiteral("이관된 업무 완료") + x;
    // An unknown kind gives an empty sentence, so show_form leaves the lower label blank.
    return {};
}

// The trans_s and trans_e kinds fall through to the empty result, and click_text relies on that to
// route them to open_notifications.
QString nalrim_page(const QString& kind) {
    if (kind == QLatin1String("ooo_q") || kind == QLatin1String("ooo_a"))
        return QStringLiteral("homepage@tab=oneonone");
    if (kind == QLatin1String("semoo_q") || kind == QLatin1String("semoo_a"))
        return QStringLiteral("homepage@tab=board@b_class=12");
    if (kind == QLatin1String("quotation_k") || kind == QLatin1String("quotation_s"))
        return QStringLiteral("homepage@tab=homepage_online");
    return {};
}

TnalrimFrm::TnalrimFrm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("nalrimFrm"));
    setWindowTitle(QStringLiteral("알림창"));
    setFixedWidth(300);
    resize(300, kHeight);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setStyleSheet(QStringLiteral("TnalrimFrm{background:#35467A;}"
                                 "QLabel{color:white;font-family:'NanumGothic';}"));
    // Auto-fill with the palette's Window colour paints the same colour as the style sheet rule,
    // so the background is filled either way.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x35, 0x46, 0x7A));
    setPalette(p);

    auto* title = new QLabel(QStringLiteral("Darvell 알림"), this);
    title->setGeometry(14, 8, 200, 18);
    title->setStyleSheet(QStringLiteral("color:#AFC3E8;font-size:11px;font-weight:bold;"));
    l_tel = new QLabel(QStringLiteral("새로운 알림이 도착하였습니다."), this);
    l_tel->setObjectName(QStringLiteral("l_tel"));
    l_tel->setGeometry(14, 32, 272, 20);
    l_tel->setStyleSheet(QStringLiteral("font-size:13px;font-weight:bold;"));
    l_com = new QLabel(QStringLiteral("내용없음"), this);
    l_com->setObjectName(QStringLiteral("l_com"));
    l_com->setGeometry(14, 58, 272, 20);
    l_com->setStyleSheet(QStringLiteral("color:#F1F8D9;font-size:12px;"));
    // Both labels react to clicks, so a release on either line of text runs click_text.
    for (QLabel* l : {l_tel, l_com}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setGeometry(272, 6, 20, 20);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;font-size:13px;}"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // The animation drives the window's own geometry and is owned by the window.
    reveal_ = new QPropertyAnimation(this, "geometry", this);
    reveal_->setDuration(700);
}

QString TnalrimFrm::sentence() const {
    return l_com->text();
}

void TnalrimFrm::show_form() {
    l_com->setText(nalrim_text(kind, name));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024x768 area stands in for the placement.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Example: for an area of (0,0,1920,1040), left = 1920 - 5 - 300 = 1615 and top = 1040 - 96 =
    // 944. The window ends 5 px from the right edge and flush with the bottom.
    const QRect end(area.right() + 1 - 5 - width(), area.bottom() + 1 - kHeight, width(), kHeight);
    // Revealed from the bottom upwards: the window grows from zero height.
    reveal_->stop();
    // The window starts as a 1 px strip at y 1040, just below the area, and grows to y 944 at 96
    // px high. Stopping first lets a repeated show_form restart the reveal from this strip.
    reveal_->setStartValue(QRect(end.left(), area.bottom() + 1, width(), 1));
    reveal_->setEndValue(end);
    // Clears any minimum height, so the small heights in the middle of the animation are not
    // clamped.
    setMinimumHeight(0);
    show();
    reveal_->start();
    raise();
    activateWindow();
}

void TnalrimFrm::click_text() {
    const QString page = nalrim_page(kind);
    // A known page takes precedence; only kinds without a page are checked for transferred work.
    if (!page.isEmpty()) {
        if (open_admin)
            open_admin(page);
    } else if (kind == QLatin1String("trans_s") || kind == QLatin1String("trans_e")) {
        if (open_notifications)
            open_notifications();
    }
}

bool TnalrimFrm::eventFilter(QObject* watched, QEvent* event) {
    // Only the release of a click counts. Returning true keeps the label from handling the event
    // itself.
    if ((watched == l_tel || watched == l_com) && event->type() == QEvent::MouseButtonRelease) {
        click_text();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace darvell
