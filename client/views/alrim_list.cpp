/*
 * Fetches notifications for the logged-in user through the shared request layer and lays them out
 * as picture and text row parts for a scroll list. The polled count lands in the request layer's
 * dgrid2 and stays there. get_list reads it to set the new marks, and update_alrim sends those
 * rows as read and then empties it, so the list has to be loaded before the rows are marked.
 * AlrimRows holds the rows and builds each row's parts from pictures, falling back to fixed sizes
 * when a picture is missing.
 */
#include "client/views/alrim_list.h"

// request_layer.h holds a QPointer<QWidget>, which needs the whole class.
#include <QWidget>

#include "client/core/cfunction.h"
#include "client/core/request_layer.h"
#include "client/views/view_context.h"
#include "client/views/view_session.h"

#include <QSet>

namespace darvell {
namespace {

// An answer whose first cell reads "null" means no data; an empty grid does not count as null
// here.
bool first_cell_null(const ResultGrid& grid) {
    return grid.row_count() > 0 && grid.column_count() > 0 &&
           grid.cell(0, 0) == QLatin1String("null");
}

bool has_unread(const ResultGrid& grid) {
    return grid.row_count() > 0 && grid.column_count() > 0 && !first_cell_null(grid);
}

} // namespace

void AlrimList::get_alrim_cnt() {
    try {
        // Without a login the timer does nothing and leaves count and the badges as they were.
        if (!context_.session.logged_in())
            return;
        RequestLayer& rq = context_.requests;
        try {
            rq.clear_param();
            rq.add_param(QStringLiteral("pKind"), QStringLiteral("alrim_count"));
            rq.add_param(QStringLiteral("u_num"), context_.session.u_num());
            rq.get_data2(rq.get_data_url(), rq.make_param());
            const ResultGrid& g = rq.dgrid2;
            // Example: count is 2, a three-row answer arrives and the timer is active. Then n is
            // 3, popup gets the first and third cells of row 0, and count becomes 3. A "null"
            // answer makes n 0 without a popup.
            const int n = has_unread(g) ? g.row_count() : 0;
            const int c = count;
            if (context_.session.alrim_timer_active() && n != c && has_unread(g) && n > 0 && popup)
                popup(g.cell(0, 0), g.column_count() > 2 ? g.cell(0, 2) : QString());
            count = n;
        } catch (const std::exception&) {
            // A failed request leaves count unchanged and calls set_state(true); the badges are
            // still refreshed below.
            if (set_state)
                set_state(true);
        }
        if (set_badges)
            set_badges();
    } catch (...) {
        // The timer's failures are swallowed.
    }
}

void AlrimList::update_alrim() {
    RequestLayer& rq = context_.requests;
    try {
        ResultGrid& g = rq.dgrid2;
        // At least four columns are needed, since the kinds come from column 0 and the numbers
        // from column 3.
        if (!has_unread(g) || g.column_count() < 4)
            return;
        QStringList kinds, numbers;
        for (int r = 0; r < g.row_count(); ++r) {
            kinds << g.cell(r, 0);
            numbers << g.cell(r, 3);
        }
        // Example: rows holding (A, 7) and (B, 9) in those columns send aKindList "A|B" and noList
        // "7|9" on the primary channel.
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("update_alrim"));
        rq.add_param(QStringLiteral("aKindList"), kinds.join(QLatin1Char('|')));
        rq.add_param(QStringLiteral("noList"), numbers.join(QLatin1Char('|')));
        rq.get_data1(rq.get_data_url(), rq.make_param());
        // dgrid2 and count are emptied only after the request succeeds, so the next get_list shows
        // no new marks. A failed request leaves both in place.
        g.clear();
        count = 0;
        if (set_badges)
            set_badges();
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("update_alrim"), QString::fromUtf8(e.what()));
    }
}

