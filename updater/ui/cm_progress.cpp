#include "updater/ui/cm_progress.h"

#include <algorithm>

namespace darvell {

void CMProgress::set_range(std::int64_t minimum, std::int64_t maximum) {
    if (minimum >= maximum)
        return;
    min_ = minimum;
    max_ = maximum;
    pos_ = std::clamp(pos_, min_, max_);
}

void CMProgress::set_pos(std::int64_t pos) {
    pos_ = std::clamp(pos, min_, max_);
}

int CMProgress::filled_length(int extent) const {
    if (extent <= 0 || pos_ <= min_)
        return 0;
    // 128-bit product: byte totals times pixels can pass 2^63 only in theory, but the
    // range is set from sizes the server sends.
    const __int128 product = static_cast<__int128>(pos_ - min_) * extent;
    const int length = static_cast<int>(product / (max_ - min_));
    return std::max(length, 1);
}

void CMProgress::draw(QPainter& painter) const {
    if (image_.isNull())
        return;
    if (!vertical_) {
        const int width = filled_length(rect_.width());
        if (width > 0)
            painter.drawImage(rect_.topLeft(), image_, QRect(0, 0, width, image_.height()));
        return;
    }
    const int height = filled_length(rect_.height());
    if (height <= 0)
        return;
    // The share of the image taken from its bottom, placed at the bottom of the bar.
    const QRect source(0, image_.height() - height, image_.width(), height);
    painter.drawImage(QPoint(rect_.left(), rect_.top() + rect_.height() - height), image_, source);
}

} // namespace darvell
