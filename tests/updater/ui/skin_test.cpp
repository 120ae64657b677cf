/*
 * Checks the skin pieces that are drawn by hand: the window shape cut out of a background by a
 * transparent colour, a progress bar that shows a leading slice of its image, and static text with
 * alignment and middle eliding. Each drawing test paints onto a white canvas and uses
 * painted_pixels to count and bound the non-white ink, so its expectations are exact pixels. One
 * test loads the shipped settings file and skin from the build's binary folder.
 */
#include "updater/ui/cm_progress.h"
#include "updater/ui/cm_static.h"
#include "updater/ui/skin.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace darvell;

namespace {

// Pixels of `image` that are not the background `fill`.
int painted_pixels(const QImage& image, QRgb fill, QRect* bounds = nullptr) {
    // The bounds are the union of 1 by 1 rects; if no pixel differs from fill, box stays a null
    // QRect and the caller gets an empty rectangle.
    int count = 0;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != fill) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
    if (bounds)
        *bounds = box;
    return count;
}

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(SkinShape, DefaultTransparentColourCutsOnlyPureBlack) {
    QImage background(4, 2, QImage::Format_RGB32);
    background.fill(QColor(200, 200, 200));
    background.setPixel(0, 0, qRgb(0, 0, 0));
    background.setPixel(1, 0, qRgb(0, 0, 1)); // almost black stays
    background.setPixel(3, 0, qRgb(0, 0, 0));
    background.setPixel(2, 1, qRgb(0, 0, 0));
    // Only exact matches with the parsed colour are cut, so (0,0,1) at (1, 0) stays inside the
    // shape while the pure black pixels are removed.
    const QRegion shape = window_shape(background, parse_skin_color("(0,0,0)"));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_TRUE(shape.contains(QPoint(1, 0)));
    EXPECT_TRUE(shape.contains(QPoint(2, 0)));
    EXPECT_FALSE(shape.contains(QPoint(3, 0)));
    EXPECT_TRUE(shape.contains(QPoint(1, 1)));
    EXPECT_FALSE(shape.contains(QPoint(2, 1)));
    EXPECT_TRUE(shape.contains(QPoint(3, 1)));
    EXPECT_TRUE(window_shape(QImage(), QColor(0, 0, 0)).isEmpty());
}

TEST(SkinShape, ShippedSkinCutsItsCornersOnly) {
    FetchorSettings s = FetchorSettings::load(QStringLiteral(DARVELL_BIN_DIR "/fetchor.ini"));
    const Skin skin = Skin::load(s, QStringLiteral(DARVELL_BIN_DIR "/"));
    ASSERT_FALSE(skin.background.isNull());
    // (0, 0) and (459, 299) are the top left and bottom right pixels of the 460 by 300 skin; the
    // centre and the middle of the left edge must remain.
    EXPECT_FALSE(skin.shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(skin.shape.contains(QPoint(459, 299)));
    EXPECT_TRUE(skin.shape.contains(QPoint(230, 150)));
    EXPECT_TRUE(skin.shape.contains(QPoint(0, 150)));
    ASSERT_TRUE(skin.font(2).has_value());
    EXPECT_EQ(skin.font(2)->pixelSize(), 16);
    EXPECT_FALSE(skin.font(9).has_value()) << "a slot without a face has no font";
}

TEST(SkinProgress, LeadingPartOfTheBarImage) {
    QImage bar_image(300, 4, QImage::Format_RGB32);
    bar_image.fill(Qt::blue);
    CMProgress bar;
    bar.set_rect(QRect(10, 2, 300, 4));
    bar.set_image(bar_image);
    bar.set_visible(true);
    bar.set_range(0, 1000);

    // Widths are columns out of 300 for a 0 to 1000 range: 500 gives 300 * 500 / 1000 = 150;
    // positions 1, 3 and 4 (0.3 to 1.2 columns) all expect one column, so any progress is visible;
    // 5000 is held to the full 300.
    struct Case {
        std::int64_t pos;
        int width;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 1}, {500, 150}, {1000, 300}, {5000, 300}};
    for (const Case& c : cases) {
        bar.set_pos(c.pos);
        QImage image = canvas(320, 8);
        QPainter painter(&image);
        bar.draw(painter);
        painter.end();
        QRect bounds;
        const int pixels = painted_pixels(image, qRgb(255, 255, 255), &bounds);
        // Each filled column is the bar's 4 rows tall and must start at the rect's corner (10, 2).
        EXPECT_EQ(pixels, c.width * 4) << "pos " << c.pos;
        if (c.width > 0) {
            EXPECT_EQ(bounds, QRect(10, 2, c.width, 4)) << "pos " << c.pos;
        }
    }
}

