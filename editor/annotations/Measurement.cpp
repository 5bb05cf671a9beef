/*
 * Turns image points at 100 % into lengths, angles and areas in pixels, millimetres or inches, and
 * formats them for display. A Calibration holds millimetres per pixel for each axis. It is built
 * from a DPI and zoom or from pixel spacings, and it is rescaled after a resize. EffectiveUnit
 * falls back to pixels whenever the calibration is not valid. A length or area of −1 marks too few
 * points, and FormatMeasure shows any negative value as "No value".
 */
#include "editor/annotations/Measurement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace editor::annotations {

Calibration Calibration::FromDpi(double dpi, double zoom)
{
    // Example: 254 dpi at zoom 1 gives 25.4 / 254 = 0.1 mm per pixel on both axes. Written as !(k
    // > 0), the test also refuses NaN.
    const double k = dpi * zoom;
    if (!(k > 0) || !std::isfinite(k))
        return {};
    return {25.4 / k, 25.4 / k};
}

Calibration Calibration::FromSpacing(double rowMm, double columnMm)
{
    if (!(rowMm > 0) || !(columnMm > 0) || !std::isfinite(rowMm) || !std::isfinite(columnMm))
        return {};
    // Column spacing runs horizontally, so it becomes the X value.
    return {columnMm, rowMm};
}

int Calibration::Dpi() const
{
    // This uses only the horizontal axis. It is capped before the int conversion so a tiny mm per
    // pixel cannot overflow. Example: 0.1 mm per pixel gives 254.
    return Valid() ? int(std::min(std::nearbyint(25.4 / mmPerPixelX), double(INT32_MAX))) : 0;
}

Calibration Calibration::Rescaled(double factorX, double factorY) const
{
    if (!Valid() || !(factorX > 0) || !(factorY > 0))
        return {};
    // Example: doubling the pixel count halves the millimetres per pixel.
    return {mmPerPixelX / factorX, mmPerPixelY / factorY};
}

std::optional<Recalibration> RecalibrateByKnownLength(double pixels, double trueMm)
{
    if (!(pixels > 0) || !(trueMm > 0) || !std::isfinite(pixels) || !std::isfinite(trueMm))
        return std::nullopt;
    // Example: 500 pixels over 50 mm gives e = 254. That truncates to 254 and rounds down to the
    // multiple 250, with zoom 254 / 250 = 1.016, stored as 1.02. Below 50 the whole part is kept:
    // e = 30.7 gives 30 and 1.02.
    const double e = pixels * 25.4 / trueMm;
    // e ≥ 1 makes g at least 1, so the division below is never by zero. The upper limit keeps the
    // truncation within int.
    if (!(e >= 1) || e > 1e9)
        return std::nullopt;
    const int whole = int(std::trunc(e));
    const int g = whole >= 50 ? whole / 50 * 50 : whole;
    return Recalibration{g, std::nearbyint(e / g * 100) / 100};
}

MeasureUnit EffectiveUnit(MeasureUnit wanted, const Calibration& calibration)
{
    return calibration.Valid() ? wanted : MeasureUnit::Pixel;
}

double SegmentLength(QPoint a, QPoint b, const Calibration& calibration, MeasureUnit unit)
{
    // Each axis is scaled by its own mm per pixel before hypot, so non-square pixels measure
    // correctly.
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    switch (EffectiveUnit(unit, calibration)) {
    case MeasureUnit::Pixel:
        return std::hypot(dx, dy);
    case MeasureUnit::Millimetre:
        return std::hypot(dx * calibration.mmPerPixelX, dy * calibration.mmPerPixelY);
    case MeasureUnit::Inch:
        return std::hypot(dx * calibration.mmPerPixelX, dy * calibration.mmPerPixelY) / 25.4;
    }
    // Reached only for a value outside the three enumerators.
    return -1;
}

double TotalLength(const std::vector<QPoint>& points, const Calibration& calibration, MeasureUnit unit)
{
    if (points.size() < 2)
        return -1;
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += SegmentLength(points[i - 1], points[i], calibration, unit);
    return total;
}

double Heading(QPoint a, QPoint b)
{
    // The y difference is taken as a − b because screen y grows downward. fmod maps the 360 that
    // atan2 + 180 can reach to 0. Example: a (0, 0), b (10, 0) gives atan2(0, 10) = 0, plus 180 =
    // 180.
    double h = std::atan2(double(a.y() - b.y()), double(b.x() - a.x())) * 180 / std::numbers::pi + 180;
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360 : h;
}

double AngleAt(QPoint previous, QPoint at, QPoint next)
{
    // Example: previous (0, 0), at (10, 0), next (10, 10) gives 270 − 180 = 90. The two
    // corrections below wrap a difference in (−360, 360) into (−180, 180], with −180 becoming 180.
    double angle = Heading(next, at) - Heading(previous, at);
    if (angle >= 180)
        angle -= 360;
    if (angle <= -180)
        angle += 360;
    return angle;
}

double PolygonAreaPixels(const std::vector<QPoint>& points)
{
    if (points.size() < 3)
        return -1;
    double twice = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPoint a = points[i], b = points[(i + 1) % points.size()];
        // Products are taken in double so large coordinates do not overflow int. Example: the
        // square (0,0), (4,0), (4,4), (0,4) sums 0 + 16 + 16 + 0 = 32, giving area 16. The
        // absolute value makes the winding direction irrelevant.
        twice += double(a.x()) * b.y() - double(b.x()) * a.y();
    }
    return std::abs(twice) / 2;
}

double PolygonArea(const std::vector<QPoint>& points, const Calibration& calibration, MeasureUnit unit)
{
    const double pixels = PolygonAreaPixels(points);
    if (pixels < 0)
        return -1;
    switch (EffectiveUnit(unit, calibration)) {
    case MeasureUnit::Pixel:
        return pixels;
    case MeasureUnit::Millimetre:
        // An area scales by both axes' mm per pixel. For inches it is further divided by 25.4².
        return pixels * calibration.mmPerPixelX * calibration.mmPerPixelY;
    case MeasureUnit::Inch:
        return pixels * calibration.mmPerPixelX * calibration.mmPerPixelY / (25.4 * 25.4);
    }
    return -1;
}

QString UnitSuffix(MeasureUnit unit, bool squared)
{
    switch (unit) {
    case MeasureUnit::Millimetre:
        return squared ? QStringLiteral(" mm²") : QStringLiteral(" mm");
    case MeasureUnit::Inch:
        return squared ? QStringLiteral(" inch²") : QStringLiteral(" inch");
    case MeasureUnit::Pixel:
        break;
    }
    return squared ? QStringLiteral(" pixels²") : QStringLiteral(" pixels");
}

QString FormatMeasure(double value, int decimals, MeasureUnit unit, bool showUnit, bool squared)
{
    if (value < 0)
        return QStringLiteral("No value");
    // Decimals outside 0–10 are clamped.
    QString text = QString::number(value, 'f', std::clamp(decimals, 0, 10));
    if (showUnit)
        text += UnitSuffix(unit, squared);
    return text;
}

QString FormatAngle(double degrees, int decimals, bool showUnit)
{
    // The sign is dropped, so turns either way show the same number. U+00B0 is the degree sign.
    QString text = QString::number(std::abs(degrees), 'f', std::clamp(decimals, 0, 10));
    if (showUnit)
        text += QChar(0x00B0);
    return text;
}

} // namespace editor::annotations
