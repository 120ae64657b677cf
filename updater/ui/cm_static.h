#pragma once
#include "updater/ui/cm_element.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <optional>

namespace darvell {

// A status text drawn transparently with its own font, colour and alignment.
class CMStatic final : public CMElement {
public:
    void set_rect(const QRect& rect) { rect_ = rect; }
    const QRect& rect() const { return rect_; }
    void set_alignment(Qt::Alignment align) { align_ = align; }
    Qt::Alignment alignment() const { return align_; }
    // No font = the painter's font (the window's).
    void set_font(std::optional<QFont> font) { font_ = std::move(font); }
    const std::optional<QFont>& font() const { return font_; }
    void set_color(const QColor& color) { color_ = color; }
    const QColor& color() const { return color_; }
    // File names: long texts lose their middle to an ellipsis.
    void set_elide_middle(bool on) { elide_middle_ = on; }

    void set_text(const QString& text) { text_ = text; }
    const QString& text() const { return text_; }

    // The text as it fits the rectangle with the painter's font metrics.
    QString shown_text(const QFontMetrics& metrics) const;

    void draw(QPainter& painter) const override;

private:
    QRect rect_;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter;
    std::optional<QFont> font_;
    QColor color_{0, 0, 0};
    bool elide_middle_ = false;
    QString text_;
};

} // namespace darvell
