/*
 * Runs the editor's tool windows inside a live TBildEditorForm3 and checks their behaviour.
 * Covered are the docking they start with, rolling up, the layout written to the settings and read
 * back, the miniature view and magnifier following the main view, the quick step and filter
 * buttons, the image tools, the effect buttons and free rotation. Each test calls Open, which
 * writes a fresh coded PNG into the fixture's temporary folder, loads it back as a journal picture
 * and shows the form at 800 by 600. Settings are read from the private file registry installed by
 * EditorEnvironment. Expected pixels come from calling the same effects functions directly.
 */
#include "../display/CodedImage.h"
#include "../window/EditorTestSupport.h"

#include "editor/display/MagnifierImage.h"
#include "editor/effects/Filters.h"
#include "editor/effects/Geometry.h"
#include "editor/effects/Ops32.h"
#include "editor/tools/EditorTools.h"
#include "images/PictureFileImageData.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QToolButton>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>

using namespace editor;
using namespace editortest;

namespace {

// Adds to EditorEnvironment one picture and one editor window per test, plus helpers that reach
// the tool windows, their dock host and stored settings.
class ToolsTest : public EditorEnvironment {
protected:
    // Resets the form first, so an earlier window is destroyed before the picture file is
    // rewritten and before the new one reads the stored layout. A second Open in one test
    // therefore shows what the first form stored. Because it uses ASSERT_*, a failure returns only
    // from Open, and the calling test goes on with whatever was set up so far.
    void Open(QSize size = QSize(1200, 900))
    {
        form.reset();
        original = CodedImage(size.width(), size.height());
        ASSERT_TRUE(original.save(path("7_1.png")));
        // The editor is given what it reads back from the file, not the QImage in `original`, so
        // both sides of a pixel comparison start from the same saved picture.
        image = images::MakeJournalPictureImage(path("7_1.png"), 1);
        form = std::make_unique<TBildEditorForm3>();
        form->SetImage(image.get());
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Lets queued layout and show events run before the tool windows are inspected.
        QApplication::processEvents();
    }
    EditorToolWindows& Tools() { return *form->Tools(); }
    // The dock host is found as the magnifier's parent widget. qobject_cast gives null if that
    // parent is not a QMainWindow, and the tests then dereference it.
    QMainWindow* Host() { return qobject_cast<QMainWindow*>(Tools().Magnifier()->parentWidget()); }
    std::string Setting(const char* section, const char* name)
    {
        return toolkit::ReadSettingOrDefault(section, name, "<none>");
    }
    // Finds the action by its translated menu text and requires it to exist and be enabled. It
    // triggers only when the action is unchecked, so calling it for a tool that is already shown
    // does not hide it.
    void ShowTool(const char* menuText)
    {
        QAction* a = form->Action(toolkit::Translate(QString::fromUtf8(menuText)));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        if (!a->isChecked())
            a->trigger();
        QApplication::processEvents();
    }

    QImage original;
    std::unique_ptr<images::PictureFileImageData> image;
    // Declared after `image`, so the form, which holds image.get(), is destroyed first.
    std::unique_ptr<TBildEditorForm3> form;
};

// Converts to one format so a comparison depends on the pixels and not on how either side happens
// to be stored.
QImage Argb(const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32); }

} // namespace

