/*
 * Builds four effect dialogs on TEffectDialog: each constructor lays out its controls and wires
 * their changes to RefreshPreview, and each Compute reads the current control values and calls the
 * matching effects routine, which the base class also runs on the whole source for Verkställ.
 * TColCtrlForm keeps a gamma slider and spin box in step and saves and loads defaults per modality
 * in the settings. TRotCtrlForm has no preview panel and draws its own rotated thumbnail.
 */
#include "editor/dialogs/AdjustDialogs.h"

#include "editor/dialogs/PreviewPanel.h"
#include "editor/dialogs/SliderSpin.h"
#include "editor/effects/Adjustments.h"
#include "editor/effects/Distortions.h"
#include "editor/effects/Geometry.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace editor {

// Red goes in the low byte, green in the next, blue in the third, and the top byte stays zero;
// e.g. QColor(255, 128, 0) gives 0x000080FF.
effects::TColor ColourValueOf(const QColor& c)
{
    return effects::TColor(c.red()) | (effects::TColor(c.green()) << 8) | (effects::TColor(c.blue()) << 16);
}

namespace {

TPreviewPanel* AddPanel(QHBoxLayout* row, QWidget* parent)
{
    // At least 200 by 300 and stretch 1, so the panel takes the row's spare width; callers keep it
    // in m_panel, which the base class's SetSource and RefreshPreview use.
    auto* panel = new TPreviewPanel(parent);
    panel->setMinimumSize(200, 300);
    row->addWidget(panel, 1);
    return panel;
}

} // namespace

// ---- Miscellaneous effects ----

TEffectCtrlForm::TEffectCtrlForm(QWidget* parent) : TEffectDialog(parent)
{
    setWindowTitle(Tr("Diverse bildeffekter"));
    auto* row = new QHBoxLayout;
    Body()->addLayout(row);
    auto* controls = new QVBoxLayout;
    row->addLayout(controls, 1);
    auto* group = new QGroupBox(Tr("Effekt"), this);
    auto* groupRow = new QHBoxLayout(group);
    m_effect = new QButtonGroup(this);
    int id = 0;
    // Button ids are given in loop order 0, 1, 2 and must match the Effect values Spray, Sand and
    // Sinus that Compute and the page switch compare against.
    for (const char* name : {"Spray", "Sand", "Sinus"}) {
        auto* radio = new QRadioButton(Tr(name), group);
        m_effect->addButton(radio, id++);
        groupRow->addWidget(radio);
    }
    m_effect->button(Spray)->setChecked(true);
    controls->addWidget(group);

    m_pages = new QStackedWidget(this);
    // Page 0 holds the threshold Spray and Sand share; page 1 holds the six wave sliders only
    // Sinus reads.
    auto* thresholdPage = new QWidget;
    auto* tl = new QVBoxLayout(thresholdPage);
    m_threshold = new SliderSpin(Tr("Tröskelvärde:"), 0, 256, 0, true, thresholdPage);
    tl->addWidget(m_threshold);
    tl->addStretch(1);
    auto* wavePage = new QWidget;
    auto* wl = new QGridLayout(wavePage);
    const char* names[6] = {"VAmp", "VDelta", "VStart", "HAmp", "HDelta", "HStart"};
    for (int i = 0; i < 6; ++i) {
        m_wave[i] = new SliderSpin(QString::fromLatin1(names[i]), 0, 255, 0, true, wavePage);
        // Index i goes to row i % 3, column i / 3, so vertical sliders fill the first column and
        // horizontal ones the second; e.g. HDelta (i = 4) sits at row 1, column 1.
        wl->addWidget(m_wave[i], i % 3, i / 3);
        connect(m_wave[i], &SliderSpin::Changed, this, [this] { RefreshPreview(); });
    }
    m_pages->addWidget(thresholdPage);
    m_pages->addWidget(wavePage);
    controls->addWidget(m_pages);
    controls->addStretch(1);
    m_panel = AddPanel(row, this);
    connect(m_threshold, &SliderSpin::Changed, this, [this] { RefreshPreview(); });
    connect(m_effect, &QButtonGroup::idClicked, this, [this](int which) {
        m_pages->setCurrentIndex(which == Sinus ? 1 : 0);
        RefreshPreview();
    });
    connect(m_panel, &TPreviewPanel::OrgPosChanged, this, [this] { RefreshPreview(); });
}

