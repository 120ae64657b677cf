/*
 * Loads the call history from the service a page at a time and turns it into the rows the tab
 * draws. CallHistoryList first asks for the total and then for the page at `offset`, with the
 * request kind chosen by `unconnected`. It keeps the counters total, offset and loaded, which the
 * tab compares to decide on the "더보기" row. CallHistoryRows holds the calls received so far plus an
 * optional trailing "more" row. It lays out each row as RowParts: a day band where the day
 * changes, the call icon, the name or phone, the note, the dial icon, the time and a separator
 * line.
 */
#include "client/views/call_history.h"

// request_layer.h holds a QPointer<QWidget>, which needs the whole class.
#include <QWidget>

#include "client/core/cfunction.h"
#include "client/core/request_layer.h"
#include "client/views/view_context.h"
#include "client/views/view_session.h"
#include "platform/clock.h"

namespace darvell {

// Two requests share rq, one for the total and one for the page, and the parameters are cleared
// between them.
bool CallHistoryList::get_callhistory_data(QVector<CallRow>* rows) {
    RequestLayer& rq = context_.requests;
    try {
        const QString u_num = context_.session.u_num();
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), unconnected ? QStringLiteral("callhistory_out_total")
                                                          : QStringLiteral("callhistory_total"));
        rq.add_param(QStringLiteral("u_num"), u_num);
        rq.get_data1(rq.get_data_url(), rq.make_param());
        total = 0;
        // The total is taken only from a one-row answer with a numeric first cell; anything else
        // leaves it at 0.
        if (rq.dgrid.row_count() == 1 && rq.dgrid.column_count() > 0) {
            bool ok = false;
            const int t = rq.dgrid.cell(0, 0).trimmed().toInt(&ok);
            total = ok ? t : 0;
        }

        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), unconnected ? QStringLiteral("callhistory_out")
                                                          : QStringLiteral("callhistory"));
        rq.add_param(QStringLiteral("u_num"), u_num);
        rq.add_param(QStringLiteral("offSet"), QString::number(offset));
        rq.get_data1(rq.get_data_url(), rq.make_param());
        const ResultGrid& g = rq.dgrid;
        // loaded is counted before the checks below; the tab compares it with total to decide
        // whether more pages remain.
        loaded += g.row_count();
        rows->clear();
        // A total of 0, or fewer than three columns, returns no calls but still counts as success.
        if (total <= 0 || g.column_count() < 3)
            return true;
        if (g.row_count() == 1 && g.cell(0, 0) == QLatin1String("null"))
            return true;
        const int flag = g.find_column(QStringLiteral("c_flag"));
        const int com = g.find_column(QStringLiteral("c_com"));
        const int tel = g.find_column(QStringLiteral("c_tel"));
        const int content = g.find_column(QStringLiteral("c_content"));
        const int time = g.find_column(QStringLiteral("c_date_m"));
        for (int r = 0; r < g.row_count(); ++r)
            rows->push_back({g.cell(r, 2), g.cell(r, flag), g.cell(r, com), g.cell(r, tel),
                             g.cell(r, content), g.cell(r, time)});
        return true;
    } catch (const std::exception& e) {
        context_.log_failure(QStringLiteral("get_callhistory_data"), QString::fromUtf8(e.what()));
        return false;
    }
}

// When the day parses and equals today, "오늘 " is prepended; when it equals the day before, "어제 "
// is prepended. An unparsable day keeps its text, followed by weekday_name of the invalid date.
QString call_day_text(const QString& day, const QDate& today) {
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    QString text = day + QLatin1Char(' ') + weekday_name(date);
    if (date.isValid() && date == today)
        text.prepend(QStringLiteral("오늘 "));
    else if (date.isValid() && date == today.addDays(-1))
        text.prepend(QStringLiteral("어제 "));
    return text;
}

QString call_note_text(const QString& content) {
    QString text = content;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    // A 25-character note becomes its first 20 characters plus "..", which is 22 characters in
    // all.
    if (text.size() > 20)
        text = text.left(20) + QStringLiteral("..");
    return text;
}

