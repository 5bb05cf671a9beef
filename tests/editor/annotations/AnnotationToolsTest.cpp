// The drawing tools on the real editor: measurements made with the mouse at
// different zooms, and drawn objects staying on their picture points after a
// zoom or a pan.

#include "editor/annotations/AnnotationTools.h"
#include "editor/annotations/ObjectInputBox.h"
#include "editor/display/MagnifierImage.h"
#include "editor/window/EditorExport.h"
#include "images/PictureFileImageData.h"
#include "tests/editor/display/CodedImage.h"
#include "tests/editor/window/EditorTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QPainter>
#include <QToolButton>
#include <QTest>

#include <cmath>

using namespace editor;
using namespace editor::annotations;
using namespace editortest;

namespace {

// Fixture that opens a real editor window on a generated coded picture and hands each test the
// editor's own annotation tools and display; gtest builds a new fixture per test, so every test
// starts from a fresh editor and an empty layer.
class AnnotationToolsTest : public EditorEnvironment {
protected:
    void SetUp() override
    {
        EditorEnvironment::SetUp();
        // A 2000 × 1500 coded picture is written to the test folder and then loaded back from that
        // file, so the editor reads it the way it reads any stored picture; if saving fails the
        // test stops here.
        ASSERT_TRUE(CodedImage(2000, 1500).save(path("7_1.png")));
        image = images::MakeJournalPictureImage(path("7_1.png"), 1);
        form = std::make_unique<TBildEditorForm3>();
        form->SetImage(image.get());
        form->resize(1400, 1000);
        form->show();
        // Waiting until the window is exposed lets later grabs and synthetic mouse clicks land on
        // a laid-out, painted display; processEvents then flushes any layout or paint work still
        // queued.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::processEvents();
        // The tools are found among the form's children rather than built by the test, so the
        // tests drive the instance the editor itself wires up; without one every test stops here.
        tools = form->findChild<AnnotationTools*>();
        ASSERT_TRUE(tools);
        display = form->Display();
    }
    void View(double zoom, QPoint centre)
    {
        // Sets the zoom, centres the viewport on the given picture pixel, then lets queued events
        // run so the next grab or click sees the new view.
        display->SetFactor(zoom);
        form->SetPortCenter(centre);
        QApplication::processEvents();
    }
    // Converting to RGB32 makes each pixel directly comparable with qRgb values and with
    // DecodeRgb, whatever format the grab came in.
    QImage Grab() { return display->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The screen pixel holding a picture pixel's centre.
    QPoint ScreenOf(QPoint pixel)
    {
        // PixelCentre gives a fractional screen position; flooring picks the screen pixel that
        // contains it, e.g. a centre at (412.5, 300.5) becomes pixel (412, 300).
        const QPointF s = tools->CurrentView().PixelCentre(pixel);
        return QPoint(int(std::floor(s.x())), int(std::floor(s.y())));
    }
    // Draws a measurement as a user would and returns it, or null when the newest object in the
    // layer is not a measurement.
    MeasureObject* Measure(QPoint a, QPoint b)
    {
        // The tool button is clicked first so the two left clicks become the measurement's end
        // points; the right click at b then ends point entry.
        QTest::mouseClick(tools->ToolButton(Tool::Measure), Qt::LeftButton);
        QTest::mouseClick(display, Qt::LeftButton, {}, a);
        QTest::mouseClick(display, Qt::LeftButton, {}, b);
        QTest::mouseClick(display, Qt::RightButton, {}, b);
        return dynamic_cast<MeasureObject*>(tools->Layer().Objects().back().get());
    }
    // The centre of the screen pixels that show picture pixel p.
    static QPointF WhereShown(const QImage& grab, QPoint p)
    {
        double sx = 0, sy = 0;
        int n = 0;
        // Scans the whole grab: when zoomed in one picture pixel covers a block of screen pixels,
        // and averaging their centres gives the middle of that block.
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x)
                if (DecodeRgb(grab.pixel(x, y)) == p && qBlue(grab.pixel(x, y)) < 255) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
        // (-1, -1) means p is shown nowhere; callers detect it by a negative x.
        return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
    }

