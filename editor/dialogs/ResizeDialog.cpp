/*
 * Keeps the resize dialog's pixel, percent and ratio fields consistent, and resamples the picture
 * to the chosen size. The values live in FWidth, FHeight, FHPercent, FVPercent and FRatio. Each
 * handler changes them from the one field edited, then Refresh writes all of them back with
 * m_updating set, so the valueChanged signals this causes do not re-enter the handlers. SetSource
 * resets everything to the source size at 100 %; Apply checks the pixel count before
 * TEffectDialog::Apply, and Compute resamples with the kernel picked in the combo box.
 */
#include "editor/dialogs/ResizeDialog.h"

#include "editor/effects/Resample.h"
#include "images/codecs/GraphicFormat.h"
#include "toolkit/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace editor {

namespace {

// One side never gets past what a whole picture may hold.
constexpr int kMaxSide = 65535;
// Percent fields run from 1 to 10000, up to a hundred times the original side.
constexpr int kMaxPercent = 10000;

// The combo box lists these names in this order, so its current index indexes kKernels in Compute.
struct KernelChoice {
    const char* name;
    effects::ResampleKernel kernel;
};
const KernelChoice kKernels[] = {{"SplineFilter", effects::SplineFilter},     {"BellFilter", effects::BellFilter},
                           {"TriangleFilter", effects::TriangleFilter}, {"BoxFilter", effects::BoxFilter},
                           {"HermiteFilter", effects::HermiteFilter},   {"Lanczos3Filter", effects::Lanczos3Filter},
                           {"MitchellFilter", effects::MitchellFilter}};

// Rounds halves away from zero, so 2.5 becomes 3.
int Rnd(double v) { return int(std::lround(v)); }

} // namespace

TResizeCtrlForm::TResizeCtrlForm(QWidget* parent) : TEffectDialog(parent)
{
    setWindowTitle(Tr("Ändra storlek"));
    m_useProgressPanel = true;
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    const auto spin = [this](int minimum, int maximum) {
        auto* box = new QSpinBox(this);
        box->setRange(minimum, maximum);
        // Each keystroke emits valueChanged, so the linked fields follow while the user types.
        box->setKeyboardTracking(true);
        return box;
    };
    m_width = spin(1, kMaxSide);
    m_height = spin(1, kMaxSide);
    m_hPercent = spin(1, kMaxPercent);
    m_vPercent = spin(1, kMaxPercent);
    m_ratio = new QDoubleSpinBox(this);
    m_ratio->setLocale(QLocale::c());
    m_ratio->setDecimals(3);
    // A ratio of 0 would divide by zero.
    m_ratio->setRange(0.001, 1000.0);
    grid->addWidget(new QLabel(Tr("Bredd"), this), 0, 0);
    grid->addWidget(m_width, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("X"), this), 0, 2);
    grid->addWidget(new QLabel(Tr("Höjd"), this), 0, 3);
    grid->addWidget(m_height, 0, 4);
    grid->addWidget(new QLabel(Tr("Procentuellt"), this), 1, 0);
    grid->addWidget(m_hPercent, 1, 1);
    grid->addWidget(m_vPercent, 1, 4);
    m_sync = new QCheckBox(Tr("Synkront"), this);
    m_sync->setChecked(true);
    grid->addWidget(m_sync, 1, 5);
    grid->addWidget(m_ratio, 2, 1);
    grid->addWidget(new QLabel(Tr("till 1"), this), 2, 2);
    m_lock = new QCheckBox(Tr("Lås Bredd/Höjd förhållandet"), this);
    m_lock->setChecked(true);
    grid->addWidget(m_lock, 2, 3, 1, 3);
    grid->addWidget(new QLabel(Tr("Storleksförändringstyp"), this), 3, 0);
    m_kernel = new QComboBox(this);
    for (const KernelChoice& k : kKernels)
        m_kernel->addItem(QString::fromLatin1(k.name));
    m_kernel->setCurrentText(QStringLiteral("MitchellFilter"));
    grid->addWidget(m_kernel, 3, 1, 1, 3);

    connect(m_width, &QSpinBox::valueChanged, this, &TResizeCtrlForm::WidthTyped);
    connect(m_height, &QSpinBox::valueChanged, this, &TResizeCtrlForm::HeightTyped);
    connect(m_hPercent, &QSpinBox::valueChanged, this, [this](int v) { PercentTyped(true, v); });
    connect(m_vPercent, &QSpinBox::valueChanged, this, [this](int v) { PercentTyped(false, v); });
    connect(m_ratio, &QDoubleSpinBox::valueChanged, this, &TResizeCtrlForm::RatioTyped);
}

