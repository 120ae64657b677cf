#pragma once
// Lists of rows drawn by one delegate: each row is a set of parts (pictures, texts,
// boxes) at fixed positions inside the row, so a list of any length builds no widget
// per row. A part may carry a hint (tooltip), a hand cursor and a click action.
#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QListView>
#include <QRect>
#include <QStyledItemDelegate>
#include <QVector>
#include <functional>

class QSlider;

namespace darvell {

class Pictures;

struct RowPart {
    enum Kind { Picture, Text, Box, RoundBox };
    Kind kind = Text;
    QRect rect;     // inside the row
    QString text;   // the text, or the picture's file name
    QString hint;   // shown as tooltip when not empty
    int action = 0; // 0: not clickable
    QString data;   // what a click on the part carries
    QFont font;
    QColor color = Qt::black; // text colour, or the outline of a box
    QColor fill;              // background (none when invalid)
    int flags = Qt::AlignLeft | Qt::AlignTop;
    bool hand = false;
};

// A list model whose rows are described by parts.
class RowModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    virtual int row_height(int row) const = 0;
    virtual QVector<RowPart> row_parts(int row, int width) const = 0;
    QVariant data(const QModelIndex& index, int role) const override;
};

class RowDelegate final : public QStyledItemDelegate {
public:
    RowDelegate(Pictures& pictures, QObject* parent)
        : QStyledItemDelegate(parent), pictures_(pictures) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Pictures& pictures_;
};

// The scroll box: a list view without its own scroll bar, with a slider beside it that
// runs bottom-up (its top end is the start of the list).
class ScrollList final : public QWidget {
    Q_OBJECT
public:
    ScrollList(Pictures& pictures, QWidget* parent = nullptr);

    QListView* view() const { return view_; }
    QSlider* slider() const { return slider_; }
    void set_model(RowModel* model);
    RowModel* model() const { return model_; }

    // Sets the slider up after rows came or went: hidden when the rows fit.
    void set_rs();
    int scroll_position() const;
    void set_scroll_position(int position);
    int scroll_maximum() const;
    // The part at a point of the view's viewport (nullptr-like: action 0 and empty rect).
    bool part_at(const QPoint& viewport_pos, int* row, RowPart* part) const;
    // Clicks a part as the mouse would (used by keyboard-free tests and tools).
    void click(int row, const RowPart& part, Qt::MouseButton button = Qt::LeftButton);

    // A clickable part was pressed; the global position is the part's bottom left.
    std::function<void(int row, const RowPart& part, Qt::MouseButton button,
                       const QPoint& global_pos)>
        on_click;
    // The slider or the wheel reached the end of the list.
    std::function<void()> on_end;
    // While this answers true the slider does nothing (the loading animation is shown).
    std::function<bool()> busy;
    // A mouse button went down on the box (empty space included).
    std::function<void()> on_press;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void slider_changed(int value);
    void sync_slider();

    QListView* view_ = nullptr;
    QSlider* slider_ = nullptr;
    RowModel* model_ = nullptr;
    bool syncing_ = false;
};

} // namespace darvell