    std::unique_ptr<images::PictureFileImageData> image;
    std::unique_ptr<TBildEditorForm3> form;
    AnnotationTools* tools = nullptr;
    TMagnifierImage* display = nullptr;
};

TEST_F(AnnotationToolsTest, LengthDoesNotDependOnTheZoomItWasDrawnAt)
{
    // 254 DPI with factor 1 gives 25.4 / 254 = 0.1 mm per picture pixel.
    tools->SetCalibrationFields(254, 1.0);
    // At zoom 0.2575 one screen pixel spans about 1 / 0.2575 ≈ 3.9 picture pixels, so the stored
    // point must come from the pixel actually shown under the click.
    View(0.2575, QPoint(1000, 750));
    // The grab is taken before measuring so the coded colours under a and b are not yet covered by
    // the new measurement.
    const QImage shown = Grab();
    const QPoint a(400, 300), b(520, 380);
    MeasureObject* first = Measure(a, b);
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->adding);
    ASSERT_EQ(first->points.size(), 2u);
    // The stored points are the picture pixels drawn under the clicks.
    EXPECT_LE((first->points[0] - DecodeRgb(shown.pixel(a))).manhattanLength(), 1);
    EXPECT_LE((first->points[1] - DecodeRgb(shown.pixel(b))).manhattanLength(), 1);
    const std::vector<QPoint> stored = first->points;
    const double length = first->Length();
    EXPECT_GT(length, 40.0); // mm: some 470 pixels at 0.1 mm

    const QPoint middle = (stored[0] + stored[1]) / 2;
    // The same picture pixels are measured again at zoom 1 and 3.1, centred on the measurement's
    // midpoint so both ends stay on screen; points, length and label must all come out identical.
    for (const double zoom : {1.0, 3.1}) {
        SCOPED_TRACE(zoom);
        View(zoom, middle);
        // ScreenOf turns the stored picture pixels back into the screen pixels that show them at
        // the new zoom.
        MeasureObject* again = Measure(ScreenOf(stored[0]), ScreenOf(stored[1]));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->points, stored);
        EXPECT_DOUBLE_EQ(again->Length(), length);
        EXPECT_EQ(again->SegmentText(0), first->SegmentText(0));
    }
    // One list entry per Measure call: the first one plus one for each of the two zooms.
    EXPECT_EQ(tools->ObjectList()->count(), 3);
}

TEST_F(AnnotationToolsTest, UncalibratedPictureMeasuresInPixels)
{
    View(1.0, QPoint(500, 500));
    // The ends differ by (300, 400), so the length is sqrt(300² + 400²) = 500 picture pixels.
    MeasureObject* m = Measure(ScreenOf({400, 400}), ScreenOf({700, 800}));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->Calibrated());
    EXPECT_EQ(m->SegmentText(0), QStringLiteral("500.00 pixels"));
    // Without calibration a note is shown; setting 0.1 mm per pixel clears it and relabels the
    // existing measurement at once, 500 × 0.1 = 50.00 mm.
    EXPECT_FALSE(tools->CalibrationNote()->text().isEmpty());
    tools->SetCalibrationFields(254, 1.0);
    EXPECT_TRUE(tools->CalibrationNote()->text().isEmpty());
    EXPECT_EQ(m->SegmentText(0), QStringLiteral("50.00 mm"));
}

