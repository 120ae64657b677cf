/*
 * Draws a push button from up to four skin images and switches between them as the mouse enters,
 * leaves, presses and releases, and as the button is enabled or disabled. Every switch goes
 * through show_face, which ignores a face that has no image, so the last drawn image stays up.
 * paintEvent draws whichever face is current and falls back to the stock button look when no
 * normal image is set.
 */
#include "updater/ui/c_skin_button.h"

#include <QMouseEvent>
#include <QPainter>

namespace darvell {

CSkinButton::CSkinButton(int command, const QString& text, QWidget* parent)
    : QPushButton(text, parent), command_(command) {
    // Command 5, for example, gives the object name "button_5".
    setObjectName(QStringLiteral("button_%1").arg(command));
    setFocusPolicy(Qt::StrongFocus);
}

void CSkinButton::set_images(const QImage& normal, const QImage& over, const QImage& down,
                             const QImage& disabled) {
    images_ = {normal, over, down, disabled};
    // Starting from the normal face drops an over or down face left from earlier images; a button
    // that is already disabled switches to its disabled image at once, if it has one.
    face_ = Face::Normal;
    if (!isEnabled())
        show_face(Face::Disabled);
    update();
}

void CSkinButton::show_face(Face face) {
    // A face without an image leaves face_ unchanged, so the earlier image keeps showing.
    if (image(face).isNull())
        return;
    face_ = face;
    update();
}

void CSkinButton::paintEvent(QPaintEvent* event) {
    if (image(Face::Normal).isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image(face_));
    if (hasFocus()) {
        // A quiet focus mark so that keyboard users see where Enter goes.
        painter.setPen(QPen(QColor(47, 100, 184, 170), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    if (isEnabled())
        show_face(Face::Over);
    QPushButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    if (isEnabled())
        show_face(Face::Normal);
    QPushButton::leaveEvent(event);
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled())
        show_face(Face::Down);
    QPushButton::mousePressEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled())
        show_face(image(Face::Over).isNull() ? Face::Normal : Face::Over);
    QPushButton::mouseReleaseEvent(event);
}

void CSkinButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        show_face(isEnabled() ? Face::Normal : Face::Disabled);
    QPushButton::changeEvent(event);
}

} // namespace darvell
