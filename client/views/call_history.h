#pragma once
// The call history tab's data: 20 calls a page with the total from the service,
// all calls or only the unconnected ones; and the rows the tab draws from them.
#include "client/views/row_list.h"

#include <QDate>

namespace darvell {

class Clock;
class Pictures;
struct ViewContext;

struct CallRow {
    QString day;    // yyyy-mm-dd
    QString c_flag; // "0" sent, "1" received, "10" failed send, else missed
    QString c_com;
    QString c_tel;
    QString c_content; // "[enter]" marks a line break
    QString c_date_m;  // hh:mm:ss
};

class CallHistoryList {
public:
    static constexpr int kPage = 20;
    explicit CallHistoryList(ViewContext& context) : context_(context) {}

    // Total and the page at the current offset; the page's calls are returned.
    // False when the request failed (logged).
    bool get_callhistory_data(QVector<CallRow>* rows);
    void reset() {
        total = 0;
        offset = 0;
        loaded = 0;
    }

    bool unconnected = false;
    int total = 0;
    int offset = 0;
    int loaded = 0;

private:
    ViewContext& context_;
};

// Day header text: the day, a blank and its weekday, after "오늘 " or "어제 ".
QString call_day_text(const QString& day, const QDate& today);
// The note as the row shows it: line feeds as blanks, trimmed, 20 characters + "..".
QString call_note_text(const QString& content);
// The note's hint: "[enter]" as line breaks, trimmed.
QString call_note_hint(const QString& content);

class CallHistoryRows final : public RowModel {
    Q_OBJECT
public:
    enum Action { NewCustomer = 1, Dial, More };
    static constexpr int kPitch = 80;

    CallHistoryRows(Pictures& pictures, const Clock& clock, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int row_height(int row) const override;
    QVector<RowPart> row_parts(int row, int width) const override;

    void clear();
    // Appends the calls below the others; `more` shows the "더보기" row after them.
    void append(const QVector<CallRow>& rows, bool more);
    int call_count() const { return static_cast<int>(rows_.size()); }
    bool more_shown() const { return more_; }
    const CallRow& call(int index) const { return rows_.at(index); }
    // Whether a day header starts the row of this call.
    bool has_header(int index) const;

private:
    int header_height(int index) const;

    Pictures& pictures_;
    const Clock& clock_;
    QVector<CallRow> rows_;
    bool more_ = false;
};

} // namespace darvell