TEST_F(AnnotationToolsTest, LineEndsStayOnTheirPicturePointsAfterZoomAndPan)
{
    // The line goes straight into the layer instead of being drawn, so its points are exact
    // picture pixels: a horizontal leg to (900, 500), then a vertical leg down to y = 620.
    auto line = std::make_unique<LineObject>();
    line->points = {{700, 500}, {900, 500}, {900, 620}};
    line->adding = false;
    line->foreground = 0x0000FF00; // pure green: no coded picture pixel here is
    line->SetLineWidth(1);
    // No point markers, so only the 1-pixel stroke is green and the end searches below find the
    // line's own ends.
    line->pointIndicator = TipStyle::None;
    tools->Layer().Add(std::move(line));

    // Compares, in the current view, where the picture shows the three points with where the line
    // is painted, allowing one screen pixel either way.
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        // Hiding the tools gives a grab of the bare picture, whose coded colours locate the points
        // even where the line would cover them; the second grab, with the tools shown again, holds
        // the line.
        tools->SetVisible(false);
        QApplication::processEvents();
        const QImage bare = Grab();
        tools->SetVisible(true);
        QApplication::processEvents();
        const QImage drawn = Grab();
        const QPointF p0 = WhereShown(bare, {700, 500}), p1 = WhereShown(bare, {900, 500}),
                      p2 = WhereShown(bare, {900, 620});
        // A negative x means WhereShown found no pixel, i.e. the point is off screen, and the end
        // checks below would have nothing to compare with.
        ASSERT_GE(p0.x(), 0);
        ASSERT_GE(p2.x(), 0);
        const QRgb green = qRgb(0, 255, 0);
        // The line's row: the one of the three around the points' centre
        // with the most line pixels (a centre on a pixel edge may go either way).
        int row = int(p0.y()), most = -1;
        for (int y = int(p0.y()) - 1; y <= int(p0.y()) + 1; ++y) {
            int n = 0;
            for (int x = 0; x < drawn.width(); ++x)
                n += drawn.pixel(x, y) == green;
            if (n > most) {
                most = n;
                row = y;
            }
        }
        // The leftmost and rightmost green pixels on that row are the ends of the horizontal leg;
        // their centres are compared with the shown centres of (700, 500) and (900, 500).
        int left = drawn.width(), right = -1;
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, row) == green) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        EXPECT_LE(std::abs(left + 0.5 - p0.x()), 1.0);
        EXPECT_LE(std::abs(right + 0.5 - p1.x()), 1.0);
        // The vertical leg is searched in the three columns around the shown x of (900, 500),
        // starting two rows below the line's row so the horizontal leg is skipped; the lowest
        // green pixel is the end at (900, 620).
        int bottom = -1;
        for (int x = int(p1.x()) - 1; x <= int(p1.x()) + 1; ++x)
            for (int y = row + 2; y < drawn.height(); ++y)
                if (drawn.pixel(x, y) == green)
                    bottom = std::max(bottom, y);
        EXPECT_LE(std::abs(bottom + 0.5 - p2.y()), 1.0);
    };
    View(3.1, QPoint(800, 560));
    check("zoom 3.1");
    View(1.0, QPoint(800, 560));
    check("zoom 1");
    // A press beside the line is the editor's: it pans.
    View(3.1, QPoint(800, 560));
    const QPoint centre = form->GetPortCenter();
    // The drag starts near the display's corner, away from the line, so no object takes the press
    // and it reaches the editor.
    const QPoint from(40, 40);
    QTest::mousePress(display, Qt::LeftButton, {}, from);
    QTest::mouseMove(display, from + QPoint(90, 35));
    QTest::mouseRelease(display, Qt::LeftButton, {}, from + QPoint(90, 35));
    // The port centre must have moved, otherwise the check after the pan would only repeat the
    // zoom 3.1 one.
    ASSERT_NE(form->GetPortCenter(), centre);
    check("after a pan");
}

TEST_F(AnnotationToolsTest, ObjectsAreMovedByTheMouseAndBurntIntoCopies)
{
    auto line = std::make_unique<LineObject>();
    line->points = {{100, 100}, {300, 100}};
    line->adding = false;
    line->foreground = 0x0000FF00;
    line->SetLineWidth(3);
    // Add returns the object it now holds; the layer owns it and the test keeps only a raw
    // pointer.
    LineObject* added = static_cast<LineObject*>(tools->Layer().Add(std::move(line)));
    View(1.0, QPoint(200, 200));
    // Dragging the segment moves the whole line by the mouse's picture distance.
    const QPoint on = ScreenOf({200, 100});
    QTest::mousePress(display, Qt::LeftButton, {}, on);
    // At zoom 1 a screen move of (10, 20) is a picture move of (10, 20): (100, 100) → (110, 120)
    // and (300, 100) → (310, 120).
    QTest::mouseMove(display, on + QPoint(10, 20));
    QTest::mouseRelease(display, Qt::LeftButton, {}, on + QPoint(10, 20));
    EXPECT_EQ(added->points, (std::vector<QPoint>{{110, 120}, {310, 120}}));
    EXPECT_EQ(form->GetPortCenter(), QPoint(200, 200)); // the editor did not pan

    // Painted onto a copy at 100 %, and onto a crop at its own corner.
    QImage copy(400, 300, QImage::Format_RGB32);
    copy.fill(Qt::white);
    {
        QPainter painter(&copy);
        // Scale 1 and no offset paint the objects in picture coordinates, so the moved line at y =
        // 120 covers pixel (200, 120).
        tools->PaintOnOtherCanvas(painter, 1.0, QPoint());
    }
    EXPECT_EQ(copy.pixel(200, 120), qRgb(0, 255, 0));
    QImage crop(200, 100, QImage::Format_RGB32);
    crop.fill(Qt::white);
    {
        QPainter painter(&crop);
        // The offset (-100, -100) shifts the objects so picture pixel (200, 120) lands on (100,
        // 20) of the 200 × 100 crop.
        tools->PaintOnOtherCanvas(painter, 1.0, QPoint(-100, -100));
    }
    EXPECT_EQ(crop.pixel(100, 20), qRgb(0, 255, 0));

    // Resizing the picture to half keeps measured millimetres; a new picture drops everything.
    tools->SetCalibrationFields(254, 1.0);
    // Halving the picture halves every point, (110, 120) → (55, 60) and (310, 120) → (155, 60),
    // and halves the DPI from 254 to 127, so each measured distance keeps its millimetres.
    tools->PictureRescaled(0.5, 0.5);
    EXPECT_EQ(added->points, (std::vector<QPoint>{{55, 60}, {155, 60}}));
    EXPECT_EQ(tools->FieldCalibration().Dpi(), 127);
    // Clear drops both the objects and the calibration.
    tools->Clear();
    EXPECT_FALSE(tools->HasAnnotations());
    EXPECT_FALSE(tools->FieldCalibration().Valid());
}