QImage TEffectCtrlForm::Compute(const QImage& src, const effects::Progress& progress) const
{
    QImage dst;
    switch (m_effect->checkedId()) {
    case Sand:
        effects::Sand(src, dst, m_threshold->Value(), true, progress);
        break;
    case Sinus:
        // SineWave takes both amplitudes and deltas before the starts, so the wave array is read
        // as 0, 1, 3, 4, 2, 5.
        effects::SineWave(src, dst, m_wave[0]->Value(), m_wave[1]->Value(), m_wave[3]->Value(), m_wave[4]->Value(),
                          m_wave[2]->Value(), m_wave[5]->Value(), true, progress);
        break;
    default:
        effects::Spray(src, dst, m_threshold->Value(), progress);
        break;
    }
    return dst;
}

// ---- Colour settings ----

TColCtrlForm::TColCtrlForm(QWidget* parent) : TEffectDialog(parent)
{
    setWindowTitle(Tr("Färginställningar"));
    // The bare caption is kept so SetModality rebuilds the title from it instead of extending an
    // already extended one.
    m_caption = windowTitle();
    auto* row = new QHBoxLayout;
    Body()->addLayout(row);
    m_pages = new QTabWidget(this);
    row->addWidget(m_pages, 1);
    const auto page = [this](const char* title) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        m_pages->addTab(w, Tr(title));
        return l;
    };
    // Only the minimum is listed; the loop gives hue a maximum of 180 and every other control 255.
    const struct {
        const char* caption;
        int minimum;
    } specs[8] = {{"Hue", -180},  {"Saturation", -255}, {"Lightness", -255},  {"Röd", -255},
                  {"Grön", -255}, {"Blå", -255},        {"Ljusstyrka", -255}, {"Kontrast", -255}};
    // Tabs are added in Page enum order, so currentIndex matches HslPage to LightContrastPage in
    // Compute.
    QVBoxLayout* hsl = page("HSL");
    QVBoxLayout* rgb = page("Röd/Grön/Blå");
    QVBoxLayout* gamma = page("Gamma");
    QVBoxLayout* lc = page("Ljusstyrka/Kontrast");
    for (int i = 0; i < 8; ++i) {
        const int maximum = i == 0 ? 180 : 255;
        // Controls 0-2 go to HSL, 3-5 to RGB and 6-7 to brightness/contrast; the gamma tab gets no
        // SliderSpin.
        m_controls[i] = new SliderSpin(Tr(specs[i].caption), specs[i].minimum, maximum, 0, false, this);
        (i < 3 ? hsl : i < 6 ? rgb : lc)->addWidget(m_controls[i]);
        connect(m_controls[i], &SliderSpin::Changed, this, [this] { RefreshPreview(); });
    }
    auto* gammaRow = new QHBoxLayout;
    gammaRow->addWidget(new QLabel(Tr("Gamma värde"), this));
    m_gamma = new QSlider(Qt::Horizontal, this);
    // The slider holds gamma times 100, so 10 to 500 matches the spin box's 0.10 to 5.00.
    m_gamma->setRange(10, 500);
    m_gamma->setValue(100);
    m_gammaEdit = new QDoubleSpinBox(this);
    // Always a point, whatever the user's locale.
    m_gammaEdit->setLocale(QLocale::c());
    m_gammaEdit->setRange(0.10, 5.00);
    m_gammaEdit->setDecimals(2);
    m_gammaEdit->setSingleStep(0.01);
    m_gammaEdit->setValue(1.0);
    m_gammaEdit->setKeyboardTracking(false);
    gammaRow->addWidget(m_gamma, 1);
    gammaRow->addWidget(m_gammaEdit);
    gamma->addLayout(gammaRow);
    m_monitor = new QLabel(this);
    m_monitor->setFixedSize(128, 128);
    gamma->addWidget(new QLabel(Tr("Pixel monitor"), this));
    gamma->addWidget(m_monitor);
    for (QVBoxLayout* l : {hsl, rgb, gamma, lc})
        l->addStretch(1);
    connect(m_gamma, &QSlider::valueChanged, this, [this](int v) {
        // m_updating stops the spin box's handler from writing back into the slider and refreshing
        // a second time.
        if (m_updating)
            return;
        m_updating = true;
        m_gammaEdit->setValue(v / 100.0);
        m_updating = false;
        DrawGammaCurve();
        // While the slider is dragged only the curve follows; the preview is computed once on
        // release.
        if (!m_gamma->isSliderDown())
            RefreshPreview();
    });
    connect(m_gamma, &QSlider::sliderReleased, this, [this] { RefreshPreview(); });
    connect(m_gammaEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (m_updating)
            return;
        m_updating = true;
        // Rounded, not truncated: 0.57 * 100 is 56.999... in double, which lround makes 57 where
        // int() would give 56.
        m_gamma->setValue(int(std::lround(v * 100)));
        m_updating = false;
        DrawGammaCurve();
        RefreshPreview();
    });
    DrawGammaCurve();

    m_panel = AddPanel(row, this);
    connect(m_panel, &TPreviewPanel::OrgPosChanged, this, [this] { RefreshPreview(); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { RefreshPreview(); });
    connect(AddButton(Tr("Nollställ allt")), &QPushButton::clicked, this, &TColCtrlForm::ResetAll);
    connect(AddButton(Tr("Återställ bild")), &QPushButton::clicked, this, [this] {
        // Shows the excerpt unprocessed and commits the untouched source with changed set to
        // false.
        RestorePreview();
        Commit(m_source, false);
    });
    connect(AddButton(Tr("Spara som standardinställning (Utförs med F7)")), &QPushButton::clicked, this,
            &TColCtrlForm::SaveDefaults);
    connect(AddButton(Tr("Ladda standardinställningar")), &QPushButton::clicked, this, &TColCtrlForm::LoadDefaults);
}

