#pragma once
#include "updater/ui/fetchor_settings.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <optional>

namespace darvell {

// The part `rect` of the skin bitmap; null when the rectangle is empty.
QImage cut_image(const QImage& bitmap, const QRect& rect);

// The window shape: per row, every run of pixels whose colour differs from
// `transparent` is part of the window. Null background = no shape (empty region).
QRegion window_shape(const QImage& background, const QColor& transparent);

// The font of a slot; none when the slot names no face. Sizes are pixel heights.
std::optional<QFont> make_font(const FontSlotSettings& slot);

// The skin bitmap and what is cut from it for the window itself.
struct Skin {
    QImage bitmap;     // the whole bitmap file; null when missing
    QImage background; // the `main_image` part
    QRegion shape;     // empty = no shape
    std::array<std::optional<QFont>, kFontSlots> fonts;

    // `folder` is the updater folder that `image_name` is relative to.
    static Skin load(const FetchorSettings& settings, const QString& folder);
    const std::optional<QFont>& font(int slot) const { return fonts[slot - 1]; }
};

} // namespace darvell