TEST_F(AnnotationToolsTest, ExportBurnsObjectsInOnlyWhenTheUserSaysSo)
{
    auto line = std::make_unique<LineObject>();
    line->points = {{100, 100}, {300, 100}};
    line->adding = false;
    line->foreground = 0x0000FF00;
    tools->Layer().Add(std::move(line));
    // Prompts supplies the file name and filter that ExportAs would otherwise ask the user for; it
    // is detached at the end so the form keeps no pointer to this local object.
    Prompts prompts;
    form->SetPrompts(&prompts);
    prompts.filter = ExportFilters().at(3);
    // Answer 0 to the burn-in question paints the line into the exported file and answer 1 leaves
    // the picture alone; each answer writes its own file.
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        dialogs.answer = answer;
        prompts.fileName = path(QStringLiteral("export%1.png").arg(answer));
        form->ExportAs();
        const QImage back(prompts.fileName);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.pixel(200, 100) == qRgb(0, 255, 0), answer == 0);
        // A pixel away from the line keeps its coded colour either way, so the export holds the
        // picture's pixels at their own coordinates.
        EXPECT_EQ(back.pixel(200, 300), CodeOf(200, 300));
    }
    EXPECT_TRUE(dialogs.showed(QStringLiteral("Spara ritobjekten på bilden?")));
    form->SetPrompts(nullptr);
}

TEST_F(AnnotationToolsTest, PasteDropsObjectsAndCalibration)
{
    tools->SetCalibrationFields(254, 1.0);
    tools->Layer().Add(std::make_unique<LineObject>());
    // A 50 × 40 coded picture on the clipboard; pasting it replaces the picture being edited.
    QGuiApplication::clipboard()->setImage(CodedImage(50, 40));
    form->PasteFromClipboard();
    // After the paste nothing of the earlier picture's annotation state is left: objects,
    // calibration and list entries are all gone.
    EXPECT_FALSE(tools->HasAnnotations());
    EXPECT_FALSE(tools->FieldCalibration().Valid());
    EXPECT_EQ(tools->ObjectList()->count(), 0);
}

TEST_F(AnnotationToolsTest, StoredObjectsAreListedAndDamageIsTold)
{
    // Three lines with different captions and first points, so each saved record differs.
    auto objects = std::vector<std::unique_ptr<AnnotationObject>>();
    for (int i = 0; i < 3; ++i) {
        auto line = std::make_unique<LineObject>();
        line->caption = QStringLiteral("linje %1").arg(i);
        line->points = {{i, i}, {100, 100}};
        objects.push_back(std::move(line));
    }
    std::vector<const AnnotationObject*> pointers;
    for (const auto& o : objects)
        pointers.push_back(o.get());
    // BuildTrailer's result is dereferenced, so the test relies on it producing a trailer for
    // these three objects.
    const QByteArray whole = *BuildTrailer(pointers);
    // An intact trailer loads all three objects and shows no message.
    tools->LoadStoredAnnotations(whole);
    EXPECT_EQ(tools->ObjectList()->count(), 3);
    EXPECT_TRUE(dialogs.shown.empty());

    // The third record cut short: two are kept, and the user is told.
    tools->Clear();
    // The records are rebuilt the same way, each object's type byte followed by its saved
    // properties, then the last three bytes are cut so only the third record is incomplete.
    QByteArray records;
    for (const auto& o : objects)
        records += char(o->Type()) + o->SaveProps();
    records.chop(3);
    // The first 33 and last 17 bytes of the good trailer are kept around the compressed, shortened
    // records.
    QByteArray damaged = whole.left(33) + Compress(records) + whole.right(17);
    // ShowStored reports false for a partial read but still lists the records it could read.
    EXPECT_FALSE(tools->ShowStored(ReadTrailer(damaged)));
    EXPECT_EQ(tools->ObjectList()->count(), 2);
    EXPECT_TRUE(dialogs.showed(QStringLiteral("2 av 3 ritobjekt kunde läsas")));
}

