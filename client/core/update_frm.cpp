/*
 * Shows a new version's release notes once. set_notes stores the version and fills the read-only
 * memo with indented text. Confirming through the OK or close button writes a marker file under
 * txt/ver in the program folder, and release_notes_seen later looks for that file. The dialog is
 * frameless, so it centres itself on its parent when shown and can be dragged with the left mouse
 * button.
 */
#include "client/core/update_frm.h"

#include "client/core/cfunction.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace darvell {

QString indent_release_notes(const QString& text) {
    // CRLF is converted first so that no carriage return is left at the end of a line. For example
    // "버전 2\r\n- a" becomes "버전 2\n   - a". Empty text becomes one line of three blanks.
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normal.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (!line.startsWith(QStringLiteral("버전")))
            line.prepend(QStringLiteral("   "));
    return lines.join(QLatin1Char('\n'));
}

QString release_notes_marker(const ProgramFolder& folder, const QString& version) {
    return folder.file(QStringLiteral("txt/ver/") + version);
}

bool release_notes_seen(const ProgramFolder& folder, const QString& version) {
    return QFileInfo::exists(release_notes_marker(folder, version));
}

void mark_release_notes_seen(const ProgramFolder& folder, const QString& version) {
    // The folder is created first so that writing the marker has a folder to go into.
    make_folders(folder.file(QStringLiteral("txt/ver")));
    write_file(release_notes_marker(folder, version), QStringLiteral("1"));
}

TupdateFrm::TupdateFrm(ProgramFolder folder, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), folder_(std::move(folder)) {
    setObjectName(QStringLiteral("updateFrm"));
    setStyleSheet(QStringLiteral(
        "#updateFrm { background: white; border: 1px solid #2f6fde; }"
        "#title { background: #2f6fde; color: white; font-weight: bold; padding: 8px; }"
        "QPlainTextEdit { border: 1px solid #dde3ec; background: #fafbfd; }"
        "QPushButton#ok { background: #2f6fde; color: white; border: none; border-radius: 4px; "
        "padding: 6px 24px; }"
        "QPushButton#close { background: transparent; color: white; border: none; font-size: 16px; "
        "}"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("title"));
    // Without this attribute a plain QWidget does not paint its stylesheet background, and the
    // blue strip would not show.
    strip->setAttribute(Qt::WA_StyledBackground);
    auto* strip_layout = new QHBoxLayout(strip);
    strip_layout->setContentsMargins(10, 4, 4, 4);
    auto* title = new QLabel(QStringLiteral("업데이트 내역"), strip);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    auto* close = new QPushButton(QStringLiteral("✕"), strip);
    close->setObjectName(QStringLiteral("close"));
    strip_layout->addWidget(title);
    strip_layout->addStretch();
    strip_layout->addWidget(close);
    layout->addWidget(strip);
    memo_ = new QPlainTextEdit(this);
    memo_->setReadOnly(true);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    body->addWidget(memo_);
    layout->addLayout(body);
    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setObjectName(QStringLiteral("ok"));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &TupdateFrm::confirm);
    // The close button reacts on press and the OK button on click; both mark the notes seen.
    // Escape rejects the dialog without writing the marker.
    connect(close, &QPushButton::pressed, this, &TupdateFrm::confirm);
    resize(300, 300);
}

void TupdateFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the dialog on the owner's frame. Without an owner it stays where the window system
    // placed it.
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
}

void TupdateFrm::set_notes(const QString& notes, const QString& version) {
    // confirm marks this stored version, so set_notes has to run before the user can confirm.
    version_ = version;
    memo_->setPlainText(indent_release_notes(notes));
}

QString TupdateFrm::shown_text() const {
    return memo_->toPlainText();
}

void TupdateFrm::confirm() {
    mark_release_notes_seen(folder_, version_);
    accept();
}

void TupdateFrm::mousePressEvent(QMouseEvent* event) {
    // The offset from the frame's top-left is kept so that the dialog follows the pointer without
    // jumping to it.
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TupdateFrm::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - drag_offset_);
}

} // namespace darvell
