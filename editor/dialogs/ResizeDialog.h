/*
 * Declares the resize dialog: the spin boxes, check boxes and kernel combo it shows, accessors to
 * them, and the size state its handlers keep in step. Compute resamples to NewWidth x NewHeight,
 * and the percentages read back the sizes relative to the source.
 */
#pragma once
// "Ändra storlek": a new width and height, typed as pixels, percentages or
// an aspect ratio, and the resampling kernel.

#include "editor/dialogs/EffectDialog.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace editor {

class TResizeCtrlForm : public TEffectDialog {
    Q_OBJECT
public:
    explicit TResizeCtrlForm(QWidget* parent = nullptr);
    void SetSource(const QImage& bitmap) override;
    QImage Compute(const QImage& src, const effects::Progress& progress) const override;

    int NewWidth() const { return FWidth; }
    int NewHeight() const { return FHeight; }
    int HPercent() const { return FHPercent; }
    int VPercent() const { return FVPercent; }
    double Ratio() const { return FRatio; }

    QSpinBox* WidthEdit() const { return m_width; }
    QSpinBox* HeightEdit() const { return m_height; }
    QSpinBox* HPercentEdit() const { return m_hPercent; }
    QSpinBox* VPercentEdit() const { return m_vPercent; }
    QDoubleSpinBox* RatioEdit() const { return m_ratio; }
    QCheckBox* LockRatio() const { return m_lock; }
    QCheckBox* Synchronous() const { return m_sync; }
    QComboBox* Kernel() const { return m_kernel; }

protected:
    void Apply() override;

private:
    void WidthTyped(int value);
    void HeightTyped(int value);
    void PercentTyped(bool horizontal, int value);
    void RatioTyped(double value);
    void RecomputePercent();
    void Refresh();

    // FOrgWidth and FOrgHeight hold the source size set by SetSource; the percentages are FWidth
    // and FHeight relative to it.
    int FOrgWidth = 0, FOrgHeight = 0, FWidth = 0, FHeight = 0, FHPercent = 100, FVPercent = 100;
    double FRatio = 1;
    // Set while Refresh writes the spin boxes, so the handlers ignore the values written there.
    bool m_updating = false;
    QSpinBox* m_width;
    QSpinBox* m_height;
    QSpinBox* m_hPercent;
    QSpinBox* m_vPercent;
    QDoubleSpinBox* m_ratio;
    QCheckBox* m_lock;
    QCheckBox* m_sync;
    QComboBox* m_kernel;
};

} // namespace editor