TEST_F(AnnotationToolsTest, JournalRowsAreShownInTheirOrder)
{
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("toolsjournal"));
    db.setDatabaseName(path("journal.db"));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE PATBILDERDRAWLAYER (PATIENTNR INTEGER, BILDLOPNR INTEGER, LOPNR "
                                      "INTEGER, NAMN VARCHAR(100), CLASSTYPENAME VARCHAR(64), KOMPONENTDATA BLOB)")));
    // Rows go in with LOPNR 2, 0, 1, so a list in 0, 1, 2 order can only come from LOPNR and not
    // from insertion.
    for (const int lopnr : {2, 0, 1}) {
        MeasureObject m;
        m.caption = QStringLiteral("Mätning %1").arg(lopnr);
        // The second point differs per row; LOPNR 0 spans (300, 400), which is 500 pixels, and at
        // 254 DPI that is 50.00 mm.
        m.points = {{0, 0}, {300 + lopnr, 400}};
        m.dpi = 254;
        const DrawLayerRow row = MakeRow(m, lopnr, m.caption);
        q.prepare(QStringLiteral("INSERT INTO PATBILDERDRAWLAYER VALUES (7, 3, :lopnr, :namn, :klass, :data)"));
        q.bindValue(QStringLiteral(":lopnr"), row.lopnr);
        q.bindValue(QStringLiteral(":namn"), row.namn);
        q.bindValue(QStringLiteral(":klass"), row.classTypeName);
        q.bindValue(QStringLiteral(":data"), row.komponentData);
        ASSERT_TRUE(q.exec());
    }
    // Only rows with PATIENTNR 7 and BILDLOPNR 3 are asked for, the values every inserted row
    // carries.
    EXPECT_TRUE(tools->ShowJournalAnnotations(db, 7, 3));
    ASSERT_EQ(tools->ObjectList()->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tools->ObjectList()->item(i)->text(), QStringLiteral("Mätning %1").arg(i));
    auto* first = dynamic_cast<MeasureObject*>(tools->Layer().Objects().front().get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->SegmentText(0), QStringLiteral("50.00 mm"));
    // The query and the database handle are released before removeDatabase, since Qt warns when a
    // connection is removed while still in use.
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("toolsjournal"));
}

TEST_F(AnnotationToolsTest, MeasurementMenuRecalibratesThePicture)
{
    auto made = std::make_unique<MeasureObject>();
    made->points = {{100, 100}, {160, 180}}; // 100 pixels
    made->adding = false;
    auto* measure = static_cast<MeasureObject*>(tools->Layer().Add(std::move(made)));
    // MeasureMenu builds the context menu for this measurement; the lambda finds an action by its
    // text at the top level or one submenu deep and gives null if none matches.
    const auto menu = tools->MeasureMenu(measure);
    const auto action = [&](const QString& text) -> QAction* {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu())
                for (QAction* b : a->menu()->actions())
                    if (b->text() == text)
                        return b;
        }
        return nullptr;
    };
    ASSERT_TRUE(action(QStringLiteral("ÖK incisiv")));
    action(QStringLiteral("ÖK incisiv"))->trigger(); // 8.7 mm: e = 291.95 as 250 DPI × zoom 1.17
    // 25.4 / mmPerPixelX gives back the effective resolution, here 250 × 1.17 = 292.5.
    EXPECT_NEAR(25.4 / tools->FieldCalibration().mmPerPixelX, 250 * 1.17, 1e-9);
    // 100 pixels × 25.4 / 292.5 ≈ 8.684 mm, shown as 8.68 rather than the 8.7 the action asked
    // for.
    EXPECT_EQ(measure->SegmentText(0), QStringLiteral("8.68 mm")); // the zoom keeps two decimals
    action(QStringLiteral("Vinklar"))->trigger();
    EXPECT_EQ(measure->show, ShowMeasurements::Angle);
    // A measurement too short to give a resolution changes nothing.
    measure->points = {{0, 0}, {0, 0}};
    // With both ends equal the length is 0 and no resolution can be derived, so Recalibrate
    // reports failure, shows its message and leaves the 292.5 calibration in place.
    EXPECT_FALSE(tools->Recalibrate(*measure, 8.7));
    EXPECT_TRUE(dialogs.showed(QStringLiteral("Det gick inte att rekalibrera bilden!")));
    EXPECT_NEAR(25.4 / tools->FieldCalibration().mmPerPixelX, 250 * 1.17, 1e-9);
}

