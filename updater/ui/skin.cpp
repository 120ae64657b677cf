/*
 * Builds the skin from the settings: it loads the bitmap, cuts the window background out of it,
 * derives the window shape from the transparent colour and makes each slot's font. A missing image
 * gives null images and an empty shape.
 */
#include "updater/ui/skin.h"

#include "platform/program_folder.h"

#include <QDir>

namespace darvell {

QImage cut_image(const QImage& bitmap, const QRect& rect) {
    // An empty or negative rectangle yields a null image instead of an empty copy.
    if (bitmap.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return {};
    return bitmap.copy(rect);
}

QRegion window_shape(const QImage& background, const QColor& transparent) {
    if (background.isNull())
        return {};
    const QImage image = background.convertToFormat(QImage::Format_RGB32);
    // Alpha is masked off on both sides so only RGB is compared.
    const QRgb cut = transparent.rgb() & 0x00ffffff;
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRegion row;
        int x = 0;
        // Each pass skips a transparent run, then takes an opaque one. In a five-pixel row that is
        // transparent at x 2 and 3, this adds a rect of width 2 at x 0 and one of width 1 at x 4.
        while (x < image.width()) {
            while (x < image.width() && (line[x] & 0x00ffffff) == cut)
                ++x;
            const int start = x;
            while (x < image.width() && (line[x] & 0x00ffffff) != cut)
                ++x;
            if (x > start)
                row += QRect(start, y, x - start, 1);
        }
        region += row;
    }
    return region;
}

std::optional<QFont> make_font(const FontSlotSettings& slot) {
    if (slot.name.isEmpty())
        return std::nullopt;
    QFont font(slot.name);
    // A negative size is taken as its magnitude; zero keeps the face's default size.
    if (slot.size != 0)
        font.setPixelSize(qAbs(slot.size));
    // Weights above 1000 are clamped; zero or below leaves the default.
    if (slot.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(qBound(1, slot.weight, 1000)));
    font.setItalic(slot.italic);
    font.setUnderline(slot.underline);
    font.setStrikeOut(slot.strikeout);
    return font;
}

Skin Skin::load(const FetchorSettings& settings, const QString& folder) {
    Skin skin;
    if (!settings.image_name.isEmpty()) {
        const QString path = QDir::isAbsolutePath(to_native_separators_here(settings.image_name))
                                 ? to_native_separators_here(settings.image_name)
                                 : ProgramFolder(folder).file(settings.image_name);
        skin.bitmap.load(path);
    }
    skin.background = cut_image(skin.bitmap, settings.main_image);
    skin.shape = window_shape(skin.background, settings.trans_color);
    for (int i = 0; i < kFontSlots; ++i)
        skin.fonts[i] = make_font(settings.fonts[i]);
    return skin;
}

} // namespace darvell
