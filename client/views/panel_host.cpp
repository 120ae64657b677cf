/*
 * Two helpers that the tabs share. image_button makes a flat, borderless button the size of its
 * picture. paint_filter recolours a filter button by replacing its style sheet, showing whether
 * that filter is chosen.
 */
#include "client/views/panel_host.h"
#include "client/views/view_context.h"

#include <QPushButton>

namespace darvell {

QPushButton* image_button(QWidget* parent, Pictures& pictures, const QString& picture,
                          const QString& hint) {
    auto* button = new QPushButton(parent);
    const QPixmap& pixmap = pictures.get(picture);
    button->setIcon(QIcon(pixmap));
    // A missing picture gives a null pixmap, so the button falls back to a 24 px icon in a 28 px
    // button. Otherwise the button is exactly the picture's size.
    button->setIconSize(pixmap.isNull() ? QSize(24, 24) : pixmap.size());
    button->setFixedSize(pixmap.isNull() ? QSize(28, 28) : pixmap.size());
    button->setFlat(true);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton{border:none;background:transparent;padding:0;}"
                       "QPushButton:disabled{background:transparent;}"));
    return button;
}

void paint_filter(QPushButton* button, bool chosen) {
    // The whole style sheet is replaced on each call, so any other rule set on the button is lost.
    button->setStyleSheet(
        chosen ? QStringLiteral("QPushButton{background:#AAA585;color:white;border:none;"
                                "border-radius:3px;font-weight:bold;}")
               : QStringLiteral("QPushButton{background:#F4F3ED;color:#38497C;border:none;"
                                "border-radius:3px;}"));
}

} // namespace darvell