TEST_F(AnnotationToolsTest, ClickedTextIsEditedInPlace)
{
    View(1.0, QPoint(500, 500));
    QTest::mouseClick(tools->ToolButton(Tool::Text), Qt::LeftButton);
    const QPoint at = ScreenOf({300, 300});
    // With the text tool chosen, a click creates a memo whose top-left is the clicked picture
    // pixel and opens the editing box on it.
    QTest::mouseClick(display, Qt::LeftButton, {}, at);
    ASSERT_EQ(tools->Layer().Objects().size(), 1u);
    auto* memo = dynamic_cast<MemoObject*>(tools->Layer().Objects().front().get());
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->bounds100.topLeft(), QPoint(300, 300));
    ASSERT_TRUE(tools->TextEditor()->isVisible());
    // Keys typed into the box reach the memo's text at once, before the box is closed.
    QTest::keyClicks(tools->TextEditor(), QStringLiteral("Karies 36"));
    EXPECT_EQ(memo->text, QStringLiteral("Karies 36"));
    // A press elsewhere closes the box and keeps the text.
    QTest::mouseClick(display, Qt::LeftButton, {}, ScreenOf({100, 700}));
    EXPECT_FALSE(tools->TextEditor()->isVisible());
    EXPECT_EQ(memo->text, QStringLiteral("Karies 36"));
    // Dragging the memo moves it and opens no box.
    const QPoint inside = ScreenOf({320, 320});
    QTest::mousePress(display, Qt::LeftButton, {}, inside);
    QTest::mouseMove(display, inside + QPoint(30, 10));
    QTest::mouseRelease(display, Qt::LeftButton, {}, inside + QPoint(30, 10));
    EXPECT_EQ(memo->bounds100.topLeft(), QPoint(330, 310));
    EXPECT_FALSE(tools->TextEditor()->isVisible());
}

