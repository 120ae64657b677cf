#pragma once
#include <QWidget>

class QLineEdit;

namespace darvell {

class ActivityLog;
class Dialogs;
class Settings;

// The client's main window. It opens on the login panel.
class TmainFrm : public QWidget {
    Q_OBJECT
public:
    TmainFrm(Settings& settings, ActivityLog& log, Dialogs& dialogs, QWidget* parent = nullptr);

private:
    QWidget* build_login_panel();

    Settings& settings_;
    ActivityLog& log_;
    Dialogs& dialogs_;
    QLineEdit* telNo_ = nullptr;
    QLineEdit* idHompy_ = nullptr;
    QLineEdit* passHompy_ = nullptr;
};

} // namespace darvell
