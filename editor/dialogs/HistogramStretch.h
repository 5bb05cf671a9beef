#pragma once
// The grey-level histogram stretch: the histogram, its statistics, the range
// chosen by hand or by tails, and the stretch itself.

#include "editor/dialogs/EffectDialog.h"

#include <array>

class QButtonGroup;
class QLabel;
class QSpinBox;

namespace editor {

using Histogram256 = std::array<qint64, 256>;

// Of the red channel of a 24-bit picture.
Histogram256 RedHistogram(const QImage& picture);
// Distinct colours of a 24-bit picture.
int CountColours(const QImage& picture);
// Makes every pixel grey (77 R + 150 G + 29 B) >> 8 in place; false when all
// already were grey (nothing changed).
bool MakeGrey(QImage& picture);

struct HistogramStatistics {
    int minimum = 0, maximum = 0, mode = 0, median = 0;
    double mean = 0, deviation = 0, excessKurtosis = 0;
};
// Deviation with n - 1; kurtosis 0 when there is at most one pixel or the
// picture is flat (no spread to divide by).
HistogramStatistics Statistics(const Histogram256& h);
QString StatisticsText(const HistogramStatistics& s);

// The first level whose running count reaches percent / 100 of all pixels, at most 254.
int PercentileLevel(const Histogram256& h, int percent);
// Output = clamp(rnd(scale * (R - left))) with scale = (w + rnd((255 - w) *
// factor / 100)) / w, w = right - left. left < right is required.
void StretchGreys(const QImage& src, QImage& dst, int left, int right, int factorPercent);
// The 256 x 140 drawing of a histogram, with the range marks when given.
QImage DrawHistogram(const Histogram256& h, int left = -1, int right = -1);

class TFormHistoStretchGrays : public TEffectDialog {
    Q_OBJECT
public:
    explicit TFormHistoStretchGrays(QWidget* parent = nullptr);
    // Greys the source when it has colours and shows what was done.
    void SetSource(const QImage& bitmap) override;
    QImage Compute(const QImage& src, const effects::Progress& progress) const override;

    // The range in use (manual spin values, or the tails in automatic mode).
    int Left() const;
    int Right() const;
    QButtonGroup* Mode() const { return m_mode; }
    QSpinBox* LeftEdit() const { return m_left; }
    QSpinBox* RightEdit() const { return m_right; }
    QSpinBox* TailEdit() const { return m_tail; }
    QSpinBox* FactorEdit() const { return m_factor; }
    QLabel* ColourLabel() const { return m_colours; }
    QLabel* SourceStatistics() const { return m_sourceStats; }
    QLabel* ResultStatistics() const { return m_resultStats; }
    QLabel* SourceHistogram() const { return m_sourceHisto; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Recompute();
    QButtonGroup* m_mode;
    QSpinBox* m_left;
    QSpinBox* m_right;
    QSpinBox* m_tail;
    QSpinBox* m_factor;
    QLabel* m_colours;
    QLabel* m_sourceHisto;
    QLabel* m_resultHisto;
    QLabel* m_sourceStats;
    QLabel* m_resultStats;
    QLabel* m_mouse;
    Histogram256 m_histogram{};
};

} // namespace editor
