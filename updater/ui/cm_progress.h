#pragma once
#include "updater/ui/cm_element.h"

#include <QImage>
#include <QRect>
#include <cstdint>

namespace darvell {

// A progress bar that shows the leading part of its bar image: from the left, or from
// the bottom up when vertical.
class CMProgress final : public CMElement {
public:
    void set_rect(const QRect& rect) { rect_ = rect; }
    const QRect& rect() const { return rect_; }
    void set_image(const QImage& image) { image_ = image; }
    void set_vertical(bool vertical) { vertical_ = vertical; }

    // A range that does not grow (minimum not below maximum) is ignored; the position
    // is moved into the new range.
    void set_range(std::int64_t minimum, std::int64_t maximum);
    // Clamped to the range.
    void set_pos(std::int64_t pos);
    std::int64_t minimum() const { return min_; }
    std::int64_t maximum() const { return max_; }
    std::int64_t pos() const { return pos_; }

    // Pixels of the bar that are filled for `extent` pixels of length; a position past
    // the minimum never shows as nothing.
    int filled_length(int extent) const;

    void draw(QPainter& painter) const override;

private:
    QRect rect_;
    QImage image_;
    bool vertical_ = false;
    std::int64_t min_ = 0;
    std::int64_t max_ = 100;
    std::int64_t pos_ = 0;
};

} // namespace darvell