void TColCtrlForm::SetModality(const QString& modality)
{
    m_modality = modality;
    // E.g. modality CT gives the caption, the translation of "för" and CT, separated by spaces; an
    // empty modality restores the bare caption.
    setWindowTitle(modality.isEmpty() ? m_caption : m_caption + ' ' + Tr("för") + ' ' + modality);
}

ColourSettings TColCtrlForm::Values() const
{
    ColourSettings v;
    v.hue = m_controls[0]->Value();
    v.saturation = m_controls[1]->Value();
    v.lightness = m_controls[2]->Value();
    v.red = m_controls[3]->Value();
    v.green = m_controls[4]->Value();
    v.blue = m_controls[5]->Value();
    v.luminance = m_controls[6]->Value();
    v.contrast = m_controls[7]->Value();
    v.gamma = m_gammaEdit->value();
    return v;
}

void TColCtrlForm::SetValues(const ColourSettings& v)
{
    const int values[8] = {v.hue, v.saturation, v.lightness, v.red, v.green, v.blue, v.luminance, v.contrast};
    for (int i = 0; i < 8; ++i)
        m_controls[i]->SetValue(values[i]);
    // The guard keeps the spin box handler from refreshing here; the slider is set from the spin
    // box's value after it has clamped and rounded it, e.g. 7.0 becomes 5.00 and 500.
    m_updating = true;
    m_gammaEdit->setValue(v.gamma);
    m_gamma->setValue(int(std::lround(m_gammaEdit->value() * 100)));
    m_updating = false;
    DrawGammaCurve();
    RefreshPreview();
}

