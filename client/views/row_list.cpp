/*
 * Draws lists whose rows are described by parts rather than widgets. RowModel gives each row a
 * height and its parts; RowDelegate paints those parts at the cell's origin. ScrollList wraps a
 * QListView whose scroll bars are off and pairs it with an inverted slider. syncing_ keeps the
 * slider and the view's hidden scroll bar from feeding back into each other. A filter on the
 * viewport hit-tests parts through part_at and reports to the on_click, on_end, busy and on_press
 * callbacks. set_rs must follow any change of rows.
 */
#include "client/views/row_list.h"
#include "client/views/view_context.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QToolTip>
#include <QWheelEvent>

namespace darvell {

// Only the size hint is answered; everything visible comes from row_parts through the delegate.
QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::SizeHintRole)
        return QSize(1, row_height(index.row()));
    return {};
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    // Items of a model that is not a RowModel are left unpainted.
    const auto* model = qobject_cast<const RowModel*>(index.model());
    if (!model)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const QPoint origin = option.rect.topLeft();
    // Parts are painted in order, so later parts cover earlier ones; part_at searches in reverse
    // so the topmost part wins.
    for (const RowPart& part : model->row_parts(index.row(), option.rect.width())) {
        const QRect r = part.rect.translated(origin);
        switch (part.kind) {
        case RowPart::Picture: {
            const QPixmap& pixmap = pictures_.get(part.text);
            if (!pixmap.isNull())
                painter->drawPixmap(r.topLeft(), pixmap);
            break;
        }
        case RowPart::Box:
            if (part.fill.isValid())
                painter->fillRect(r, part.fill);
            break;
        case RowPart::RoundBox:
            // An invalid colour means no outline and an invalid fill means no brush. The
            // half-pixel inset keeps the antialiased 1 px outline inside the cell.
            painter->setPen(part.color.isValid() ? QPen(part.color) : QPen(Qt::NoPen));
            painter->setBrush(part.fill.isValid() ? QBrush(part.fill) : QBrush(Qt::NoBrush));
            painter->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            break;
        case RowPart::Text:
            if (part.fill.isValid())
                painter->fillRect(r, part.fill);
            painter->setFont(part.font);
            painter->setPen(part.color);
            painter->drawText(r, part.flags, part.text);
            break;
        }
    }
    painter->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const RowModel*>(index.model());
    // Width follows the view; without a RowModel the row has zero height.
    return QSize(option.rect.width(), model ? model->row_height(index.row()) : 0);
}

ScrollList::ScrollList(Pictures& pictures, QWidget* parent) : QWidget(parent) {
    view_ = new QListView(this);
    view_->setFrameShape(QFrame::NoFrame);
    // The hidden vertical scroll bar still holds the scroll position, which the slider mirrors.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Per-pixel scrolling keeps positions in pixels, which suits rows of differing heights; one
    // step is 20 px.
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setMouseTracking(true);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setItemDelegate(new RowDelegate(pictures, view_));
    view_->verticalScrollBar()->setSingleStep(20);
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    view_->setPalette(palette);
    // Mouse, wheel and tooltip events reach the viewport, not the view.
    view_->viewport()->installEventFilter(this);

    slider_ = new QSlider(Qt::Vertical, this);
    slider_->setFixedWidth(12);
    slider_->setStyleSheet(QStringLiteral(
        "QSlider::groove:vertical{background:#EEF1F6;width:6px;border-radius:3px;}"
        "QSlider::handle:vertical{background:#AFC3E8;height:44px;margin:0 -3px;border-radius:6px;}"
        "QSlider::handle:vertical:hover{background:#7F95C4;}"
        "QSlider::add-page:vertical,QSlider::sub-page:vertical{background:transparent;}"));
    slider_->hide();
    connect(slider_, &QSlider::valueChanged, this, &ScrollList::slider_changed);
    // After a drag ends, focus goes back to the list.
    connect(slider_, &QSlider::sliderReleased, this, [this] { view_->setFocus(); });
    // Any scroll of the view, from keys or code, moves the slider to match.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sync_slider(); });
}

void ScrollList::set_model(RowModel* model) {
    model_ = model;
    view_->setModel(model);
}

int ScrollList::scroll_position() const {
    return view_->verticalScrollBar()->value();
}

void ScrollList::set_scroll_position(int position) {
    view_->verticalScrollBar()->setValue(position);
}

int ScrollList::scroll_maximum() const {
    return view_->verticalScrollBar()->maximum();
}

