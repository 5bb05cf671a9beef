/*
 * Turns a picture into shades of grey and stretches a chosen grey range toward the full 0–255
 * span, showing histograms and statistics before and after. SetSource makes the grey working copy
 * and its histogram. Left and Right give the range from the spin boxes in manual mode, or from
 * percentiles of that histogram in auto mode. Compute applies StretchGreys with these values, and
 * Recompute redraws the source histogram with range markers, refreshes the preview and measures
 * the preview's histogram. The free functions assume three bytes per pixel with red in the third
 * byte, the layout SetSource produces.
 */
#include "editor/dialogs/HistogramStretch.h"

#include "editor/dialogs/PreviewPanel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace editor {

Histogram256 RedHistogram(const QImage& picture)
{
    Histogram256 h{};
    // The picture is converted only when it is not already BGR888, so the red byte sits at offset
    // 2 of each pixel.
    const QImage p = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    for (int y = 0; y < p.height(); ++y) {
        const uchar* row = p.constScanLine(y);
        for (int x = 0; x < p.width(); ++x)
            ++h[row[3 * x + 2]]; // BGR: red last
    }
    return h;
}

int CountColours(const QImage& picture)
{
    // There is one flag for each of the 16,777,216 three-byte colours. The reads assume three
    // bytes per pixel, as in SetSource's BGR888 copy.
    std::vector<bool> seen(1 << 24);
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* row = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const int key = (row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
            if (!seen[key]) {
                seen[key] = true;
                ++count;
            }
        }
    }
    return count;
}

bool MakeGrey(QImage& picture)
{
    bool grey = true;
    // The inner break only leaves the row; the outer condition then ends the scan at the first
    // colour pixel.
    for (int y = 0; y < picture.height() && grey; ++y) {
        const uchar* row = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            if (row[3 * x] != row[3 * x + 1] || row[3 * x] != row[3 * x + 2]) {
                grey = false;
                break;
            }
    }
    // A picture that is already grey is left untouched, and the function returns false.
    if (grey)
        return false;
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            // The weights 77, 150 and 29 sum to 256, so white stays 255 and pure red becomes
            // 77*255>>8 = 76.
            const uchar g = uchar((77 * row[3 * x + 2] + 150 * row[3 * x + 1] + 29 * row[3 * x]) >> 8);
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = g;
        }
    }
    return true;
}

HistogramStatistics Statistics(const Histogram256& h)
{
    HistogramStatistics s;
    qint64 n = 0;
    for (qint64 c : h)
        n += c;
    // An empty histogram returns the statistics as default-constructed.
    if (n == 0)
        return s;
    s.minimum = int(std::find_if(h.begin(), h.end(), [](qint64 c) { return c > 0; }) - h.begin());
    s.maximum = 255 - int(std::find_if(h.rbegin(), h.rend(), [](qint64 c) { return c > 0; }) - h.rbegin());
    // max_element returns the first of equal counts, so ties give the lowest level.
    s.mode = int(std::max_element(h.begin(), h.end()) - h.begin());
    qint64 running = 0;
    for (int i = 0; i < 256; ++i) {
        running += h[i];
        // This gives the lower median: with one pixel each at 10 and 20, n = 2, and level 10
        // already reaches half.
        if (2 * running >= n) {
            s.median = i;
            break;
        }
    }
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += double(i) * h[i];
    s.mean = sum / n;
    // With a single pixel there is no spread to measure, so deviation and kurtosis keep their
    // defaults.
    if (n <= 1)
        return s;
    double m2 = 0, m4 = 0;
    for (int i = 0; i < 256; ++i) {
        const double d = i - s.mean;
        m2 += d * d * h[i];
        m4 += d * d * d * d * h[i];
    }
    // The deviation divides by n - 1, while the kurtosis uses the variance divided by n. For one
    // pixel each at 0 and 2: mean 1, m2 = 2, deviation √2 ≈ 1.4, variance 1, m4/n = 1, kurtosis
    // -2.
    s.deviation = std::sqrt(m2 / (n - 1));
    const double variance = m2 / n;
    // A flat picture has no spread: its kurtosis is reported as 0.
    s.excessKurtosis = variance > 0 ? (m4 / n) / (variance * variance) - 3 : 0;
    return s;
}

