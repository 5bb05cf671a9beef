/*
 * Maps between image pixels at 100 % and screen points through a scale and an origin per axis, and
 * supplies the integer geometry for picking, rotating and arrow heads. FromPort builds the mapping
 * from the picture rectangle and the rectangle it is drawn into. The point forms of ToScreen and
 * ToImage invert each other, and the rectangle forms and PixelAt are built on them. SegmentHit,
 * RotatePoint and SpearBarbs stand alone and round to whole pixels through Rnd.
 */
#include "editor/annotations/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace editor::annotations {

int Rnd(double v)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

// An empty port or target leaves the identity. Example: port (10, 20, 100×50) drawn into target
// (40, 0, 200×100) gives a scale of 2, originX = 10 − 40 / 2 = −10 and originY = 20, so image (10,
// 20) lands on screen (40, 0).
ViewTransform ViewTransform::FromPort(const QRect& port, const QRect& target)
{
    ViewTransform t;
    if (port.isEmpty() || target.isEmpty())
        return t;
    t.scaleX = double(target.width()) / port.width();
    t.scaleY = double(target.height()) / port.height();
    t.originX = port.x() - target.x() / t.scaleX;
    t.originY = port.y() - target.y() / t.scaleY;
    return t;
}

QPointF ViewTransform::ToScreen(QPointF image) const
{
    return {(image.x() - originX) * scaleX, (image.y() - originY) * scaleY};
}

QPointF ViewTransform::ToImage(QPointF screen) const
{
    return {screen.x() / scaleX + originX, screen.y() / scaleY + originY};
}

QPoint ViewTransform::PixelAt(QPointF screen) const
{
    // Floor rather than truncation, so screen points left of or above the origin fall on the pixel
    // at −1, not on 0; at scale 2 with origin 0, screen 3 maps to 3.5 / 2 = 1.75 and so to pixel
    // 1.
    const QPointF p = ToImage(screen + QPointF(0.5, 0.5));
    return {int(std::floor(p.x())), int(std::floor(p.y()))};
}

QRectF ViewTransform::ToScreen(const QRect& r) const
{
    // QRect's bottomRight is inclusive (x + width − 1), so the far corner is built by hand to map
    // the pixel edge one past the last pixel.
    return QRectF(ToScreen(QPointF(r.topLeft())), ToScreen(QPointF(r.x() + r.width(), r.y() + r.height())));
}

QRect ViewTransform::ToImage(const QRectF& r) const
{
    const QPointF a = ToImage(r.topLeft()), b = ToImage(r.bottomRight());
    // Both corners are rounded, and the inclusive QRect corner comes back by taking 1 off. Example
    // at scale 1: (2, 3, 4×5) becomes screen 2,3 to 6,8, then QRect from (2, 3) to (6, 8), and
    // after the adjustment it is 4×5 again.
    return QRect(QPoint(Rnd(a.x()), Rnd(a.y())), QPoint(Rnd(b.x()), Rnd(b.y()))).adjusted(0, 0, -1, -1);
}

bool SegmentHit(QPoint a, QPoint b, QPoint p, int t)
{
    // Handling vertical segments first also keeps dx² + dy² below non-zero.
    if (a.x() == b.x())
        return p.y() > std::min(a.y(), b.y()) && p.y() < std::max(a.y(), b.y()) && std::abs(p.x() - a.x()) <= t;
    if (p.x() < std::min(a.x(), b.x()) - t || p.x() > std::max(a.x(), b.x()) + t ||
        p.y() < std::min(a.y(), b.y()) - t || p.y() > std::max(a.y(), b.y()) + t)
        return false;
    // The distance to the segment: a band of ±t whatever the slope (shifting
    // the line vertically by ±t leaves no band at all at 45°).
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    // The projection of p onto the line, clamped to the segment. Example: a (0, 0), b (10, 0), p
    // (5, 3), t 3 gives along 50 / 100 = 0.5, nearest point (5, 0), distance 3, so this is a hit.
    const double along = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(a.x() + along * dx - p.x(), a.y() + along * dy - p.y()) <= t;
}

QPoint RotatePoint(QPoint p, QPoint centre, double degrees)
{
    // The point's polar angle about the centre is rebuilt from atan on absolute values plus a
    // quadrant correction. The point is then put back at the same radius after the turn is added.
    const double dx = p.x() - centre.x(), dy = p.y() - centre.y();
    const double r = std::hypot(dx, dy);
    // With dx = 0 this keeps the division finite. When dx and dy are both 0 the radius is 0 and
    // the centre is returned.
    const double adx = dx == 0 ? 0.1 : std::abs(dx);
    double d = std::atan(std::abs(dy) / adx) * 180 / std::numbers::pi;
    if (dx < 0 && dy >= 0)
        d = 180 - d;
    else if (dx < 0 && dy < 0)
        d = 180 + d;
    else if (dx >= 0 && dy < 0)
        d = 360 - d;
    // Example: p (10, 0) about (0, 0) turned 90 gives d = 0 and the point (0, 10), which is below
    // the centre on screen.
    const double a = (degrees + d) * std::numbers::pi / 180;
    return {Rnd(centre.x() + r * std::cos(a)), Rnd(centre.y() + r * std::sin(a))};
}

std::array<QPointF, 2> SpearBarbs(QPointF from, QPointF tip, int lineWidth, bool outward)
{
    // Example: from (0, 0), tip (10, 0), width 2, outward: the length is 10 and the direction is
    // (1, 0). At +22.5° the offset is rnd(9.24), rnd(3.83) = 9, 4, giving barbs (1, −4) and (1,
    // 4).
    const double length = lineWidth > 9 ? 17 : lineWidth + 8;
    double dx = tip.x() - from.x(), dy = tip.y() - from.y();
    const double n = std::hypot(dx, dy);
    // A zero-length segment has no direction, so straight down is used.
    if (n == 0) {
        dx = 0;
        dy = 1;
    } else {
        dx /= n;
        dy /= n;
    }
    // Reversing the direction puts the barbs beyond the tip, so the head points back towards
    // `from`.
    if (!outward) {
        dx = -dx;
        dy = -dy;
    }
    const double spread = std::numbers::pi / 8;
    std::array<QPointF, 2> barbs;
    for (int i = 0; i < 2; ++i) {
        const double s = i == 0 ? spread : -spread;
        const double bx = dx * std::cos(s) - dy * std::sin(s), by = dx * std::sin(s) + dy * std::cos(s);
        barbs[std::size_t(i)] = QPointF(tip.x() - Rnd(length * bx), tip.y() - Rnd(length * by));
    }
    return barbs;
}

} // namespace editor::annotations
