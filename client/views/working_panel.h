#pragma once
#include "client/core/main_services.h"
#include "client/views/calendar_reminders.h"
#include "client/views/panel_host.h"
#include "client/views/view_context.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QMovie;
class QPushButton;
class QStackedWidget;

namespace darvell {

class AlrimTab;
class CallHistoryTab;
class CustomerTab;
class TnalrimFrm;

// The lists of the main window's working panel: the left bar with the three tab
// pictures, badges and the calendar button; the page control with the customer, call
// history and notification tabs; the loading animation and the notice pop-up.
class WorkingPanel final : public QWidget, public MainViews, public PanelHost {
    Q_OBJECT
public:
    WorkingPanel(ViewContext context, QWidget* parent = nullptr);
    ~WorkingPanel() override;

    // MainViews
    QWidget* panel() override { return this; }
    void reset() override;
    bool load_first_customer_page() override;
    void build_customer_rows_if_missing() override;
    void hide_customer_slider() override;
    void open_customer_import() override;
    void load_groups_and_captions(const QString& total, const QString& mine,
                                  const QString& bookmarks) override;
    void reset_filter_captions() override;
    void clear_search() override;
    void select_customer_tab() override { select_tab(Customers); }
    void load_calendar() override;
    void show_loading() override;
    void hide_loading() override;
    void count_notifications() override;
    void check_calendar() override;
    void set_state(bool on) override;
    void missed_call() override;

    // PanelHost
    bool loading_visible() const override { return loading_; }
    void enable_navigation(bool on) override;
    void select_tab(Tab tab) override;
    void set_badges() override;

    // The three tab pictures of the left bar, as a click on them.
    void open_tab(Tab tab);
    Tab current_tab() const;
    int missed_calls() const { return missed_; }

    CustomerTab& customers() { return *customer_tab_; }
    CallHistoryTab& calls() { return *call_tab_; }
    AlrimTab& notifications() { return *alrim_tab_; }
    CalendarReminders& calendar() { return calendar_; }
    // The notice pop-up once it was shown.
    TnalrimFrm* nalrimFrm() const;
    int notices_shown() const { return notices_shown_; }

    QPushButton* Image11 = nullptr;
    QPushButton* Image12 = nullptr;
    QPushButton* Image13 = nullptr;
    QPushButton* i_calendar = nullptr;
    QLabel* l_alrim = nullptr;
    QLabel* l_busyCall = nullptr;
    QFrame* FlatPanel3 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void display_leftSide();
    void show_notice(const QString& kind, const QString& name);
    void calendar_clicked();

    ViewContext context_;
    CalendarReminders calendar_;
    QFrame* l_area = nullptr;
    QStackedWidget* cxPg1 = nullptr;
    CustomerTab* customer_tab_ = nullptr;
    CallHistoryTab* call_tab_ = nullptr;
    AlrimTab* alrim_tab_ = nullptr;
    QLabel* loading_image_ = nullptr;
    QMovie* loading_movie_ = nullptr;
    QPointer<TnalrimFrm> nalrim_;
    bool loading_ = false;
    int missed_ = 0;
    int notices_shown_ = 0;
};

} // namespace darvell
