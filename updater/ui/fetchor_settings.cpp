/*
 * Reads the updater's INI profile into a FetchorSettings value and supplies the parsers and
 * section-name mappings the skin uses. load reads the main section first, then one section for
 * each font slot, text, button and bar. Composite values such as "(x,y,w,h)" and "(r,g,b)" go
 * through numbers_of, which splits on spaces, parentheses, commas, tabs and line breaks and
 * converts each token with an atoi-style reader. Keys are read with fallbacks of zero rectangles,
 * black, empty text or 0.
 */
#include "updater/ui/fetchor_settings.h"

#include "platform/profile_file.h"

#include <QVector>

namespace darvell {
namespace {

// atoi: leading white space, an optional sign, then digits; anything else ends the number.
int atoi_like(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') ||
                               text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n') ||
                               text[i] == QLatin1Char('\v') || text[i] == QLatin1Char('\f')))
        ++i;
    bool negative = false;
    // A lone sign with no digits still yields 0.
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    // The first non-digit ends the number: "12ab" gives 12, while "ab" or an empty text gives 0.
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        value = value * 10 + (text[i].unicode() - '0');
        // Capping at 2^31-1 during accumulation keeps the long long from overflowing:
        // "99999999999" gives 2147483647, and with a minus sign it gives -2147483647.
        if (value > 0x7fffffffLL)
            value = 0x7fffffffLL;
        ++i;
    }
    return static_cast<int>(negative ? -value : value);
}

// The numbers of a composite value, at most `count` of them.
QVector<int> numbers_of(const QString& text, int count) {
    static const QString separators = QStringLiteral(" (),\r\t\n");
    QVector<int> out;
    qsizetype i = 0;
    // Every run of non-separators counts as one number, even one without digits, which reads as 0:
    // "(7,x,9)" with count 3 gives 7, 0, 9. Tokens past count are not read.
    while (i < text.size() && out.size() < count) {
        while (i < text.size() && separators.contains(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !separators.contains(text[i]))
            ++i;
        if (i > start)
            out.push_back(atoi_like(QStringView(text).mid(start, i - start)));
    }
    return out;
}

QString text_section(int index) {
    // The order must match TextId, because section_of(TextId) and load index this table by the
    // id's value; index has to lie in 0..kTextCount-1.
    static const char* const names[kTextCount] = {"title_text",
                                                  "state_text",
                                                  "current_file_name_1_text",
                                                  "current_file_name_2_text",
                                                  "current_speed_1_text",
                                                  "current_speed_2_text",
                                                  "full_file_count_text",
                                                  "full_speed_text",
                                                  "full_file_size_text",
                                                  "full_remain_time_text"};
    return QString::fromLatin1(names[index]);
}

} // namespace

QRect parse_skin_rect(const QString& text) {
    // "(10,20,30,40)" gives x 10, y 20 and a size of 30 by 40; "(10,20,30)" gives x 10, y 20 and
    // an empty size; an empty text gives a null rect.
    const QVector<int> n = numbers_of(text, 4);
    const int x = n.size() > 0 ? n[0] : 0;
    const int y = n.size() > 1 ? n[1] : 0;
    // Width and height are only taken when all four numbers are there.
    const int w = n.size() > 3 ? n[2] : 0;
    const int h = n.size() > 3 ? n[3] : 0;
    return QRect(x, y, w, h);
}

QColor parse_skin_color(const QString& text) {
    const QVector<int> n = numbers_of(text, 3);
    if (n.size() < 3)
        return QColor(0, 0, 0);
    // Modulo 256 as a byte keeps it: -1 is 255.
    auto byte = [](int v) { return static_cast<int>(static_cast<unsigned char>(v)); };
    // "(255,-1,300)" gives 255, 255, 44.
    return QColor(byte(n[0]), byte(n[1]), byte(n[2]));
}

int font_slot_of(const QString& value) {
    // Texts shorter than five characters, and numbers outside 1..kFontSlots, fall back to slot 1.
    if (value.size() < 5)
        return 1;
    // The first four characters are skipped, so "font2" reads "2" and gives slot 2.
    const int slot = atoi_like(QStringView(value).mid(4));
    return slot >= 1 && slot <= kFontSlots ? slot : 1;
}

