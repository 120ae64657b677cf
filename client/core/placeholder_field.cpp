/*
 * Keeps a hint inside a QLineEdit as its real text, grey and unmasked, and swaps it for user input
 * as focus moves. The event filter turns focus-in into enter() and focus-out into leave(). Whether
 * the hint shows is known only by comparing the text with the hint.
 */
#include "client/core/placeholder_field.h"

#include <QEvent>
#include <QKeyEvent>

namespace darvell {

PlaceholderField::PlaceholderField(QLineEdit* edit, QString placeholder, bool password,
                                   QObject* parent)
    : QObject(parent), edit_(edit), placeholder_(std::move(placeholder)), password_(password) {
    edit_->installEventFilter(this);
    if (edit_->text().isEmpty())
        show_placeholder();
}

QString PlaceholderField::value() const {
    // Text equal to the hint counts as the hint, so typing exactly the hint text also reads as
    // empty.
    return shows_placeholder() ? QString() : edit_->text();
}

void PlaceholderField::set_value(const QString& text) {
    if (text.isEmpty()) {
        show_placeholder();
        return;
    }
    if (password_)
        edit_->setEchoMode(QLineEdit::Password);
    edit_->setStyleSheet(QString());
    edit_->setText(text);
}

void PlaceholderField::show_placeholder() {
    if (password_)
        edit_->setEchoMode(QLineEdit::Normal);
    edit_->setStyleSheet(QStringLiteral("color: #98a1b3;"));
    edit_->setText(placeholder_);
}

void PlaceholderField::enter() {
    // Focusing a field that holds typed text leaves that text alone.
    if (!shows_placeholder())
        return;
    if (password_)
        edit_->setEchoMode(QLineEdit::Password);
    edit_->setStyleSheet(QString());
    edit_->clear();
}

void PlaceholderField::leave() {
    if (edit_->text().isEmpty())
        show_placeholder();
}

bool PlaceholderField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        switch (event->type()) {
        case QEvent::FocusIn:
            enter();
            break;
        case QEvent::FocusOut:
            leave();
            break;
        case QEvent::KeyPress:
            // A key press also masks a password field, in case it is still in Normal mode.
            if (password_)
                edit_->setEchoMode(QLineEdit::Password);
            break;
        default:
            break;
        }
    }
    // The event is passed on, so the edit still handles focus and keys itself.
    return QObject::eventFilter(watched, event);
}

} // namespace darvell