void TColCtrlForm::ResetAll()
{
    // Zeros and gamma 1.0; the preview is then replaced by the bare excerpt.
    SetValues(ColourSettings{});
    RestorePreview();
}

void TColCtrlForm::RestorePreview()
{
    if (m_panel && !m_panel->Excerpt().isNull())
        m_panel->SetPreview(m_panel->Excerpt());
}

void TColCtrlForm::SaveDefaults() const
{
    // Each modality has its own section; an empty modality uses plain BildEditor.
    const std::string section = "BildEditor" + m_modality.toStdString();
    const ColourSettings v = Values();
    const auto put = [&](const char* key, int value) { toolkit::WriteSetting(section, key, std::to_string(value)); };
    put("DefaultHUE", v.hue);
    put("DefaultSAT", v.saturation);
    put("DefaultLUM", v.lightness);
    put("DefaultRED", v.red);
    put("DefaultGREEN", v.green);
    put("DefaultBLUE", v.blue);
    // Gamma is stored as the spin box's text, which the C locale writes with a point and two
    // decimals, e.g. 1.00.
    toolkit::WriteSetting(section, "DefaultGAMMA", m_gammaEdit->text().toStdString());
    put("DefaultLUMINANCE", v.luminance);
    put("DefaultCONTRAST", v.contrast);
}

