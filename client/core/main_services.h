#pragma once
// What the main window asks of the parts that plug into it: the lists of the working
// panel and the telephone line. Each has a quiet default until its part is built.
#include <QString>

class QWidget;

namespace darvell {

// The working panel's lists (customers, call history, notifications, reminders).
class MainViews {
public:
    virtual ~MainViews() = default;
    // The widget shown in the working panel below its header.
    virtual QWidget* panel() { return nullptr; }
    virtual void reset() {}
    // Loads the first customer page; false when the office has no customer.
    virtual bool load_first_customer_page() { return true; }
    virtual void build_customer_rows_if_missing() {}
    virtual void hide_customer_slider() {}
    virtual void open_customer_import() {}
    virtual void load_groups_and_captions(const QString& total, const QString& mine,
                                          const QString& bookmarks) {
        (void)total, (void)mine, (void)bookmarks;
    }
    virtual void reset_filter_captions() {}
    virtual void clear_search() {}
    virtual void select_customer_tab() {}
    virtual void load_calendar() {}
    virtual void show_loading() {}
    virtual void hide_loading() {}
    virtual void count_notifications() {}
    // The reminder check of `t_calendar` (every 10 s).
    virtual void check_calendar() {}
    // Working panel, page control and the notification timer on or off together.
    virtual void set_state(bool on) { (void)on; }
    // A call was missed (carrier events): raises the missed-call badge.
    virtual void missed_call() {}
};

// The carrier side of login, logout and exit.
class Telephony {
public:
    virtual ~Telephony() = default;
    // SK Broadband library start at window show (with the application key).
    virtual void init_sk_library() {}
    virtual void close_sk_library() {}
    // Starts the carrier chosen by u_sk after login; false when it failed.
    virtual bool start_carrier(const QString& u_sk, const QString& tel, const QString& skb_id) {
        (void)u_sk, (void)tel, (void)skb_id;
        return true;
    }
    virtual void logout_carrier() {}
    // The carrier's notice text (asked when automatic recording is off).
    virtual QString carrier_notice() { return {}; }
    virtual void open_carrier_password_change(const QString& tel) { (void)tel; }
    virtual void open_settings() {}
    virtual QString event_memo_text() const { return {}; }
    virtual void handle_test_call(const QString& number) { (void)number; }
};

} // namespace darvell
