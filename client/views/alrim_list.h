#pragma once
// Notifications: the unread count polled on the secondary channel, the list grouped by
// date with "new" marks on the unread ones, marking them read, and the transferred work.
#include "client/views/row_list.h"

#include <functional>

namespace darvell {

class Pictures;
struct ViewContext;

struct AlrimRow {
    QString kind;
    QString date_time; // its first 10 characters are the date
    QString name;
    QString seq; // notification number
    bool header = false;
    bool is_new = false;
};

// The transferred-work panel's texts.
struct TransferInfo {
    QString exp, com, tel, time, comment, hp;
};

class AlrimList {
public:
    explicit AlrimList(ViewContext& context) : context_(context) {}

    // The timer's work: asks for the unread notifications on the secondary channel,
    // hands the first to `popup` when the count changed to a new non-zero value while
    // the timer runs, and updates the badges. Failures are swallowed.
    void get_alrim_cnt();
    // Marks the unread notifications of the last count read and empties that set.
    void update_alrim();
    // The list answer as rows (empty when it reads "null"); false when it failed.
    bool get_list(QVector<AlrimRow>* rows);
    // Work transferred by a colleague (`callData`, else `callData_empty`).
    bool show_manage(const QString& seq, TransferInfo* info);

    // The count the badge shows.
    int count = 0;

    std::function<void(const QString& kind, const QString& name)> popup;
    std::function<void()> set_badges;
    std::function<void(bool)> set_state;

private:
    ViewContext& context_;
};

class AlrimRows final : public RowModel {
    Q_OBJECT
public:
    enum Action { Open = 1 };

    explicit AlrimRows(Pictures& pictures, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int row_height(int row) const override;
    QVector<RowPart> row_parts(int row, int width) const override;

    void set_rows(const QVector<AlrimRow>& rows);
    void clear() { set_rows({}); }
    const AlrimRow& item(int row) const { return rows_.at(row); }
    int new_marks() const;

private:
    int header_height(int row) const;
    QSize bg_size(int row) const;

    Pictures& pictures_;
    QVector<AlrimRow> rows_;
};

} // namespace darvell