QString StatisticsText(const HistogramStatistics& s)
{
    // The order is minimum, maximum, mode, median, mean, deviation and excess kurtosis.
    return QStringLiteral("Statistics:  ") + QString::asprintf("%d / %d / %d / %d / %.1f / %.1f / %.1f", s.minimum,
                                                               s.maximum, s.mode, s.median, s.mean, s.deviation,
                                                               s.excessKurtosis);
}

int PercentileLevel(const Histogram256& h, int percent)
{
    qint64 n = 0;
    for (qint64 c : h)
        n += c;
    qint64 running = 0;
    // The loop stops before 255, so the level is at most 254, matching the left edge's upper
    // limit. Percent 0 or an empty histogram gives 0. If all pixels sit at 255, any percent above
    // 0 gives 254.
    for (int i = 0; i < 255; ++i) {
        running += h[i];
        if (running * 100 >= n * qint64(percent))
            return i;
    }
    return 254;
}

void StretchGreys(const QImage& src, QImage& dst, int left, int right, int factorPercent)
{
    // An empty or inverted range would turn the mapping over.
    left = std::clamp(left, 0, 254);
    right = std::clamp(right, left + 1, 255);
    const int w = right - left;
    // Factor 100 widens the range to the full span and factor 0 keeps its width. With left 50,
    // right 150 and factor 100: w = 100, extra = 155, scale = 2.55.
    const int extra = int(std::lround((255 - w) * factorPercent / 100.0));
    const double scale = w != 0 ? double(w + extra) / w : 1.0;
    uchar table[256];
    for (int r = 0; r < 256; ++r)
        table[r] = uchar(std::clamp(std::lround(scale * (r - left)), 0L, 255L));
    QImage out(src.size(), QImage::Format_BGR888);
    for (int y = 0; y < src.height(); ++y) {
        const uchar* in = src.constScanLine(y);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x)
            o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = table[in[3 * x + 2]];
    }
    dst = out;
}

QImage DrawHistogram(const Histogram256& h, int left, int right)
{
    QImage image(256, 140, QImage::Format_RGB32);
    image.fill(QColor(0xA6, 0xCA, 0xF0)); // 0xF0CAA6 as the platform writes colours
    // At least 1, so an empty histogram draws no bars instead of dividing by zero.
    const qint64 largest = std::max<qint64>(1, *std::max_element(h.begin(), h.end()));
    QPainter painter(&image);
    const int width = image.width(), height = image.height();
    for (int column = 0; column < width; ++column) {
        // With the fixed width of 256, the level equals the column.
        const int level = std::min(255, int(std::lround(column * 256.0 / width)));
        const int bar = int(h[level] * height / largest);
        painter.setPen(QColor(level, level, level));
        if (bar > 0)
            painter.drawLine(column, height - 1, column, height - bar);
    }
    painter.setPen(Qt::gray);
    for (int i = 1; i < 5; ++i)
        painter.drawLine(0, height * i / 5, width - 1, height * i / 5);
    painter.setPen(Qt::red);
    // Tick marks every 10 levels, taller every 50.
    for (int level = 0; level < 256; level += 10)
        painter.drawLine(level, height - 1, level, height - (level % 50 == 0 ? 8 : 4));
    painter.drawText(2, 12, QStringLiteral("Max = %1").arg(largest));
    painter.drawText(2, height - 10, QStringLiteral("0"));
    painter.drawText(width - 22, height - 10, QStringLiteral("250"));
    // The edges are drawn one pixel outside the range so they do not cover its end bars; they are
    // drawn only when both are non-negative.
    if (left >= 0 && right >= 0) {
        painter.setPen(QPen(Qt::blue, 2));
        painter.drawLine(left - 1, 0, left - 1, height - 1);
        painter.drawLine(right + 1, 0, right + 1, height - 1);
    }
    return image;
}

