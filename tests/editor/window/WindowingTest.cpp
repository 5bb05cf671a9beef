// Windowing a DICOM image in the editor: the window and display mode it
// opens with, the display modes, the mouse drag and the manual windowing
// window. The pictures shown are compared with the DICOM renderer called
// directly on the same object with the same window.

#include "../../dicom/TestObjects.h"
#include "EditorTestSupport.h"

#include "dicom/DicomImageData.h"
#include "editor/display/MagnifierImage.h"
#include "editor/tools/EditorTools.h"
#include "editor/window/Windowing.h"
#include "images/PictureFileImageData.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

// PrintTo sits in Qt's namespace so googletest finds it by argument-dependent lookup and failure
// messages print QString values as quoted text.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace editor;
using dicom::WindowMode;

namespace {

// Counts every change the settings store is asked for.
class CountingRegistry : public toolkit::Registry {
public:
    explicit CountingRegistry(toolkit::Registry& inner) : m_inner(inner) {}
    int writes = 0;
    // Reads are forwarded without counting, so only the three changing calls below move writes.
    std::optional<toolkit::RegistryValue> queryValue(toolkit::RegistryRoot root, const std::string& key,
                                                     const std::string& name) override
    {
        return m_inner.queryValue(root, key, name);
    }
    int createKey(toolkit::RegistryRoot root, const std::string& key, bool everyone) override
    {
        ++writes;
        return m_inner.createKey(root, key, everyone);
    }
    int setValue(toolkit::RegistryRoot root, const std::string& key, const std::string& name,
                 const toolkit::RegistryValue& value) override
    {
        ++writes;
        return m_inner.setValue(root, key, name, value);
    }
    int deleteKey(toolkit::RegistryRoot root, const std::string& key, const std::string& sub) override
    {
        ++writes;
        return m_inner.deleteKey(root, key, sub);
    }
    std::string errorText(int code) override { return m_inner.errorText(code); }

private:
    // Held by reference: the wrapped store must outlive this wrapper; the fixture wraps the
    // environment's registry for exactly one test.
    toolkit::Registry& m_inner;
};

// Direct's renders go through Argb before they are compared with the working bitmap; Rgb32 is used
// where a render is compared with the windowing preview.
QImage Argb(const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32); }
QImage Rgb32(const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); }