void TColCtrlForm::LoadDefaults()
{
    const std::string section = "BildEditor" + m_modality.toStdString();
    const auto get = [&](const char* key) {
        bool ok = false;
        // A missing key reads as "0", and a value that is not an integer becomes 0.
        const int v = QString::fromStdString(toolkit::ReadSettingOrDefault(section, key, "0")).trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    ColourSettings v;
    v.hue = get("DefaultHUE");
    v.saturation = get("DefaultSAT");
    v.lightness = get("DefaultLUM");
    v.red = get("DefaultRED");
    v.green = get("DefaultGREEN");
    v.blue = get("DefaultBLUE");
    v.luminance = get("DefaultLUMINANCE");
    v.contrast = get("DefaultCONTRAST");
    // Older stores wrote a decimal comma.
    QString gamma = QString::fromStdString(toolkit::ReadSettingOrDefault(section, "DefaultGAMMA", "1.0"));
    bool ok = false;
    // E.g. "1,25" becomes 1.25; unparsable, zero or negative values fall back to 1.0.
    const double g = gamma.replace(',', '.').trimmed().toDouble(&ok);
    v.gamma = ok && g > 0 ? g : 1.0;
    SetValues(v);
}

QImage TColCtrlForm::Compute(const QImage& src, const effects::Progress& progress) const
{
    QImage dst;
    const ColourSettings v = Values();
    // Only the visible tab's effect runs, in the preview and on Verkställ alike; values set on
    // other tabs are ignored.
    switch (m_pages->currentIndex()) {
    case HslPage:
        effects::AdjustHSL(src, dst, v.hue, v.saturation, v.lightness, progress);
        break;
    case RgbPage:
        effects::AdjustRGB(src, dst, v.red, v.green, v.blue, progress);
        break;
    case GammaPage:
        effects::ApplyGamma(src, dst, v.gamma, progress);
        break;
    default: {
        // Contrast is applied first and brightness to its result.
        QImage contrasted;
        effects::Contrast(src, contrasted, v.contrast, {}, progress);
        effects::Brightness(contrasted, dst, v.luminance, {}, progress);
        break;
    }
    }
    return dst;
}

QImage TColCtrlForm::GammaCurve() const
{
    // The 256 table entries are halved onto the 128-square image with y flipped, starting at the
    // bottom-left; e.g. entry 255 with value 255 lands at (127, 0), the top-right.
    QImage curve(128, 128, QImage::Format_RGB32);
    curve.fill(Qt::white);
    const effects::ToneTable table = effects::GammaTable(m_gammaEdit->value());
    QPainter painter(&curve);
    painter.setPen(Qt::black);
    QPoint last(0, curve.height() - 1);
    for (int i = 1; i < 256; ++i) {
        const QPoint next(i / 2, curve.height() - 1 - table[i] / 2);
        painter.drawLine(last, next);
        last = next;
    }
    return curve;
}

void TColCtrlForm::DrawGammaCurve() { m_monitor->setPixmap(QPixmap::fromImage(GammaCurve())); }

// ---- Free rotation ----

TRotCtrlForm::TRotCtrlForm(QWidget* parent) : TEffectDialog(parent)
{
    setWindowTitle(Tr("Rotera bilden"));
    // The base Apply then shows the progress panel and passes EffectProgress to Compute; with no
    // m_panel the base RefreshPreview does nothing, and the label shows UpdateRotPreview's
    // thumbnail instead.
    m_useProgressPanel = true;
    auto* row = new QHBoxLayout;
    Body()->addLayout(row);
    auto* form = new QGridLayout;
    row->addLayout(form);
    m_angle = new QSpinBox(this);
    m_angle->setRange(-360, 360);
    m_angle->setValue(45);
    m_x = new QSpinBox(this);
    m_y = new QSpinBox(this);
    form->addWidget(new QLabel(Tr("Grader:"), this), 0, 0);
    form->addWidget(m_angle, 0, 1);
    form->addWidget(new QLabel(Tr("Rotationscentrum X"), this), 1, 0);
    form->addWidget(m_x, 1, 1);
    form->addWidget(new QLabel(Tr("Rotationscentrum Y"), this), 2, 0);
    form->addWidget(m_y, 2, 1);
    auto* standard = new QGroupBox(Tr("Standardvärden"), this);
    auto* sl = new QHBoxLayout(standard);
    for (int q = 0; q < 4; ++q) {
        m_standard[q] = new QPushButton(QString::number(q * 90) + QStringLiteral(" °"), standard);
        // Not auto-default, so a quarter-turn button never becomes the default button that Enter
        // presses.
        m_standard[q]->setAutoDefault(false);
        sl->addWidget(m_standard[q]);
        connect(m_standard[q], &QPushButton::clicked, this, [this, q] { m_angle->setValue(q * 90); });
    }
    form->addWidget(standard, 3, 0, 1, 2);
    m_enlarge = new QCheckBox(Tr("Förstora bilden"), this);
    m_enlarge->setChecked(true);
    form->addWidget(m_enlarge, 4, 0, 1, 2);
    m_colourButton = new QPushButton(Tr("Färg..."), this);
    m_colourButton->setAutoDefault(false);
    form->addWidget(m_colourButton, 5, 0);
    auto* previewButton = new QPushButton(Tr("Förhandsvisning"), this);
    previewButton->setAutoDefault(false);
    form->addWidget(previewButton, 5, 1);
    form->setRowStretch(6, 1);
    m_previewLabel = new QLabel(this);
    m_previewLabel->setFixedSize(250, 250);
    m_previewLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_previewLabel);

    for (QSpinBox* box : {m_angle, m_x, m_y}) {
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, &TRotCtrlForm::UpdateRotPreview);
    }
    connect(m_enlarge, &QCheckBox::toggled, this, &TRotCtrlForm::UpdateRotPreview);
    connect(previewButton, &QPushButton::clicked, this, &TRotCtrlForm::UpdateRotPreview);
    connect(m_colourButton, &QPushButton::clicked, this, [this] {
        // The set prompt is used when there is one, else the Qt colour dialog; a cancelled choice
        // (nullopt or an invalid colour) leaves the background as it was.
        std::optional<QColor> chosen;
        if (m_prompt) {
            chosen = m_prompt(m_background);
        } else {
            const QColor c = QColorDialog::getColor(m_background, this);
            if (c.isValid())
                chosen = c;
        }
        if (chosen) {
            m_background = *chosen;
            UpdateRotPreview();
        }
    });
}