bool AlrimList::get_list(QVector<AlrimRow>* rows) {
    RequestLayer& rq = context_.requests;
    // rows is emptied first, so a failure or a "null" answer leaves it empty.
    rows->clear();
    try {
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("alrim"));
        rq.add_param(QStringLiteral("u_num"), context_.session.u_num());
        rq.get_data1(rq.get_data_url(), rq.make_param());
        const ResultGrid& g = rq.dgrid;
        if (g.row_count() == 0 || g.cell(0, QStringLiteral("rvalue")) == QLatin1String("null"))
            return true;
        // Unread pairs (kind, number) of the last count.
        QSet<QString> unread;
        const ResultGrid& g2 = rq.dgrid2;
        if (has_unread(g2) && g2.column_count() >= 4)
            for (int r = 0; r < g2.row_count(); ++r)
                unread.insert(g2.cell(r, 0) + QLatin1Char('\x1f') + g2.cell(r, 3));
        QString last_date;
        for (int r = 0; r < g.row_count(); ++r) {
            AlrimRow row{g.cell(r, 0), g.cell(r, 1), g.cell(r, 2), g.cell(r, 3), false, false};
            const QString date = row.date_time.left(10);
            // A header marks the first row and each row whose first 10 characters differ from the
            // row before. Date parts X, X, Y give headers true, false, true.
            row.header = r == 0 || date != last_date;
            last_date = date;
            row.is_new = unread.contains(row.kind + QLatin1Char('\x1f') + row.seq);
            rows->push_back(row);
        }
        return true;
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("display_alrim_data"), QString::fromUtf8(e.what()));
        return false;
    }
}

bool AlrimList::show_manage(const QString& seq, TransferInfo* info) {
    RequestLayer& rq = context_.requests;
    // c_date_y loses its first two characters and c_date_m follows in parentheses: "ab1234" and
    // "m" give "1234(m)".
    auto day = [](const ResultGrid& g) {
        return g.cell(0, QStringLiteral("c_date_y")).mid(2) + QLatin1Char('(') +
               g.cell(0, QStringLiteral("c_date_m")) + QLatin1Char(')');
    };
    try {
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("callData"));
        rq.add_param(QStringLiteral("seq"), seq);
        rq.get_data1(rq.get_data_url(), rq.make_param());
        const ResultGrid& g = rq.dgrid;
        // Work found under callData fills every text, taking the company from m_com and the mobile
        // number from m_hp.
        if (!first_cell_null(g) && g.row_count() > 0) {
            info->exp = g.cell(0, QStringLiteral("c_name")) + QLatin1Char(' ') +
                        g.cell(0, QStringLiteral("u_position"));
            info->com = g.cell(0, QStringLiteral("m_com"));
            info->tel = format_phone(g.cell(0, QStringLiteral("c_tel")));
            info->time = day(g);
            info->comment = g.cell(0, QStringLiteral("c_content"));
            info->hp = g.cell(0, QStringLiteral("m_hp"));
            return true;
        }
        // Otherwise the callData_empty answer is read through the same dgrid reference, which by
        // then holds the new answer. It leaves the company empty and uses the unformatted c_tel as
        // the mobile number.
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("callData_empty"));
        rq.add_param(QStringLiteral("seq"), seq);
        rq.get_data1(rq.get_data_url(), rq.make_param());
        if (first_cell_null(g) || g.row_count() == 0)
            return false;
        info->exp = g.cell(0, QStringLiteral("u_name")) + QLatin1Char(' ') +
                    g.cell(0, QStringLiteral("u_positon"));
        info->com.clear();
        info->tel = format_phone(g.cell(0, QStringLiteral("c_tel")));
        info->time = day(g);
        info->comment = g.cell(0, QStringLiteral("c_content"));
        info->hp = g.cell(0, QStringLiteral("c_tel"));
        return true;
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("show_manage"), QString::fromUtf8(e.what()));
        return false;
    }
}

namespace {

QSize picture_size(Pictures& pictures, const QString& name, QSize fallback) {
    const QPixmap& p = pictures.get(name);
    return p.isNull() ? fallback : p.size();
}

} // namespace

AlrimRows::AlrimRows(Pictures& pictures, QObject* parent) : RowModel(parent), pictures_(pictures) {}

int AlrimRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

void AlrimRows::set_rows(const QVector<AlrimRow>& rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

int AlrimRows::new_marks() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const AlrimRow& r) { return r.is_new; }));
}

int AlrimRows::header_height(int row) const {
    // Rows without a header add no clock height. Header rows use the middle clock picture's
    // height, or 40 when that picture is missing.
    if (!rows_.at(row).header)
        return 0;
    return picture_size(pictures_, QStringLiteral("img/clock_center.gif"), {24, 40}).height();
}