class WindowingTest : public editortest::EditorEnvironment {
protected:
    // The base SetUp runs first because the registry it provides is dereferenced here; from then
    // on every settings call in the test goes through the counter.
    void SetUp() override
    {
        EditorEnvironment::SetUp();
        counting = std::make_unique<CountingRegistry>(*registry);
        toolkit::setRegistry(counting.get());
    }
    // The form is reset before the image because it was given image.get() and must not outlive
    // that object.
    void TearDown() override
    {
        form.reset();
        image.reset();
        EditorEnvironment::TearDown();
    }
    // A 12-bit ramp, 64 x 64 unless said otherwise, with these attributes.
    QString Make(QStringList attributes, int size = 64, int allocated = 16, int stored = 12)
    {
        // The ++made counter gives each object its own name (w1.dcm, w2.dcm, ...), so a test can
        // make several without overwriting earlier files.
        return objects.make(QStringLiteral("w%1.dcm").arg(++made), dicomtest::Spec(size, size, allocated, stored,
                                                                                    std::move(attributes)));
    }
    void Open(const QString& file, QSize size = QSize(900, 600))
    {
        // The old form goes first, because assigning image below destroys the object that form
        // still points at.
        form.reset();
        this->file = file;
        // The dataset is kept in the fixture so tests can read back the tags the form writes into
        // it.
        data = std::make_shared<IDicomDataSet>();
        data->LoadFile(file);
        image = std::make_unique<dicom::DicomImageData>(nullptr, data, file);
        form = std::make_unique<TBildEditorForm3>();
        form->SetImage(image.get());
        form->resize(size);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Lets pending layout and paint events run before the test inspects the form.
        QApplication::processEvents();
    }
    TfrmEffectControls* Controls() { return form->Tools()->EffectControls(); }
    QString Label(const char* name) { return Controls()->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QAction* Action(const char* text) { return form->Action(QString::fromUtf8(text)); }
    std::string Setting(const char* section, const char* name)
    {
        return toolkit::ReadSettingOrDefault(section, name, "<none>");
    }
    // The object's frame rendered by the DICOM renderer with a window.
    QImage Direct(int centre, int width) const
    {
        IDicomDataSet ds;
        ds.LoadFile(file);
        ds.SetValue(0x0028, 0x1050, QString::number(centre), true);
        ds.SetValue(0x0028, 0x1051, QString::number(width), true);
        ds.SetWindowMode(WindowMode::Stored);
        return Argb(ds.RenderFrame(0));
    }
    QImage Direct(WindowMode mode) const
    {
        IDicomDataSet ds;
        ds.LoadFile(file);
        ds.SetWindowMode(mode);
        return Argb(ds.RenderFrame(0));
    }
    void ChooseManualWindowing()
    {
        QToolButton* manual = Controls()->EffectButton(kxeftManualWindowing);
        ASSERT_TRUE(manual->isEnabled());
        // A real click, so the effect controls take their normal path to switch the form into
        // manual windowing.
        QTest::mouseClick(manual, Qt::LeftButton);
        ASSERT_EQ(form->EffectType(), kxeftManualWindowing);
    }

    dicomtest::ObjectFolder objects;
    int made = 0;
    // The path last opened; Direct renders from it.
    QString file;
    std::unique_ptr<CountingRegistry> counting;
    std::shared_ptr<IDicomDataSet> data;
    std::unique_ptr<dicom::DicomImageData> image;
    std::unique_ptr<TBildEditorForm3> form;
};

} // namespace

// The explanation is case-insensitive and trimmed, and it wins over the numbers ("manual" with
// 4096/4096 stays Stored). An empty or unknown one ("BONE") falls back on the numbers: 1000/500 is
// Stored, but a centre or width reaching the grey level count (4096), or a centre of 1 or less (1,
// -40), gives Default, while 2/1 stays Stored.
TEST(WindowingRules, TheDisplayModeAnImageOpensIn)
{
    struct Case {
        const char* explanation;
        int centre, width, greyscales;
        WindowMode mode;
    } cases[] = {
        {"DEFAULT", 1000, 500, 4096, WindowMode::Default},
        {"manual", 4096, 4096, 4096, WindowMode::Stored},
        {" AUTOMATIC ", 1000, 500, 4096, WindowMode::Automatic},
        {"MANUAL\\DEFAULT", 1, 1, 4096, WindowMode::Stored},
        {"", 1000, 500, 4096, WindowMode::Stored},
        {"BONE", 1000, 500, 4096, WindowMode::Stored},
        {"", 4096, 500, 4096, WindowMode::Default},
        {"", 1000, 4096, 4096, WindowMode::Default},
        {"", 1, 500, 4096, WindowMode::Default},
        {"", -40, 400, 4096, WindowMode::Default},
        {"", 2, 1, 4096, WindowMode::Stored},
        {"", 256, 100, 256, WindowMode::Default},
    };
    // The streamed values name the failing row, since all rows share one EXPECT.
    for (const Case& c : cases)
        EXPECT_EQ(LoadedDisplayMode(QString::fromLatin1(c.explanation), c.centre, c.width, c.greyscales), c.mode)
            << c.explanation << ' ' << c.centre << ' ' << c.width;
}

// Only the first backslash-separated value counts, leading spaces are allowed and halves round up
// (2047.5 gives 2048). Empty, non-numeric, out-of-range (1e300), nan or an empty first value
// ("\\12") all return the fallback 77.
TEST(WindowingRules, WindowValuesAreTheFirstNumberRounded)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"1000", 1000}, {" 40\\400", 40}, {"2047.5", 2048}, {"-600.4", -600}, {"", 77},
                 {"abc", 77},    {"1e300", 77},    {"nan", 77},       {"\\12", 77}};
    for (const Case& c : cases)
        EXPECT_EQ(WindowValue(QString::fromLatin1(c.text), 77), c.value) << c.text;
}

