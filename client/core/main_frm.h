/*
 * Declares the main window and the bundle of services it is built from. MainFrmDeps gathers
 * references to the program's shared services, plus a ProgramFolder held by value. TmainFrm is a
 * QWidget that also answers the SessionFields queries. Its public getters expose the session
 * values and login widgets, while its private members hold the panels, timers and tray icon.
 * Outside events reach it through the handle_ methods, and listeners follow sign-in through
 * logged_in_changed.
 */
#pragma once
#include "client/core/main_services.h"
#include "client/core/session_fields.h"
#include "platform/program_folder.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <functional>

// Forward declarations are enough here because this header holds these types only through
// pointers, references or QPointer.
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace darvell {

class ActivityLog;
class Clock;
class DataProtection;
class Dialogs;
class Launcher;
class PlaceholderField;
class RegistryStore;
class RequestLayer;
class Settings;
class TupdateFrm;

// Everything the main window works with, handed in by the program's entry.
struct MainFrmDeps {
    // Reference members make the struct non-assignable and force every service to be bound when
    // the struct is built; only folder is held by value.
    Settings& settings;
    ActivityLog& log;
    Dialogs& dialogs;
    const Clock& clock;
    Launcher& launcher;
    RegistryStore& registry;
    DataProtection& protection;
    ProgramFolder folder;
    RequestLayer& requests;
    MainViews& views;
    Telephony& telephony;
};

// The borderless main window: the login panel, the working panel, the timers, the
// tray icon, and the session of the signed-in user.
class TmainFrm : public QWidget, public SessionFields {
    Q_OBJECT
public:
    explicit TmainFrm(MainFrmDeps deps, QWidget* parent = nullptr);
    ~TmainFrm() override;

    // SessionFields
    QString offId() const override { return offId_; }
    // Together with offId, these override SessionFields, so code holding only a SessionFields can
    // read these values from the window.
    QString idHompy() const override;
    QString telNo() const override;

    // Session values learnt at login.
    QString u_num() const { return u_num_; }
    QString u_name() const { return u_name_; }
    QString position() const { return position_; }
    QString mycompany() const { return mycompany_; }
    qint64 total_customers() const { return total_customers_; }
    qint64 my_customers() const { return my_customers_; }
    qint64 bookmark_count() const { return bookmark_count_; }
    bool logged_in() const { return logged_in_; }
    QString password() const;
    QString name_caption() const;
    bool login_panel_shown() const;
    bool working_panel_shown() const;

    void login();
    bool get_name();
    void logout();
    void exit_program();
    // Declaring update here hides QWidget's own update overloads for calls made through a
    // TmainFrm, so such calls reach this method rather than a repaint request.
    void update();
    void start_updater();
    void open_admin_page(const QString& class_and_tab);

    // Handlers of the events that reach the window from outside.
    void handle_instance_message(const QByteArray& data);
    void handle_session_change(int code, int session_number);
    void handle_suspend_query();
    void tray_exit();
    void first_activation();
    void bring_to_front();

    // The login fields and boxes (tests fill them as a user would).
    void set_login_fields(const QString& tel, const QString& id, const QString& pw);
    QCheckBox* remember_box() const { return FlatCheckBox1_; }
    QCheckBox* auto_login_box() const { return FlatCheckBox2_; }
    QTimer* timer(const QString& name) const;
    QString version_text() const;
    QString last_service_version() const { return last_service_version_; }
    // Called at the end of exit_program (the entry ends the event loop by default).
    void set_quit_handler(std::function<void()> quit) { quit_ = std::move(quit); }

Q_SIGNALS:
    // Declared under Q_SIGNALS, so moc generates its body, which the Q_OBJECT macro makes
    // possible; connect to it to follow the sign-in state.
    void logged_in_changed(bool logged_in);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_login_panel();
    QWidget* build_working_panel();
    void build_timers();
    void build_tray();
    void show_login_panel();
    void show_working_panel();
    void set_busy_panel(bool shown);
    void apply_show_settings();
    void update_after_sign_in();
    void apply_first_show();
    void restore_credentials();
    void fetch_sha512();
    void log(const QString& label, const QString& text);
    void log_failure(const QString& label, const std::exception& e);
    bool login_steps();

    // This is a copy of the bundle, but its reference members still point at the entry's objects,
    // so those must outlive this window; folder is the window's own copy.
    MainFrmDeps d_;
    // Empty until set_quit_handler is called.
    std::function<void()> quit_;

    QString offId_;
    QString u_num_, u_name_, position_, mycompany_;
    // All three counts start at zero.
    qint64 total_customers_ = 0, my_customers_ = 0, bookmark_count_ = 0;
    bool logged_in_ = false;
    bool shown_once_ = false;
    bool quit_requested_by_get_name_ = false;
    bool login_running_ = false;
    bool auto_login_pending_ = false;
    QString activated_;
    QString last_service_version_;

    QStackedWidget* panels_ = nullptr;
    QWidget* FlatPanel1_ = nullptr; // login panel
    QWidget* FlatPanel2_ = nullptr; // working panel
    QWidget* FlatPanel9_ = nullptr; // busy panel
    QWidget* Shape9_ = nullptr;     // title strip
    QLineEdit* telNo_ = nullptr;
    QLineEdit* idHompy_ = nullptr;
    QLineEdit* passHompy_ = nullptr;
    QLineEdit* passNo_ = nullptr;
    PlaceholderField* tel_field_ = nullptr;
    PlaceholderField* id_field_ = nullptr;
    PlaceholderField* pass_field_ = nullptr;
    QCheckBox* FlatCheckBox1_ = nullptr;
    QCheckBox* FlatCheckBox2_ = nullptr;
    QCheckBox* c_record_ = nullptr;
    QLabel* innerbell_ = nullptr;
    QLabel* l_name_ = nullptr;
    QLabel* img_sel_ = nullptr;
    QLineEdit* prover_ = nullptr;
    QWidget* p_test_ = nullptr;
    QLineEdit* testnum_ = nullptr;
    QPushButton* Image4_ = nullptr;
    QPoint drag_offset_;

    // These timers are held by value, so each one is destroyed with the window's members, before
    // the QWidget base destructor deletes the child widgets.
    QTimer t_calendar_, i_connect_, t_alrim_, t_delete_, t_loading_, t_event_, uplus_connect_,
        t_inner_, t_startrecord_, t_stoprecord_, t_chkCentrex_, t_openCentrex_, idel_;

    // The tray icon is held by value, so it lives and dies with the window.
    QSystemTrayIcon tray_;
    QMenu* PopupMenu1_ = nullptr;
    // QPointer resets itself to null when the TupdateFrm it watches is deleted, so test it before
    // each use rather than keeping a raw copy.
    QPointer<TupdateFrm> update_frm_;
};

} // namespace darvell