TEST(SkinProgress, VerticalBarGrowsFromTheBottom) {
    QImage bar_image(4, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 4; ++x)
            bar_image.setPixel(x, y, qRgb(0, y, 0)); // rows tell where they came from
    CMProgress bar;
    bar.set_rect(QRect(2, 0, 4, 100));
    bar.set_image(bar_image);
    bar.set_vertical(true);
    // Position 1 of a 0 to 4 range is a quarter: 25 of the 100 rows, filled from the bottom, so
    // canvas rows 75 to 99.
    bar.set_range(0, 4);
    bar.set_pos(1);
    QImage image = canvas(8, 100);
    QPainter painter(&image);
    bar.draw(painter);
    painter.end();
    QRect bounds;
    painted_pixels(image, qRgb(255, 255, 255), &bounds);
    EXPECT_EQ(bounds, QRect(2, 75, 4, 25));
    // Canvas row 75 carries green 75, so the bottom slice of the image is drawn in place, not the
    // whole image squeezed into the slice.
    EXPECT_EQ(image.pixel(2, 75), qRgb(0, 75, 0)) << "the bottom quarter of the image";
}

TEST(SkinProgress, RangeMustGrowAndPositionFollowsIt) {
    CMProgress bar;
    EXPECT_EQ(bar.maximum(), 100) << "initial range 0 to 100";
    bar.set_pos(80);
    // An empty range (10, 10) and, below, a reversed one (50, 40) both leave the range as it was.
    bar.set_range(10, 10);
    EXPECT_EQ(bar.maximum(), 100) << "a range that does not grow is ignored";
    bar.set_range(50, 40);
    EXPECT_EQ(bar.minimum(), 0);
    // Shrinking the maximum below the current 80 clamps the position to 50; a negative position
    // then clamps to the minimum 0.
    bar.set_range(0, 50);
    EXPECT_EQ(bar.pos(), 50) << "moved into the new range";
    bar.set_pos(-5);
    EXPECT_EQ(bar.pos(), 0);
    bar.set_range(0, std::int64_t(6) << 32); // byte totals past 32 bits
    bar.set_pos(std::int64_t(3) << 32);
    // 3 << 32 out of 6 << 32 is half, so 150 of 300 pixels; this needs the fill arithmetic to keep
    // all 64 bits.
    EXPECT_EQ(bar.filled_length(300), 150);
}

TEST(SkinText, AlignmentPlacesTheInk) {
    auto ink = [](const char* align) {
        CMStatic text;
        text.set_rect(QRect(0, 0, 300, 20));
        text.set_alignment(alignment_of(QString::fromLatin1(align)));
        text.set_color(Qt::black);
        text.set_text("Wxyz");
        text.set_visible(true);
        QImage image = canvas(300, 20);
        QPainter painter(&image);
        text.draw(painter);
        painter.end();
        QRect bounds;
        painted_pixels(image, qRgb(255, 255, 255), &bounds);
        return bounds;
    };
    // CENTER must centre the ink within 4 pixels of x 150, while middle is expected to put it at
    // the left edge and right within 5 pixels of the right end.
    const QRect centred = ink("CENTER");
    const QRect left = ink("middle");
    const QRect right = ink("right");
    ASSERT_FALSE(centred.isEmpty());
    EXPECT_NEAR(centred.center().x(), 150, 4);
    EXPECT_LT(left.left(), 4);
    EXPECT_GT(right.right(), 295);
}

TEST(SkinText, FileNamesLoseTheirMiddle) {
    CMStatic text;
    text.set_rect(QRect(0, 0, 120, 16));
    text.set_text("client/modules/recording/very/long/folder/name/CallRecorder.dll");
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // Without set_elide_middle the whole path comes back even though it is far wider than the
    // 120-pixel rect.
    EXPECT_EQ(text.shown_text(metrics), text.text()) << "other texts are not shortened";
    text.set_elide_middle(true);
    const QString shown = text.shown_text(metrics);
    // U+2026 is the ellipsis; the first and last characters survive and the shortened text fits
    // the 120-pixel width.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith("cl"));
    EXPECT_TRUE(shown.endsWith("ll"));
    EXPECT_LE(metrics.horizontalAdvance(shown), 120);
}
