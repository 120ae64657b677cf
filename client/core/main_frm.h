#pragma once
#include "client/core/session_fields.h"

#include <QWidget>

class QLineEdit;

namespace darvell {

class ActivityLog;
class Dialogs;
class RequestLayer;
class Settings;

// The client's main window. It opens on the login panel.
// It also holds the session fields every request carries.
class TmainFrm : public QWidget, public SessionFields {
    Q_OBJECT
public:
    TmainFrm(Settings& settings, ActivityLog& log, Dialogs& dialogs, QWidget* parent = nullptr);

    // The request layer the window's features go through (created after the window,
    // because the layer reads the window's session fields).
    void set_request_layer(RequestLayer* layer) { requests_ = layer; }

    QString offId() const override { return offId_; }
    QString idHompy() const override;
    QString telNo() const override;

private:
    QWidget* build_login_panel();

    Settings& settings_;
    ActivityLog& log_;
    Dialogs& dialogs_;
    QLineEdit* telNo_ = nullptr;
    QLineEdit* idHompy_ = nullptr;
    QLineEdit* passHompy_ = nullptr;
    QString offId_; // the hidden office id field, filled by the login answer
    RequestLayer* requests_ = nullptr;
};

} // namespace darvell