// What the load shows for a table of stored windows and explanations; the
// load itself changes nothing and stores nothing.
TEST_F(WindowingTest, LoadingShowsTheStoredWindowGreyLevelsAndDisplayMode)
{
    // Worked rows: centres "900\\1500" and widths "4096\\200" give 900/4096, and since that width
    // reaches 4096 the mode is Default. No window at all shows 4096/4096. Sixteen stored bits give
    // 65536 grey levels, with 30000.4 rounded to 30000. The 8-bit image keeps Stored but loses
    // windowing.
    struct Case {
        int allocated, stored;
        QStringList attributes;
        const char *centre, *width, *hint;
        WindowMode mode;
        const char* action;
        bool windowing; // manual windowing, display modes, no pixel editing
    } cases[] = {
        {16, 12, {"(0028,1050) DS [1000]", "(0028,1051) DS [500]"}, "Mitt: 1000/4096", "Bredd: 500/4096", "Manuell",
         WindowMode::Stored, "Manuell", true},
        {16, 12, {"(0028,1050) DS [1000]", "(0028,1051) DS [500]", "(0028,1055) LO [DEFAULT]"}, "Mitt: 1000/4096",
         "Bredd: 500/4096", "Standard", WindowMode::Default, "Standard", true},
        {16, 12, {"(0028,1050) DS [1000]", "(0028,1051) DS [500]", "(0028,1055) LO [AUTOMATIC]"}, "Mitt: 1000/4096",
         "Bredd: 500/4096", "Automatisk", WindowMode::Automatic, "Automatiskt", true},
        {16, 12, {"(0028,1050) DS [4096]", "(0028,1051) DS [4096]", "(0028,1055) LO [MANUAL]"}, "Mitt: 4096/4096",
         "Bredd: 4096/4096", "Manuell", WindowMode::Stored, "Manuell", true},
        {16, 12, {"(0028,1050) DS [4096]", "(0028,1051) DS [300]"}, "Mitt: 4096/4096", "Bredd: 300/4096", "Standard",
         WindowMode::Default, "Standard", true},
        {16, 12, {"(0028,1050) DS [1]", "(0028,1051) DS [300]"}, "Mitt: 1/4096", "Bredd: 300/4096", "Standard",
         WindowMode::Default, "Standard", true},
        {16, 12, {"(0028,1050) DS [900\\1500]", "(0028,1051) DS [4096\\200]"}, "Mitt: 900/4096", "Bredd: 4096/4096",
         "Standard", WindowMode::Default, "Standard", true},
        {16, 12, {}, "Mitt: 4096/4096", "Bredd: 4096/4096", "Standard", WindowMode::Default, "Standard", true},
        {16, 16, {"(0028,1050) DS [30000.4]", "(0028,1051) DS [2000]"}, "Mitt: 30000/65536", "Bredd: 2000/65536",
         "Manuell", WindowMode::Stored, "Manuell", true},
        {8, 8, {"(0028,1050) DS [100]", "(0028,1051) DS [50]"}, "Mitt: 100/256", "Bredd: 50/256", "Manuell",
         WindowMode::Stored, "Manuell", false},
    };
    for (const Case& c : cases) {
        // The centre label text identifies the failing row in the output.
        SCOPED_TRACE(c.centre);
        Open(Make(c.attributes, 64, c.allocated, c.stored));
        EXPECT_EQ(Label("WindowCenter"), QString::fromUtf8(c.centre));
        EXPECT_EQ(Label("WindowWidth"), QString::fromUtf8(c.width));
        EXPECT_EQ(Label("WindowMode"), QString::fromUtf8(c.hint));
        EXPECT_EQ(form->DisplayMode(), c.mode);
        EXPECT_TRUE(Action(c.action)->isChecked());
        // For images that window, the manual windowing button and the display mode menu are
        // enabled, and invert and filter are disabled; an 8-bit image is the other way round.
        EXPECT_EQ(Controls()->EffectButton(kxeftManualWindowing)->isEnabled(), c.windowing);
        EXPECT_EQ(Action("Visningsläge")->isEnabled(), c.windowing);
        EXPECT_EQ(Action("Invertera")->isEnabled(), !c.windowing);
        EXPECT_EQ(Action("Filter...")->isEnabled(), !c.windowing);
        // Flips and turns work on every image: a deeper one's own pixels.
        EXPECT_TRUE(Action("Horisontellt")->isEnabled());
        EXPECT_TRUE(Action("Kopiera")->isEnabled());
        EXPECT_TRUE(Action("Spara som...")->isEnabled());
        EXPECT_FALSE(form->Modified());
        // Loading leaves the display mode setting unwritten.
        EXPECT_EQ(Setting("DICOM", "VOILUTMode"), "<none>");
        // Nothing is written into the image at loading.
        EXPECT_EQ(data->GetValue(0x0028, 0x1055).isEmpty(), !c.attributes.join(' ').contains(QLatin1String("1055")));
    }
}

