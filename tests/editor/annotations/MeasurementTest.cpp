// Measurements, picking and turning of annotation points, as tables.

#include "editor/annotations/Geometry.h"
#include "editor/annotations/Measurement.h"
#include "editor/annotations/Objects.h"

#include <gtest/gtest.h>

namespace editor::annotations {
namespace {

// Gives a MeasureObject the state that FinishingChoosesWhatIsShown reaches through the mouse:
// adding is off and maxSampleCount equals the number of points. Tests can then read measurements
// from given points without simulating clicks. The unit defaults to millimetres.
MeasureObject Finished(std::vector<QPoint> points, int dpi, MeasureUnit unit = MeasureUnit::Millimetre)
{
    MeasureObject m;
    m.points = std::move(points);
    m.dpi = dpi;
    m.unit = unit;
    m.adding = false;
    m.maxSampleCount = int(m.points.size());
    return m;
}

// Segment 0 runs from (0,0) to (3,0) and is 3 long. Segment 1 runs from (3,0) to (0,4) and is √(9
// + 16) = 5 long. LengthText adds them to 8 and puts "=" in front. At point 1 the vectors (−3,0)
// and (−3,4) have a cosine of 9 / 15 = 0.6, which is 53.13°, shown as "53°". The shoelace area is
// 3 × 4 / 2 = 6. Segment 2 would need a fourth point, so it reads "No value".
TEST(Measurement, ThreeFourFiveTriangleInPixels)
{
    MeasureObject m = Finished({{0, 0}, {3, 0}, {0, 4}}, 72, MeasureUnit::Pixel);
    EXPECT_EQ(m.SegmentText(0), QStringLiteral("3.00 pixels"));
    EXPECT_EQ(m.SegmentText(1), QStringLiteral("5.00 pixels"));
    EXPECT_EQ(m.LengthText(), QStringLiteral("=8.00 pixels"));
    // These two headings fix the convention: the next point straight to the right on the same row
    // gives 180, and the expected 233.13 is exactly 180 plus the 53.13° above.
    EXPECT_NEAR(Heading({0, 4}, {3, 0}), 233.13, 0.01);
    EXPECT_NEAR(Heading({0, 0}, {3, 0}), 180.0, 1e-9);
    EXPECT_EQ(m.AngleText(1), QStringLiteral("53°"));
    EXPECT_DOUBLE_EQ(PolygonAreaPixels(m.points), 6.0);
    EXPECT_EQ(m.AreaText(), QStringLiteral("6 pixels²"));
    EXPECT_EQ(m.SegmentText(2), QStringLiteral("No value"));
}

// The segment (100,100)–(400,500) is 500 px long. At 254 DPI that is 500 / 254 = 1.9685 inch,
// which is 50.00 mm. The calibration set at run time and the stored dpi of 254 give the same text.
TEST(Measurement, RulerAtPointOneMillimetre)
{
    // A 1000 × 1000 ruler picture at 0.1 mm per pixel is 254 DPI.
    const Calibration ruler = Calibration::FromSpacing(0.1, 0.1);
    EXPECT_EQ(ruler.Dpi(), 254);
    MeasureObject m = Finished({{100, 100}, {400, 500}}, 0);
    m.SetCalibration(ruler);
    EXPECT_EQ(m.SegmentText(0), QStringLiteral("50.00 mm"));
    // Stored and read back as its resolution, it still says 50.00 mm.
    MeasureObject stored = Finished({{100, 100}, {400, 500}}, 254);
    EXPECT_EQ(stored.SegmentText(0), QStringLiteral("50.00 mm"));
    stored.unit = MeasureUnit::Inch;
    EXPECT_EQ(stored.SegmentText(0), QStringLiteral("1.97 inch"));
}

// The cases are a dpi of 0, a negative dpi and a valid dpi with zoom 0. Any one of them makes
// Calibrated false, and the same 500 px segment is then shown in pixels whatever unit is set.
TEST(Measurement, UncalibratedShowsPixels)
{
    // No resolution, a resolution of 0 and a zoom of 0 all measure in pixels.
    for (const auto& [dpi, zoom] : {std::pair{0, 1.0}, std::pair{-5, 1.0}, std::pair{150, 0.0}}) {
        MeasureObject m = Finished({{100, 100}, {400, 500}}, dpi);
        m.zoom = zoom;
        EXPECT_FALSE(m.Calibrated());
        EXPECT_EQ(m.ShownUnit(), MeasureUnit::Pixel);
        EXPECT_EQ(m.SegmentText(0), QStringLiteral("500.00 pixels"));
    }
}

// Each case checks Length, the angle at point 1 and Area, with −1 where there are too few points:
// one point has no length, and two points have no angle or area. Length adds only consecutive
// segments, with no closing one. The open square is therefore 300 px, or 76.2 mm, and the L-shape
// is 4+1+3+2+1 = 11. Zoom divides the result, so 100 px at zoom 2 is 12.7 mm. A dpi of 0 gives
// pixel values even when millimetres are asked for. The angle is signed: turning to (10,10) gives
// 90 and turning to (10,−10) gives −90.
TEST(Measurement, Table)
{
    struct Case {
        std::vector<QPoint> points;
        int dpi;
        double zoom;
        MeasureUnit unit;
        double length, angle, area;
    };
    // Millimetres per pixel at 100 DPI, 0.254, squared for the square's 10000 px² area.
    const double mm = 25.4 / 100; // at 100 DPI
    const Case cases[] = {
        {{{0, 0}}, 100, 1, MeasureUnit::Millimetre, -1, -1, -1},
        {{{0, 0}, {100, 0}}, 100, 1, MeasureUnit::Millimetre, 25.4, -1, -1},
        {{{0, 0}, {100, 0}}, 100, 2, MeasureUnit::Millimetre, 12.7, -1, -1},
        {{{0, 0}, {100, 0}}, 100, 1, MeasureUnit::Inch, 1.0, -1, -1},
        {{{0, 0}, {10, 0}, {10, 10}}, 0, 1, MeasureUnit::Millimetre, 20, 90, 50},
        {{{0, 0}, {10, 0}, {20, 0}}, 0, 1, MeasureUnit::Pixel, 20, 180, 0}, // straight on
        {{{0, 0}, {10, 0}, {0, 0}}, 0, 1, MeasureUnit::Pixel, 20, 0, 0},     // and back
        {{{0, 0}, {10, 0}, {10, -10}}, 0, 1, MeasureUnit::Pixel, 20, -90, 50},
        // A square and a concave L: the shoelace gives the exact area.
        {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 100, 1, MeasureUnit::Millimetre, 300 * mm, 90, 10000 * mm * mm},
        {{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}, 0, 1, MeasureUnit::Pixel, 11, 90, 6},
        // A self-crossing bow tie.
        {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 0, 1, MeasureUnit::Pixel, 2 + 4 * std::sqrt(2.0), -45, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points.size() << " points, dpi " << c.dpi);
        MeasureObject m = Finished(c.points, c.dpi, c.unit);
        m.zoom = c.zoom;
        EXPECT_NEAR(m.Length(), c.length, 1e-9);
        EXPECT_NEAR(m.Angle(1), c.angle, 1e-9);
        EXPECT_NEAR(m.Area(), c.area, 1e-9);
    }
}

// Halving the picture halves every pixel distance. The calibration, rescaled by the same factor,
// halves the DPI from 254 to 127, so Length stays the same. A default Calibration stays invalid
// when it is rescaled.
TEST(Measurement, ResizeRescalesTheCalibration)
{
    MeasureObject m = Finished({{100, 100}, {400, 500}}, 254);
    const double before = m.Length();
    m.SetCalibration(m.CurrentCalibration().Rescaled(0.5, 0.5));
    m.Rescale(0.5, 0.5);
    EXPECT_NEAR(m.Length(), before, 1e-9);
    EXPECT_EQ(m.CurrentCalibration().Dpi(), 127);
    EXPECT_FALSE(Calibration().Rescaled(0.5, 0.5).Valid());
}

// The effective resolution is e = pixels × 25.4 / trueMm. In these cases, above 50 the dpi is e
// rounded down to a multiple of 50, and zoom is e / dpi rounded to two decimals. For example, 150
// × 10 / 8.7 = 172.4 gives a dpi of 150 and a zoom of 1.149, shown as 1.15. Likewise 299.9 gives
// 250 and 1.1996, which becomes 1.2.
TEST(Measurement, RecalibrationByKnownLength)
{
    struct Case {
        double pixels, trueMm;
        int dpi;
        double zoom;
    };
    const Case cases[] = {
        // Measured 10 mm at 150 DPI, zoom 1, over something 8.7 mm long.
        {10 * 150 / 25.4, 8.7, 150, 1.15},
        // e = 42.7: below 50 the whole number is kept.
        {42.7 * 7.5 / 25.4, 7.5, 42, 1.02},
        {100, 25.4, 100, 1.0},
        {299.9, 25.4, 250, 1.2},
    };
    for (const Case& c : cases) {
        const auto r = RecalibrateByKnownLength(c.pixels, c.trueMm);
        ASSERT_TRUE(r) << c.pixels;
        EXPECT_EQ(r->dpi, c.dpi) << c.pixels;
        EXPECT_DOUBLE_EQ(r->zoom, c.zoom) << c.pixels;
    }
    // Half a pixel over 25.4 mm gives e = 0.5, which leaves no whole dpi. A true length of zero or
    // a negative pixel count is refused as well.
    EXPECT_FALSE(RecalibrateByKnownLength(0.5, 25.4)); // g would be 0
    EXPECT_FALSE(RecalibrateByKnownLength(100, 0));
    EXPECT_FALSE(RecalibrateByKnownLength(-3, 8.7));
}

// Each left press and release adds the point (10i, 7i²). Because y grows with the square of i,
// from three points on the points never lie on one line, and an angle or area is never degenerate.
// The right-button release only ends adding; it adds no point. The count then chooses what is
// shown: 2 points show the length, 3 the angle and 5 the area.
TEST(Measurement, FinishingChoosesWhatIsShown)
{
    struct Case {
        int points;
        ShowMeasurements show;
    };
    for (const Case c : {Case{2, ShowMeasurements::Length}, Case{3, ShowMeasurements::Angle},
                         Case{5, ShowMeasurements::Area}}) {
        MeasureObject m;
        const ViewTransform view;
        for (int i = 0; i < c.points; ++i) {
            m.Mouse({ObjectMouse::Press, QPointF(10 * i, 7 * i * i), Qt::LeftButton, Qt::LeftButton, {}}, view);
            m.Mouse({ObjectMouse::Release, QPointF(10 * i, 7 * i * i), Qt::LeftButton, {}, {}}, view);
        }
        EXPECT_TRUE(m.adding);
        m.Mouse({ObjectMouse::Release, QPointF(3, 3), Qt::RightButton, {}, {}}, view);
        EXPECT_FALSE(m.adding);
        EXPECT_EQ(m.maxSampleCount, c.points);
        EXPECT_EQ(m.show, c.show);
        EXPECT_EQ(int(m.points.size()), c.points);
    }
}

// SegmentHit reports whether p lies within t pixels of the segment a–b. On a vertical segment, y
// must lie strictly between the ends, so the end (10,10) misses. On a horizontal segment, the box
// is grown by t at the ends, so −5 hits and −6 misses. Diagonals are judged by their true
// distance: (50,57) is 7 / √2 = 4.95 from y = x and hits, while (50,58) is 5.66 away and misses.
// With t = 0, only points exactly on the line hit.
TEST(Geometry, SegmentHitTable)
{
    struct Case {
        QPoint a, b, p;
        int t;
        bool hit;
    };
    const Case cases[] = {
        {{10, 10}, {10, 50}, {10, 30}, 5, true},
        {{10, 10}, {10, 50}, {15, 30}, 5, true},
        {{10, 10}, {10, 50}, {16, 30}, 5, false},
        {{10, 10}, {10, 50}, {10, 10}, 5, false}, // vertical: strictly between the ends
        {{10, 10}, {10, 50}, {10, 51}, 5, false},
        {{0, 0}, {100, 0}, {50, 5}, 5, true},
        {{0, 0}, {100, 0}, {50, 6}, 5, false},
        {{0, 0}, {100, 0}, {-5, 0}, 5, true},   // within the grown box
        {{0, 0}, {100, 0}, {-6, 0}, 5, false},
        // Diagonals are picked by their distance, 5 / sqrt(2) ≈ 3.5 px on each axis.
        {{0, 0}, {100, 100}, {50, 50}, 5, true},
        {{0, 0}, {100, 100}, {50, 57}, 5, true},
        {{0, 0}, {100, 100}, {50, 58}, 5, false},
        {{0, 100}, {100, 0}, {50, 50}, 5, true}, // falling slope
        {{0, 100}, {100, 0}, {50, 43}, 5, true},
        {{0, 100}, {100, 0}, {50, 42}, 5, false},
        {{0, 0}, {10, 100}, {55, 50}, 5, false}, // steep: the box already excludes it
        {{0, 0}, {10, 100}, {9, 50}, 5, true},
        {{0, 0}, {100, 10}, {50, 5}, 0, true},
        {{0, 0}, {100, 10}, {50, 7}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentHit(c.a, c.b, c.p, c.t), c.hit)
            << c.a.x() << "," << c.a.y() << "-" << c.b.x() << "," << c.b.y() << " at " << c.p.x() << "," << c.p.y();
}

// With positive degrees, +x turns toward +y, so (10,0) turned by 90 becomes (0,10), and a full 360
// brings a point back to where it started. The result is rounded to whole pixels: (110,100) turned
// by 45 about (100,100) is 100 + 10 × 0.7071, which becomes (107,107). A point at the centre stays
// where it is.
TEST(Geometry, RotationTable)
{
    struct Case {
        QPoint p, centre;
        double degrees;
        QPoint expected;
    };
    const Case cases[] = {
        {{10, 0}, {0, 0}, 90, {0, 10}},
        {{10, 0}, {0, 0}, 180, {-10, 0}},
        {{10, 0}, {0, 0}, -90, {0, -10}},
        {{0, 10}, {0, 0}, 90, {-10, 0}},   // dx = 0 counts as 0.1
        {{-10, 0}, {0, 0}, 90, {0, -10}},
        {{0, -10}, {0, 0}, 90, {10, 0}},
        {{15, 25}, {5, 5}, 360, {15, 25}},
        {{5, 5}, {5, 5}, 45, {5, 5}},
        {{110, 100}, {100, 100}, 45, {107, 107}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RotatePoint(c.p, c.centre, c.degrees), c.expected) << c.p.x() << "," << c.p.y() << " by " << c.degrees;
    // A whole object turns about an image point.
    LineObject line;
    line.points = {{10, 0}, {20, 0}};
    // Rotate turns every point of the object about the same image point, so both ends move.
    line.Rotate({0, 0}, 90);
    EXPECT_EQ(line.points, (std::vector<QPoint>{{0, 10}, {0, 20}}));
}

// Point 0 lands at ((0 + 10.5) × 2, (0 + 5.5) × 2) = (21,11), and point 1 at (221,11). (29,19) is
// 8 away on each axis and hits, while (30,20) is 9 away and misses. pickedIndex is the point's
// index, −1 for the segment and −2 for a miss. At (21,11) the segment is also under the cursor,
// yet index 0 is picked, so points win over the segment.
TEST(Geometry, PointPickingTable)
{
    // A finished line (0,0)–(100,0) at zoom 2 with the picture's origin at
    // (−10, −5): pixel centres land at ((x + 10.5) × 2, (y + 5.5) × 2).
    LineObject line;
    line.points = {{0, 0}, {100, 0}};
    line.adding = false;
    ViewTransform view;
    view.scaleX = view.scaleY = 2;
    view.originX = -10;
    view.originY = -5;
    struct Case {
        QPointF at;
        bool hit;
        int picked;
    };
    const Case cases[] = {
        {{21, 11}, true, 0},          // on the first point
        {{29, 19}, true, 0},          // within handle + tolerance (8)
        {{30, 20}, false, -2},
        {{221, 11}, true, 1},
        {{120, 11}, true, -1},        // on the segment
        {{120, 16}, true, -1},        // within line width + 4
        {{120, 17}, false, -2},
        {{500, 11}, false, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line.HitTest(c.at, view), c.hit) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(line.pickedIndex, c.picked) << c.at.x() << "," << c.at.y();
    }
    // A line keeps at least two points.
    line.pickedIndex = 0;
    EXPECT_FALSE(line.DeleteSelected());
    line.points.push_back({50, 50});
    line.pickedIndex = 2;
    EXPECT_TRUE(line.DeleteSelected());
    EXPECT_EQ(line.points.size(), 2u);
}

// The scale is 1030 / 4000 = 0.2575, and PixelCentre places each pixel at (x + 0.5) × scale. The
// zoomed port starts at (100,200) and is scaled by 930 / 300 = 3.1. PixelAt inverts PixelCentre
// for every pixel in the port, up to its far corner (399,399).
TEST(Geometry, ViewFromThePortMapsPixelsBothWays)
{
    // 4000 px shown in 1030 px: the display's port and target.
    const ViewTransform view = ViewTransform::FromPort(QRect(0, 0, 4000, 3000), QRect(0, 0, 1030, 773));
    EXPECT_DOUBLE_EQ(view.scaleX, 0.2575);
    for (const QPoint p : {QPoint(0, 0), QPoint(1234, 2345), QPoint(3999, 2999)}) {
        const QPointF s = view.PixelCentre(p);
        EXPECT_NEAR(s.x(), (p.x() + 0.5) * 0.2575, 1e-9);
    }
    const ViewTransform zoomed = ViewTransform::FromPort(QRect(100, 200, 300, 200), QRect(0, 0, 930, 620));
    for (const QPoint p : {QPoint(100, 200), QPoint(250, 333), QPoint(399, 399)})
        EXPECT_EQ(zoomed.PixelAt(zoomed.PixelCentre(p)), p);
}

} // namespace
} // namespace editor::annotations
