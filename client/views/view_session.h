#pragma once
#include <QString>

namespace darvell {

// What the lists of the working panel read from the signed-in session, and the few
// session actions they start. The main window implements it.
class ViewSession {
public:
    virtual ~ViewSession() = default;
    virtual QString off_id() const = 0;
    virtual QString u_num() const = 0;
    virtual QString u_name() const = 0;
    // Office name (sent as `mycompany`).
    virtual QString office_name() const = 0;
    // Customer totals of the user record: the office, the user's own, the bookmarks.
    virtual int total_customers() const = 0;
    virtual int my_customers() const = 0;
    virtual int bookmark_count() const = 0;
    virtual bool logged_in() const = 0;
    // Web-service user id and password of the login (administration links).
    virtual QString user_id() const = 0;
    virtual QString password() const = 0;

    // Refreshes the user record (`get_name`); false when the user is unknown.
    virtual bool get_name() = 0;
    virtual void logout() = 0;
    // The notification timer `t_alrim`, owned by the main window.
    virtual bool alrim_timer_active() const = 0;
    virtual void set_alrim_timer(bool on) = 0;
    // Shows and raises the main window (a click on the notice pop-up).
    virtual void show_main_window() {}
};

// Forwards to a session set later (the main window, which is built after the views);
// empty values and no actions until then.
class ForwardingViewSession final : public ViewSession {
public:
    void set_target(ViewSession* target) { target_ = target; }
    QString off_id() const override { return target_ ? target_->off_id() : QString(); }
    QString u_num() const override { return target_ ? target_->u_num() : QString(); }
    QString u_name() const override { return target_ ? target_->u_name() : QString(); }
    QString office_name() const override { return target_ ? target_->office_name() : QString(); }
    int total_customers() const override { return target_ ? target_->total_customers() : 0; }
    int my_customers() const override { return target_ ? target_->my_customers() : 0; }
    int bookmark_count() const override { return target_ ? target_->bookmark_count() : 0; }
    bool logged_in() const override { return target_ && target_->logged_in(); }
    QString user_id() const override { return target_ ? target_->user_id() : QString(); }
    QString password() const override { return target_ ? target_->password() : QString(); }
    bool get_name() override { return target_ && target_->get_name(); }
    void logout() override {
        if (target_)
            target_->logout();
    }
    bool alrim_timer_active() const override { return target_ && target_->alrim_timer_active(); }
    void set_alrim_timer(bool on) override {
        if (target_)
            target_->set_alrim_timer(on);
    }
    void show_main_window() override {
        if (target_)
            target_->show_main_window();
    }

private:
    ViewSession* target_ = nullptr;
};

// Plain values, for tests and tools.
class FixedViewSession final : public ViewSession {
public:
    QString off_id() const override { return offId; }
    QString u_num() const override { return uNum; }
    QString u_name() const override { return uName; }
    QString office_name() const override { return office; }
    int total_customers() const override { return total; }
    int my_customers() const override { return mine; }
    int bookmark_count() const override { return bookmarks; }
    bool logged_in() const override { return loggedIn; }
    QString user_id() const override { return userId; }
    QString password() const override { return pass; }
    bool get_name() override {
        ++get_name_calls;
        return true;
    }
    void logout() override { ++logout_calls; }
    bool alrim_timer_active() const override { return timer; }
    void set_alrim_timer(bool on) override { timer = on; }

    QString offId, uNum, uName, office, userId, pass;
    int total = 0, mine = 0, bookmarks = 0;
    bool loggedIn = true;
    bool timer = true;
    int get_name_calls = 0;
    int logout_calls = 0;
};

} // namespace darvell
