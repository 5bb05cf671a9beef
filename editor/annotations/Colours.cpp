/*
 * Converts stored 32-bit colour values to and from their text form and to and from QColor.
 * ColourToText and ColourFromText search the same name table, so a value that has a name comes
 * back as that name, and any other value comes back as "$" and eight hex digits. ToQColor handles
 * three kinds of value. System colours (top byte all ones) map to palette roles. kClNone and
 * 0x20000000 become transparent. Any other value has red, green and blue in its low three bytes.
 */
#include "editor/annotations/Colours.h"

#include <QPalette>

#include <array>

namespace editor::annotations {

namespace {

struct NamedColour {
    const char* name;
    ColourValue value;
};

// Sets the top byte and puts the index in the low bits, so System(8) gives 0xFF000008, the same
// value as kClWindowText.
constexpr ColourValue System(int index) { return 0xFF000000u | ColourValue(index); }

// In the order of the platform's table: the first match names a value.
constexpr std::array<NamedColour, 52> kNamed = {{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", System(10)},
    {"clActiveCaption", System(2)},
    {"clAppWorkSpace", System(12)},
    {"clBackground", System(1)},
    {"clBtnFace", System(15)},
    {"clBtnHighlight", System(20)},
    {"clBtnShadow", System(16)},
    {"clBtnText", System(18)},
    {"clCaptionText", System(9)},
    {"clDefault", 0x20000000},
    {"clGradientActiveCaption", System(27)},
    {"clGradientInactiveCaption", System(28)},
    {"clGrayText", System(17)},
    {"clHighlight", System(13)},
    {"clHighlightText", System(14)},
    {"clHotLight", System(26)},
    {"clInactiveBorder", System(11)},
    {"clInactiveCaption", System(3)},
    {"clInactiveCaptionText", System(19)},
    {"clInfoBk", System(24)},
    {"clInfoText", System(23)},
    {"clMenu", System(4)},
    {"clMenuBar", System(30)},
    {"clMenuHighlight", System(29)},
    {"clMenuText", System(7)},
    {"clNone", kClNone},
    {"clScrollBar", System(0)},
    {"cl3DDkShadow", System(21)},
    {"cl3DLight", System(22)},
    {"clWindow", System(5)},
    {"clWindowFrame", System(6)},
    {"clWindowText", System(8)},
}};

} // namespace

// The first table entry with an equal value wins. An unnamed value is printed upper-case and
// zero-padded, for example 0x00123456 becomes "$00123456".
QString ColourToText(ColourValue value)
{
    for (const NamedColour& c : kNamed)
        if (c.value == value)
            return QString::fromLatin1(c.name);
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// Accepts "$" followed by 1 to 8 digits in base 16, which are read as hexadecimal. A name is
// matched without regard to case, so "CLRED" gives 0x0000FF, just as "clRed" does.
std::optional<ColourValue> ColourFromText(const QString& text)
{
    if (text.startsWith('$')) {
        const QStringView digits = QStringView(text).mid(1);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        bool ok = false;
        const uint v = digits.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        return ColourValue(v);
    }
    for (const NamedColour& c : kNamed)
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    return std::nullopt;
}

ColourValue FromQColor(const QColor& colour)
{
    // Red goes into the low byte and blue into bits 16 to 23, so pure red becomes 0x0000FF. Alpha
    // is dropped.
    return ColourValue(colour.red()) | (ColourValue(colour.green()) << 8) | (ColourValue(colour.blue()) << 16);
}

QColor ToQColor(ColourValue value, const QPalette& palette)
{
    // Only the low byte picks the palette role. A system index not listed in the switch falls back
    // to WindowText.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        switch (value & 0xFF) {
        case 1: case 12: case 15: case 4: case 30: return palette.color(QPalette::Window);
        case 2: case 13: case 26: case 27: case 29: return palette.color(QPalette::Highlight);
        case 5: return palette.color(QPalette::Base);
        case 9: case 14: return palette.color(QPalette::HighlightedText);
        case 16: case 21: return palette.color(QPalette::Dark);
        case 17: case 19: return palette.color(QPalette::PlaceholderText);
        case 18: return palette.color(QPalette::ButtonText);
        case 20: case 22: return palette.color(QPalette::Light);
        case 23: return palette.color(QPalette::ToolTipText);
        case 24: return palette.color(QPalette::ToolTipBase);
        default: return palette.color(QPalette::WindowText);
        }
    }
    // Both values draw as transparent, so an object in either colour paints nothing.
    if (value == kClNone || value == 0x20000000u)
        return Qt::transparent;
    // Ignores the top byte. For example, 0x00FF0000 gives (0, 0, 255), which is blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace editor::annotations