QString call_note_hint(const QString& content) {
    QString hint = content;
    // Answer cells carry "[" and "]" as their full-width forms.
    hint.replace(QStringLiteral("[enter]"), QStringLiteral("\n"));
    // This also replaces the full-width bracket form that answer cells use.
    hint.replace(QStringLiteral("［enter］"), QStringLiteral("\n"));
    return hint.trimmed();
}

namespace {

// A picture that did not load still reserves the fallback size, so the layout does not collapse.
QSize picture_size(Pictures& pictures, const QString& name, QSize fallback) {
    const QPixmap& p = pictures.get(name);
    return p.isNull() ? fallback : p.size();
}

QFont label7(int points, bool bold = false) {
    QFont f(QStringLiteral("NanumGothic"), points);
    f.setBold(bold);
    return f;
}

constexpr int kBandHeight = 32;

} // namespace

CallHistoryRows::CallHistoryRows(Pictures& pictures, const Clock& clock, QObject* parent)
    : RowModel(parent), pictures_(pictures), clock_(clock) {}

int CallHistoryRows::rowCount(const QModelIndex& parent) const {
    // A top-level index adds one extra row for "더보기" while more_ is set; child indexes have no
    // rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + (more_ ? 1 : 0);
}

void CallHistoryRows::clear() {
    beginResetModel();
    rows_.clear();
    more_ = false;
    endResetModel();
}

void CallHistoryRows::append(const QVector<CallRow>& rows, bool more) {
    if (more_) {
        // The old "more" row is removed before appending, so it always stays the last row.
        beginRemoveRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size()));
        more_ = false;
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        // The last call so far loses its separator when a new day starts below it.
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        rows_ += rows;
        endInsertRows();
        // The previous last row is repainted because row_parts drops its separator line when the
        // next row starts a new day.
        if (first > 0)
            Q_EMIT dataChanged(index(first - 1), index(first - 1));
    }
    if (more) {
        beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size()));
        more_ = true;
        endInsertRows();
    }
}

bool CallHistoryRows::has_header(int i) const {
    // A call starts a day header when it is the first call or when its day differs from the
    // previous call's day.
    return i == 0 || rows_.at(i).day != rows_.at(i - 1).day;
}

int CallHistoryRows::header_height(int i) const {
    if (!has_header(i))
        return 0;
    // Later headers are 20 px taller than the first because their band starts 15 px down, leaving
    // a gap after the previous day.
    return i == 0 ? 25 : 45;
}

int CallHistoryRows::row_height(int row) const {
    // The "more" row is 52 px: a 32 px button with 10 px above and below.
    if (row >= rows_.size())
        return 10 + 32 + 10;
    // The first call is 25 + 80 = 105 px, a later call that starts a day is 45 + 80 = 125 px, and
    // a call inside a day is 80 px.
    return header_height(row) + kPitch;
}