TEST_F(ToolsTest, WithoutAStoredLayoutTheToolsStartDocked)
{
    Open();
    EXPECT_EQ(Host()->dockWidgetArea(Tools().ImageTools()), Qt::TopDockWidgetArea);
    EXPECT_EQ(Host()->dockWidgetArea(Tools().Magnifier()), Qt::RightDockWidgetArea);
    EXPECT_EQ(Host()->dockWidgetArea(Tools().ViewPort()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(Tools().Magnifier()->isVisible());
    EXPECT_TRUE(Tools().ViewPort()->isVisible());
    EXPECT_TRUE(Tools().ImageTools()->isVisible());
    // An 800 pixel editor has no room for the quick tools.
    EXPECT_FALSE(Tools().QuickTools()->isVisible());
    // The quick tools' menu entry starts unchecked, matching the hidden window, while the
    // magnifier's entry is checked.
    EXPECT_FALSE(form->Action(toolkit::Translate("Ljusstyrka/kontrast"))->isChecked());
    EXPECT_TRUE(form->Action(toolkit::Translate("Förstoringsglas"))->isChecked());
    // Opening with no stored layout records that the tools were reset, stored as "1".
    EXPECT_EQ(Setting("ImageEditor", "ToolsReset"), "1");
    // The magnifier sits above the miniature view.
    EXPECT_LT(Tools().Magnifier()->y(), Tools().ViewPort()->y());
}

TEST_F(ToolsTest, DoubleClickOnTheTitleRollsUpInsteadOfFloating)
{
    Open();
    TMagnifierForm* m = Tools().Magnifier();
    ASSERT_TRUE(m->isVisible());
    // (10, 5) lies inside the title bar. A double click there would normally float a dock widget;
    // here it must fold the content away instead.
    QTest::mouseDClick(m->TitleBar(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_TRUE(m->IsRolledUp());
    EXPECT_FALSE(m->isFloating());
    EXPECT_FALSE(m->widget()->isVisible());
    QTest::mouseDClick(m->TitleBar(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_FALSE(m->IsRolledUp());
    EXPECT_TRUE(m->widget()->isVisible());
}

// Rolled-up state, the full unrolled size and the position are stored when the view is closed, and
// the rolled-up state comes back when the view is reopened from the menu.
TEST_F(ToolsTest, ClosedRolledUpReopensRolledUpAndKeepsItsFullHeight)
{
    Open();
    TfrmViewPort* v = Tools().ViewPort();
    v->setFloating(true);
    v->setGeometry(300, 200, 220, 180);
    QApplication::processEvents();
    // Taken after the geometry has been applied and events processed, so this is the unrolled
    // height that closing must store.
    const int fullHeight = v->height();
    v->SetRolledUp(true);
    ASSERT_LT(v->height(), fullHeight);
    v->close();
    // Rolled-up is stored as "-1", while the Visible flag uses "0" and "1", so the two booleans
    // are written differently.
    EXPECT_EQ(Setting("ImageEditor", "ViewPortIsRolledUp"), "-1");
    // The stored height is the full height, not the shorter rolled-up one, so reopening can unroll
    // to the right size.
    EXPECT_EQ(Setting("ImageEditor", "ViewPortHeight"), std::to_string(fullHeight));
    EXPECT_EQ(Setting("ImageEditor", "ViewPortWidth"), "220");
    EXPECT_EQ(Setting("ImageEditor", "ViewPortPosX"), std::to_string(v->x()));
    EXPECT_EQ(Setting("TfrmViewPort", "Visible"), "0");
    QAction* entry = form->Action(toolkit::Translate("Miniatyrbild"));
    EXPECT_FALSE(entry->isChecked());

    entry->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(v->isVisible());
    EXPECT_TRUE(v->IsRolledUp());
    EXPECT_EQ(Setting("TfrmViewPort", "Visible"), "1");
}

TEST_F(ToolsTest, ImageToolsKeepNoSizeOnClosing)
{
    Open();
    Tools().ImageTools()->close();
    EXPECT_NE(Setting("ImageEditor", "ImageToolsPosX"), "<none>");
    EXPECT_EQ(Setting("ImageEditor", "ImageToolsWidth"), "<none>");
    EXPECT_EQ(Setting("ImageEditor", "ImageToolsHeight"), "<none>");
}

TEST_F(ToolsTest, DockingAndFloatingAreStored)
{
    Open();
    TMagnifierForm* m = Tools().Magnifier();
    Host()->addDockWidget(Qt::LeftDockWidgetArea, m);
    QApplication::processEvents();
    // Docking is stored as soon as the widget moves, without running the event loop first. The
    // left area gives DockingWindow "LeftDockPanel" and DockEdge "3".
    EXPECT_EQ(Setting("TMagnifierForm", "Docked"), "1");
    EXPECT_EQ(Setting("TMagnifierForm", "DockingWindow"), "LeftDockPanel");
    EXPECT_EQ(Setting("TMagnifierForm", "DockEdge"), "3");
    Host()->addDockWidget(Qt::BottomDockWidgetArea, m);
    // Moving to the bottom area rewrites DockEdge as "2" at once.
    EXPECT_EQ(Setting("TMagnifierForm", "DockEdge"), "2");
    m->setFloating(true);
    EXPECT_EQ(Setting("TMagnifierForm", "Docked"), "0");
}

// Builds a layout with the magnifier on the left, the quick tools at the bottom, the view floating
// at a set rectangle and the image tools closed. It then closes the form and checks that a new
// form restores every part of it.
TEST_F(ToolsTest, TheLayoutStoredOnClosingComesBack)
{
    Open();
    Host()->addDockWidget(Qt::LeftDockWidgetArea, Tools().Magnifier());
    ShowTool("Ljusstyrka/kontrast");
    Host()->addDockWidget(Qt::BottomDockWidgetArea, Tools().QuickTools());
    TfrmViewPort* v = Tools().ViewPort();
    v->setFloating(true);
    v->setGeometry(333, 222, 240, 190);
    QApplication::processEvents();
    const QRect floated = v->geometry();
    Tools().ImageTools()->close();
    // done(0) closes the form, and closing is what writes the layout. Key "0" under DockedWindows
    // names the magnifier.
    form->done(0);
    EXPECT_EQ(Setting("DockedWindows", "0"), "TMagnifierForm");
    EXPECT_EQ(Setting("TfrmImageTools", "Visible"), "0");

    // Open resets the closed form and builds a new one that reads the layout just stored.
    Open();
    EXPECT_EQ(Host()->dockWidgetArea(Tools().Magnifier()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(Tools().Magnifier()->isFloating());
    EXPECT_EQ(Host()->dockWidgetArea(Tools().QuickTools()), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(Tools().QuickTools()->isVisible());
    EXPECT_TRUE(Tools().ViewPort()->isFloating());
    // The floating view comes back at exactly the rectangle it had, not just the same size.
    EXPECT_EQ(Tools().ViewPort()->geometry(), floated);
    EXPECT_FALSE(Tools().ImageTools()->isVisible());
    EXPECT_FALSE(form->Action(toolkit::Translate("Snabb-bildverktyg"))->isChecked());
}

TEST_F(ToolsTest, DraggingTheMiniatureRectanglePansTheMainView)
{
    Open();
    // Zooms the main view to 2 around the picture centre, so the visible part is small and
    // surrounded by picture on every side in the miniature.
    form->Display()->SetFactor(2.0);
    form->SetPortCenter(QPoint(600, 450));
    QApplication::processEvents();
    TfrmViewPort* v = Tools().ViewPort();
    TMagnifierImage* mini = v->Image();
    ASSERT_GT(mini->width(), 0);
    const double f = mini->GetFactor();
    // The miniature fits the whole 1200 by 900 picture, so its factor is the smaller of the two
    // ratios. For a 240 by 200 miniature that is min(0.2, 0.222) = 0.2.
    EXPECT_NEAR(f, std::min(double(mini->width()) / 1200, double(mini->height()) / 900), 1e-9);
    const QRect rect = mini->GetViewPortRect();
    ASSERT_FALSE(rect.isEmpty());
    // The rectangle is relative to where the scaled picture is drawn inside the widget, so every
    // mouse point is offset by that origin.
    const QPoint origin = mini->Layout().target.topLeft();
    const QPoint press = origin + rect.center();

    // Outside the rectangle nothing moves.
    const QPoint before = form->GetPortCenter();
    // (1, 1) from the picture's corner is outside the view rectangle because the view is zoomed to
    // 2 around the centre. A drag starting there must not pan.
    QTest::mousePress(mini, Qt::LeftButton, {}, origin + QPoint(1, 1));
    QTest::mouseMove(mini, origin + QPoint(30, 20));
    QTest::mouseRelease(mini, Qt::LeftButton, {}, origin + QPoint(30, 20));
    EXPECT_EQ(form->GetPortCenter(), before);

    QTest::mousePress(mini, Qt::LeftButton, {}, press);
    QTest::mouseMove(mini, press + QPoint(12, 6));
    QTest::mouseRelease(mini, Qt::LeftButton, {}, press + QPoint(12, 6));
    // A miniature drag of (12, 6) at f = 0.2 moves the centre by (60, 30) picture pixels, rounded
    // to the nearest. The non-zero check keeps the pan check from passing without any movement.
    const QPoint step(int(std::nearbyint(12 / f)), int(std::nearbyint(6 / f)));
    ASSERT_NE(step, QPoint());
    EXPECT_EQ(form->GetPortCenter(), before + step);
    // The rectangle follows the main view.
    const QRect port = form->Display()->GetBitmapPort();
    // After the pan the rectangle's corner is the main view's bitmap port corner scaled by f and
    // rounded, so it tracks the port rather than the mouse.
    EXPECT_EQ(mini->GetViewPortRect().topLeft(),
              QPoint(int(std::nearbyint(port.left() * f)), int(std::nearbyint(port.top() * f))));
}

TEST_F(ToolsTest, TheMagnifierFollowsTheMouseOverTheMainView)
{
    Open();
    TMagnifierForm* m = Tools().Magnifier();
    for (const QPoint at : {QPoint(100, 80), QPoint(250, 190)}) {
        // A plain move with no button held, sent synchronously to the display, stands in for
        // hovering.
        QMouseEvent move(QEvent::MouseMove, at, form->Display()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form->Display(), &move);
        // The magnifier centres on the bitmap point under the cursor and zooms by the view factor
        // times the relative factor. It reads the working bitmap itself, shown by pointer
        // equality.
        EXPECT_EQ(m->Image()->GetPortCenter(), form->Display()->GetBitmapPoint(at));
        EXPECT_DOUBLE_EQ(m->Image()->GetFactor(), form->GetFactor() * form->RelativeFactor());
        EXPECT_EQ(m->Image()->SourceBitmap(), &form->WorkingBitmap());
    }
}

TEST_F(ToolsTest, QuickStepsChangeTheWorkingBitmapInPlace)
{
    // A small 300 by 200 picture keeps the pixel comparisons quick.
    Open(QSize(300, 200));
    ShowTool("Ljusstyrka/kontrast");
    TfrmEffectControls2* q = Tools().QuickTools();
    QImage expected = Argb(original);
    // Brightness button 6 must give a step of 5 and contrast button 2 a step of -3, applied in
    // that order to an ARGB copy of the picture.
    effects::Brightness32(expected, expected, 5);
    effects::Contrast32(expected, expected, -3);
    // The buffer address is taken before the clicks. Finding it unchanged afterwards shows both
    // steps wrote into the existing pixels and did not detach a copy.
    const uchar* pixels = form->WorkingBitmap().constBits();
    QTest::mouseClick(q->BrightnessButton(6), Qt::LeftButton);
    QTest::mouseClick(q->ContrastButton(2), Qt::LeftButton);
    EXPECT_EQ(Argb(form->WorkingBitmap()), expected);
    // No copy was made on the way.
    EXPECT_EQ(form->WorkingBitmap().constBits(), pixels);
    EXPECT_TRUE(form->Modified());
}

TEST_F(ToolsTest, QuickFilterButtonsApplyTheirBuiltInFilter)
{
    Open(QSize(300, 200));
    ShowTool("Ljusstyrka/kontrast");
    TfrmEffectControls2* q = Tools().QuickTools();
    // Filter numbers count from one while the built-in table counts from zero, so number 10 on
    // button 5 is BuiltInFilters()[9].
    ASSERT_EQ(q->FilterNumber(5), 10);
    EXPECT_EQ(q->FilterButton(5)->text(), "Blur");
    const effects::TGraphicFilter& blur = effects::BuiltInFilters()[9];
    QImage expected;
    // The reference is built from a BGR888 copy with the filter's own matrix size and the RGB
    // channel choice. It should therefore match what the button produces.
    effects::ApplyFilter(original.convertToFormat(QImage::Format_BGR888), expected, blur, blur.MatrixSize,
                         effects::ctRGB, {});
    QTest::mouseClick(q->FilterButton(5), Qt::LeftButton);
    EXPECT_EQ(Argb(form->WorkingBitmap()), Argb(expected));
    // Checks that the blur really changes the coded picture, so the equality above is not trivial.
    EXPECT_NE(Argb(form->WorkingBitmap()), Argb(original));
}

TEST_F(ToolsTest, QuickFilterChoicesBelongToTheOsUser)
{
    Open(QSize(60, 40));
    TfrmEffectControls2* q = Tools().QuickTools();
    // Button index 0 is stored under the key "btnFilter1", so index and key number differ by one.
    // The value stored is the filter number, "20".
    q->ChooseFilter(0, 20);
    EXPECT_EQ(q->FilterButton(0)->text(), "Median");
    EXPECT_EQ(q->FilterNumber(0), 20);
    const std::string key = toolkit::kSettingsRoot + toolkit::InstallKey() + "BildEditorFilter";
    EXPECT_EQ(toolkit::ReadRegistryText(toolkit::RegistryRoot::CurrentUser, key, "btnFilter1"), "20");
    // Nothing machine-wide that another user would pick up.
    EXPECT_FALSE(toolkit::registry().queryValue(toolkit::RegistryRoot::LocalMachine, key, "btnFilter1").has_value());

    {
        // A new set of quick controls with an empty target reads the stored choice for button 0.
        // Button 1, never chosen, keeps its built-in number 3.
        TfrmEffectControls2 again(ToolTarget{});
        EXPECT_EQ(again.FilterNumber(0), 20);
        EXPECT_EQ(again.FilterButton(0)->text(), "Median");
        EXPECT_EQ(again.FilterNumber(1), 3);
    }
    {
        // Another OS user on the same machine keeps the design buttons.
        toolkit::FileRegistry other(std::map<toolkit::RegistryRoot, std::string>{
            {toolkit::RegistryRoot::CurrentUser, path("other-user.reg").toStdString()},
            {toolkit::RegistryRoot::LocalMachine, path("machine.reg").toStdString()}});
        // Points the global registry at another user's file for this block only. It is put back
        // before `other` is destroyed, and the EXPECTs in between cannot return early.
        toolkit::setRegistry(&other);
        TfrmEffectControls2 theirs(ToolTarget{});
        EXPECT_EQ(theirs.FilterNumber(0), 2);
        EXPECT_EQ(theirs.FilterButton(0)->text(), "Edge Strong");
        toolkit::setRegistry(registry.get());
    }
    // Choosing 0 brings back the built-in filter 2. That number is then written out as "2" rather
    // than the value being removed.
    q->ChooseFilter(0, 0);
    EXPECT_EQ(q->FilterNumber(0), 2);
    EXPECT_EQ(q->FilterButton(0)->text(), "Edge Strong");
    EXPECT_EQ(toolkit::ReadRegistryText(toolkit::RegistryRoot::CurrentUser, key, "btnFilter1"), "2");
}

TEST_F(ToolsTest, ImageToolsDriveTheEditor)
{
    Open();
    TfrmImageTools* t = Tools().ImageTools();
    ASSERT_TRUE(t->isVisible());
    QTest::mouseClick(t->Button("Skala 1:1"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(form->GetFactor(), 1.0);
    QTest::mouseClick(t->Button("Maximera"), Qt::LeftButton);
    // "Maximera" applies the fit factor the form computes for its current size.
    EXPECT_DOUBLE_EQ(form->GetFactor(), form->FitFactorNow());
    t->LensSize()->setValue(300);
    EXPECT_EQ(form->GetEffextSize(), 300);
    // Changing the lens size reaches the form and is stored as EffectSizeX at once.
    EXPECT_EQ(Setting("ImageEditor", "EffectSizeX"), "300");
    const bool smooth = form->GetSmooth();
    t->Smooth()->click();
    EXPECT_EQ(form->GetSmooth(), !smooth);
    // Sets the check box opposite to the current shape, so the form has to change for the check to
    // pass.
    t->Circle()->setChecked(!form->GetEffectShape());
    EXPECT_EQ(form->GetEffectShape(), t->Circle()->isChecked());
}

TEST_F(ToolsTest, ManualWindowingNeedsMoreThan256GreyLevels)
{
    Open(QSize(60, 40));
    TfrmEffectControls* e = Tools().EffectControls();
    QToolButton* manual = e->EffectButton(kxeftManualWindowing);
    EXPECT_FALSE(manual->isEnabled());
    // More than 256 grey levels enables manual windowing, and 256 exactly disables it again.
    e->setGreyscales(4096);
    EXPECT_TRUE(manual->isEnabled());
    e->setGreyscales(256);
    EXPECT_FALSE(manual->isEnabled());
}

TEST_F(ToolsTest, AnEffectButtonChoosesTheLensUntilAKeyIsReleased)
{
    Open(QSize(600, 400));
    TfrmEffectControls* e = Tools().EffectControls();
    ASSERT_TRUE(e->isVisible());
    QTest::mouseClick(e->EffectButton(kxeftZoom), Qt::LeftButton);
    EXPECT_EQ(form->EffectType(), kxeftZoom);
    const QPoint at(150, 120);
    QMouseEvent hover(QEvent::MouseMove, at, form->Display()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // The lens follows the chosen effect only once the mouse moves over the display. That is why
    // the hover is sent again after each button.
    QApplication::sendEvent(form->Display(), &hover);
    EXPECT_EQ(form->Lens(), LensKind::Zoom);
    QTest::mouseClick(e->EffectButton(kxeftInvert), Qt::LeftButton);
    QApplication::sendEvent(form->Display(), &hover);
    EXPECT_EQ(form->Lens(), LensKind::Invert);
    // Releasing any key, here A, drops the chosen effect, unpresses its button and removes the
    // lens.
    QTest::keyRelease(form.get(), Qt::Key_A);
    EXPECT_EQ(form->EffectType(), kxeftNone);
    EXPECT_EQ(e->Pressed(), kxeftNone);
    EXPECT_EQ(form->Lens(), LensKind::None);
}

// The drag turns a copy of the shown size; the whole picture is turned
// once, on release, and nothing is written to the settings meanwhile.
TEST_F(ToolsTest, FreeRotationTurnsTheWholePictureOnlyOnRelease)
{
    // A 1200 by 900 picture in an 800 by 600 form gives a factor below 1, which the reduced copy
    // check during the drag depends on.
    Open(QSize(1200, 900));
    ASSERT_LT(form->GetFactor(), 1.0);
    QTest::mouseClick(Tools().EffectControls()->EffectButton(kxeftRotate), Qt::LeftButton);
    const QPoint press(200, 150);
    // The pivot is the bitmap point under the press, taken before the drag changes what is shown.
    const QPoint centre = form->Display()->GetBitmapPoint(press);
    const QImage before = form->WorkingBitmap();
    const uchar* pixels = form->WorkingBitmap().constBits();
    QFile store(path("user.reg"));
    // The settings file is read before the drag, or left empty if it does not exist yet, so the
    // drag can be shown to write nothing to it.
    const QByteArray storeBefore = store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
    store.close();

    QTest::mousePress(form->Display(), Qt::LeftButton, {}, press);
    QTest::mouseMove(form->Display(), press - QPoint(9, 0));
    // With the two moves ending 21 to the left and 4 up, the release must turn the picture by 10,
    // the angle argument given to Rotate32 below.
    QTest::mouseMove(form->Display(), press - QPoint(21, 4));
    // During the drag: the picture untouched, a reduced turned copy on show.
    EXPECT_EQ(form->WorkingBitmap().constBits(), pixels);
    EXPECT_EQ(form->WorkingBitmap(), before);
    const QImage* shown = form->Display()->SourceBitmap();
    // While dragging, the display shows a separate, smaller turned image, and the working bitmap
    // keeps both its buffer and its pixels.
    ASSERT_NE(shown, &form->WorkingBitmap());
    EXPECT_LT(shown->width(), 1200);
    EXPECT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_EQ(store.readAll(), storeBefore);
    store.close();

    QTest::mouseRelease(form->Display(), Qt::LeftButton, {}, press - QPoint(21, 4));
    QImage expected;
    effects::Rotate32(Argb(original), expected, 10, centre.x(), centre.y(), false, 0xFF000000u);
    EXPECT_EQ(Argb(form->WorkingBitmap()), Argb(expected));
    // After the release the display reads the working bitmap again, and the rotate effect is
    // cleared.
    EXPECT_EQ(form->Display()->SourceBitmap(), &form->WorkingBitmap());
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->EffectType(), kxeftNone);
}

TEST_F(ToolsTest, BothButtonsStartAFreeRotation)
{
    Open(QSize(600, 400));
    const QPoint press(250, 200);
    // No effect button is clicked: holding the left button and pressing the right one starts the
    // rotation by itself.
    const QPoint centre = form->Display()->GetBitmapPoint(press);
    QTest::mousePress(form->Display(), Qt::LeftButton, {}, press);
    QTest::mousePress(form->Display(), Qt::RightButton, {}, press);
    QTest::mouseMove(form->Display(), press + QPoint(30, 0));
    // Releasing the right button after moving 30 to the right applies a turn of -15. The left
    // release afterwards only lets the display see both buttons up again.
    QTest::mouseRelease(form->Display(), Qt::RightButton, {}, press + QPoint(30, 0));
    QImage expected;
    effects::Rotate32(Argb(original), expected, -15, centre.x(), centre.y(), false, 0xFF000000u);
    EXPECT_EQ(Argb(form->WorkingBitmap()), Argb(expected));
    QTest::mouseRelease(form->Display(), Qt::LeftButton, {}, press + QPoint(30, 0));
}

TEST_F(ToolsTest, AFloatingWindowShownOutsideTheEditorComesBackIntoIt)
{
    Open(QSize(60, 40));
    TMagnifierForm* m = Tools().Magnifier();
    m->setFloating(true);
    // (5000, 4000) from the host's corner is well outside the editor, so reopening has to move the
    // window.
    m->move(Host()->mapToGlobal(QPoint(5000, 4000)));
    m->close();
    form->Action(toolkit::Translate("Förstoringsglas"))->trigger();
    EXPECT_TRUE(m->isVisible());
    // A window reopened outside the editor is placed at the host's top-left corner.
    EXPECT_EQ(m->pos(), Host()->mapToGlobal(QPoint(0, 0)));
    // One already inside stays where it is.
    const QPoint inside = Host()->mapToGlobal(QPoint(40, 30));
    m->move(inside);
    m->close();
    form->Action(toolkit::Translate("Förstoringsglas"))->trigger();
    EXPECT_EQ(m->pos(), inside);
}
