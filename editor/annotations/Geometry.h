#pragma once
// Where image points land on the screen and the plane geometry of picking,
// rotating and arrow heads. Image points are pixels at 100 %; a point is
// drawn at its pixel's centre.

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <array>

namespace editor::annotations {

// screen = (image − origin) × scale per axis: the exact mapping the display
// draws the picture with.
struct ViewTransform {
    double scaleX = 1, scaleY = 1;
    double originX = 0, originY = 0;

    // The display draws the picture rectangle `port` into `target`.
    static ViewTransform FromPort(const QRect& port, const QRect& target);
    // A copy at 100 % (export, print): image pixel = canvas pixel.
    static ViewTransform Identity() { return {}; }

    double Scale() const { return (scaleX + scaleY) / 2; }
    QPointF ToScreen(QPointF image) const;
    QPointF ToImage(QPointF screen) const;
    // The screen position of pixel p's centre.
    QPointF PixelCentre(QPoint pixel) const { return ToScreen(QPointF(pixel) + QPointF(0.5, 0.5)); }
    // The image pixel under screen pixel q.
    QPoint PixelAt(QPointF screen) const;
    QRectF ToScreen(const QRect& imageRect) const;
    QRect ToImage(const QRectF& screenRect) const;
    bool operator==(const ViewTransform&) const = default;
};

// Nearest integer, halves to even.
int Rnd(double v);

// Whether p lies on the segment a–b within tolerance t (screen pixels): a
// vertical segment needs p strictly between its ends, any other one p in its
// bounding box grown by t and at most t from the segment.
bool SegmentHit(QPoint a, QPoint b, QPoint p, int t);

// p turned about centre by `degrees` (clockwise on screen, y down).
QPoint RotatePoint(QPoint p, QPoint centre, double degrees);

// The two barb ends of a spear head at `tip` on the segment from `from`:
// barbs of length L (line width + 8, 17 above width 9) at ±22.5°. `outward`
// points the head away from `from`.
std::array<QPointF, 2> SpearBarbs(QPointF from, QPointF tip, int lineWidth, bool outward);

} // namespace editor::annotations
