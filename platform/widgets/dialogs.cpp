/*
 * Implements the dialogs seam twice. QtDialogs turns the seam's icons and button sets into
 * QMessageBox values, runs the box modally and maps the clicked button back to an Answer; file and
 * folder calls go to QFileDialog's static helpers. ScriptedDialogs appends a Call for every
 * request and takes its answer or path from the front of its queue.
 */
#include "platform/widgets/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace darvell {
namespace {

// Error maps to Critical; None and any value outside the enum give NoIcon.
QMessageBox::Icon to_qt(Dialogs::Icon icon) {
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    case Dialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Ok, and any value outside the enum, gives a lone Ok button.
QMessageBox::StandardButtons to_qt(Dialogs::Buttons buttons) {
    switch (buttons) {
    case Dialogs::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Dialogs::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Dialogs::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Dialogs::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

} // namespace

Dialogs::Answer QtDialogs::message(const QString& text, const QString& caption, Icon icon,
                                   Buttons buttons) {
    QMessageBox box(to_qt(icon), caption, text, to_qt(buttons), parent_);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any other result, Cancel included, counts as Cancel.
    default:
        return Answer::Cancel;
    }
}

QString QtDialogs::open_file(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, caption, folder, filter);
}

QString QtDialogs::save_file(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, caption, folder, filter);
}

QString QtDialogs::choose_folder(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent_, caption, folder);
}

Dialogs::Answer ScriptedDialogs::message(const QString& text, const QString& caption, Icon icon,
                                         Buttons buttons) {
    calls_.push_back({Call::Message, text, caption, icon, buttons});
    // With an empty script a YesNo or YesNoCancel box gets Yes and every other box, OkCancel too,
    // gets Ok; a queued answer is returned whatever the buttons are.
    if (answers_.empty())
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes
                                                                            : Answer::Ok;
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

QString ScriptedDialogs::next_path() {
    // No queued path gives empty text, which callers read as a cancelled dialog.
    if (paths_.empty())
        return {};
    QString p = paths_.front();
    paths_.pop_front();
    return p;
}

// Folder and filter are not recorded or used, here and in the two methods below.
QString ScriptedDialogs::open_file(const QString& caption, const QString&, const QString&) {
    calls_.push_back({Call::OpenFile, {}, caption, Icon::None, Buttons::Ok});
    return next_path();
}

QString ScriptedDialogs::save_file(const QString& caption, const QString&, const QString&) {
    calls_.push_back({Call::SaveFile, {}, caption, Icon::None, Buttons::Ok});
    return next_path();
}

QString ScriptedDialogs::choose_folder(const QString& caption, const QString&) {
    calls_.push_back({Call::ChooseFolder, {}, caption, Icon::None, Buttons::Ok});
    return next_path();
}

// Texts of message calls only, in the order the calls were made.
QStringList ScriptedDialogs::message_texts() const {
    QStringList out;
    for (const Call& c : calls_)
        if (c.kind == Call::Message)
            out << c.text;
    return out;
}

} // namespace darvell
