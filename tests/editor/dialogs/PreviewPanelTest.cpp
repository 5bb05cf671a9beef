/*
 * Exercises the preview panel's zoom table, its fit-to-control zoom, dragging and pixel
 * enlargement. Zoom steps come from kZoomTable, in percent, and each button click emits
 * OrgPosChanged. MaxiMizePicture chooses an index from the source size and ControlSize. The
 * position, set by dragging or SetPosition, selects which source pixels Excerpt returns, and it is
 * kept inside the source.
 */
#include "../display/CodedImage.h"

#include "editor/dialogs/PreviewPanel.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace editor;
using namespace editortest;

namespace {

// A side at a table entry in percent, rounded to whole pixels: 1000 at 20 % gives 200.
int Scaled(int side, int zoomIndex)
{
    return int(std::lround(side * TPreviewPanel::kZoomTable[zoomIndex] / 100.0));
}

struct FitCase {
    int width, height;
};

class PreviewFit : public ::testing::TestWithParam<FitCase> {};

} // namespace

TEST(PreviewPanel, ZoomButtonsStopAtTheEndsOfTheTable)
{
    TPreviewPanel panel;
    panel.resize(200, 300);
    panel.SetSourceBitmap(CodedImage(300, 200));
    QSignalSpy changed(&panel, &TPreviewPanel::OrgPosChanged);
    // Thirty clicks each way run into both ends of the table, where the index holds at 3500 and at
    // 2.
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(panel.PlusButton(), Qt::LeftButton);
    EXPECT_EQ(TPreviewPanel::kZoomTable[panel.ZoomIndex()], 3500);
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(panel.MinusButton(), Qt::LeftButton);
    EXPECT_EQ(TPreviewPanel::kZoomTable[panel.ZoomIndex()], 2);
    // Sixty signals for sixty clicks: every click reports once.
    EXPECT_EQ(changed.count(), 60);
}

// The whole source fits at the chosen zoom and would not at the next one;
// the table's 20 % for 1000 x 500 in a 180 x 140 control would be 200 wide.
TEST_P(PreviewFit, MaximizeTakesTheLargestZoomThatFits)
{
    TPreviewPanel panel;
    // This size makes the image control 176 x 140, which the next assertion pins down.
    panel.resize(190, 2 * 140 + 15 + 4 * 5 + 4 * 2);
    const QSize control = panel.ControlSize();
    ASSERT_EQ(control, QSize(176, 140));
    const FitCase c = GetParam();
    panel.SetSourceBitmap(CodedImage(c.width, c.height));
    panel.MaxiMizePicture();
    const int z = panel.ZoomIndex();
    EXPECT_LE(Scaled(c.width, z), control.width());
    EXPECT_LE(Scaled(c.height, z), control.height());
    // The last table entry has no next zoom to compare with.
    if (z + 1 < int(TPreviewPanel::kZoomTable.size())) {
        EXPECT_TRUE(Scaled(c.width, z + 1) > control.width() || Scaled(c.height, z + 1) > control.height());
    }
    // Shown whole: the excerpt is the scaled source.
    EXPECT_EQ(panel.Excerpt().size(), QSize(Scaled(c.width, z), Scaled(c.height, z)));
}

// The cases include an exact fit, a very wide strip, a very thin strip and a source tiny enough to
// need an enlarging zoom.
INSTANTIATE_TEST_SUITE_P(Sizes, PreviewFit,
                         ::testing::Values(FitCase{1000, 500}, FitCase{176, 140}, FitCase{176, 10}, FitCase{20, 20},
                                           FitCase{8000, 100}, FitCase{3, 2}));

TEST(PreviewPanel, DragScrollsWithinTheSourceAndReportsOnceOnRelease)
{
    TPreviewPanel panel;
    panel.resize(190, 333);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage source = CodedImage(400, 300);
    panel.SetSourceBitmap(source);
    // Index 11 is 100 %, so one screen pixel is one source pixel.
    panel.SetZoomIndex(11); // 100 %
    QSignalSpy changed(&panel, &TPreviewPanel::OrgPosChanged);
    QWidget* excerpt = reinterpret_cast<QWidget*>(panel.OriginalImage());
    QTest::mousePress(excerpt, Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseMove(excerpt, QPoint(40, 50));
    QTest::mouseMove(excerpt, QPoint(30, 45));
    // Moves alone emit nothing; the single report comes on release.
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseRelease(excerpt, Qt::LeftButton, {}, QPoint(30, 45));
    EXPECT_EQ(changed.count(), 1);
    // The pointer moved by (-30, -15) from the press, and the position moved the opposite way to
    // (30, 15), so the excerpt's (5, 7) is source (35, 22).
    EXPECT_EQ(panel.Position(), QPoint(30, 15));
    EXPECT_EQ(panel.Excerpt().pixel(0, 0), source.pixel(30, 15));
    EXPECT_EQ(panel.Excerpt().pixel(5, 7), source.pixel(35, 22));

    // Far past the edge: the excerpt stops at the source's last pixels.
    QTest::mousePress(excerpt, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(excerpt, QPoint(-900, -900));
    QTest::mouseRelease(excerpt, Qt::LeftButton, {}, QPoint(-900, -900));
    const QSize control = panel.ControlSize();
    // The position is clamped so that the excerpt ends at the source's last column and row.
    EXPECT_EQ(panel.Position(), QPoint(400 - control.width(), 300 - control.height()));
    EXPECT_EQ(panel.Excerpt().pixel(control.width() - 1, control.height() - 1), source.pixel(399, 299));

    // A click without a move changes nothing and reports nothing.
    const int before = changed.count();
    QTest::mouseClick(excerpt, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(changed.count(), before);
}

TEST(PreviewPanel, EnlargedExcerptRepeatsSourcePixels)
{
    TPreviewPanel panel;
    panel.resize(190, 333);
    const QImage source = CodedImage(100, 100);
    panel.SetSourceBitmap(source);
    // Index 13 is 300 %: position (30, 60) in enlarged pixels is source (10, 20), and each source
    // pixel fills a 3 x 3 block, so excerpt x 0..2 all show source column 10.
    panel.SetZoomIndex(13); // 300 %
    panel.SetPosition(QPoint(30, 60));
    const QImage e = panel.Excerpt();
    EXPECT_EQ(e.pixel(0, 0), source.pixel(10, 20));
    EXPECT_EQ(e.pixel(2, 2), source.pixel(10, 20));
    EXPECT_EQ(e.pixel(3, 0), source.pixel(11, 20));
    EXPECT_EQ(e.pixel(0, 3), source.pixel(10, 21));
}