// A plain PNG from the journal, not a DICOM object.
TEST_F(WindowingTest, APictureShowsNoWindowAnd256GreyLevels)
{
    QImage grey(40, 30, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    ASSERT_TRUE(grey.save(path("7_1.png")));
    auto picture = images::MakeJournalPictureImage(path("7_1.png"), 1);
    form = std::make_unique<TBildEditorForm3>();
    form->SetImage(picture.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // A picture has no window, so both labels read 0 over 256 grey levels.
    EXPECT_EQ(Label("WindowCenter"), QStringLiteral("Mitt: 0/256"));
    EXPECT_EQ(Label("WindowWidth"), QStringLiteral("Bredd: 0/256"));
    EXPECT_FALSE(Controls()->EffectButton(kxeftManualWindowing)->isEnabled());
    EXPECT_FALSE(Action("Visningsläge")->isEnabled());
    EXPECT_TRUE(Action("Invertera")->isEnabled());
    // F11 has no display mode to cycle here, so the image must stay unmodified.
    QTest::keyClick(form.get(), Qt::Key_F11);
    EXPECT_FALSE(form->Modified());
    // Reset here because picture is a local and is destroyed before the fixture's TearDown would
    // reset the form.
    form.reset();
}

// The menu and F11 (Automatiskt, Standard, Manuell, round again) store the
// mode, write it into the image and show the image rendered with it.
TEST_F(WindowingTest, DisplayModesFromTheMenuAndF11)
{
    // With no explanation and 1000/500 inside the range, the object opens in Stored mode, as the
    // rules test above predicts.
    Open(Make({"(0028,1050) DS [1000]", "(0028,1051) DS [500]"}));
    ASSERT_EQ(form->DisplayMode(), WindowMode::Stored);
    Action("Automatiskt")->trigger();
    EXPECT_TRUE(Action("Automatiskt")->isChecked());
    EXPECT_EQ(Label("WindowMode"), QStringLiteral("Automatisk"));
    // The menu stores the mode as "2" in the DICOM section, and the steps below show 0 for Default
    // and 1 for Stored.
    EXPECT_EQ(Setting("DICOM", "VOILUTMode"), "2");
    EXPECT_EQ(data->GetValue(0x0028, 0x1055), QStringLiteral("AUTOMATIC"));
    EXPECT_EQ(form->WorkingBitmap(), Direct(WindowMode::Automatic));
    EXPECT_TRUE(form->Modified());

    // Starting from Automatic, F11 cycles Default, Stored, then Automatic again, and each press
    // updates the check mark, label, setting, explanation tag and picture together.
    struct Step {
        WindowMode mode;
        const char *action, *hint, *stored, *explanation;
    } steps[] = {{WindowMode::Default, "Standard", "Standard", "0", "DEFAULT"},
                 {WindowMode::Stored, "Manuell", "Manuell", "1", "MANUAL"},
                 {WindowMode::Automatic, "Automatiskt", "Automatisk", "2", "AUTOMATIC"}};
    for (const Step& s : steps) {
        QTest::keyClick(form.get(), Qt::Key_F11);
        EXPECT_EQ(form->DisplayMode(), s.mode);
        EXPECT_TRUE(Action(s.action)->isChecked());
        EXPECT_EQ(Label("WindowMode"), QString::fromUtf8(s.hint));
        EXPECT_EQ(Setting("DICOM", "VOILUTMode"), s.stored);
        EXPECT_EQ(data->GetValue(0x0028, 0x1055), QString::fromLatin1(s.explanation));
        // Stored mode renders with the object's own 1000/500, so Direct is given those values
        // rather than a mode.
        EXPECT_EQ(form->WorkingBitmap(),
                  s.mode == WindowMode::Stored ? Direct(1000, 500) : Direct(s.mode));
    }
    // The three modes give three different pictures of the ramp.
    EXPECT_NE(Direct(WindowMode::Default), Direct(WindowMode::Automatic));
    EXPECT_NE(Direct(WindowMode::Default), Direct(1000, 500));
}

TEST_F(WindowingTest, FlipsAndTurnsOfADeeperImageChangeItsOwnPixelsAndOutliveTheNextWindowing)
{
    struct Command {
        const char* action;
        QTransform turn;
        bool mirrorH, mirrorV;
    } commands[] = {
        {"Horisontellt", {}, true, false},          {"Vertikalt", {}, false, true},
        {"Ocklusaljustering", {}, false, true},     {"Höger", QTransform().rotate(90), false, false},
        {"Vänster", QTransform().rotate(270), false, false},
    };
    // The picture of a flipped or turned object is the picture of the object,
    // flipped or turned: windowing works pixel by pixel.
    auto changed = [](const QImage& picture, const Command& c) {
        // The picture is mirrored first and then turned, the same order for the expected image
        // before and after rewindowing.
        return picture.mirrored(c.mirrorH, c.mirrorV).transformed(c.turn);
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.action);
        // A non-square frame, so a quarter turn is visible in the Rows tag (0028,0010), which
        // changes from 48 to 64.
        file = objects.make(QStringLiteral("t%1.dcm").arg(++made),
                            dicomtest::Spec(48, 64, 16, 12, {"(0028,1050) DS [1000]", "(0028,1051) DS [500]"}));
        Open(file);
        const QImage before = Direct(1000, 500);
        ASSERT_EQ(form->WorkingBitmap(), before);
        ASSERT_TRUE(Action(c.action)->isEnabled());
        // Both "Vertikalt" and "Ocklusaljustering" are expected to mirror vertically only.
        Action(c.action)->trigger();
        EXPECT_EQ(form->WorkingBitmap(), changed(before, c));
        EXPECT_TRUE(form->Modified());
        const bool turned = !c.turn.isIdentity();
        EXPECT_EQ(data->GetValue(0x0028, 0x0010), turned ? QStringLiteral("64") : QStringLiteral("48"));
        // Bits Stored (0028,0101) stays 12: the flip works on the image's own pixels, not on an
        // 8-bit picture.
        EXPECT_EQ(data->GetValue(0x0028, 0x0101), QStringLiteral("12"));
        // Windowed again from its pixels, the object stays flipped or turned.
        form->ShowWindow(2000, 3000);
        EXPECT_EQ(form->WorkingBitmap(), changed(Direct(2000, 3000), c));
        // Not equal to the plain render, which rules out a flip that was undone by rewindowing.
        EXPECT_NE(form->WorkingBitmap(), Direct(2000, 3000));
    }
}

TEST_F(WindowingTest, An8BitImageHasNoDisplayModes)
{
    Open(Make({"(0028,1050) DS [100]", "(0028,1051) DS [50]"}, 64, 8, 8));
    const QImage before = form->WorkingBitmap();
    // An 8-bit image has no display modes, so F11 writes no explanation tag and leaves the picture
    // and the modified flag alone.
    QTest::keyClick(form.get(), Qt::Key_F11);
    EXPECT_EQ(data->GetValue(0x0028, 0x1055), QString());
    EXPECT_EQ(form->WorkingBitmap(), before);
    EXPECT_FALSE(form->Modified());
}

// Each drag starts from the window the last one left: right widens the
// window, down raises the centre, both kept within 1 .. 4096. Meanwhile
// the display shows the windowed frame and nothing is stored in the
// settings; on release the working picture is the frame with that window.
TEST_F(WindowingTest, TheMouseDragWindowsTheImageByTheMouseDeltas)
{
    Open(Make({"(0028,1050) DS [1000]", "(0028,1051) DS [500]"}));
    ChooseManualWindowing();
    ASSERT_GT(form->GetFactor(), 1.0); // the whole frame on show, unscaled
    const QPoint press(300, 200);
    struct Drag {
        QPoint delta;
        int centre, width;
    } drags[] = {{{30, -20}, 980, 530},
                 {{-600, 10}, 990, 1},
                 {{5000, 5000}, 4096, 4096},
                 {{-100, -5000}, 1, 3996}};
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.centre);
        const QImage before = form->WorkingBitmap();
        // The bits pointer is kept to show the working bitmap is not reallocated during the drag.
        const uchar* pixels = form->WorkingBitmap().constBits();
        const int writes = counting->writes;
        QTest::mousePress(form->Display(), Qt::LeftButton, {}, press);
        // The expected values are those of the whole delta from the press, so the halfway move
        // does not count twice.
        QTest::mouseMove(form->Display(), press + d.delta / 2);
        QTest::mouseMove(form->Display(), press + d.delta);
        // During the drag the new window is already written into the dataset and shown on the
        // labels.
        EXPECT_EQ(data->GetValue(0x0028, 0x1050), QString::number(d.centre));
        EXPECT_EQ(data->GetValue(0x0028, 0x1051), QString::number(d.width));
        EXPECT_EQ(Label("WindowCenter"), QStringLiteral("Mitt: %1/4096").arg(d.centre));
        EXPECT_EQ(Label("WindowWidth"), QStringLiteral("Bredd: %1/4096").arg(d.width));
        // The working picture waits for the release.
        EXPECT_EQ(form->WorkingBitmap().constBits(), pixels);
        EXPECT_EQ(form->WorkingBitmap(), before);
        // While dragging, the display draws the preview instead of the working bitmap.
        ASSERT_EQ(form->Display()->SourceBitmap(), &form->Windowing().Preview());
        EXPECT_EQ(form->Windowing().Preview(), Rgb32(Direct(d.centre, d.width)));
        QTest::mouseRelease(form->Display(), Qt::LeftButton, {}, press + d.delta);
        // Releasing stores nothing in the settings; the window lives only in the image.
        EXPECT_EQ(counting->writes, writes);
        // After release the display draws the working bitmap again, now rendered with the dragged
        // window.
        EXPECT_EQ(form->Display()->SourceBitmap(), &form->WorkingBitmap());
        EXPECT_EQ(form->WorkingBitmap(), Direct(d.centre, d.width));
        EXPECT_EQ(form->LoadedWindowCentre(), d.centre);
        EXPECT_EQ(form->LoadedWindowWidth(), d.width);
        EXPECT_TRUE(form->Modified());
    }
}