QSize AlrimRows::bg_size(int row) const {
    // The last row uses the closing background picture; both background pictures fall back to 300
    // by 80.
    const bool last = row == rows_.size() - 1;
    return picture_size(pictures_,
                        last ? QStringLiteral("img/bg_end.gif") : QStringLiteral("img/bg.gif"),
                        {300, 80});
}

int AlrimRows::row_height(int row) const {
    if (row < 0 || row >= rows_.size())
        return 0;
    // Adds up the pieces that row_parts stacks: the clock, the background and the first row's
    // 15-pixel top gap. With the fallback sizes, a first row with a header is 40 + 80 + 15 = 135
    // and a middle row without one is 80.
    return header_height(row) + bg_size(row).height() + (row == 0 ? 15 : 0);
}

QVector<RowPart> AlrimRows::row_parts(int row, int width) const {
    QVector<RowPart> parts;
    if (row < 0 || row >= rows_.size())
        return parts;
    const AlrimRow& a = rows_.at(row);
    const bool first = row == 0;
    const bool last = row == rows_.size() - 1;
    int y = 0;
    if (a.header) {
        // The clock is the start picture on the first row, the end picture on the last and the
        // middle picture elsewhere.
        const QString clock = first ? QStringLiteral("img/clock_start.gif")
                                    : (last ? QStringLiteral("img/clock_end.gif")
                                            : QStringLiteral("img/clock_center.gif"));
        const QSize clock_size = picture_size(pictures_, clock, {24, 40});
        RowPart image;
        image.kind = RowPart::Picture;
        image.text = clock;
        image.rect = QRect(QPoint(5, first ? 15 : 0), clock_size);
        parts << image;
        RowPart date;
        // Example: a 24 by 40 clock on the first row spans x 5 to 28 at y 15. The date then starts
        // at x 39, y 25, and the background starts at y 55.
        date.rect = QRect(image.rect.right() + 1 + 10, image.rect.top() + 10,
                          std::max(283, width - 45), 20);
        date.text = a.date_time.left(10);
        date.font = QFont(QStringLiteral("NanumGothic"), 12);
        date.font.setBold(true);
        date.color = QColor(0x35, 0x46, 0x7A);
        date.fill = Qt::white;
        parts << date;
        y = clock_size.height();
    }
    const QSize bg = bg_size(row);
    const int bg_top = first ? y + 15 : y;
    RowPart background;
    background.kind = RowPart::Picture;
    background.text = last ? QStringLiteral("img/bg_end.gif") : QStringLiteral("img/bg.gif");
    background.rect = QRect(QPoint(16, bg_top), bg);
    parts << background;

    RowPart badge;
    badge.kind = RowPart::RoundBox;
    badge.rect = QRect(50, bg_top + 25, 55, 30);
    badge.color = QColor(0xCF, 0xDC, 0xE9);
    badge.fill = QColor(0xDE, 0xEA, 0xF7);
    parts << badge;
    RowPart label;
    label.rect = QRect(badge.rect.left() + 3, badge.rect.top() + 9, 49, 14);
    label.text = alrim_kind_label(a.kind);
    label.font = QFont(QStringLiteral("NanumGothic"), 8);
    label.font.setBold(true);
    label.color = QColor(0x36, 0x55, 0x74);
    label.flags = Qt::AlignHCenter | Qt::AlignTop;
    // Both the label and the message carry Open and the notification number, so a click on either
    // one opens the notification.
    label.action = Open;
    label.data = a.seq;
    label.hand = true;
    parts << label;

    RowPart message;
    message.rect = QRect(badge.rect.right() + 1 + 3, badge.rect.top(), 180, 46);
    message.text = alrim_message(a.kind, a.name);
    message.font = QFont(QStringLiteral("NanumGothic"), 9);
    message.color = QColor(0x33, 0x33, 0x33);
    message.flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    message.action = Open;
    message.data = a.seq;
    message.hand = true;
    parts << message;

    if (a.is_new) {
        const QSize mark = picture_size(pictures_, QStringLiteral("img/new.gif"), {26, 14});
        RowPart image;
        image.kind = RowPart::Picture;
        image.text = QStringLiteral("img/new.gif");
        // The new mark overlaps the message box's right edge by 2 pixels and sits 15 pixels below
        // the top of the background.
        image.rect = QRect(QPoint(message.rect.right() + 1 - 2, bg_top + 15), mark);
        parts << image;
    }
    return parts;
}

} // namespace darvell