TFormHistoStretchGrays::TFormHistoStretchGrays(QWidget* parent) : TEffectDialog(parent)
{
    setWindowTitle(Tr("Histogram"));
    auto* row = new QHBoxLayout;
    Body()->addLayout(row);
    auto* left = new QVBoxLayout;
    row->addLayout(left, 1);
    m_colours = new QLabel(this);
    left->addWidget(m_colours);
    auto* settings = new QGroupBox(Tr("Inställningar"), this);
    auto* grid = new QGridLayout(settings);
    m_mode = new QButtonGroup(this);
    auto* manual = new QRadioButton(Tr("Manuellt"), settings);
    auto* automatic = new QRadioButton(Tr("Auto"), settings);
    m_mode->addButton(manual, 0);
    m_mode->addButton(automatic, 1);
    manual->setChecked(true);
    // With keyboard tracking off, a typed number sends valueChanged once when it is committed, not
    // once per digit.
    const auto spin = [settings](int minimum, int maximum, int value) {
        auto* box = new QSpinBox(settings);
        box->setRange(minimum, maximum);
        box->setValue(value);
        box->setKeyboardTracking(false);
        return box;
    };
    m_left = spin(0, 254, 0);
    m_right = spin(1, 255, 255);
    m_tail = spin(0, 1000, 10);
    // The tail is in per mille; Left and Right divide it by 10 into whole percent.
    m_tail->setSuffix(QStringLiteral(" ‰"));
    m_factor = spin(0, 100, 100);
    grid->addWidget(manual, 0, 0);
    grid->addWidget(m_left, 0, 1);
    grid->addWidget(m_right, 0, 2);
    grid->addWidget(automatic, 1, 0);
    grid->addWidget(m_tail, 1, 1);
    grid->addWidget(new QLabel(Tr("Faktor:"), settings), 2, 0);
    grid->addWidget(m_factor, 2, 1);
    auto* reset = new QPushButton(Tr("Nollställ"), settings);
    reset->setAutoDefault(false);
    grid->addWidget(reset, 2, 2);
    left->addWidget(settings);
    m_sourceHisto = new QLabel(this);
    m_sourceHisto->setFixedSize(256, 140);
    m_sourceHisto->setMouseTracking(true);
    m_sourceHisto->installEventFilter(this);
    m_sourceStats = new QLabel(this);
    m_resultHisto = new QLabel(this);
    m_resultHisto->setFixedSize(256, 140);
    m_resultStats = new QLabel(this);
    m_mouse = new QLabel(this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_sourceHisto, m_sourceStats, m_mouse, m_resultHisto, m_resultStats})
        left->addWidget(w);
    left->addStretch(1);
    m_panel = new TPreviewPanel(this);
    m_panel->setMinimumSize(200, 300);
    row->addWidget(m_panel, 1);
    auto* save = AddButton(Tr("Save"));
    save->setEnabled(false);

    const auto enable = [this] {
        const bool manualMode = m_mode->checkedId() == 0;
        m_left->setEnabled(manualMode);
        m_right->setEnabled(manualMode);
        m_tail->setEnabled(!manualMode);
    };
    enable();
    connect(m_mode, &QButtonGroup::idClicked, this, [this, enable] {
        enable();
        Recompute();
    });
    // The range stays non-empty: each edge keeps clear of the other.
    connect(m_left, &QSpinBox::valueChanged, this, [this](int v) {
        // Moving the left edge onto or past the right pushes the right edge to v + 1, at most 255.
        // That also runs the right edge's handler, so Recompute runs twice.
        if (m_right->value() <= v)
            m_right->setValue(v + 1);
        Recompute();
    });
    connect(m_right, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_left->value() >= v)
            m_left->setValue(v - 1);
        Recompute();
    });
    connect(m_tail, &QSpinBox::valueChanged, this, &TFormHistoStretchGrays::Recompute);
    connect(m_factor, &QSpinBox::valueChanged, this, &TFormHistoStretchGrays::Recompute);
    // Left goes to 0 first, so the right edge never has to push it while moving to 255.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_left->setValue(0);
        m_right->setValue(255);
    });
    connect(m_panel, &TPreviewPanel::OrgPosChanged, this, &TFormHistoStretchGrays::Recompute);
}

