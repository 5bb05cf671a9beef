#pragma once
// The miscellaneous effects, colour settings, free rotation and one-slider
// effect dialogs.

#include "editor/dialogs/EffectDialog.h"

#include <QColor>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

namespace editor {

class SliderSpin;

// Spray, Sand or Sinus.
class TEffectCtrlForm : public TEffectDialog {
    Q_OBJECT
public:
    enum Effect { Spray = 0, Sand = 1, Sinus = 2 };
    explicit TEffectCtrlForm(QWidget* parent = nullptr);
    QImage Compute(const QImage& src, const effects::Progress& progress) const override;

    QButtonGroup* EffectGroup() const { return m_effect; }
    SliderSpin* Threshold() const { return m_threshold; }
    // VAmp, VDelta, VStart, HAmp, HDelta, HStart.
    SliderSpin* Wave(int i) const { return m_wave[i]; }

private:
    QButtonGroup* m_effect;
    QStackedWidget* m_pages;
    SliderSpin* m_threshold;
    SliderSpin* m_wave[6];
};

// The stored defaults of one modality, as the colour dialog saves them.
struct ColourSettings {
    int hue = 0, saturation = 0, lightness = 0;
    int red = 0, green = 0, blue = 0;
    double gamma = 1.0;
    int luminance = 0, contrast = 0;
};

class TColCtrlForm : public TEffectDialog {
    Q_OBJECT
public:
    enum Page { HslPage = 0, RgbPage = 1, GammaPage = 2, LightContrastPage = 3 };
    explicit TColCtrlForm(QWidget* parent = nullptr);
    QImage Compute(const QImage& src, const effects::Progress& progress) const override;

    // The caption names the modality whose defaults are saved and loaded.
    void SetModality(const QString& modality);
    QString Modality() const { return m_modality; }
    ColourSettings Values() const;
    void SetValues(const ColourSettings& values);
    void SaveDefaults() const;
    void LoadDefaults();
    void ResetAll();

    QTabWidget* Pages() const { return m_pages; }
    // Hue, saturation, lightness, red, green, blue, brightness, contrast.
    SliderSpin* Control(int i) const { return m_controls[i]; }
    QSlider* GammaSlider() const { return m_gamma; }
    QDoubleSpinBox* GammaEdit() const { return m_gammaEdit; }
    QImage GammaCurve() const;

private:
    void RestorePreview();
    void DrawGammaCurve();
    QTabWidget* m_pages;
    SliderSpin* m_controls[8];
    QSlider* m_gamma;
    bool m_updating = false;
    QDoubleSpinBox* m_gammaEdit;
    QLabel* m_monitor;
    QString m_modality;
    QString m_caption;
};

class TRotCtrlForm : public TEffectDialog {
    Q_OBJECT
public:
    explicit TRotCtrlForm(QWidget* parent = nullptr);
    void SetSource(const QImage& bitmap) override;
    QImage Compute(const QImage& src, const effects::Progress& progress) const override;
    // The background colour prompt; the Qt colour dialog by default.
    void SetColourPrompt(std::function<std::optional<QColor>(const QColor&)> prompt) { m_prompt = std::move(prompt); }

    QSpinBox* Angle() const { return m_angle; }
    QSpinBox* CentreX() const { return m_x; }
    QSpinBox* CentreY() const { return m_y; }
    QCheckBox* Enlarge() const { return m_enlarge; }
    QPushButton* Standard(int quarter) const { return m_standard[quarter]; }
    QPushButton* ColourButton() const { return m_colourButton; }
    QColor Background() const { return m_background; }
    QImage PreviewImage() const { return m_shown; }
    // The reduced copy the preview turns.
    QImage ImgTemp() const { return m_temp; }

private:
    void UpdateRotPreview();
    QSpinBox* m_angle;
    QSpinBox* m_x;
    QSpinBox* m_y;
    QCheckBox* m_enlarge;
    QPushButton* m_standard[4];
    QPushButton* m_colourButton;
    QLabel* m_previewLabel;
    QColor m_background = Qt::black;
    QImage m_temp, m_shown;
    std::function<std::optional<QColor>(const QColor&)> m_prompt;
};

// Solarize, Circle around, Mosaik or FishEye, chosen by the caption.
class TSolCtrlForm : public TEffectDialog {
    Q_OBJECT
public:
    explicit TSolCtrlForm(QWidget* parent = nullptr);
    QImage Compute(const QImage& src, const effects::Progress& progress) const override;
    SliderSpin* Threshold() const { return m_threshold; }

private:
    SliderSpin* m_threshold;
};

// 0x00BBGGRR.
effects::TColor ColourValueOf(const QColor& c);

} // namespace editor
