#pragma once
#include <QColor>
#include <QRect>
#include <QString>
#include <array>

namespace darvell {

// Composite values of "fetchor.ini". Numbers are separated by any of " (),\r\t\n" and
// read like atoi. A rectangle is "x y width height"; missing numbers count as 0.
QRect parse_skin_rect(const QString& text);
// "r g b", each taken modulo 256; fewer than three numbers give black.
QColor parse_skin_color(const QString& text);
// "fontN" selects slot N (1 to 10); anything else selects slot 1.
int font_slot_of(const QString& value);
// "left", "right" or "center" ignoring case; anything else is left. Always single line
// and vertically centred.
Qt::Alignment alignment_of(const QString& value);

inline constexpr int kFontSlots = 10;

struct FontSlotSettings {
    QString name; // empty = the slot has no font
    int size = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

// Window-less status texts, in the order they are registered for painting.
enum class TextId {
    Title,
    State,
    CurrentFileName1,
    CurrentFileName2,
    CurrentSpeed1,
    CurrentSpeed2,
    FullFileCount,
    FullSpeed,
    FullFileSize,
    FullRemainTime,
};
inline constexpr int kTextCount = 10;
QString section_of(TextId id);

struct TextSettings {
    bool show = false;
    QRect pos;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int font_slot = 1;
    QColor color{0, 0, 0};
};

// Buttons with their dialog command numbers.
enum class ButtonId { Start, FileCheck, Homepage, Option, Cancel, Close };
inline constexpr int kButtonCount = 6;
QString section_of(ButtonId id);
int command_of(ButtonId id);

struct ButtonSettings {
    bool show = false;
    QRect pos;
    QRect image_normal, image_over, image_down, image_disable;
};

enum class BarId { Full, Current1, Current2 };
inline constexpr int kBarCount = 3;
QString section_of(BarId id);

struct BarSettings {
    bool show = false;
    QRect pos;
    QRect image_bar;
    bool vertical = false;
};

// Everything "fetchor.ini" holds: where to update from, what to start afterwards, how the
// run behaves, and the skin.
struct FetchorSettings {
    QString update_url;
    QString update_url_2;
    QString update_name;
    QString name = QStringLiteral("client");
    QString image_name;
    QRect main_image;
    QRect frame_pos;
    QColor trans_color{0, 0, 0};
    bool auto_start = false;
    bool start_close = false;
    bool auto_close = false;
    bool noupdate_noshow = false;
    int retry_count = 0;
    int retry_delay = 0;
    bool notice_show = false;
    QString notice_url;
    QRect notice_pos;
    QString homepage;
    QString app_name;
    QString app_param;
    QString option_name;
    QString option_param;
    // Ed25519 key (base64 or hex) that releases must be signed with; empty = not checked.
    QString public_key;

    std::array<FontSlotSettings, kFontSlots> fonts; // slot N at index N - 1
    std::array<TextSettings, kTextCount> texts;
    std::array<ButtonSettings, kButtonCount> buttons;
    std::array<BarSettings, kBarCount> bars;

    const TextSettings& text(TextId id) const { return texts[static_cast<int>(id)]; }
    const ButtonSettings& button(ButtonId id) const { return buttons[static_cast<int>(id)]; }
    const BarSettings& bar(BarId id) const { return bars[static_cast<int>(id)]; }

    // Reads the file; a missing file or key gives the defaults.
    static FetchorSettings load(const QString& ini_path);
};

} // namespace darvell
