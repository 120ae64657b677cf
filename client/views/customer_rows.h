#pragma once
#include "client/views/customer_list.h"
#include "client/views/row_list.h"

namespace darvell {

class Pictures;

// The rows of the customer tab: an optional group header, then one row per customer
// (avatar with the staff name, company, call and SMS icons, separator), 70 pixels each.
class CustomerRows final : public RowModel {
    Q_OBJECT
public:
    enum Action { Company = 1, Call, Sms, GroupSms, GroupModify, GroupDelete };
    static constexpr int kPitch = 70;

    explicit CustomerRows(Pictures& pictures, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int row_height(int row) const override;
    QVector<RowPart> row_parts(int row, int width) const override;

    void clear();
    // The group filter's header row (group SMS, edit, delete) with the group's number.
    void set_group_header(const QString& g_num);
    void append(const QVector<CustomerRow>& rows);
    int customer_count() const { return static_cast<int>(rows_.size()); }
    const CustomerRow& customer(int index) const { return rows_.at(index); }
    // The list row of a customer index (after the header when there is one).
    int row_of(int customer_index) const { return customer_index + (header_ ? 1 : 0); }

private:
    QVector<RowPart> header_parts(int width) const;
    int header_height() const;

    Pictures& pictures_;
    QVector<CustomerRow> rows_;
    bool header_ = false;
    QString group_number_;
};

// The staff name on the avatar: "미배정" when nobody is assigned; a name longer than
// 6 bytes (code page 949) sits 5 pixels higher in a narrower box.
QString staff_caption(const QString& u_name);

} // namespace darvell
