/*
 * Builds the drawable parts of the customer tab's rows for a flat row model. Each row is a list of
 * RowPart pictures, texts and boxes, with rectangles in row coordinates. Clickable parts carry an
 * action and data (a customer or group number) for the tab to dispatch on. Picture sizes come from
 * the loaded images and fall back to fixed sizes when an image is null, so the layout still holds
 * without the files. When a group header is set it is row 0 and every customer row is shifted down
 * by one.
 */
#include "client/views/customer_rows.h"
#include "client/views/view_context.h"
#include "platform/cp949.h"

namespace darvell {
namespace {

// A null pixmap (image not loaded) yields the fallback size, so every position computed from it
// stays defined.
QSize picture_size(Pictures& pictures, const QString& name, QSize fallback) {
    const QPixmap& p = pictures.get(name);
    return p.isNull() ? fallback : p.size();
}

// Only parts with a nonzero action get the hand cursor; an avatar passes no action, so it is drawn
// but not clickable.
RowPart picture(const QString& name, QPoint at, QSize size, int action = 0,
                const QString& data = {}, const QString& hint = {}) {
    RowPart p;
    p.kind = RowPart::Picture;
    p.text = name;
    p.rect = QRect(at, size);
    p.action = action;
    p.data = data;
    p.hint = hint;
    p.hand = action != 0;
    return p;
}

// A one-pixel grey line spanning the whole row width, placed at the given top.
RowPart separator(int top, int width) {
    RowPart p;
    p.kind = RowPart::Box;
    p.rect = QRect(0, top, width, 1);
    p.fill = QColor(0xE7, 0xE7, 0xE7);
    return p;
}

} // namespace

QString staff_caption(const QString& u_name) {
    return u_name.isEmpty() ? QStringLiteral("미배정") : u_name;
}

CustomerRows::CustomerRows(Pictures& pictures, QObject* parent)
    : RowModel(parent), pictures_(pictures) {}

int CustomerRows::rowCount(const QModelIndex& parent) const {
    // The header counts as one extra row, so the model reports, for example, 101 rows for 100
    // customers under a group header.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + (header_ ? 1 : 0);
}

// Drops the group header and its number as well, so a following set_group_header is needed to show
// it again.
void CustomerRows::clear() {
    beginResetModel();
    rows_.clear();
    header_ = false;
    group_number_.clear();
    endResetModel();
}

// Uses a full model reset rather than a row insert, which is why the tab sets the header before
// appending customers.
void CustomerRows::set_group_header(const QString& g_num) {
    beginResetModel();
    header_ = true;
    group_number_ = g_num;
    endResetModel();
}

void CustomerRows::append(const QVector<CustomerRow>& rows) {
    if (rows.isEmpty())
        return;
    // The new rows go after everything already shown, header included; for example, with a header
    // and 100 customers they take rows 101 onward.
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_ += rows;
    endInsertRows();
}

int CustomerRows::header_height() const {
    const QSize sms = picture_size(pictures_, QStringLiteral("img/group_sms.gif"), {40, 24});
    const QSize edit = picture_size(pictures_, QStringLiteral("img/kakao_modify.gif"), {24, 24});
    // With fallback sizes this gives 5 + 24 + 5 = 34 for the separator's top, and the header
    // height is 44.
    const int separator_top = 5 + std::max(sms.height(), edit.height()) + 5;
    return separator_top + 5 + 5;
}

int CustomerRows::row_height(int row) const {
    if (header_ && row == 0)
        return header_height();
    return kPitch;
}

QVector<RowPart> CustomerRows::header_parts(int width) const {
    const QString sms_name = QStringLiteral("img/group_sms.gif");
    const QString edit_name = QStringLiteral("img/kakao_modify.gif");
    const QString delete_name = QStringLiteral("img/kakao_delete.gif");
    const QSize sms = picture_size(pictures_, sms_name, {40, 24});
    const QSize edit = picture_size(pictures_, edit_name, {24, 24});
    const QSize del = picture_size(pictures_, delete_name, {24, 24});
    QVector<RowPart> parts;
    parts << picture(sms_name, {195, 5}, sms, GroupSms, {}, QStringLiteral("그룹문자보내기"));
    parts << picture(edit_name, {240, 5}, edit, GroupModify, group_number_);
    // The delete icon sits 10 pixels right of the edit icon, at x 274 with the fallback size.
    parts << picture(delete_name, {240 + edit.width() + 10, 5}, del, GroupDelete, group_number_);
    parts << separator(5 + std::max(sms.height(), edit.height()) + 5, width);
    return parts;
}

QVector<RowPart> CustomerRows::row_parts(int row, int width) const {
    if (header_ && row == 0)
        return header_parts(width);
    const int index = row - (header_ ? 1 : 0);
    if (index < 0 || index >= rows_.size())
        return {};
    const CustomerRow& c = rows_.at(index);
    QVector<RowPart> parts;
    parts.reserve(6);

    // The avatar cycles through six pictures by customer index: index 0 uses 1, index 5 uses 6,
    // and index 6 uses 1 again.
    const QString avatar_name = QStringLiteral("img/cus_00%1.gif").arg(index % 6 + 1);
    const QSize avatar = picture_size(pictures_, avatar_name, {46, 46});
    parts << picture(avatar_name, {10, 10}, avatar);

    RowPart staff;
    staff.text = staff_caption(c.u_name);
    // The byte count is measured in code page 949, so a Hangul character counts as two bytes.
    const bool long_name = cp949::byte_count(staff.text) > 6;
    staff.rect = long_name ? QRect(16, 20, 30, 30) : QRect(16, 25, 35, 16);
    staff.flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    staff.font = QFont(QStringLiteral("NanumGothic"));
    staff.font.setPixelSize(11);
    staff.font.setBold(true);
    staff.color = Qt::white;
    parts << staff;

    RowPart company;
    company.text = c.m_com;
    // The company text starts 10 pixels right of the avatar (x 66 with a 46-pixel avatar) and
    // shares the staff caption's top, which is 20 or 25.
    company.rect = QRect(10 + avatar.width() + 10, staff.rect.top(), 170, 40);
    company.flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    company.font = QFont(QStringLiteral("나눔고딕"), 10);
    company.font.setBold(true);
    company.color = QColor(0x33, 0x33, 0x33);
    company.action = Company;
    company.data = c.m_num;
    company.hand = true;
    parts << company;

    const QString tel_name = QStringLiteral("img/tel.gif");
    const QString sms_name = QStringLiteral("img/sms_btn.gif");
    const QSize tel = picture_size(pictures_, tel_name, {28, 28});
    const QSize sms = picture_size(pictures_, sms_name, {28, 28});
    parts << picture(tel_name, {243, 17}, tel, Call, c.m_num);
    parts << picture(sms_name, {243 + tel.width() + 5, 17}, sms, Sms, c.m_num);
    // With the fallback icon size the separator lands at 17 + 28 + 18 = 63, inside the 70-pixel
    // row pitch.
    parts << separator(17 + tel.height() + 18, width);
    return parts;
}

} // namespace darvell
