#pragma once
// What a measurement shows: lengths, angles and areas of image points at
// 100 %, in millimetres or inches when the image is calibrated and in pixels
// when it is not. Nothing here depends on the zoom the points were drawn at.

#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

namespace editor::annotations {

enum class MeasureUnit { Millimetre, Inch, Pixel };

// Millimetres per image pixel along each axis; none for an uncalibrated image.
struct Calibration {
    double mmPerPixelX = 0;
    double mmPerPixelY = 0;

    bool Valid() const { return mmPerPixelX > 0 && mmPerPixelY > 0; }
    // k = dpi × zoom dots per inch; 0 or less is no calibration.
    static Calibration FromDpi(double dpi, double zoom);
    // Pixel spacings in mm (row spacing is the vertical one).
    static Calibration FromSpacing(double rowMm, double columnMm);
    // The stored resolution: rnd(25.4 / horizontal mm per pixel), 0 uncalibrated.
    int Dpi() const;
    // After the picture was resized by these factors (new / old pixels).
    Calibration Rescaled(double factorX, double factorY) const;
};

// A new resolution from a measurement over something of known length: the
// effective resolution e = pixels × 25.4 / trueMm is stored as a whole DPI g
// (a multiple of 50 from 50 up) and a zoom e / g to two decimals. Nothing
// when e is below 1.
struct Recalibration {
    int dpi = 0;
    double zoom = 1;
};
std::optional<Recalibration> RecalibrateByKnownLength(double pixels, double trueMm);

// The unit a calibration can give: pixels when there is none.
MeasureUnit EffectiveUnit(MeasureUnit wanted, const Calibration& calibration);

double SegmentLength(QPoint a, QPoint b, const Calibration& calibration, MeasureUnit unit);
// Sum over the segments; −1 below 2 points.
double TotalLength(const std::vector<QPoint>& points, const Calibration& calibration, MeasureUnit unit);
// Direction from a to b in degrees [0, 360), y downwards as on screen.
double Heading(QPoint a, QPoint b);
// The turn at `at` between its neighbours in (−180, 180].
double AngleAt(QPoint previous, QPoint at, QPoint next);
// Shoelace area of the polygon closed back to its first point, in square
// pixels (absolute); −1 below 3 points.
double PolygonAreaPixels(const std::vector<QPoint>& points);
double PolygonArea(const std::vector<QPoint>& points, const Calibration& calibration, MeasureUnit unit);

// " mm", " inch", " pixels" and the squared forms.
QString UnitSuffix(MeasureUnit unit, bool squared);
// Fixed-point with `decimals` and the unit when asked; "No value" for −1.
QString FormatMeasure(double value, int decimals, MeasureUnit unit, bool showUnit, bool squared = false);
QString FormatAngle(double degrees, int decimals, bool showUnit);

} // namespace editor::annotations