QVector<RowPart> CallHistoryRows::row_parts(int row, int width) const {
    QVector<RowPart> parts;
    if (row < 0)
        return parts;
    if (row >= rows_.size()) {
        RowPart more;
        more.rect = QRect(10, 10, width - 20, 32);
        more.text = QStringLiteral("더보기");
        more.fill = QColor(0x35, 0x46, 0x7A);
        more.color = QColor(0xF1, 0xF8, 0xD9);
        more.font = label7(10);
        more.font.setPixelSize(16);
        more.flags = Qt::AlignCenter;
        more.action = More;
        more.hand = true;
        parts << more;
        return parts;
    }
    const CallRow& c = rows_.at(row);
    int y = 0;
    if (has_header(row)) {
        const int band_top = row == 0 ? 0 : 15;
        RowPart band;
        band.kind = RowPart::Box;
        band.rect = QRect(0, band_top, width, kBandHeight);
        band.fill = QColor(0xE5, 0xE5, 0xE5);
        parts << band;
        RowPart label;
        // The label is at least 283 px wide even when the row is narrower.
        label.rect = QRect(0, band_top + 8, std::max(283, width), 18);
        label.text = call_day_text(c.day, clock_.today());
        label.font = label7(9, true);
        label.color = QColor(0x55, 0x55, 0x55);
        label.flags = Qt::AlignHCenter | Qt::AlignVCenter;
        parts << label;
        y = header_height(row);
    }

    QString icon_name;
    // The flag chooses the icon: "0" sent, "1" received, "10" failed send, and any other value the
    // busy icon.
    if (c.c_flag == QLatin1String("0"))
        icon_name = QStringLiteral("img/send_call.gif");
    else if (c.c_flag == QLatin1String("1"))
        icon_name = QStringLiteral("img/receive_call.gif");
    else if (c.c_flag == QLatin1String("10"))
        icon_name = QStringLiteral("img/fail_send.gif");
    else
        icon_name = QStringLiteral("img/busy_call.gif");
    const QSize icon_size = picture_size(pictures_, icon_name, {32, 32});
    const int icon_top = y + 25;
    RowPart icon;
    icon.kind = RowPart::Picture;
    icon.text = icon_name;
    icon.rect = QRect(QPoint(10, icon_top), icon_size);
    parts << icon;

    const bool has_note = !c.c_content.trimmed().isEmpty();
    const int text_left = 10 + icon_size.width() + 10;
    RowPart name;
    // Without a note, the name moves 10 px lower so it sits level with the middle of the icon.
    name.rect = QRect(text_left, has_note ? icon_top : icon_top + 10, 190, 20);
    name.font = label7(10, true);
    name.color = QColor(0x22, 0x22, 0x22);
    name.flags = Qt::AlignLeft | Qt::AlignTop;
    // With no company, the formatted phone plus "(+)" is shown, and clicking it sends NewCustomer
    // with that phone.
    if (!c.c_com.isEmpty()) {
        name.text = c.c_com;
    } else {
        name.text = format_phone(c.c_tel) + QStringLiteral("(+)");
        name.action = NewCustomer;
        name.data = format_phone(c.c_tel);
        name.hand = true;
    }
    parts << name;

    // The note part is added whenever the call has a time, even if its content is empty; has_note
    // only moves the name.
    if (!c.c_date_m.isEmpty()) {
        RowPart note;
        note.rect = QRect(text_left, name.rect.top() + 22, 190, 50);
        note.text = call_note_text(c.c_content);
        note.hint = call_note_hint(c.c_content);
        note.font = label7(9);
        note.color = QColor(0x63, 0x63, 0x63);
        note.flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        parts << note;
    }

    const QString tel_name = QStringLiteral("img/tel.gif");
    const QSize tel = picture_size(pictures_, tel_name, {28, 28});
    RowPart dial;
    dial.kind = RowPart::Picture;
    dial.text = tel_name;
    dial.rect = QRect(QPoint(260, icon_top), tel);
    dial.action = Dial;
    dial.data = format_phone(c.c_tel);
    dial.hand = true;
    parts << dial;

    RowPart time;
    // The time sits 2 px below the dial icon, starting at x 250.
    time.rect = QRect(250, icon_top + tel.height() + 2, width - 250, 14);
    time.text = ampm_time(c.c_date_m);
    time.font = label7(8);
    time.color = QColor(0x99, 0x99, 0x99);
    time.flags = Qt::AlignLeft | Qt::AlignTop;
    parts << time;

    // The separator is skipped when the next call opens a new day, because that day's band
    // replaces it. The last call always gets one.
    const bool next_starts_day = row + 1 < rows_.size() && has_header(row + 1);
    if (!next_starts_day) {
        RowPart line;
        line.kind = RowPart::Box;
        // The separator is the row's bottom pixel line, at y + 79 below any header.
        line.rect = QRect(0, y + kPitch - 1, width, 1);
        line.fill = QColor(0xE7, 0xE7, 0xE7);
        parts << line;
    }
    return parts;
}

} // namespace darvell