Qt::Alignment alignment_of(const QString& value) {
    // Only "right" and "center", in any case, change the horizontal part; anything else, including
    // an empty text, means left. Vertical alignment is always centred.
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (value.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        horizontal = Qt::AlignRight;
    else if (value.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        horizontal = Qt::AlignHCenter;
    return horizontal | Qt::AlignVCenter;
}

QString section_of(TextId id) {
    return text_section(static_cast<int>(id));
}

QString section_of(ButtonId id) {
    // Maps each button to the section that load reads for it; a value outside the enumerators
    // gives an empty name.
    switch (id) {
    case ButtonId::Start:
        return QStringLiteral("start_button");
    case ButtonId::FileCheck:
        return QStringLiteral("file_check_button");
    case ButtonId::Homepage:
        return QStringLiteral("homepage_button");
    case ButtonId::Option:
        return QStringLiteral("option_button");
    case ButtonId::Cancel:
        return QStringLiteral("cancel_button");
    case ButtonId::Close:
        return QStringLiteral("x_button");
    }
    return {};
}

int command_of(ButtonId id) {
    switch (id) {
    case ButtonId::Start:
        return 1001;
    case ButtonId::FileCheck:
        return 1002;
    case ButtonId::Homepage:
        return 1003;
    case ButtonId::Option:
        return 1004;
    case ButtonId::Cancel:
        return 2;
    case ButtonId::Close:
        return 3;
    }
    return 0;
}

QString section_of(BarId id) {
    switch (id) {
    case BarId::Full:
        return QStringLiteral("full_progress");
    case BarId::Current1:
        return QStringLiteral("current_1_progress");
    case BarId::Current2:
        return QStringLiteral("current_2_progress");
    }
    return {};
}

FetchorSettings FetchorSettings::load(const QString& ini_path) {
    const ProfileFile ini(ini_path);
    const QString main = QStringLiteral("main");
    const QString zero_rect = QStringLiteral("(0,0,0,0)");
    // Each rect and color hands its fallback text to the same parsers as stored values, so a
    // missing rect key gives an empty rectangle and a missing colour gives black.
    auto text = [&](const QString& section, const char* key, const QString& fallback = {}) {
        return ini.read_string(section, QString::fromLatin1(key), fallback);
    };
    auto number = [&](const QString& section, const char* key, int fallback = 0) {
        return ini.read_int(section, QString::fromLatin1(key), fallback);
    };
    auto rect = [&](const QString& section, const char* key) {
        return parse_skin_rect(text(section, key, zero_rect));
    };
    auto color = [&](const QString& section, const char* key) {
        return parse_skin_color(text(section, key, QStringLiteral("(0,0,0)")));
    };

    FetchorSettings s;
    s.update_url = text(main, "update_url");
    s.update_url_2 = text(main, "update_url_2");
    s.update_name = text(main, "update_name");
    // name alone has a non-empty fallback, "client".
    s.name = text(main, "name", QStringLiteral("client"));
    s.image_name = text(main, "image_name");
    s.main_image = rect(main, "main_image");
    s.frame_pos = rect(main, "frame_pos");
    s.trans_color = color(main, "trans_color");
    // Flags in main count only when exactly 1, so 2 reads as false, while show, italic and the
    // other flags below count any non-zero value.
    s.auto_start = number(main, "auto_start") == 1;
    s.start_close = number(main, "start_close") == 1;
    s.auto_close = number(main, "auto_close") == 1;
    s.noupdate_noshow = number(main, "noupdate_noshow") == 1;
    s.retry_count = number(main, "retry_count");
    s.retry_delay = number(main, "retry_delay");
    s.notice_show = number(main, "notice_show") == 1;
    // notice_url is read only when notice_show is 1; otherwise it keeps its default.
    if (s.notice_show)
        s.notice_url = text(main, "notice_url");
    s.notice_pos = rect(main, "notice_pos");
    s.homepage = text(main, "homepage");
    s.app_name = text(main, "app_name");
    s.app_param = text(main, "app_param");
    s.option_name = text(main, "option_name");
    s.option_param = text(main, "option_param");
    s.public_key = text(main, "public_key");

    for (int i = 0; i < kFontSlots; ++i) {
        // Sections font1 to font<kFontSlots> fill fonts[0] onward.
        const QString section = QStringLiteral("font%1").arg(i + 1);
        FontSlotSettings& f = s.fonts[i];
        f.name = text(section, "name");
        f.size = number(section, "size");
        f.weight = number(section, "weight");
        f.italic = number(section, "italic") != 0;
        f.underline = number(section, "underline") != 0;
        f.strikeout = number(section, "strikeout") != 0;
    }
    for (int i = 0; i < kTextCount; ++i) {
        const QString section = text_section(i);
        TextSettings& t = s.texts[i];
        t.show = number(section, "show") != 0;
        t.pos = rect(section, "pos");
        t.align = alignment_of(text(section, "align"));
        t.font_slot = font_slot_of(text(section, "font"));
        t.color = color(section, "color");
    }
    for (int i = 0; i < kButtonCount; ++i) {
        // The index is cast to the id, so the order of the enumerators decides which array entry
        // each section fills.
        const QString section = section_of(static_cast<ButtonId>(i));
        ButtonSettings& b = s.buttons[i];
        b.show = number(section, "show") != 0;
        b.pos = rect(section, "pos");
        b.image_normal = rect(section, "image_normal");
        b.image_over = rect(section, "image_over");
        b.image_down = rect(section, "image_down");
        b.image_disable = rect(section, "image_disable");
    }
    for (int i = 0; i < kBarCount; ++i) {
        const QString section = section_of(static_cast<BarId>(i));
        BarSettings& b = s.bars[i];
        b.show = number(section, "show") != 0;
        b.pos = rect(section, "pos");
        b.image_bar = rect(section, "image_bar");
        // vertical, like the main flags, counts only when it is exactly 1.
        b.vertical = number(section, "vertical") == 1;
    }
    return s;
}

} // namespace darvell
