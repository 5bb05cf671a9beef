#pragma once
// Colours as the records store them: a 32-bit value 0x00BBGGRR, or a system
// colour 0xFF0000nn, written as the identifier of a named colour when there
// is one, else "$" and eight hexadecimal digits.

#include <QColor>
#include <QString>

#include <optional>

class QPalette;

namespace editor::annotations {

using ColourValue = quint32;

inline constexpr ColourValue kClBlack = 0x00000000;
inline constexpr ColourValue kClRed = 0x000000FF;
inline constexpr ColourValue kClBlue = 0x00FF0000;
inline constexpr ColourValue kClWhite = 0x00FFFFFF;
inline constexpr ColourValue kClWindowText = 0xFF000008;
inline constexpr ColourValue kClNone = 0x1FFFFFFF;
// "No forced colour" for a paint colour.
inline constexpr ColourValue kNoPaintColour = 0xFFFFFFFF;

QString ColourToText(ColourValue value);
// Nothing for text that is neither a known identifier nor "$" and 1 to 8
// hexadecimal digits.
std::optional<ColourValue> ColourFromText(const QString& text);

ColourValue FromQColor(const QColor& colour);
// System colours come from the palette's matching role.
QColor ToQColor(ColourValue value, const QPalette& palette);

} // namespace editor::annotations
