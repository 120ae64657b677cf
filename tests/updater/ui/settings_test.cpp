/*
 * Tests how the updater's skin settings are read. Free functions parse rectangles, colours, font
 * slot numbers and alignment from text, and FetchorSettings::load reads the main, font, text,
 * button and bar sections of an INI file. The tests cover the defaults for a missing file and the
 * reading of a full example. A last check loads the shipped skin from the build folder and
 * confirms that every image rectangle it names lies inside its bitmap.
 */
#include "temp_folder.h"
#include "updater/ui/fetchor_settings.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace darvell;

TEST(FetchorSettingsValues, RectanglesSpanFromPositionBySize) {
    struct Case {
        const char* text;
        QRect expected;
    } cases[] = {
        {"(10,20,100,16)", QRect(QPoint(10, 20), QPoint(109, 35))},
        {"10 20 100 16", QRect(10, 20, 100, 16)},
        {"\t( 5 ,\r\n6,7)(8)", QRect(5, 6, 7, 8)},
        {"(3,4)", QRect(3, 4, 0, 0)},
        {"(1,2,3)", QRect(1, 2, 0, 0)},
        {"", QRect(0, 0, 0, 0)},
        {"(12px,x,30,40)", QRect(12, 0, 30, 40)},
    };
    // The cases show that numbers are taken in order, past brackets, spaces, line breaks and
    // commas. A token with no leading digits reads as zero, and "12px" reads as 12. With fewer
    // than four numbers the size stays zero, and the empty string gives all zeros.
    for (const Case& c : cases) {
        const QRect r = parse_skin_rect(QString::fromLatin1(c.text));
        EXPECT_EQ(r, c.expected) << c.text;
    }
    // Windows' right and bottom lie one past the last pixel.
    const QRect pos = parse_skin_rect("(10,20,100,16)");
    EXPECT_EQ(QPoint(pos.left(), pos.top()), QPoint(10, 20));
    EXPECT_EQ(QPoint(pos.x() + pos.width(), pos.y() + pos.height()), QPoint(110, 36));
}

TEST(FetchorSettingsValues, ColoursWrapModulo256AndNeedThreeNumbers) {
    EXPECT_EQ(parse_skin_color("(255,0,255)"), QColor(255, 0, 255));
    // Each part is taken modulo 256: 300 gives 44, -1 gives 255 and 256 gives 0.
    EXPECT_EQ(parse_skin_color("(300,-1,256)"), QColor(44, 255, 0));
    // Fewer than three numbers, or none, gives black.
    EXPECT_EQ(parse_skin_color("(200,100)"), QColor(0, 0, 0));
    EXPECT_EQ(parse_skin_color(""), QColor(0, 0, 0));
}

TEST(FetchorSettingsValues, FontNumberFromTheFifthCharacter) {
    struct Case {
        const char* value;
        int slot;
    } cases[] = {{"font3", 3},  {"font10", 10}, {"FONT7", 7}, {"abcd4", 4}, {"font0", 1},
                 {"font11", 1}, {"font", 1},    {"fontx", 1}, {"", 1},      {"font-2", 1}};
    // The slot is the number after the first four characters, whatever they are. Only 1 to 10 are
    // kept, and anything else falls back to slot 1.
    for (const Case& c : cases)
        EXPECT_EQ(font_slot_of(QString::fromLatin1(c.value)), c.slot) << c.value;
}

