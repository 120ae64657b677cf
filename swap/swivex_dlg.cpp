/*
 * Shows the swap helper's window. The constructor builds a form of three selectable value labels
 * and a status line. run parses the arguments, fills the labels and schedules work half a second
 * into the modal loop. work then runs a SwapJob whose status and pause callbacks drive this
 * dialog, and closes the dialog with accept. run returns the job's outcome, which work stores in
 * succeeded_.
 */
#include "swap/swivex_dlg.h"

#include "swap/about_dlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace darvell {

CSwivexDlg::CSwivexDlg(QStringList arguments, QString folder, Services services, QWidget* parent)
    : QDialog(parent), arguments_(std::move(arguments)), folder_(std::move(folder)),
      services_(services) {
    setWindowTitle(QStringLiteral("swivex"));
    auto* group = new QGroupBox(QStringLiteral("정보"), this);
    auto* form = new QFormLayout(group);
    // Each value label starts as "-" and can be selected with the mouse but not edited; each is
    // given at least 260 pixels of width.
    auto make_value = [this]() {
        auto* label = new QLabel(QStringLiteral("-"), this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMinimumWidth(260);
        return label;
    };
    file_ = make_value();
    archive_ = make_value();
    restart_ = make_value();
    form->addRow(QStringLiteral("파일:"), file_);
    form->addRow(QStringLiteral("압축:"), archive_);
    form->addRow(QStringLiteral("재시작:"), restart_);
    status_ = new QLabel(SwapJob::kStatusArguments, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(status_);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSwivexDlg::set_icon(const QIcon& icon) {
    setWindowIcon(icon);
}

QString CSwivexDlg::status_text() const {
    return status_->text();
}

// Control numbers 1001 to 1004 map to the file, archive, restart and status labels; any other
// number gives an empty string.
QString CSwivexDlg::label_text(int control) const {
    switch (control) {
    case 1001:
        return file_->text();
    case 1002:
        return archive_->text();
    case 1003:
        return restart_->text();
    case 1004:
        return status_->text();
    default:
        return {};
    }
}

bool CSwivexDlg::run() {
    args_ = SwapArguments::parse(arguments_);
    // Bad arguments show the usage text and return before exec, so work never runs and the empty
    // args_ is never dereferenced.
    if (!args_) {
        services_.dialogs.message(SwapJob::kUsage, SwapJob::kCaption, Dialogs::Icon::Error);
        return false;
    }
    file_->setText(args_->file);
    archive_->setText(args_->archive);
    // Without a restart program the label keeps its "-".
    if (!args_->restart.isEmpty())
        restart_->setText(args_->restart);
    // The single-shot timer fires once exec has started its loop, so the window is already on
    // screen when the swap begins; exec returns after work calls accept.
    QTimer::singleShot(500, this, &CSwivexDlg::work);
    exec();
    return succeeded_;
}

void CSwivexDlg::work() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SwapJob job(
        folder_, services_.dialogs, services_.launcher, services_.processes,
        [this](const QString& text) { set_status(text); }, [this](int ms) { pause(ms); });
    // The job runs synchronously inside the timer slot; only its status and pause callbacks let
    // the event loop turn while it works.
    succeeded_ = job.run(*args_);
    QApplication::restoreOverrideCursor();
    accept();
}

void CSwivexDlg::set_status(const QString& text) {
    status_->setText(text);
    Q_EMIT status_changed(text);
    // Each step shows before it runs.
    QCoreApplication::processEvents();
}

// Waits ms milliseconds inside a local event loop, so the window keeps repainting during the wait
// instead of freezing as a plain sleep would.
void CSwivexDlg::pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void CSwivexDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addSeparator();
    // The menu is rebuilt on each right click; its one action opens the about box.
    menu.addAction(QStringLiteral("Swivex 정보(&A)..."), this, &CSwivexDlg::show_about);
    menu.exec(event->globalPos());
}

void CSwivexDlg::show_about() {
    CAboutDlg about(windowIcon(), QStringLiteral("Swivex 버전 1.0"), this);
    about.exec();
}

} // namespace darvell