void TFormHistoStretchGrays::SetSource(const QImage& bitmap)
{
    QImage source = bitmap.convertToFormat(QImage::Format_BGR888);
    const int before = CountColours(source);
    const bool converted = MakeGrey(source);
    // Colours are counted again only if greying changed the picture.
    const int after = converted ? CountColours(source) : before;
    const QLocale c = QLocale::c();
    const QString shades = QString::number(after) + (after == 1 ? QStringLiteral(" shade") : QStringLiteral(" shades")) +
                           QStringLiteral(" of gray");
    m_colours->setText(converted ? c.toString(before) + (before == 1 ? QStringLiteral(" color") : QStringLiteral(" colors")) +
                                       QStringLiteral(" reduced to ") + shades
                                 : shades);
    // The histogram and the source passed to the base class both come from the grey copy.
    m_histogram = RedHistogram(source);
    TEffectDialog::SetSource(source);
    m_panel->MaxiMizePicture();
    Recompute();
}

int TFormHistoStretchGrays::Left() const
{
    if (m_mode->checkedId() == 0)
        return m_left->value();
    // With a 10‰ tail the left edge is the first level at which 1% of pixels are covered; a tail
    // below 10‰ gives 0% and level 0.
    return PercentileLevel(m_histogram, m_tail->value() / 10);
}

int TFormHistoStretchGrays::Right() const
{
    if (m_mode->checkedId() == 0)
        return m_right->value();
    // With a 10‰ tail this is the first level covering 99% of pixels.
    return PercentileLevel(m_histogram, 100 - m_tail->value() / 10);
}

QImage TFormHistoStretchGrays::Compute(const QImage& src, const effects::Progress&) const
{
    QImage dst;
    StretchGreys(src, dst, Left(), Right(), m_factor->value());
    return dst;
}

void TFormHistoStretchGrays::Recompute()
{
    m_sourceHisto->setPixmap(QPixmap::fromImage(DrawHistogram(m_histogram, Left(), Right())));
    m_sourceStats->setText(StatisticsText(Statistics(m_histogram)));
    RefreshPreview();
    // The result histogram is measured from the panel's preview image, read after RefreshPreview.
    const QImage preview = m_panel->Preview();
    const Histogram256 result = RedHistogram(preview);
    m_resultHisto->setPixmap(QPixmap::fromImage(DrawHistogram(result)));
    m_resultStats->setText(StatisticsText(Statistics(result)));
}

bool TFormHistoStretchGrays::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sourceHisto) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            // The label is 256 pixels wide, so the column equals the grey level.
            const int column = std::clamp(int(e->position().x()), 0, 255);
            // Only manual mode moves the edges, but a press is consumed in either mode.
            if (m_mode->checkedId() == 0) {
                if (e->button() == Qt::LeftButton)
                    m_left->setValue(std::min(column, 254));
                else if (e->button() == Qt::RightButton)
                    m_right->setValue(std::max(column, 1));
            }
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            m_mouse->setText(QStringLiteral("Mousepos: %1").arg(std::clamp(int(e->position().x()), 0, 255)));
        }
    }
    // Mouse moves and all other events still reach the base class.
    return TEffectDialog::eventFilter(watched, event);
}

} // namespace editor