void TRotCtrlForm::SetSource(const QImage& bitmap)
{
    TEffectDialog::SetSource(bitmap);
    // Signals are blocked so changing range and value does not redraw with the previous thumbnail;
    // one UpdateRotPreview follows at the end.
    for (QSpinBox* box : {m_x, m_y})
        box->blockSignals(true);
    // The centre can be any pixel from 0 to size - 1 and starts in the middle; e.g. 640 by 480
    // gives ranges 0-639 and 0-479 and centre 320, 240; a null source gives 0-0.
    m_x->setRange(0, std::max(0, m_source.width() - 1));
    m_y->setRange(0, std::max(0, m_source.height() - 1));
    m_x->setValue(m_source.width() / 2);
    m_y->setValue(m_source.height() / 2);
    for (QSpinBox* box : {m_x, m_y})
        box->blockSignals(false);
    // The reduced copy is rebuilt to fit the 250-square label, and left null for a null source.
    m_temp = QImage();
    if (!m_source.isNull())
        effects::FitToBox(m_source, m_temp, m_previewLabel->width(), m_previewLabel->height(), true, 0x1FFFFFFF,
                          false);
    UpdateRotPreview();
}

void TRotCtrlForm::UpdateRotPreview()
{
    if (m_temp.isNull() || m_source.isNull())
        return;
    // Scale factors map the full-size centre onto the thumbnail; e.g. 1000 wide shown 250 wide
    // gives 0.25, so centre x 500 becomes 125. Rotate takes y before x.
    const double sx = double(m_temp.width()) / m_source.width();
    const double sy = double(m_temp.height()) / m_source.height();
    m_shown = QImage();
    effects::Rotate(m_temp, m_shown, m_angle->value(), {}, ColourValueOf(m_background), m_enlarge->isChecked(),
                    int(std::lround(sy * m_y->value())), int(std::lround(sx * m_x->value())));
    m_previewLabel->setPixmap(QPixmap::fromImage(m_shown));
}

QImage TRotCtrlForm::Compute(const QImage& src, const effects::Progress& progress) const
{
    QImage dst;
    effects::Rotate(src, dst, m_angle->value(), progress, ColourValueOf(m_background), m_enlarge->isChecked(),
                    m_y->value(), m_x->value());
    return dst;
}

// ---- One-slider effects ----

TSolCtrlForm::TSolCtrlForm(QWidget* parent) : TEffectDialog(parent)
{
    setWindowTitle(Tr("Solarize"));
    auto* row = new QHBoxLayout;
    Body()->addLayout(row);
    auto* controls = new QVBoxLayout;
    m_threshold = new SliderSpin(Tr("Tröskelvärde:"), 1, 256, 1, true, this);
    controls->addWidget(m_threshold);
    controls->addStretch(1);
    row->addLayout(controls, 1);
    m_panel = AddPanel(row, this);
    connect(m_threshold, &SliderSpin::Changed, this, [this] { RefreshPreview(); });
    connect(m_panel, &TPreviewPanel::OrgPosChanged, this, [this] { RefreshPreview(); });
}

QImage TSolCtrlForm::Compute(const QImage& src, const effects::Progress& progress) const
{
    QImage dst;
    const int v = m_threshold->Value();
    // The constructor titles it Solarize; a caller picks another effect by retitling with one of
    // the translated captions compared here.
    const QString caption = windowTitle();
    // With the threshold at 1 to 256, Mosaic never gets 0 and FishEye gets (v + 10) / 10, e.g. 1.1
    // for 1 and 26.6 for 256; any other caption gives Solarize.
    if (caption == Tr("Circle around"))
        effects::Twirl(src, dst, v, progress);
    else if (caption == Tr("Mosaik"))
        effects::Mosaic(src, dst, v, v, progress);
    else if (caption == Tr("FishEye"))
        effects::FishEye(src, dst, (v + 10) / 10.0, progress);
    else
        effects::Solarize(src, dst, v, progress);
    return dst;
}

} // namespace editor
