/*
 * Converts between DICOM Pixel Spacing text and a whole DPI through 25.4 mm per inch. Also parses
 * numbers typed with a comma or a point, and derives a new DPI and zoom from a measured length
 * compared with its known true length.
 */
#include "editor/attributes/Calibration.h"

#include "dicom/Identifiers.h"

#include <cmath>

namespace editor {

std::optional<double> ParseNumber(const QString& text)
{
    bool ok = false;
    // The comma becomes a point before parsing, so "1,15" reads as 1.15. NaN and infinity are
    // refused.
    const double v = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> DpiFromSpacing(const QString& spacing)
{
    const auto first = ParseNumber(spacing.section(u'\\', 0, 0));
    if (!first || *first <= 0)
        return std::nullopt;
    // Only the first value of "row\column" counts: "0.1\0.1" gives round(254) = 254.
    const double dpi = std::round(25.4 / *first);
    if (dpi < 1 || dpi > 1e9)
        return std::nullopt;
    return static_cast<int>(dpi);
}

std::optional<QString> SpacingForDpi(int dpi)
{
    if (dpi < 1)
        return std::nullopt;
    const QString s = dicom::DecimalString(25.4 / dpi);
    return s + u'\\' + s;
}

QString Recalibration::ZoomText() const
{
    return QString::number(zoom, 'f', 2);
}

RecalibrationResult Recalibrate(double zoom, int dpi, double measuredMm, double trueMm)
{
    if (!std::isfinite(trueMm) || trueMm == 0)
        return {std::nullopt, QStringLiteral("Avståndet måste vara ett tal skilt från 0.")};
    if (!std::isfinite(measuredMm) || measuredMm <= 0)
        return {std::nullopt, QStringLiteral("Mätningen har ingen längd.")};
    const double z = zoom == 0 || !std::isfinite(zoom) ? 1.0 : zoom;
    const int d = dpi < 1 ? kFallbackDpi : dpi;
    // Example: zoom 1, 150 DPI, 110 mm measured for a true 100 mm gives e = 165. At 50 or more, g
    // is cut down to a multiple of 50, here 150, and zoom becomes 165 / 150 = 1.1. Below 50 the
    // whole part is kept, so g is at least 1 and the division is defined.
    const double e = z * d * measuredMm / trueMm;
    if (!std::isfinite(e) || e < 1 || e > 1e9)
        return {std::nullopt, QStringLiteral("Upplösningen blir %1 DPI.").arg(e)};
    const long whole = static_cast<long>(std::trunc(e));
    const long g = e >= 50 ? (whole / 50) * 50 : whole;
    return {Recalibration{static_cast<int>(g), e / g}, {}};
}

} // namespace editor
