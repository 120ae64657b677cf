#pragma once
#include <QDialog>
#include <QIcon>

namespace darvell {

// The small about box of the updater and the swap helper: icon, one line, "확인".
class CAboutDlg final : public QDialog {
public:
    CAboutDlg(const QIcon& icon, const QString& line, QWidget* parent = nullptr);
};

} // namespace darvell