TEST_F(AnnotationToolsTest, EscDropsWhatIsBeingPlacedAndDeleteRemovesTheChosenObject)
{
    View(1.0, QPoint(500, 500));
    // An arrow waiting for its first press goes; the editor stays open.
    QTest::mouseClick(tools->ToolButton(Tool::Arrow), Qt::LeftButton);
    ASSERT_TRUE(tools->Layer().Pending());
    // Esc is sent to the form, not the display; it must cancel the object being placed and must
    // not close the editor.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(tools->Layer().Pending());
    EXPECT_TRUE(form->isVisible());
    // A line with one point clicked goes too.
    QTest::mouseClick(tools->ToolButton(Tool::Line), Qt::LeftButton);
    // One left click with the line tool already puts an object in the layer; Esc removes it
    // together with its list entry.
    QTest::mouseClick(display, Qt::LeftButton, {}, ScreenOf({300, 300}));
    ASSERT_EQ(tools->Layer().Objects().size(), 1u);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(tools->Layer().Objects().empty());
    EXPECT_EQ(tools->ObjectList()->count(), 0);
    EXPECT_TRUE(form->isVisible());

    // Delete: a picked point of a three-point line first, then the line.
    auto made = std::make_unique<LineObject>();
    made->points = {{100, 100}, {200, 100}, {200, 200}};
    made->adding = false;
    auto* line = static_cast<LineObject*>(tools->Layer().Add(std::move(made)));
    // Clicking the end point (200, 200) makes the line current and picks that point.
    QTest::mouseClick(display, Qt::LeftButton, {}, ScreenOf({200, 200}));
    ASSERT_EQ(tools->Layer().Current(), line);
    // The first Delete removes only the picked point, leaving two; the second removes the whole
    // line, and neither asks for confirmation.
    QTest::keyClick(form.get(), Qt::Key_Delete);
    EXPECT_EQ(line->points.size(), 2u);
    QTest::keyClick(form.get(), Qt::Key_Delete);
    EXPECT_TRUE(tools->Layer().Objects().empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(AnnotationToolsTest, StampIsPlacedWhereThePressIs)
{
    View(1.0, QPoint(500, 500));
    StampDefinition definition;
    definition.name = definition.staticText = QStringLiteral("Implantat");
    definition.bitmap = QImage(20, 10, QImage::Format_RGB32);
    definition.bitmap.fill(Qt::red);
    tools->StartStamp(definition);
    QTest::mouseClick(display, Qt::LeftButton, {}, ScreenOf({450, 460}));
    ASSERT_EQ(tools->Layer().Objects().size(), 1u);
    auto* stamp = dynamic_cast<Image32Object*>(tools->Layer().Objects().front().get());
    ASSERT_TRUE(stamp);
    // The stamp's top-left is the pressed picture pixel; its rectangle is 28 × 18 for a 20 × 10
    // bitmap.
    EXPECT_EQ(stamp->bounds100, QRect(450, 460, 28, 18));
    EXPECT_EQ(tools->ObjectList()->item(0)->text(), QStringLiteral("Implantat"));
}

TEST_F(AnnotationToolsTest, StampSizeSliderShrinksNoFurtherThanThirtyPercent)
{
    View(1.0, QPoint(500, 500));
    StampDefinition definition;
    definition.name = QStringLiteral("Krona");
    definition.bitmap = QImage(92, 42, QImage::Format_RGB32);
    definition.bitmap.fill(Qt::red);
    tools->StartStamp(definition);
    QTest::mouseClick(display, Qt::LeftButton, {}, ScreenOf({450, 460}));
    auto* stamp = dynamic_cast<Image32Object*>(tools->Layer().Objects().front().get());
    ASSERT_TRUE(stamp);
    // -300 lies below the slider's range and is clamped to -70, i.e. 100 − 70 = 30 %, as the
    // tooltip then reads.
    tools->StampSizeSlider()->setValue(-300);
    EXPECT_EQ(stamp->sizeFactor, -70);
    EXPECT_EQ(stamp->ScreenRect(tools->CurrentView()).size(), QSizeF(30, 15));
    EXPECT_EQ(tools->StampSizeSlider()->toolTip(), QStringLiteral("30%"));
    tools->StampSizeSlider()->setValue(100);
    EXPECT_EQ(stamp->ScreenRect(tools->CurrentView()).size(), QSizeF(200, 100));
}

TEST_F(AnnotationToolsTest, StampMenuComesFromTheJournalAndAsksForTheTextWhenPlaced)
{
    {
        // Builds a journal file with the two tables the stamp code reads: stamp bitmaps with their
        // texts and dialog flag, and text proposals by template type.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stampjournal"));
        db.setDatabaseName(path("stamps.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE BITMAPOBJECTS (NAMN VARCHAR(60), BITMAPDATA BLOB, "
                                          "STANDARDTEXT VARCHAR(255), STATICTEXT VARCHAR(1), SHOWDIALOG VARCHAR(1))")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE OBJEKTTMALL (MALLTYP INTEGER, MALLTEXT VARCHAR(255))")));
        // Two proposals of type 0 and one of type 1; only the type 0 ones are offered in the box
        // below.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO OBJEKTTMALL VALUES (0, 'Tand 46'), (1, 'Rotkanal'), (0, 'Tand 16')")));
        // The stamp picture is saved as BMP into memory and stored compressed in BITMAPOBJECTS.
        QImage picture(30, 20, QImage::Format_RGB888);
        picture.fill(Qt::green);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "BMP"));
        // Krona carries the dialog flag 'T' and Brygga 'F'; both have the standard text 'Tand' and
        // the static text 'Fast'.
        for (const auto& [name, dialog] : {std::pair{"Krona", "T"}, std::pair{"Brygga", "F"}}) {
            q.prepare(QStringLiteral("INSERT INTO BITMAPOBJECTS VALUES (:n, :d, 'Tand', 'Fast', :g)"));
            q.bindValue(QStringLiteral(":n"), QString::fromLatin1(name));
            q.bindValue(QStringLiteral(":d"), Compress(bmp));
            q.bindValue(QStringLiteral(":g"), QString::fromLatin1(dialog));
            ASSERT_TRUE(q.exec());
        }
        tools->SetJournal(db);
    }
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_TRUE(tools->StampButton()->isEnabled());
    // The menu lists Brygga before Krona although Krona was inserted first, so it is ordered by
    // name.
    const QList<QAction*> entries = tools->StampButton()->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Brygga"));
    EXPECT_EQ(entries[1]->text(), QStringLiteral("Krona"));
    EXPECT_FALSE(entries[1]->icon().isNull());

    // The box offers the stamp's text first, then the proposals; the user picks one.
    static QStringList offered;
    static QString prompt, caption;
    setObjectInputRunner([](TfrmObjektInputBox& box) {
        for (int i = 0; i < box.Combo()->count(); ++i)
            offered << box.Combo()->itemText(i);
        prompt = box.Prompt()->text();
        caption = box.windowTitle();
        // Index 2 is the third entry offered, 'Tand 46' after 'Tand' and 'Tand 16'.
        box.Combo()->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    View(1.0, QPoint(500, 500));
    // Choosing Krona starts the stamp; the press places it and, because of its 'T' flag, opens the
    // box.
    entries[1]->trigger();
    QTest::mouseClick(display, Qt::LeftButton, {}, ScreenOf({300, 200}));
    // The runner is reset right after use so no later box is answered by it.
    setObjectInputRunner(nullptr);
    ASSERT_EQ(tools->Layer().Objects().size(), 1u);
    auto* stamp = dynamic_cast<Image32Object*>(tools->Layer().Objects().front().get());
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->caption, QStringLiteral("Krona"));
    EXPECT_EQ(stamp->stamp.fixedText, QStringLiteral("Fast"));
    EXPECT_EQ(offered, QStringList({QStringLiteral("Tand"), QStringLiteral("Tand 16"), QStringLiteral("Tand 46")}));
    EXPECT_EQ(prompt, QStringLiteral("Fast"));
    EXPECT_EQ(caption, QStringLiteral("Ange information om bilden"));
    EXPECT_EQ(stamp->stamp.userText, QStringLiteral("Tand 46"));

    // Without the dialog flag the stamp keeps its standard text; a cancelled box keeps it too.
    setObjectInputRunner([](TfrmObjektInputBox&) { return int(QDialog::Rejected); });
    // Brygga has flag 'F', so no box opens; Krona's box is rejected. Both stamps keep the standard
    // text 'Tand'.
    entries[0]->trigger();
    QTest::mouseClick(display, Qt::LeftButton, {}, ScreenOf({600, 200}));
    entries[1]->trigger();
    QTest::mouseClick(display, Qt::LeftButton, {}, ScreenOf({600, 600}));
    setObjectInputRunner(nullptr);
    ASSERT_EQ(tools->Layer().Objects().size(), 3u);
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(static_cast<Image32Object*>(tools->Layer().Objects()[i].get())->stamp.userText, QStringLiteral("Tand"));

    // The editor, handed the connection through SetJournal, is destroyed before the named
    // connection is removed.
    form.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("stampjournal"));
}

TEST_F(AnnotationToolsTest, StampsThatCannotBeLoadedSayWhy)
{
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nostamps"));
        // An empty in-memory database has none of the stamp tables, so loading the stamps fails.
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        tools->SetJournal(db);
    }
    EXPECT_TRUE(dialogs.showed(QStringLiteral("Det gick inte att ladda Bitmapobjekten från databasen!\r\r")));
    EXPECT_FALSE(tools->StampButton()->isEnabled());
    form.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("nostamps"));
}

