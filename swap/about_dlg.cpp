/*
 * Builds a fixed-size dialog with a 32×32 icon beside one line of text and a default "확인" button
 * that accepts it. The title is the parent's title when a parent is given, otherwise the line
 * itself.
 */
#include "swap/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace darvell {

CAboutDlg::CAboutDlg(const QIcon& icon, const QString& line, QWidget* parent) : QDialog(parent) {
    setWindowTitle(parent ? parent->windowTitle() : line);
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));
    auto* text = new QLabel(line, this);
    text->setObjectName(QStringLiteral("about_line"));
    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Fixed to its size hint, so the layout above decides the size and the user cannot resize it.
    setFixedSize(sizeHint());
}

} // namespace darvell
