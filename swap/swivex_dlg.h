#pragma once
#include "swap/swap_job.h"

#include <QDialog>
#include <QIcon>

class QLabel;

namespace darvell {

// The swap helper's window: the three arguments and a status line. It needs no input;
// half a second after it appears it runs the swap and closes.
class CSwivexDlg final : public QDialog {
    Q_OBJECT
public:
    struct Services {
        Dialogs& dialogs;
        Launcher& launcher;
        ProcessTable& processes;
    };

    // `folder` is the current folder the arguments are relative to.
    CSwivexDlg(QStringList arguments, QString folder, Services services, QWidget* parent = nullptr);

    // Shows the window until the swap is done. False when the arguments were wrong or a
    // step failed (the user has seen why).
    bool run();

    QString status_text() const;
    QString label_text(int control) const; // 1001 file, 1002 archive, 1003 restart
    void set_icon(const QIcon& icon);

Q_SIGNALS:
    void status_changed(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void set_status(const QString& text);
    void pause(int ms);
    void work();
    void show_about();

    QStringList arguments_;
    QString folder_;
    Services services_;
    std::optional<SwapArguments> args_;
    bool succeeded_ = false;
    QLabel* file_ = nullptr;
    QLabel* archive_ = nullptr;
    QLabel* restart_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace darvell