// A frame larger than the display, at the fit and zoomed in with the wheel
// (part of it shown, reduced or not): the drag windows a copy of the part
// on show, as large as it is drawn, and the whole frame once on release.
TEST_F(WindowingTest, TheDragWindowsOnlyThePartOnShowAtItsDrawnSize)
{
    dicomtest::PixelSpec tall = dicomtest::Spec(2600, 700, 16, 12, {"(0028,1050) DS [2000]", "(0028,1051) DS [1000]"});
    Open(objects.make(QStringLiteral("tall.dcm"), tall));
    ChooseManualWindowing();
    // The 2600-high frame does not fit in 600, so it starts reduced below 0.7.
    ASSERT_LT(form->GetFactor(), 0.7);
    QWidget* display = form->Display();
    const QPoint press(display->width() / 2, display->height() / 2);
    int wheelSteps = 0;
    // Wheel steps add up: 0, then 4 more, then 8 more, for 12 in total by the last round.
    for (const int steps : {0, 4, 12}) {
        SCOPED_TRACE(steps);
        for (; wheelSteps < steps; ++wheelSteps) {
            // An angle delta of 120 is one wheel notch in Qt's units.
            QWheelEvent wheel(press, display->mapToGlobal(press), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(display, &wheel);
        }
        const double factor = form->GetFactor();
        const QRect port = form->Display()->GetBitmapPort();
        const QRect target = form->Display()->Layout().target;
        if (steps > 0) {
            EXPECT_LT(port.height(), 2600);
        }
        if (steps == 12) {
            // After 12 notches the frame is enlarged past its own size.
            EXPECT_GT(factor, 1.0);
        }
        // The drag below moves (-300, 40), so by the drag rule the width drops by 300 and the
        // centre rises by 40.
        const int centre = form->LoadedWindowCentre() + 40, width = form->LoadedWindowWidth() - 300;
        QTest::mousePress(display, Qt::LeftButton, {}, press);
        QTest::mouseMove(display, press + QPoint(-300, 40));
        const QImage& preview = form->Windowing().Preview();
        EXPECT_LE(preview.width(), display->width());
        EXPECT_LE(preview.height(), display->height());
        // The preview is never larger than the source part: when zoomed past 1 it stays at the
        // part's own size and the display enlarges it.
        const double scale = std::min(1.0, factor);
        auto frame = data->FrameRendererFor(0);
        frame->setWindow(centre, width);
        // The reference reduces only the visible port of the frame to the size it is drawn at,
        // which is what the preview is expected to hold.
        const QImage expected = frame->reduced(port.x(), port.y(), port.width(), port.height(),
                                               int(std::lround(port.width() * scale)),
                                               int(std::lround(port.height() * scale)))
                                    ->render();
        EXPECT_EQ(preview, Rgb32(expected));
        // Drawn where the frame was.
        const QRect drawn = form->Display()->Layout().target;
        // Two pixels of slack allow for rounding between the fitted target and the preview's size.
        EXPECT_LE((drawn.topLeft() - target.topLeft()).manhattanLength(), 2);
        EXPECT_LE((drawn.bottomRight() - target.bottomRight()).manhattanLength(), 2);
        QTest::mouseRelease(display, Qt::LeftButton, {}, press + QPoint(-300, 40));
        EXPECT_EQ(form->WorkingBitmap(), Direct(centre, width));
        // Releasing renders the whole frame again but keeps the zoom and the visible port as they
        // were.
        EXPECT_DOUBLE_EQ(form->GetFactor(), factor);
        EXPECT_EQ(form->Display()->GetBitmapPort(), port);
    }
}

// The manual windowing window: its track bars window the image as the
// mouse does; there is only ever one, over the top of the picture.
TEST_F(WindowingTest, TheTrackBarsOfTheWindowingWindow)
{
    Open(Make({"(0028,1050) DS [1000]", "(0028,1051) DS [500]"}));
    ChooseManualWindowing();
    // A QPointer becomes null when the window is deleted, which the checks below rely on.
    QPointer<TfrmVOILUT> window = TfrmVOILUT::Current();
    ASSERT_NE(window, nullptr);
    QWidget* panel = form->Display()->parentWidget();
    EXPECT_EQ(window->parentWidget(), panel);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->y(), 0);
    // Centred over the panel within one pixel of rounding.
    EXPECT_LE(std::abs(window->x() + window->width() / 2 - panel->width() / 2), 1);
    // The VOI bar holds the width (500) and the LUT bar the centre (1000).
    QSlider* voi = window->TrackBarVOI();
    QSlider* lut = window->TrackBarLUT();
    EXPECT_EQ(voi->maximum(), 4096);
    EXPECT_EQ(lut->maximum(), 4096);
    EXPECT_EQ(voi->value(), 500);
    EXPECT_EQ(lut->value(), 1000);

    // A mouse drag moves the bars along.
    QTest::mousePress(form->Display(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(form->Display(), QPoint(320, 210));
    QTest::mouseRelease(form->Display(), Qt::LeftButton, {}, QPoint(320, 210));
    // The drag of (20, 10) widens by 20 and raises the centre by 10, and the bars follow: 520 and
    // 1010.
    EXPECT_EQ(voi->value(), 520);
    EXPECT_EQ(lut->value(), 1010);

    // A step of the width bar windows the whole picture at once.
    QTest::keyClick(voi, Qt::Key_PageUp);
    EXPECT_EQ(voi->value(), 520 + voi->pageStep());
    const int width = voi->value();
    EXPECT_EQ(data->GetValue(0x0028, 0x1051), QString::number(width));
    EXPECT_EQ(Label("WindowWidth"), QStringLiteral("Bredd: %1/4096").arg(width));
    EXPECT_EQ(form->WorkingBitmap(), Direct(1010, width));
    EXPECT_EQ(form->LoadedWindowWidth(), width);

    // Dragging the centre bar's thumb windows what is shown until it ends.
    const int writes = counting->writes;
    const QImage before = form->WorkingBitmap();
    // While the thumb is held, changes go to the preview only and the working bitmap keeps its
    // pixels.
    lut->setSliderDown(true);
    lut->setValue(1500);
    EXPECT_EQ(form->WorkingBitmap(), before);
    EXPECT_EQ(form->Windowing().Preview(), Rgb32(Direct(1500, width)));
    EXPECT_EQ(Label("WindowCenter"), QStringLiteral("Mitt: 1500/4096"));
    // Letting go renders the whole frame with the new centre and, like the mouse drag, writes
    // nothing to the settings.
    lut->setSliderDown(false);
    EXPECT_EQ(counting->writes, writes);
    EXPECT_EQ(form->WorkingBitmap(), Direct(1500, width));
    EXPECT_EQ(form->LoadedWindowCentre(), 1500);
    EXPECT_EQ(data->GetValue(0x0028, 0x1050), QStringLiteral("1500"));

    // Opening it again replaces it.
    ChooseManualWindowing();
    // The earlier window was deleted, not reused.
    EXPECT_EQ(window, nullptr);
    window = TfrmVOILUT::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(form->findChildren<TfrmVOILUT*>().size(), 1);
    EXPECT_EQ(window->TrackBarLUT()->value(), 1500);

    // Esc in it is the editor's: the changed image asks to be read again.
    ASSERT_TRUE(form->Modified());
    // The key goes to the bar inside the window, yet the editor handles it.
    QTest::keyClick(window->TrackBarLUT(), Qt::Key_Escape);
    EXPECT_TRUE(dialogs.showed(QStringLiteral("Bilden är ändrad")));
    EXPECT_FALSE(form->Modified());

    // Another effect button, or closing the effect controls, frees it.
    QTest::mouseClick(Controls()->EffectButton(kxeftZoom), Qt::LeftButton);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(TfrmVOILUT::Current(), nullptr);
    ChooseManualWindowing();
    window = TfrmVOILUT::Current();
    ASSERT_NE(window, nullptr);
    Controls()->close();
    EXPECT_EQ(window, nullptr);
}