TEST_F(AnnotationToolsTest, InfoBoxHoldsTheAcquisitionValuesOnceTheUserAgrees)
{
    View(1.0, QPoint(500, 500));
    tools->SetAcquisitionInfo({QStringLiteral("Planmeca"), QStringLiteral("8"), QStringLiteral("66"),
                               QStringLiteral("120")});
    dialogs.answer = 1; // No
    // The user declines, so no box is made.
    tools->CreateInfoBox();
    EXPECT_TRUE(dialogs.showed(QStringLiteral("Skapa en Info-ruta som innehåller nedanstående värden?")));
    EXPECT_TRUE(tools->Layer().Objects().empty());
    dialogs.answer = 0;
    tools->CreateInfoBox();
    ASSERT_EQ(tools->Layer().Objects().size(), 1u);
    auto* memo = dynamic_cast<MemoObject*>(tools->Layer().Objects().front().get());
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->caption, QStringLiteral("Text"));
    // The four values become labelled lines joined by CR LF.
    EXPECT_EQ(memo->text, QStringLiteral("Bildtagningsenhet: Planmeca\r\nmA: 8\r\nkV: 66\r\nmS: 120"));
    // The box's top-left is the picture pixel under screen point (150, 150), and its width is 250.
    EXPECT_EQ(memo->bounds100.topLeft(), tools->CurrentView().PixelAt(QPointF(150, 150)));
    EXPECT_EQ(memo->bounds100.width(), 250);
    EXPECT_EQ(tools->ObjectList()->count(), 1);
}

TEST_F(AnnotationToolsTest, EnterInTheEditorPressesNoToolButton)
{
    // A copy of the working bitmap is kept to show afterwards that no tool changed the picture.
    const QImage before = form->WorkingBitmap().copy();
    // Focus sits in the object list while Return and Enter go to the form; neither key may trigger
    // a tool button or open a dialog.
    tools->ObjectList()->setFocus();
    QTest::keyClick(form.get(), Qt::Key_Return);
    QTest::keyClick(form.get(), Qt::Key_Enter);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(tools->Layer().Objects().empty());
    EXPECT_EQ(form->WorkingBitmap(), before);
    EXPECT_TRUE(form->isVisible());
}

} // namespace
