/*
 * Paints one status text on a single line, eliding its middle to the rectangle's width when asked.
 */
#include "updater/ui/cm_static.h"

#include <QFontMetrics>

namespace darvell {

QString CMStatic::shown_text(const QFontMetrics& metrics) const {
    if (!elide_middle_)
        return text_;
    return metrics.elidedText(text_, Qt::ElideMiddle, rect_.width());
}

void CMStatic::draw(QPainter& painter) const {
    // Saved and restored so this font and pen don't carry over into the elements painted after
    // this one.
    painter.save();
    if (font_)
        painter.setFont(*font_);
    painter.setPen(color_);
    painter.drawText(rect_, static_cast<int>(align_ | Qt::TextSingleLine),
                     shown_text(painter.fontMetrics()));
    painter.restore();
}

} // namespace darvell
