// The dialogs' own rules: sizes and ratios typed in the resize dialog, the
// colour dialog's stored defaults, the kernel turn, filter files, the
// histogram statistics, and that numbers only come from ranged controls.

#include "DialogFixture.h"

#include "editor/dialogs/AdjustDialogs.h"
#include "editor/dialogs/FilterDialog.h"
#include "editor/dialogs/HistogramStretch.h"
#include "editor/dialogs/PreviewPanel.h"
#include "editor/dialogs/ResizeDialog.h"
#include "editor/dialogs/SliderSpin.h"
#include "editor/effects/FilterFiles.h"
#include "editor/effects/Geometry.h"
#include "editor/window/AutoColour.h"

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace editor;
using namespace editortest;

namespace {

// Types like a user would: select-all plus Delete clears the old value, the keystrokes go through
// the spin box's own validation, so letters and digits past its maximum are dropped, and Return
// commits the text so the dialog recomputes the other fields.
void TypeInto(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// A fake annotation host that records what the editor tells it.
class RecordingHost : public AnnotationToolHost {
public:
    // Claims to hold annotations. Every other override does nothing except the two counters below,
    // so a test can see whether the editor rescaled or cleared.
    bool HasAnnotations() const override { return true; }
    void SetVisible(bool) override {}
    void PaintOnOtherCanvas(QPainter&, double, QPoint) override {}
    void Clear() override { ++cleared; }
    void AttachDisplay(TMagnifierImage*) override {}
    // Keeps each horizontal and vertical factor pair in call order, so a test can count the calls
    // as well as check their values.
    void PictureRescaled(double fx, double fy) override { rescaled.push_back({fx, fy}); }
    void SetLabelBoxes(bool) override {}
    bool CancelPlacement() override { return false; }
    bool DeleteSelected() override { return false; }
    int cleared = 0;
    std::vector<std::pair<double, double>> rescaled;
};

class DialogRules : public DialogEditor {};

} // namespace

// One typing case on a 200 x 100 source: which box gets the text, the two check boxes, and the
// sizes and percentages expected afterwards.
struct ResizeTyping {
    const char* field;
    const char* typed;
    bool locked, synchronous;
    int width, height, hPercent, vPercent;
};

class ResizeTypingTest : public DialogRules, public ::testing::WithParamInterface<ResizeTyping> {};

TEST_P(ResizeTypingTest, TypedValuesDriveTheOthers)
{
    const ResizeTyping c = GetParam();
    TResizeCtrlForm dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The source is set after showing. All the cases below assume its 200 x 100 size and 2:1
    // ratio.
    dialog.SetSource(Colourful(200, 100));
    dialog.LockRatio()->setChecked(c.locked);
    dialog.Synchronous()->setChecked(c.synchronous);
    const QString field = QString::fromLatin1(c.field);
    // Any field name other than the four listed picks the ratio box. The casts give the
    // conditional a common pointer type.
    QAbstractSpinBox* box = field == "width"    ? static_cast<QAbstractSpinBox*>(dialog.WidthEdit())
                            : field == "height" ? dialog.HeightEdit()
                            : field == "hpct"   ? dialog.HPercentEdit()
                            : field == "vpct"   ? static_cast<QAbstractSpinBox*>(dialog.VPercentEdit())
                                                : static_cast<QAbstractSpinBox*>(dialog.RatioEdit());
    TypeInto(box, QString::fromLatin1(c.typed));
    // The dialog's accessors and the visible width and height boxes must agree, so a value kept
    // only internally would fail here.
    EXPECT_EQ(dialog.NewWidth(), c.width);
    EXPECT_EQ(dialog.NewHeight(), c.height);
    EXPECT_EQ(dialog.HPercent(), c.hPercent);
    EXPECT_EQ(dialog.VPercent(), c.vPercent);
    EXPECT_EQ(dialog.WidthEdit()->value(), c.width);
    EXPECT_EQ(dialog.HeightEdit()->value(), c.height);
}

// Worked against 200 x 100: width 50 when locked gives 25 high and 25 % both ways; unlocked, the
// height stays 100 and only the horizontal percentage follows. 40 % makes 80 wide, and the height
// follows only with Synchronous on. Ratio 4 keeps the width and gives 200 / 4 = 50 high. Height
// 99999999 is cut to 9999, and the 2:1 lock doubles it to 19998.
INSTANTIATE_TEST_SUITE_P(
    Typed, ResizeTypingTest,
    ::testing::Values(ResizeTyping{"width", "50", true, true, 50, 25, 25, 25},
                      ResizeTyping{"width", "50", false, true, 50, 100, 25, 100},
                      ResizeTyping{"height", "300", true, true, 600, 300, 300, 300},
                      ResizeTyping{"hpct", "40", true, true, 80, 40, 40, 40},
                      ResizeTyping{"hpct", "40", true, false, 80, 100, 40, 100},
                      ResizeTyping{"vpct", "10", true, true, 20, 10, 10, 10},
                      ResizeTyping{"ratio", "4", true, true, 200, 50, 100, 50},
                      // Zero is no size and no ratio: the control refuses it.
                      ResizeTyping{"width", "0", true, true, 200, 100, 100, 100},
                      ResizeTyping{"ratio", "0", true, true, 200, 100, 100, 100},
                      // Digits past the largest side are not taken.
                      ResizeTyping{"height", "99999999", true, true, 19998, 9999, 9999, 9999},
                      // Letters are not taken at all.
                      ResizeTyping{"width", "abc", true, true, 200, 100, 100, 100}));

TEST_F(DialogRules, ResizePastThePictureCapIsRefusedWithAMessage)
{
    Open(Colourful(200, 100));
    Run("Ändra Storlek...", [](TEffectDialog& d) {
        auto& r = dynamic_cast<TResizeCtrlForm&>(d);
        // Unlocked, so setting the height does not rescale the width; both sides end at 65535.
        r.LockRatio()->setChecked(false);
        r.WidthEdit()->setValue(65535);
        r.HeightEdit()->setValue(65535);
    });
    // A refused resize leaves the working picture equal to the original and the form unmodified.
    EXPECT_EQ(Working(), Rgb(original));
    EXPECT_FALSE(form->Modified());
    EXPECT_TRUE(dialogs.showed(toolkit::Translate("Bilden blir för stor!")));
}

TEST_F(DialogRules, ResizeRescalesTheAnnotationsAndOtherGeometryClearsThem)
{
    Open(Colourful(200, 100));
    RecordingHost host;
    form->SetAnnotationHost(&host);
    // The ratio stays locked by default, so width 50 of 200 gives 50 x 25 and one rescale call
    // with 50 / 200 = 0.25 on both axes, with no clear.
    Run("Ändra Storlek...", [](TEffectDialog& d) { dynamic_cast<TResizeCtrlForm&>(d).WidthEdit()->setValue(50); });
    ASSERT_EQ(Working().size(), QSize(50, 25));
    ASSERT_EQ(host.rescaled.size(), 1u);
    EXPECT_DOUBLE_EQ(host.rescaled[0].first, 0.25);
    EXPECT_DOUBLE_EQ(host.rescaled[0].second, 0.25);
    EXPECT_EQ(host.cleared, 0);
    // A rotation that enlarges the picture leaves the objects nowhere.
    Run("Valfritt...", [](TEffectDialog&) {});
    // The driver leaves the rotation dialog as it opens. The size check shows that its defaults
    // still changed the geometry, after which the host is cleared once and not rescaled again.
    EXPECT_NE(Working().size(), QSize(50, 25));
    EXPECT_EQ(host.cleared, 1);
    EXPECT_EQ(host.rescaled.size(), 1u);
    // The host is a local that ends with this test body while the form belongs to the fixture, so
    // it is detached first.
    form->SetAnnotationHost(nullptr);
}

TEST_F(DialogRules, ResetPictureCommitsTheSourceUnchanged)
{
    Open(Colourful(60, 40));
    // The driver applies once by itself and then resets, so Run is told not to click the apply
    // button again afterwards.
    Run("Kontrast/Ljus/Gamma...", [](TEffectDialog& d) {
        auto& c = dynamic_cast<TColCtrlForm&>(d);
        c.Control(0)->SetValue(90);
        QTest::mouseClick(c.ApplyButton(), Qt::LeftButton);
        // The reset button is found by its translated caption. If no button matches, nothing is
        // clicked and the next check fails.
        for (QPushButton* b : c.findChildren<QPushButton*>())
            if (b->text() == toolkit::Translate("Återställ bild"))
                QTest::mouseClick(b, Qt::LeftButton);
    }, false);
    // The reset commits the untouched source, so the working picture equals the original pixel for
    // pixel.
    EXPECT_EQ(Working(), Rgb(original));
    // The first commit was a change and stays one.
    EXPECT_TRUE(form->Modified());
}

TEST_F(DialogRules, ColourDefaultsAreStoredWhereF7ReadsThem)
{
    TColCtrlForm dialog;
    // The modality string names both the title suffix and the settings group, here BildEditorIO.
    dialog.SetModality("IO");
    EXPECT_EQ(dialog.windowTitle(), toolkit::Translate("Färginställningar") + " " + toolkit::Translate("för") + " IO");
    ColourSettings v;
    v.hue = -20;
    v.saturation = 30;
    v.lightness = 5;
    v.red = 1;
    v.green = -2;
    v.blue = 3;
    v.gamma = 1.5;
    v.luminance = 12;
    v.contrast = -7;
    dialog.SetValues(v);
    dialog.SaveDefaults();
    // Gamma is stored as text with two decimals and a point, so 1.5 reads back as 1.50.
    EXPECT_EQ(toolkit::ReadSetting("BildEditorIO", "DefaultGAMMA"), "1.50");
    // Reading through the separate ReadColourDefaults shows that the dialog's writer and this
    // reader agree on every key and value.
    const ColourDefaults d = ReadColourDefaults("IO");
    EXPECT_EQ(d.hue, -20);
    EXPECT_EQ(d.saturation, 30);
    EXPECT_EQ(d.lightness, 5);
    EXPECT_EQ(d.red, 1);
    EXPECT_EQ(d.green, -2);
    EXPECT_EQ(d.blue, 3);
    EXPECT_DOUBLE_EQ(d.gamma, 1.5);
    EXPECT_EQ(d.luminance, 12);
    EXPECT_EQ(d.contrast, -7);

    // Loading takes a decimal comma and falls back to gamma 1 on rubbish.
    toolkit::WriteSetting("BildEditorCR", "DefaultGAMMA", "2,25");
    // An unreadable red value falls back to 0 while the other keys still load.
    toolkit::WriteSetting("BildEditorCR", "DefaultRED", "x");
    TColCtrlForm other;
    other.SetModality("CR");
    other.LoadDefaults();
    EXPECT_DOUBLE_EQ(other.Values().gamma, 2.25);
    EXPECT_EQ(other.Values().red, 0);
    toolkit::WriteSetting("BildEditorCR", "DefaultGAMMA", "bad");
    other.LoadDefaults();
    // Rubbish gamma gives 1.0, and the gamma slider is moved to match, at 100.
    EXPECT_DOUBLE_EQ(other.Values().gamma, 1.0);
    EXPECT_EQ(other.GammaSlider()->value(), 100);
}

TEST_F(DialogRules, RotationPreviewsAtOnceAroundTheScaledCentre)
{
    TRotCtrlForm dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage source = Colourful(500, 300);
    dialog.SetSource(source);
    // The rotation centre starts at the middle of the source, 500 / 2 and 300 / 2.
    EXPECT_EQ(dialog.CentreX()->value(), 250);
    EXPECT_EQ(dialog.CentreY()->value(), 150);
    // A standard angle button takes effect at once, with no apply click; Standard(1) is 90
    // degrees.
    QTest::mouseClick(dialog.Standard(1), Qt::LeftButton);
    EXPECT_EQ(dialog.Angle()->value(), 90);
    const QImage temp = dialog.ImgTemp();
    ASSERT_FALSE(temp.isNull());
    QImage expected;
    // The expected preview rotates the reduced image about the centre scaled into its size: row =
    // height / 300 * 150, column = width / 500 * 250. A 250 x 150 reduction would therefore turn
    // about row 75, column 125.
    effects::Rotate(temp, expected, 90, {}, 0, true, int(std::lround(double(temp.height()) / 300 * 150)),
                    int(std::lround(double(temp.width()) / 500 * 250)));
    EXPECT_EQ(Rgb(dialog.PreviewImage()), Rgb(expected));
}

TEST(KernelTurn, RingsMoveByTheirDistancePerEighth)
{
    // A 7 x 7 matrix stored by rows, index row * 7 + column, with the centre at (3, 3). The three
    // non-centre values sit left of the centre on rings 1, 2 and 3.
    effects::TEffectMatrix m{};
    m[3 * 7 + 2] = 1; // ring 1
    m[3 * 7 + 1] = 2; // ring 2
    m[3 * 7 + 0] = 3; // ring 3
    m[3 * 7 + 3] = 9; // centre
    // One eighth moves each value along its square ring by as many cells as the ring's distance,
    // so every ring turns 45 degrees: (3,2) to (2,2), (3,1) to (1,1), (3,0) to (0,0). The centre
    // does not move.
    const effects::TEffectMatrix once = RotateKernel(m, 3, 1);
    EXPECT_EQ(once[2 * 7 + 2], 1);
    EXPECT_EQ(once[1 * 7 + 1], 2);
    EXPECT_EQ(once[0 * 7 + 0], 3);
    EXPECT_EQ(once[3 * 7 + 3], 9);
    // Two eighths take the ring-1 value from left of the centre to straight above it, (3,2) to
    // (2,3).
    EXPECT_EQ(RotateKernel(m, 3, 2)[2 * 7 + 3], 1);
    // Eight eighths and zero eighths both give back the matrix unchanged.
    EXPECT_EQ(RotateKernel(m, 3, 8), m);
    EXPECT_EQ(RotateKernel(m, 3, 0), m);
    // Size 1 turns the inner ring only.
    const effects::TEffectMatrix small = RotateKernel(m, 1, 1);
    // With size 1 only ring 1 turns; the values on rings 2 and 3 stay where they were.
    EXPECT_EQ(small[2 * 7 + 2], 1);
    EXPECT_EQ(small[3 * 7 + 1], 2);
    EXPECT_EQ(small[3 * 7 + 0], 3);
}

TEST_F(DialogRules, FilterDialogChannelNamesFollowTheColourType)
{
    TFilterCtrlForm dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Button ids 1 and 2 of the colour type group switch the three channel labels. Only these two
    // choices are checked here.
    dialog.ColourType()->button(1)->click();
    EXPECT_EQ(dialog.Channel(0)->text(), toolkit::Translate("Hue"));
    EXPECT_EQ(dialog.Channel(1)->text(), toolkit::Translate("Saturation"));
    EXPECT_EQ(dialog.Channel(2)->text(), toolkit::Translate("Value"));
    dialog.ColourType()->button(2)->click();
    EXPECT_EQ(dialog.Channel(2)->text(), toolkit::Translate("Luminance"));
}

TEST_F(DialogRules, UserFilterFilesAreListedLoadedAndADamagedOneIsRefused)
{
    const QString folder = path("filters");
    // The user folder is set globally before the dialog is built, and the list is read straight
    // after construction.
    SetUserFilterFolder(folder);
    // A copy of the built-in sharpen filter with a new name and bias 17, so a matching load cannot
    // be the built-in itself.
    effects::TGraphicFilter mine = effects::BuiltInFilters()[effects::BuiltInFilterPosition("Sharpen (Sharpen linear)")];
    mine.FilterName = "Mine";
    mine.Bias = 17;
    UserFilterFolder(); // creates it
    effects::SaveLinearFilter(folder + "/mine.flf", mine);
    effects::SaveMultiPassFilter(folder + "/chain.fmf", effects::BuiltInMultiPassFilters()[1]);
    {
        QFile bad(folder + "/bad.flf");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("garbage that is not a filter file");
    }
    TFilterCtrlForm dialog;
    QStringList listed;
    for (int i = 0; i < dialog.UserList()->count(); ++i)
        listed << dialog.UserList()->item(i)->text();
    // The damaged file is listed like any other. The expected order puts the .flf files
    // alphabetically before the .fmf.
    EXPECT_EQ(listed, (QStringList{"bad.flf", "mine.flf", "chain.fmf"}));

    dialog.LoadUserFilter(folder + "/mine.flf");
    EXPECT_EQ(TFilterCtrlForm::CurrentFilter(), mine);
    // Loading the damaged file shows the message and leaves the current filter as the last good
    // load.
    dialog.LoadUserFilter(folder + "/bad.flf");
    EXPECT_TRUE(dialogs.showed("Not a valid linear filter file"));
    EXPECT_EQ(TFilterCtrlForm::CurrentFilter(), mine);
    dialog.LoadUserFilter(folder + "/chain.fmf");
    EXPECT_EQ(TFilterCtrlForm::CurrentMultiPass(), effects::BuiltInMultiPassFilters()[1]);
    // Clears the global folder so later tests do not see these files.
    SetUserFilterFolder({});
}

TEST(HistogramStatisticsTest, FlatPictureHasNoSpreadAndNoKurtosis)
{
    Histogram256 h{};
    // All 5000 pixels sit on level 77, so every position statistic is 77 and there is no spread.
    h[77] = 5000;
    const HistogramStatistics s = Statistics(h);
    EXPECT_EQ(s.minimum, 77);
    EXPECT_EQ(s.maximum, 77);
    EXPECT_EQ(s.mode, 77);
    EXPECT_EQ(s.median, 77);
    EXPECT_DOUBLE_EQ(s.mean, 77);
    EXPECT_DOUBLE_EQ(s.deviation, 0);
    // With zero variance the kurtosis ratio has no value; the statistics report 0 for it.
    EXPECT_DOUBLE_EQ(s.excessKurtosis, 0);
    // The text gives the integer levels first, then mean, deviation and excess kurtosis with one
    // decimal each.
    EXPECT_EQ(StatisticsText(s), "Statistics:  77 / 77 / 77 / 77 / 77.0 / 0.0 / 0.0");
}

TEST(HistogramStatisticsTest, TwoLevelsGiveTheTextbookMoments)
{
    Histogram256 h{};
    h[10] = 2;
    h[20] = 2;
    const HistogramStatistics s = Statistics(h);
    // Levels 10 and 20 tie with two pixels each, and the lower level wins as both mode and median.
    EXPECT_EQ(s.mode, 10);
    EXPECT_EQ(s.median, 10);
    EXPECT_DOUBLE_EQ(s.mean, 15);
    // Each pixel is 5 from the mean 15, so the squares sum to 4 * 25 = 100 and the deviation
    // divides by n - 1 = 3. The kurtosis instead uses population moments: 625 / 25^2 = 1.
    EXPECT_NEAR(s.deviation, std::sqrt(100.0 / 3), 1e-12);
    // Two equal spikes: kurtosis 1, excess -2.
    EXPECT_NEAR(s.excessKurtosis, -2, 1e-12);
}

TEST(HistogramStretchTest, RangeRules)
{
    // A one-row ramp holding every grey level once, with x equal to the level.
    QImage grey(256, 1, QImage::Format_BGR888);
    for (int x = 0; x < 256; ++x)
        grey.setPixel(x, 0, qRgb(x, x, x));
    QImage out;
    // The full range 0..255 maps every level to itself.
    StretchGreys(grey, out, 0, 255, 100);
    EXPECT_EQ(Rgb(out), Rgb(grey));
    StretchGreys(grey, out, 50, 200, 100);
    // 50..200 stretched to 0..255: level 125 becomes (125 - 50) * 255 / 150 = 127.5, rounded to
    // 128, and the ends map to 0 and 255.
    EXPECT_EQ(qRed(out.pixel(125, 0)), 128);
    EXPECT_EQ(qRed(out.pixel(50, 0)), 0);
    EXPECT_EQ(qRed(out.pixel(200, 0)), 255);
    // An inverted range is not turned over: it is kept one level wide.
    StretchGreys(grey, out, 200, 100, 0);
    // Only monotonic order is checked for the inverted range: no output level falls as the input
    // rises.
    for (int x = 1; x < 256; ++x)
        EXPECT_GE(qRed(out.pixel(x, 0)), qRed(out.pixel(x - 1, 0))) << x;
}

TEST_F(DialogRules, HistogramDialogGreysAColourPictureAndSaysSo)
{
    TFormHistoStretchGrays dialog;
    // Four pixels with three distinct colours: red twice, green and blue once.
    QImage two(4, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 0));
    two.setPixel(1, 0, qRgb(0, 255, 0));
    two.setPixel(2, 0, qRgb(0, 0, 255));
    two.setPixel(3, 0, qRgb(255, 0, 0));
    dialog.SetSource(two);
    EXPECT_EQ(dialog.ColourLabel()->text(), "3 colors reduced to 3 shades of gray");
    // The source is replaced by its grey version, equal in all channels: red gives 76 and green
    // 149.
    EXPECT_EQ(qRed(dialog.Source().pixel(0, 0)), 76);
    EXPECT_EQ(qGreen(dialog.Source().pixel(0, 0)), 76);
    EXPECT_EQ(qRed(dialog.Source().pixel(1, 0)), 149);
    QImage flat(2, 2, QImage::Format_RGB32);
    flat.fill(qRgb(9, 9, 9));
    dialog.SetSource(flat);
    // A single level gives the singular wording, and the statistics text shows zero deviation and
    // kurtosis.
    EXPECT_EQ(dialog.ColourLabel()->text(), "1 shade of gray");
    EXPECT_TRUE(dialog.SourceStatistics()->text().endsWith("/ 0.0 / 0.0"));
    // The range edges never cross.
    dialog.LeftEdit()->setValue(254);
    // Pushing the left edge to 254 drags the right edge to 255, and pulling the right edge to 1
    // drags the left to 0, so the left stays below the right in both cases.
    EXPECT_EQ(dialog.RightEdit()->value(), 255);
    dialog.RightEdit()->setValue(1);
    EXPECT_EQ(dialog.LeftEdit()->value(), 0);
}