// FRatio is width over height, for example 1.333 for 800 x 600, or 1 when the height is zero.
void TResizeCtrlForm::SetSource(const QImage& bitmap)
{
    TEffectDialog::SetSource(bitmap);
    FOrgWidth = FWidth = m_source.width();
    FOrgHeight = FHeight = m_source.height();
    FHPercent = FVPercent = 100;
    FRatio = FOrgHeight > 0 ? double(FOrgWidth) / FOrgHeight : 1.0;
    Refresh();
}

// Example: FWidth 400 of FOrgWidth 800 gives 400 / 8 = 50. A zero original side leaves its percent
// unchanged.
void TResizeCtrlForm::RecomputePercent()
{
    if (FOrgWidth > 0)
        FHPercent = Rnd(FWidth / (FOrgWidth / 100.0));
    if (FOrgHeight > 0)
        FVPercent = Rnd(FHeight / (FOrgHeight / 100.0));
}

// When locked, the height follows as width / ratio, at least 1; for example 400 at 1.333 gives
// 300. When unlocked, FRatio stays as it was.
void TResizeCtrlForm::WidthTyped(int value)
{
    if (m_updating)
        return;
    FWidth = value;
    if (m_lock->isChecked())
        FHeight = std::max(1, Rnd(FWidth / FRatio));
    RecomputePercent();
    Refresh();
}

// When locked, the width follows as height * ratio, at least 1.
void TResizeCtrlForm::HeightTyped(int value)
{
    if (m_updating)
        return;
    FHeight = value;
    if (m_lock->isChecked())
        FWidth = std::max(1, Rnd(FHeight * FRatio));
    RecomputePercent();
    Refresh();
}

// With Synchronous checked, both percents take the typed value; the lock box is not consulted.
// Both sides are then taken from the original size, for example 800 x 600 at 50 % gives 400 x 300.
void TResizeCtrlForm::PercentTyped(bool horizontal, int value)
{
    if (m_updating)
        return;
    (horizontal ? FHPercent : FVPercent) = value;
    if (m_sync->isChecked())
        (horizontal ? FVPercent : FHPercent) = value;
    FWidth = std::max(1, Rnd(FOrgWidth / 100.0 * FHPercent));
    FHeight = std::max(1, Rnd(FOrgHeight / 100.0 * FVPercent));
    Refresh();
}

// Keeps the width and derives the height, whether or not the ratio is locked.
void TResizeCtrlForm::RatioTyped(double value)
{
    if (m_updating || value <= 0)
        return;
    FRatio = value;
    FHeight = std::max(1, Rnd(FWidth / FRatio));
    RecomputePercent();
    Refresh();
}

// m_updating is set only while the values are written, so edits the user makes later are handled
// again.
void TResizeCtrlForm::Refresh()
{
    m_updating = true;
    m_width->setValue(FWidth);
    m_height->setValue(FHeight);
    m_hPercent->setValue(FHPercent);
    m_vPercent->setValue(FVPercent);
    m_ratio->setValue(FRatio);
    m_updating = false;
}

void TResizeCtrlForm::Apply()
{
    // Sizes come from bounded spin boxes, but their product may still be
    // more than any picture of this program holds.
    if (FWidth < 1 || FHeight < 1 || qint64(FWidth) * FHeight > images::kMaxBitmapPixels) {
        toolkit::ShowError(Tr("Bilden blir för stor!") + QStringLiteral(" (%1 x %2)").arg(FWidth).arg(FHeight));
        return;
    }
    TEffectDialog::Apply();
}

QImage TResizeCtrlForm::Compute(const QImage& src, const effects::Progress& progress) const
{
    QImage dst;
    // A current index of -1 falls back to the first kernel.
    effects::Resample(src, dst, FWidth, FHeight, progress, 3, kKernels[std::max(0, m_kernel->currentIndex())].kernel);
    return dst;
}

} // namespace editor
