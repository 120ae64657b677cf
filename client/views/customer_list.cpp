/*
 * Fetches customers from the service and keeps them as a 16-column phone book in StringGrid1, and
 * keeps groups in StringGrid2. The paged search and the total download both go through
 * write_phone_book, which places answer columns by name in kBook's order, whatever order the
 * answer uses. get_mobile and get_bookmark then find a customer by m_num in column 0. Every
 * request goes through the shared RequestLayer, and rows_from_grid reads its dgrid as the last
 * request left it.
 */
#include "client/views/customer_list.h"

// request_layer.h holds a QPointer<QWidget>, which needs the whole class.
#include <QWidget>

#include "client/core/cfunction.h"
#include "client/core/request_layer.h"
#include "client/views/view_context.h"
#include "client/views/view_session.h"
#include "platform/widgets/dialogs.h"

#include <array>
#include <exception>

namespace darvell {
namespace {

// A first cell of "null" marks an answer with no data.
bool first_cell_null(const ResultGrid& grid) {
    return grid.row_count() > 0 && grid.column_count() > 0 &&
           grid.cell(0, 0) == QLatin1String("null");
}

// Answer columns of the phone book in its column order, with the label a pair shows
// when the answer's name is empty.
struct BookColumn {
    const char* name;
    const char* fallback; // nullptr: taken as it stands
};
// Column positions in each row: 0 is m_num; pairs of name and phone sit at 1–2, 3–4, 5–6, 7–8,
// 9–10 and 11–12; 13 is u_name, 14 is m_com and 15 is m_bookmark. Column 1 has no answer name, so
// it is always "사업장".
constexpr std::array<BookColumn, 16> kBook = {{{"m_num", nullptr},
                                               {nullptr, "사업장"},
                                               {"m_tel", nullptr},
                                               {"m_name_ceo", "대표자"},
                                               {"m_hp_ceo", nullptr},
                                               {"m_name", "담당자"},
                                               {"m_hp", nullptr},
                                               {"add_name", "추가번호"},
                                               {"add_tel", nullptr},
                                               {"add_name_1", "추가번호2"},
                                               {"add_tel_1", nullptr},
                                               {"add_name_2", "추가번호3"},
                                               {"add_tel_2", nullptr},
                                               {"u_name", nullptr},
                                               {"m_com", nullptr},
                                               {"m_bookmark", nullptr}}};

} // namespace

void CustomerList::write_phone_book(const ResultGrid& grid, bool extend) {
    if (!extend)
        StringGrid1.clear();
    // Entries without a name get -1, so they read as empty and then take their fallback.
    std::array<int, 16> column{};
    for (std::size_t c = 0; c < kBook.size(); ++c)
        column[c] = kBook[c].name ? grid.find_column(QString::fromLatin1(kBook[c].name)) : -1;
    // With extend, rows are added after the existing ones; otherwise the book was cleared above.
    StringGrid1.reserve(StringGrid1.size() + grid.row_count());
    for (int r = 0; r < grid.row_count(); ++r) {
        QStringList row;
        row.reserve(kColumns);
        for (std::size_t c = 0; c < kBook.size(); ++c) {
            QString value = column[c] < 0 ? QString() : grid.cell(r, column[c]);
            // The fallback replaces only an empty value, never one the service sent.
            if (kBook[c].fallback && value.isEmpty())
                value = QString::fromUtf8(kBook[c].fallback);
            row << value;
        }
        StringGrid1 << row;
    }
}

bool CustomerList::relocate_customer_data(const QString& search_word) {
    RequestLayer& rq = context_.requests;
    try {
        // A new search starts at offset 0, while appending keeps the current offset.
        if (!append)
            offset = 0;
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("customer"));
        rq.add_param(QStringLiteral("offSet"), QString::number(offset));
        rq.add_param(QStringLiteral("searchWord"), search_word.trimmed());
        const QString u_num = context_.session.u_num();
        if (filter == Mine) {
            rq.add_param(QStringLiteral("u_num"), u_num);
        } else if (filter == Bookmarks) {
            // The bookmark filter wraps u_num in commas, so u_num 7 is sent as ",7,".
            rq.add_param(QStringLiteral("m_bookmark"), QLatin1Char(',') + u_num + QLatin1Char(','));
        } else if (filter == Group) {
            rq.add_param(QStringLiteral("m_nums"), group_members);
            rq.add_param(QStringLiteral("group"), QStringLiteral("group"));
        }
        rq.get_data1(rq.get_data_url(), rq.make_param());
        // loaded grows before the "null" check below.
        loaded += rq.dgrid.row_count();
        // A "null" answer returns false and leaves the phone book unchanged.
        if (rq.dgrid.cell(0, 0) == QLatin1String("null"))
            return false;
        write_phone_book(rq.dgrid, append);
        return true;
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("relocate_customer_data"), QString::fromUtf8(e.what()));
        context_.dialogs.message(QStringLiteral("거래처 데이터 로딩 오류."), QStringLiteral("오류"),
                                 Dialogs::Icon::Error);
        return false;
    }
}

