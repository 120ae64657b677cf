/*
 * Adapts TmainFrm to the ViewSession interface by forwarding each call to the window and casting
 * its counts to int. It holds a reference, so the window must outlive it, as it does in main,
 * where it is declared after the window.
 */
#pragma once
#include "client/core/main_frm.h"
#include "client/views/view_session.h"

#include <QTimer>

namespace darvell {

// The working panel's view of the signed-in session, read from the main window.
class MainWindowViewSession final : public ViewSession {
public:
    explicit MainWindowViewSession(TmainFrm& window) : window_(window) {}

    QString off_id() const override { return window_.offId(); }
    QString u_num() const override { return window_.u_num(); }
    QString u_name() const override { return window_.u_name(); }
    QString office_name() const override { return window_.mycompany(); }
    int total_customers() const override { return static_cast<int>(window_.total_customers()); }
    int my_customers() const override { return static_cast<int>(window_.my_customers()); }
    int bookmark_count() const override { return static_cast<int>(window_.bookmark_count()); }
    bool logged_in() const override { return window_.logged_in(); }
    QString user_id() const override { return window_.idHompy(); }
    QString password() const override { return window_.password(); }
    bool get_name() override { return window_.get_name(); }
    void logout() override { window_.logout(); }
    bool alrim_timer_active() const override {
        // The timer is looked up by the name t_alrim on each call, so the window must own a timer
        // of that name.
        return window_.timer(QStringLiteral("t_alrim"))->isActive();
    }
    void set_alrim_timer(bool on) override {
        QTimer* t = window_.timer(QStringLiteral("t_alrim"));
        on ? t->start() : t->stop();
    }
    void show_main_window() override { window_.bring_to_front(); }

private:
    TmainFrm& window_;
};

} // namespace darvell
