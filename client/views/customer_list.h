#pragma once
// The customer list's data side: paging requests by filter and search word, the
// phone book (`StringGrid1`) other windows look numbers up in, and the group table
// (`StringGrid2`).
#include <QString>
#include <QStringList>
#include <QVector>

namespace darvell {

class ResultGrid;
struct ViewContext;

struct CustomerRow {
    QString m_num;
    QString m_com;
    QString u_name;
};

class CustomerList {
public:
    enum Filter { All = 0, Mine = 1, Bookmarks = 2, Group = 3 };
    static constexpr int kPage = 100;
    static constexpr int kColumns = 16;

    explicit CustomerList(ViewContext& context) : context_(context) {}

    // Loads the page at the current offset (from 0 unless appending) into the primary
    // grid and the phone book; false when no row came or the request failed.
    bool relocate_customer_data(const QString& search_word);
    // The customer rows of the last answer in the primary grid ("null" gives none).
    QVector<CustomerRow> rows_from_grid() const;
    // Whether the slider at the end of the list may load the next page.
    bool next_page_allowed() const;
    // The whole list (optionally only the user's own customers) into the phone book.
    bool get_customer_data_total(bool mine_only);
    // "label,number,label,number" of the customer's mobile numbers, or empty.
    QString get_mobile(const QString& m_num);
    bool get_bookmark(const QString& mark, const QString& m_num) const;
    // Reloads the group table; its row count is the number of groups.
    void get_group_data();

    int filter = All;
    int offset = 0;
    bool append = false;
    int loaded = 0;
    // Group filter: members joined by "," and the group's number and name.
    QString group_members;
    QString group_number;
    QString group_name;

    // One row per loaded customer, 16 columns (number, then six label/number pairs,
    // staff, company, bookmark mark).
    QVector<QStringList> StringGrid1;
    // One row per group: g_name, m_nums, g_num.
    QVector<QStringList> StringGrid2;

private:
    void write_phone_book(const ResultGrid& grid, bool extend);

    ViewContext& context_;
};

} // namespace darvell