QVector<CustomerRow> CustomerList::rows_from_grid() const {
    const ResultGrid& grid = context_.requests.dgrid;
    QVector<CustomerRow> rows;
    if (grid.row_count() == 0 || grid.column_count() == 0)
        return rows;
    // An answer that is a single "null" row yields no rows.
    if (grid.row_count() == 1 && first_cell_null(grid))
        return rows;
    const int num = grid.find_column(QStringLiteral("m_num"));
    const int com = grid.find_column(QStringLiteral("m_com"));
    const int staff = grid.find_column(QStringLiteral("u_name"));
    rows.reserve(grid.row_count());
    for (int r = 0; r < grid.row_count(); ++r)
        rows.push_back({grid.cell(r, num), grid.cell(r, com), grid.cell(r, staff)});
    return rows;
}

bool CustomerList::next_page_allowed() const {
    int count = 0;
    switch (filter) {
    case All:
        count = context_.session.total_customers();
        break;
    case Mine:
        count = context_.session.my_customers();
        break;
    case Bookmarks:
        count = context_.session.bookmark_count();
        break;
    // A group pages by its own member count (the number of groups would cut every
    // group at its first hundred members).
    case Group:
        // A group's count is the number of comma-separated entries in its member list, so "3,8,15"
        // counts 3.
        count = group_members.isEmpty()
                    ? 0
                    : static_cast<int>(group_members.split(QLatin1Char(',')).size());
        break;
    }
    // The next page is allowed only while the count is at least the offset and exceeds one page.
    // For example, a count of 150 at offset 100 passes, and at offset 200 it does not.
    return count >= offset && count > kPage;
}

// The request and the processing are caught separately, so the log tells "total1" (request) apart
// from "total2" (processing).
bool CustomerList::get_customer_data_total(bool mine_only) {
    RequestLayer& rq = context_.requests;
    try {
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("customer"));
        rq.add_param(QStringLiteral("total_mod"), QStringLiteral("total"));
        if (mine_only)
            rq.add_param(QStringLiteral("u_num"), context_.session.u_num());
        rq.get_data1(rq.get_data_url(), rq.make_param());
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("get_customer_data_total1"),
                             QString::fromUtf8(e.what()));
        return false;
    }
    try {
        StringGrid1.clear();
        // The book is cleared first, so a "null" answer leaves it empty and still counts as
        // success.
        if (first_cell_null(rq.dgrid))
            return true;
        write_phone_book(rq.dgrid, false);
        return true;
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("get_customer_data_total2"),
                             QString::fromUtf8(e.what()));
        return false;
    }
}

QString CustomerList::get_mobile(const QString& m_num) {
    try {
        QStringList pairs;
        for (const QStringList& row : StringGrid1) {
            if (row.value(0) != m_num)
                continue;
            // This checks the six pairs (1,2) up to (11,12) of the first row whose m_num matches.
            // Each pair whose phone is a mobile number adds its label and number, giving
            // "label,number,label,number".
            for (int c = 1; c + 1 < 13; c += 2) {
                if (is_mobile(row.value(c + 1)))
                    pairs << row.value(c) << row.value(c + 1);
            }
            break;
        }
        return pairs.join(QLatin1Char(','));
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("get_mobile"), QString::fromUtf8(e.what()));
        return {};
    }
}

bool CustomerList::get_bookmark(const QString& mark, const QString& m_num) const {
    for (const QStringList& row : StringGrid1)
        if (row.value(0) == m_num)
            return row.value(15) == mark;
    return false;
}

void CustomerList::get_group_data() {
    RequestLayer& rq = context_.requests;
    try {
        StringGrid2.clear();
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("select_group"));
        rq.add_param(QStringLiteral("u_num"), context_.session.u_num());
        rq.get_data1(rq.get_data_url(), rq.make_param());
        // A "null" answer leaves StringGrid2 empty.
        if (rq.dgrid.cell(0, 0) == QLatin1String("null"))
            return;
        // Each group row holds its name, its member list and its number, in that order.
        for (int r = 0; r < rq.dgrid.row_count(); ++r)
            StringGrid2 << QStringList{rq.dgrid.cell(r, QStringLiteral("g_name")),
                                       rq.dgrid.cell(r, QStringLiteral("m_nums")),
                                       rq.dgrid.cell(r, QStringLiteral("g_num"))};
    } catch (const std::exception& e) {
        // A failure is only logged, so StringGrid2 may keep the groups read before the error.
        context_.log_failure(QStringLiteral("get_group_data"), QString::fromUtf8(e.what()));
    }
}

} // namespace darvell
