/*
 * Builds the reminder window: a top-level, always-on-top widget with a bold heading, the reminder
 * text word-wrapped below it and a single button that closes the window. Colours and padding come
 * from one style sheet keyed on the object names set below. The window then sizes itself to 320 by
 * 170 and moves next to the bottom right of the primary screen's work area.
 */
#include "tools/alrim/alrim_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace darvell {

AlrimWindow::AlrimWindow(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("일정 알림"));
    setObjectName(QStringLiteral("alrim"));
    setStyleSheet(
        QStringLiteral("#alrim{background:white;}"
                       "QLabel#head{background:#35467A;color:white;font-weight:bold;padding:10px;}"
                       "QLabel#text{color:#222;font-size:15px;padding:14px;}"
                       "QPushButton{background:#35467A;color:white;border:none;border-radius:4px;"
                       "padding:6px 18px;}"));
    setFont(QFont(QStringLiteral("NanumGothic"), 10));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    auto* head = new QLabel(QStringLiteral("일정 알림"), this);
    head->setObjectName(QStringLiteral("head"));
    layout->addWidget(head);
    text_ = new QLabel(text, this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setWordWrap(true);
    // Plain text, so markup-like characters from the command line are shown exactly as typed.
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumHeight(60);
    // Stretch factor 1 gives the text all the spare height.
    layout->addWidget(text_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setCursor(Qt::PointingHandCursor);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(ok);
    buttons->addSpacing(12);
    layout->addLayout(buttons);
    resize(320, 170);
    // With no primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 10, area.bottom() - height() - 40);
    }
}

QString AlrimWindow::text() const {
    return text_->text();
}

QString AlrimWindow::text_of(const QStringList& arguments) {
    // Index 0 is the program itself; with no further arguments the text is empty.
    return arguments.mid(1).join(QLatin1Char(' '));
}

} // namespace darvell
