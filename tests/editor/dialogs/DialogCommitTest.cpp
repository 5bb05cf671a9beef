// "Verkställ" in each dialog, opened from the editor's menu: the editor's
// working bitmap must become exactly what the pixel library gives for the
// same settings on the same picture.

#include "DialogFixture.h"

#include "editor/dialogs/AdjustDialogs.h"
#include "editor/dialogs/FilterDialog.h"
#include "editor/dialogs/HistogramStretch.h"
#include "editor/dialogs/PreviewPanel.h"
#include "editor/dialogs/ResizeDialog.h"
#include "editor/dialogs/SliderSpin.h"
#include "editor/effects/Adjustments.h"
#include "editor/effects/Distortions.h"
#include "editor/effects/Filters.h"
#include "editor/effects/Geometry.h"
#include "editor/effects/Resample.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace editor;
using namespace editortest;

namespace {

// One parameterised case. name becomes the test-name suffix, and command is the menu text that
// opens the dialog. drive sets the dialog's controls, and expected computes the same effect
// straight from the library on a 24-bit picture.
struct CommitCase {
    const char* name;
    const char* command;
    std::function<void(TEffectDialog&)> drive;
    std::function<QImage(const QImage& src24)> expected;
};

// Throws std::bad_cast if the command opened a different dialog type, so a mismatched case fails
// instead of touching the wrong controls.
template <class D>
D& As(TEffectDialog& d)
{
    return dynamic_cast<D&>(d);
}

// Throws on an unknown name, so a renamed filter fails the case instead of indexing with -1.
int Builtin(const char* name)
{
    const int pos = effects::BuiltInFilterPosition(QString::fromLatin1(name));
    if (pos < 0)
        throw std::runtime_error(std::string("no built-in filter ") + name);
    return pos;
}

QImage Filtered(const QImage& src, const char* name, effects::ColorType type, effects::ChannelFlags flags)
{
    const effects::TGraphicFilter& f = effects::BuiltInFilters()[Builtin(name)];
    QImage dst;
    // Matrix sizes outside 1..3 fall back to 1, the same value the library call receives for a 3x3
    // default.
    effects::ApplyFilter(src, dst, f, f.MatrixSize >= 1 && f.MatrixSize <= 3 ? f.MatrixSize : 1, type, flags);
    return dst;
}

// A click on the list item, as the user picks a filter.
void ChooseFilter(TEffectDialog& d, const char* name)
{
    // The list's rows are in built-in filter order, so the filter's position is also its row.
    QListWidget* list = As<TFilterCtrlForm>(d).StandardList();
    QListWidgetItem* item = list->item(Builtin(name));
    // The item is scrolled into view first, so the click lands on its visible rectangle.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// click(): a check box wider than its text ignores a press at its centre.
void Click(QAbstractButton* b) { b->click(); }

const CommitCase kCases[] = {
    {"FilterBlur", "Filter...", [](TEffectDialog& d) { ChooseFilter(d, "Blur (Blur linear)"); },
     [](const QImage& s) { return Filtered(s, "Blur (Blur linear)", effects::ctRGB, {}); }},
    {"FilterMedianRank", "Filter...", [](TEffectDialog& d) { ChooseFilter(d, "Median (Static)"); },
     [](const QImage& s) { return Filtered(s, "Median (Static)", effects::ctRGB, {}); }},
    {"FilterSharpenHsvWithoutValue", "Filter...",
     [](TEffectDialog& d) {
         auto& f = As<TFilterCtrlForm>(d);
         ChooseFilter(d, "Sharpen (Sharpen linear)");
         // Switching to HSV and then clicking channel 2 leaves the flags {true, true, false} that
         // the expected image uses.
         Click(f.ColourType()->button(effects::ctHSV));
         Click(f.Channel(2));
     },
     [](const QImage& s) { return Filtered(s, "Sharpen (Sharpen linear)", effects::ctHSV, {true, true, false}); }},
    {"FilterEditedKernel5x5", "Filter...",
     [](TEffectDialog& d) {
         auto& f = As<TFilterCtrlForm>(d);
         ChooseFilter(d, "Average (Blur linear)");
         f.Pages()->setCurrentIndex(TFilterCtrlForm::DefinitionPage);
         // Button id 2 is the 5x5 size, which the expected side sets as mx5 and passes as 2.
         Click(f.MatrixSize()->button(2));
         // Grid column 1, row 3 is element 1 * 7 + 3.
         f.Cell(1, 3)->setValue(4);
         // The edited kernel takes effect only after the preview-apply button is pressed, found by
         // its translated text.
         for (QPushButton* b : f.findChildren<QPushButton*>())
             if (b->text() == toolkit::Translate("Verkställ på förhandsvisning"))
                 Click(b);
     },
     [](const QImage& s) {
         // Starts from the built-in Average kernel and applies the same three edits the dialog
         // made.
         effects::TGraphicFilter f = effects::BuiltInFilters()[Builtin("Average (Blur linear)")];
         f.Matrix[1 * 7 + 3] = 4;
         f.MatrixSize = effects::mx5;
         f.FilterType = effects::ftLinear;
         QImage dst;
         effects::ApplyFilter(s, dst, f, 2, effects::ctRGB, {});
         return dst;
     }},
    {"FilterMultiPassThreePasses", "Filter...",
     [](TEffectDialog& d) {
         auto& f = As<TFilterCtrlForm>(d);
         f.Pages()->setCurrentIndex(TFilterCtrlForm::MultiPassPage);
         f.Presets()->setCurrentRow(1);
         // Index 1 of the pass count is three passes, the 3 given to MultiPassFilter below.
         f.Passes()->setCurrentIndex(1);
     },
     [](const QImage& s) {
         QImage dst;
         effects::MultiPassFilter(s, dst, effects::BuiltInMultiPassFilters()[1], 3, effects::ctRGB, {});
         return dst;
     }},
    {"ResizeWidthLockedLanczos", "Ändra Storlek...",
     [](TEffectDialog& d) {
         auto& r = As<TResizeCtrlForm>(d);
         r.Kernel()->setCurrentText("Lanczos3Filter");
         r.WidthEdit()->setValue(50);
     },
     [](const QImage& s) {
         QImage dst;
         // 120 x 90 at width 50 keeps the ratio: height rnd(37.5) = 38.
         effects::Resample(s, dst, 50, 38, {}, 3, effects::Lanczos3Filter);
         return dst;
     }},
    {"ResizePercentUnlockedMitchell", "Ändra Storlek...",
     [](TEffectDialog& d) {
         auto& r = As<TResizeCtrlForm>(d);
         // With the ratio unlocked, 150% of width 120 gives 180, and the height stays 90.
         r.Synchronous()->setChecked(false);
         r.HPercentEdit()->setValue(150);
     },
     [](const QImage& s) {
         QImage dst;
         effects::Resample(s, dst, 180, 90, {}, 3, effects::MitchellFilter);
         return dst;
     }},
    {"EffectsSinus", "Effekter...",
     [](TEffectDialog& d) {
         auto& e = As<TEffectCtrlForm>(d);
         Click(e.EffectGroup()->button(TEffectCtrlForm::Sinus));
         // The spins hold 7, 20, 3, 5, 30, 9 in order, but SineWave takes them as spins 0, 1, 3,
         // 4, 2, 5, so 3 and 9 come last.
         const int values[6] = {7, 20, 3, 5, 30, 9};
         for (int i = 0; i < 6; ++i)
             e.Wave(i)->Spin()->setValue(values[i]);
     },
     [](const QImage& s) {
         QImage dst;
         effects::SineWave(s, dst, 7, 20, 5, 30, 3, 9, true);
         return dst;
     }},
    {"ColourHsl", "Kontrast/Ljus/Gamma...",
     [](TEffectDialog& d) {
         auto& c = As<TColCtrlForm>(d);
         c.Control(0)->Spin()->setValue(40);
         c.Control(1)->Spin()->setValue(-30);
         c.Control(2)->Spin()->setValue(20);
     },
     [](const QImage& s) {
         QImage dst;
         effects::AdjustHSL(s, dst, 40, -30, 20);
         return dst;
     }},
    {"ColourRgb", "Kontrast/Ljus/Gamma...",
     [](TEffectDialog& d) {
         auto& c = As<TColCtrlForm>(d);
         c.Pages()->setCurrentIndex(TColCtrlForm::RgbPage);
         c.Control(3)->Spin()->setValue(-100);
         c.Control(4)->Spin()->setValue(50);
         c.Control(5)->Spin()->setValue(255);
     },
     [](const QImage& s) {
         QImage dst;
         effects::AdjustRGB(s, dst, -100, 50, 255);
         return dst;
     }},
    {"ColourGammaOnlyEvenWithHslValues", "Kontrast/Ljus/Gamma...",
     [](TEffectDialog& d) {
         auto& c = As<TColCtrlForm>(d);
         // The HSL value set here is ignored. Only the page that is current on commit decides the
         // effect, so only gamma 1.8 is applied.
         c.Control(0)->Spin()->setValue(90);
         c.Pages()->setCurrentIndex(TColCtrlForm::GammaPage);
         c.GammaEdit()->setValue(1.8);
     },
     [](const QImage& s) {
         QImage dst;
         effects::ApplyGamma(s, dst, 1.8);
         return dst;
     }},
    {"ColourContrastThenBrightness", "Kontrast/Ljus/Gamma...",
     [](TEffectDialog& d) {
         auto& c = As<TColCtrlForm>(d);
         c.Pages()->setCurrentIndex(TColCtrlForm::LightContrastPage);
         // Control 6 is brightness and control 7 is contrast, and the expected image applies
         // contrast 60 before brightness -40.
         c.Control(6)->Spin()->setValue(-40);
         c.Control(7)->Spin()->setValue(60);
     },
     [](const QImage& s) {
         QImage mid, dst;
         effects::Contrast(s, mid, 60, {});
         effects::Brightness(mid, dst, -40, {});
         return dst;
     }},
    {"RotationEnlargedWithColour", "Valfritt...",
     [](TEffectDialog& d) {
         auto& r = As<TRotCtrlForm>(d);
         // The colour prompt is replaced, so clicking the button returns a fixed colour instead of
         // opening a dialog.
         r.SetColourPrompt([](const QColor&) { return std::optional<QColor>(QColor(10, 200, 30)); });
         Click(r.ColourButton());
         r.Angle()->setValue(30);
     },
     [](const QImage& s) {
         QImage dst;
         // The colour is packed as R | G << 8 | B << 16 = 2017290. The centre arguments are y then
         // x, here 45 = 90 / 2 and 60 = 120 / 2, the default centre.
         effects::Rotate(s, dst, 30, {}, 10 | (200 << 8) | (30 << 16), true, 45, 60);
         return dst;
     }},
    {"RotationNotEnlargedOffCentre", "Valfritt...",
     [](TEffectDialog& d) {
         auto& r = As<TRotCtrlForm>(d);
         r.Enlarge()->setChecked(false);
         r.CentreX()->setValue(10);
         r.CentreY()->setValue(70);
         Click(r.Standard(3));
     },
     [](const QImage& s) {
         QImage dst;
         // Standard button 3 is 270 degrees. CentreY 70 and CentreX 10 arrive in that order, as in
         // the enlarged case.
         effects::Rotate(s, dst, 270, {}, 0, false, 70, 10);
         return dst;
     }},
    {"Solarize", "Solarize...", [](TEffectDialog& d) { As<TSolCtrlForm>(d).Threshold()->Spin()->setValue(100); },
     [](const QImage& s) {
         QImage dst;
         effects::Solarize(s, dst, 100);
         return dst;
     }},
    {"CircleAround", "Cirkel...", [](TEffectDialog& d) { As<TSolCtrlForm>(d).Threshold()->Spin()->setValue(50); },
     [](const QImage& s) {
         QImage dst;
         effects::Twirl(s, dst, 50);
         return dst;
     }},
    {"Mosaic", "Mosaik...", [](TEffectDialog& d) { As<TSolCtrlForm>(d).Threshold()->Spin()->setValue(7); },
     [](const QImage& s) {
         QImage dst;
         // One spin value of 7 gives a 7 x 7 tile.
         effects::Mosaic(s, dst, 7, 7);
         return dst;
     }},
    {"FishEye", "Fisköga...", [](TEffectDialog& d) { As<TSolCtrlForm>(d).Threshold()->Spin()->setValue(15); },
     [](const QImage& s) {
         QImage dst;
         // A spin value of 15 is expected to reach the library as 2.5.
         effects::FishEye(s, dst, 2.5);
         return dst;
     }},
    {"HistogramManualRange", "Histogram...",
     [](TEffectDialog& d) {
         auto& h = As<TFormHistoStretchGrays>(d);
         h.LeftEdit()->setValue(50);
         h.RightEdit()->setValue(200);
     },
     [](const QImage& s) {
         // Written out here rather than through the dialog's own helper:
         // grey, then scale 255 / 150 from level 50.
         QImage dst(s.size(), QImage::Format_RGB32);
         for (int y = 0; y < s.height(); ++y)
             for (int x = 0; x < s.width(); ++x) {
                 const QRgb p = s.pixel(x, y);
                 // The weights sum to 256, so >> 8 divides exactly. For example, grey 125 maps to
                 // round(1.7 * 75) = 128, grey 50 or below maps to 0, and grey 200 or above maps
                 // to 255.
                 const int g = (77 * qRed(p) + 150 * qGreen(p) + 29 * qBlue(p)) >> 8;
                 const int v = std::clamp(int(std::lround(255.0 / 150.0 * (g - 50))), 0, 255);
                 dst.setPixel(x, y, qRgb(v, v, v));
             }
         return dst;
     }},
};

// Combines the editor fixture with the case table, so each TEST_P below runs once per case.
class DialogCommit : public DialogEditor, public ::testing::WithParamInterface<CommitCase> {};

} // namespace

TEST_P(DialogCommit, VerkstallCommitsWhatTheLibraryGives)
{
    Open(Colourful(120, 90));
    const CommitCase& c = GetParam();
    // The library reference works on a 24-bit copy of the starting picture, and Rgb brings its
    // result to the format used for comparing.
    const QImage src24 = original.convertToFormat(QImage::Format_BGR888);
    const QImage expected = Rgb(c.expected(src24));
    ASSERT_FALSE(expected.isNull());
    Run(QString::fromUtf8(c.command), c.drive);
    EXPECT_TRUE(form->Modified());
    ASSERT_EQ(Working().size(), expected.size());
    EXPECT_EQ(Working(), expected);
    // Not the picture it started from (each case changes it).
    EXPECT_NE(Working(), Rgb(original));
}

// The panel's preview is the same effect on the excerpt it shows.
TEST_P(DialogCommit, PreviewShowsTheEffectOnTheExcerpt)
{
    Open(Colourful(120, 90));
    const CommitCase& c = GetParam();
    bool checked = false;
    Run(QString::fromUtf8(c.command), [&](TEffectDialog& d) {
        c.drive(d);
        // Lets the panel rebuild its preview from the controls the drive function just set.
        QApplication::processEvents();
        TPreviewPanel* panel = d.PreviewPanel();
        if (!panel)
            return; // resize and rotation show no excerpt
        const QImage excerpt = panel->Excerpt();
        ASSERT_FALSE(excerpt.isNull());
        EXPECT_EQ(Rgb(panel->Preview()), Rgb(c.expected(excerpt)));
        // The preview must differ from the raw excerpt, so a panel that shows the excerpt
        // unchanged fails.
        EXPECT_NE(Rgb(panel->Preview()), Rgb(excerpt));
        checked = true;
    }, false);
    const std::string name = c.name;
    // Only resize and rotation cases may skip the check, since they have no preview panel. Every
    // other case must have reached it.
    if (name.rfind("Resize", 0) != 0 && name.rfind("Rotation", 0) != 0) {
        EXPECT_TRUE(checked);
    }
    // Nothing is committed without "Verkställ".
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(Working(), Rgb(original));
}

// Each instantiated test is named after its case, for example
// Dialogs/DialogCommit.VerkstallCommitsWhatTheLibraryGives/Mosaic.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogCommit, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
