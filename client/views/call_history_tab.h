#pragma once
#include "client/views/call_history.h"

#include <QWidget>
#include <functional>

class QPushButton;

namespace darvell {

class CallHistoryRows;
class PanelHost;
class ScrollList;
struct ViewContext;

// The call history tab (`cxTab2`): two filters and the calls, 20 at a time.
class CallHistoryTab final : public QWidget {
    Q_OBJECT
public:
    CallHistoryTab(ViewContext& context, PanelHost& host, QWidget* parent = nullptr);

    CallHistoryList& list() { return list_; }
    CallHistoryRows& rows() { return *rows_; }
    ScrollList& box() { return *call_sbox; }

    // The tab was opened: all calls from the start.
    void open_tab();
    void get_callhistory_data();
    void make_callhistory_rows();
    void remove_callhistory_control();
    void more();
    void choose_filter(bool unconnected);

    QPushButton* FlatPanel4 = nullptr; // "전체기록"
    QPushButton* FlatPanel5 = nullptr; // "미연결전화"

    // A call without a company: open the customer editor for a new customer.
    std::function<void(const QString& phone)> new_customer;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void paint_filters();

    ViewContext& context_;
    PanelHost& host_;
    CallHistoryList list_;
    CallHistoryRows* rows_ = nullptr;
    ScrollList* call_sbox = nullptr;
    QVector<CallRow> pending_;
};

} // namespace darvell