TEST(FetchorSettingsValues, AlignmentIgnoresCaseAndDefaultsToLeft) {
    auto horizontal = [](const char* v) {
        // The mask keeps only the horizontal flags, since alignment_of may set vertical ones too.
        return alignment_of(QString::fromLatin1(v)) & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(horizontal("CENTER"), Qt::AlignHCenter);
    EXPECT_EQ(horizontal("center"), Qt::AlignHCenter);
    EXPECT_EQ(horizontal("Right"), Qt::AlignRight);
    // A value that is not recognised falls back to left.
    EXPECT_EQ(horizontal("middle"), Qt::AlignLeft);
    EXPECT_EQ(horizontal(""), Qt::AlignLeft);
}

TEST(FetchorSettingsFile, MissingFileGivesTheDefaults) {
    darvell::testing::TempFolder dir;
    // The file does not exist, so every field must keep its default.
    const FetchorSettings s = FetchorSettings::load(dir.file("fetchor.ini"));
    EXPECT_EQ(s.name, "client");
    EXPECT_EQ(s.trans_color, QColor(0, 0, 0));
    EXPECT_TRUE(s.main_image.isEmpty());
    EXPECT_FALSE(s.auto_start);
    EXPECT_EQ(s.retry_count, 0);
    EXPECT_FALSE(s.text(TextId::State).show);
    EXPECT_FALSE(s.button(ButtonId::Start).show);
    EXPECT_FALSE(s.bar(BarId::Full).vertical);
    EXPECT_TRUE(s.fonts[0].name.isEmpty());
}

TEST(FetchorSettingsFile, ReadsEverySectionKind) {
    darvell::testing::TempFolder dir;
    dir.write("fetchor.ini",
              "[main]\r\n"
              "name=Darvell\r\n"
              "update_url=http://127.0.0.1:1/\r\n"
              "update_name=darvell\r\n"
              "image_name=skin\\a.bmp\r\n"
              "main_image=(0,0,460,300)\r\n"
              "trans_color=(255,0,255)\r\n"
              "auto_start=1\r\nauto_close=2\r\nretry_count=3\r\nretry_delay=250\r\n"
              "notice_url=http://127.0.0.1:1/notice\r\n"
              "app_name=Darvell\r\napp_param=-a\r\n"
              "[font2]\r\nname=NanumGothic\r\nsize=16\r\nweight=700\r\nitalic=1\r\n"
              "[state_text]\r\nshow=1\r\npos=(28,79,404,20)\r\nalign=CENTER\r\n"
              "font=font2\r\ncolor=(1,2,3)\r\n"
              "[x_button]\r\nshow=0\r\npos=(422,17,24,24)\r\n"
              "image_disable=(72,450,0,24)\r\n"
              "[full_progress]\r\nshow=1\r\nvertical=1\r\nimage_bar=(0,490,412,14)\r\n");
    const FetchorSettings s = FetchorSettings::load(dir.file("fetchor.ini"));
    EXPECT_EQ(s.name, "Darvell");
    EXPECT_EQ(s.update_name, "darvell");
    EXPECT_EQ(s.image_name, "skin\\a.bmp");
    EXPECT_EQ(s.main_image, QRect(0, 0, 460, 300));
    EXPECT_EQ(s.trans_color, QColor(255, 0, 255));
    EXPECT_TRUE(s.auto_start);
    // auto_close=2 shows that values other than 1 leave the switch off.
    EXPECT_FALSE(s.auto_close) << "only 1 switches on";
    EXPECT_EQ(s.retry_count, 3);
    EXPECT_EQ(s.retry_delay, 250);
    EXPECT_EQ(s.notice_url, "") << "read only when notice_show is 1";
    EXPECT_EQ(s.app_param, "-a");
    // The [font2] section fills fonts[1], so array indices are one below the section number.
    EXPECT_EQ(s.fonts[1].name, "NanumGothic");
    EXPECT_EQ(s.fonts[1].size, 16);
    EXPECT_EQ(s.fonts[1].weight, 700);
    EXPECT_TRUE(s.fonts[1].italic);
    const TextSettings& state = s.text(TextId::State);
    EXPECT_TRUE(state.show);
    // font=font2 gives slot 2: the slot keeps the section's number, not the array index.
    EXPECT_EQ(state.font_slot, 2);
    EXPECT_EQ(state.align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(state.color, QColor(1, 2, 3));
    // The [x_button] section supplies ButtonId::Close, including its position while hidden.
    EXPECT_FALSE(s.button(ButtonId::Close).show);
    EXPECT_EQ(s.button(ButtonId::Close).pos, QRect(422, 17, 24, 24));
    EXPECT_TRUE(s.bar(BarId::Full).vertical);
    EXPECT_EQ(s.bar(BarId::Full).image_bar, QRect(0, 490, 412, 14));
}

TEST(FetchorSettingsFile, TheShippedSkinIsComplete) {
    const FetchorSettings s = FetchorSettings::load(QStringLiteral(DARVELL_BIN_DIR "/fetchor.ini"));
    EXPECT_EQ(s.app_name, "Darvell");
    EXPECT_EQ(s.main_image.size(), QSize(460, 300));
    const QImage bitmap(QStringLiteral(DARVELL_BIN_DIR "/") +
                        QString(s.image_name).replace('\\', '/'));
    ASSERT_FALSE(bitmap.isNull());
    // Every image the file names lies inside the bitmap.
    const QRect all = bitmap.rect();
    // Each of a button's four image rectangles must lie inside the bitmap, as must each bar and
    // the main image.
    for (const ButtonSettings& b : s.buttons)
        for (const QRect& r : {b.image_normal, b.image_over, b.image_down, b.image_disable})
            EXPECT_TRUE(all.contains(r)) << r.x() << "," << r.y();
    for (const BarSettings& b : s.bars)
        EXPECT_TRUE(all.contains(b.image_bar));
    EXPECT_TRUE(all.contains(s.main_image));
}