// Every text field of every dialog is part of a ranged spin box.
TEST_F(DialogRules, NumbersAreOnlyEnteredThroughRangedControls)
{
    // One of each dialog class. They are only built, not shown, which is enough for findChildren.
    std::vector<std::unique_ptr<TEffectDialog>> all;
    all.push_back(std::make_unique<TFilterCtrlForm>());
    all.push_back(std::make_unique<TResizeCtrlForm>());
    all.push_back(std::make_unique<TEffectCtrlForm>());
    all.push_back(std::make_unique<TColCtrlForm>());
    all.push_back(std::make_unique<TRotCtrlForm>());
    all.push_back(std::make_unique<TSolCtrlForm>());
    all.push_back(std::make_unique<TFormHistoStretchGrays>());
    for (const auto& d : all) {
        // Qt spin boxes hold a QLineEdit as a child, so a line edit whose parent is not a spin box
        // is a free text field.
        const auto edits = d->findChildren<QLineEdit*>();
        for (QLineEdit* e : edits)
            EXPECT_NE(qobject_cast<QAbstractSpinBox*>(e->parentWidget()), nullptr)
                << d->windowTitle().toStdString() << " has a free text field";
    }
}

TEST_F(DialogRules, FilterFilesAreSavedAndOpenedByTheirExtension)
{
    const QString folder = path("own-filters");
    // The file prompt and the user list both work from this global folder.
    SetUserFilterFolder(folder);
    TFilterCtrlForm dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Selecting a built-in row loads that filter. The centre cell is then changed on the
    // definition page, and saving reads the matrix from those grid cells.
    dialog.StandardList()->setCurrentRow(effects::BuiltInFilterPosition("Emboss color (Effects linear)"));
    dialog.Pages()->setCurrentIndex(TFilterCtrlForm::DefinitionPage);
    dialog.Cell(3, 3)->setValue(5); // the centre, what saving takes from the grid
    // The typed answer has no extension; saving a linear filter adds .flf, as the load of
    // emboss.flf shows.
    QString answer = folder + "/emboss";
    // Captured by reference, so each later assignment to answer becomes the next reply of the file
    // prompt.
    dialog.SetFilePrompt([&](bool) { return answer; });
    dialog.SaveFilter();
    effects::TGraphicFilter saved;
    effects::LoadLinearFilter(folder + "/emboss.flf", saved);
    EXPECT_EQ(saved.Matrix[3 * 7 + 3], 5);
    EXPECT_EQ(dialog.UserList()->findItems("emboss.flf", Qt::MatchExactly).size(), 1);

    answer = folder + "/chain.fmf";
    // With a .fmf answer the save writes the selected multi-pass preset, row 1, instead of the
    // linear filter.
    dialog.Presets()->setCurrentRow(1);
    dialog.SaveFilter();
    effects::TMultiPassFilter chain;
    effects::LoadMultiPassFilter(folder + "/chain.fmf", chain);
    EXPECT_EQ(chain, effects::BuiltInMultiPassFilters()[1]);

    answer = folder + "/notes.txt";
    // Any other extension is refused with a message, and no file is written.
    dialog.SaveFilter();
    EXPECT_TRUE(dialogs.showed(toolkit::Translate("Felaktig filter fil!")));
    EXPECT_FALSE(QFile::exists(folder + "/notes.txt"));

    // Opening takes the file back into the current filter.
    TFilterCtrlForm::CurrentFilter() = effects::BuiltInFilters()[0];
    // The current filter was reset to built-in 0 first, so matching the saved file shows the open
    // really read it.
    answer = folder + "/emboss.flf";
    dialog.OpenFilter();
    EXPECT_EQ(TFilterCtrlForm::CurrentFilter(), saved);

    // "Radera" asks first; "No" keeps the file.
    dialog.Pages()->setCurrentIndex(TFilterCtrlForm::FiltersPage);
    auto items = dialog.UserList()->findItems("emboss.flf", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    dialog.UserList()->setCurrentItem(items[0]);
    QPushButton* remove = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == toolkit::Translate("Radera"))
            remove = b;
    ASSERT_NE(remove, nullptr);
    // The confirmation answer 1 declines, so the file and its list entry stay.
    dialogs.answer = 1;
    remove->click();
    EXPECT_TRUE(QFile::exists(folder + "/emboss.flf"));
    EXPECT_TRUE(dialogs.showed(toolkit::Translate("Radera filtret ") + "emboss.flf"));
    // The entry is looked up again instead of reusing the earlier item.
    items = dialog.UserList()->findItems("emboss.flf", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    dialog.UserList()->setCurrentItem(items[0]);
    // Answer 0 accepts: the file is deleted and its entry leaves the list.
    dialogs.answer = 0;
    remove->click();
    EXPECT_FALSE(QFile::exists(folder + "/emboss.flf"));
    EXPECT_TRUE(dialog.UserList()->findItems("emboss.flf", Qt::MatchExactly).isEmpty());
    SetUserFilterFolder({});
}

TEST_F(DialogRules, ClicksInTheSourceHistogramSetTheRange)
{
    TFormHistoStretchGrays dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.SetSource(Colourful(64, 64));
    // At this widget size a click's x position is the level: a left click sets the left edge to
    // 40, and a right click sets the right edge to 180.
    QTest::mouseClick(dialog.SourceHistogram(), Qt::LeftButton, {}, QPoint(40, 70));
    QTest::mouseClick(dialog.SourceHistogram(), Qt::RightButton, {}, QPoint(180, 70));
    EXPECT_EQ(dialog.Left(), 40);
    EXPECT_EQ(dialog.Right(), 180);
    // Automatic mode takes the tails instead.
    dialog.Mode()->button(1)->click();
    // The tail box counts in tenths of a percent, so 100 cuts 10 % from each end of the red
    // histogram of the grey source.
    dialog.TailEdit()->setValue(100); // 10 %
    const Histogram256 h = RedHistogram(dialog.Source());
    EXPECT_EQ(dialog.Left(), PercentileLevel(h, 10));
    EXPECT_EQ(dialog.Right(), PercentileLevel(h, 90));
    EXPECT_LT(dialog.Left(), dialog.Right());
}