void ScrollList::set_rs() {
    // Forces the layout, so the maximum read next reflects the current rows.
    view_->doItemsLayout();
    const int range = scroll_maximum();
    if (range < 1) {
        slider_->hide();
        return;
    }
    // Guarded so that the slider's own valueChanged does not scroll the view back.
    syncing_ = true;
    slider_->setMaximum(range);
    // Example: a range of 500 gives steps of 50. Ranges of 10 or less keep the previous steps.
    if (range > 10) {
        slider_->setSingleStep(range / 10);
        slider_->setPageStep(range / 10);
    }
    // The slider is inverted. At position 0 its value is 500, its top end; at position 500 its
    // value is 0.
    slider_->setValue(range - scroll_position());
    syncing_ = false;
    slider_->show();
    slider_->raise();
    if (view_->isEnabled() && view_->isVisible())
        view_->setFocus();
}

void ScrollList::sync_slider() {
    if (syncing_)
        return;
    syncing_ = true;
    slider_->setMaximum(std::max(scroll_maximum(), 0));
    slider_->setValue(slider_->maximum() - scroll_position());
    syncing_ = false;
}

void ScrollList::slider_changed(int value) {
    if (syncing_)
        return;
    // While busy, the slider snaps back to the view's position, undoing the drag.
    if (busy && busy()) {
        sync_slider();
        return;
    }
    syncing_ = true;
    set_scroll_position(slider_->maximum() - value);
    syncing_ = false;
    // Reaching the bottom, for example slider value 0 with a range of 500, calls on_end. A list
    // that fits (maximum 0) never does.
    if (scroll_maximum() > 0 && scroll_position() >= scroll_maximum() && on_end)
        on_end();
}

void ScrollList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view fills the box, and the slider overlays its rightmost 12 px.
    view_->setGeometry(rect());
    slider_->setGeometry(width() - slider_->width(), 0, slider_->width(), height());
}

bool ScrollList::part_at(const QPoint& pos, int* row, RowPart* part) const {
    const QModelIndex index = view_->indexAt(pos);
    if (!index.isValid() || !model_)
        return false;
    const QRect cell = view_->visualRect(index);
    const QVector<RowPart> parts = model_->row_parts(index.row(), cell.width());
    // Parts are rebuilt at the cell's width, as in painting. Only parts with an action or a hint
    // can be hit.
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if ((it->action != 0 || !it->hint.isEmpty()) &&
            it->rect.translated(cell.topLeft()).contains(pos)) {
            *row = index.row();
            *part = *it;
            return true;
        }
    }
    return false;
}

void ScrollList::click(int row, const RowPart& part, Qt::MouseButton button) {
    if (!on_click || part.action == 0)
        return;
    // The part's bottom left is moved from row coordinates into the viewport and then to the
    // screen. For a row outside the model it stays row-relative.
    QPoint corner = part.rect.bottomLeft();
    if (model_ && row < model_->rowCount())
        corner += view_->visualRect(model_->index(row)).topLeft();
    on_click(row, part, button, view_->viewport()->mapToGlobal(corner));
}

bool ScrollList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Only the sign of the vertical delta matters; each wheel event scrolls two single steps,
        // 40 px. A zero vertical delta scrolls up.
        const auto action = wheel->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                        : QAbstractSlider::SliderSingleStepSub;
        view_->verticalScrollBar()->triggerAction(action);
        view_->verticalScrollBar()->triggerAction(action);
        sync_slider();
        // on_end fires only when scrolling down at the bottom while not busy.
        if (wheel->angleDelta().y() < 0 && scroll_maximum() > 0 &&
            scroll_position() >= scroll_maximum() && on_end && !(busy && busy()))
            on_end();
        // Consumed, so the view does not scroll a second time.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // on_press runs for any press, empty space included; a click is sent only for a part with
        // an action.
        view_->setFocus();
        if (on_press)
            on_press();
        int row = -1;
        RowPart part;
        if (part_at(mouse->position().toPoint(), &row, &part) && part.action != 0)
            click(row, part, mouse->button());
        return true;
    }
    // Swallowed, so the view itself never acts on these clicks.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        return true;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int row = -1;
        RowPart part;
        const bool hand = part_at(mouse->position().toPoint(), &row, &part) && part.hand;
        view_->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Not consumed, so the view keeps its own move handling.
        return false;
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        RowPart part;
        if (part_at(help->pos(), &row, &part) && !part.hint.isEmpty())
            QToolTip::showText(help->globalPos(), part.hint, view_->viewport());
        else
            QToolTip::hideText();
        // A point without a hint hides any tooltip that is showing.
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace darvell
