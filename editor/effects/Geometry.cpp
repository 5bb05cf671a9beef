#include "Geometry.h"

#include "PixelAccess.h"
#include "VectorPaths.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace effects {

using namespace detail;

namespace {

// Round to nearest with halves to even in a form the compiler vectorises
// (valid for |v| < 2^51 under the default rounding mode).
inline double roundEven(double v)
{
    constexpr double magic = 6755399441055744.0; // 1.5 * 2^52
    return (v + magic) - magic;
}

struct RotateMapping {
    double c = 1, s = 0;
    int ox = 0, oy = 0;
    QSize size;
};

RotateMapping rotateMapping(QSize source, double angle, bool enlarge)
{
    RotateMapping m;
    const double theta = -angle * std::numbers::pi / 180;
    m.c = std::cos(theta);
    m.s = std::sin(theta);
    m.size = source;
    if (!enlarge)
        return m;
    const int w = source.width(), h = source.height();
    const int corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        const double i2 = 2.0 * corners[k][0] + 1, j2 = 2.0 * corners[k][1] + 1;
        const int x = (rnd(i2 * m.c - j2 * m.s) - 1) / 2;
        const int y = (rnd(i2 * m.s + j2 * m.c) - 1) / 2;
        minX = k == 0 ? x : std::min(minX, x);
        maxX = k == 0 ? x : std::max(maxX, x);
        minY = k == 0 ? y : std::min(minY, y);
        maxY = k == 0 ? y : std::max(maxY, y);
    }
    m.size = QSize(maxX - minX, maxY - minY);
    m.ox = (m.size.width() - w) / 2;
    m.oy = (m.size.height() - h) / 2;
    return m;
}

struct Pixel24 {
    uint8_t bytes[3];
};
static_assert(sizeof(Pixel24) == 3);

// The source pixel of output pixel x in a row (v = 2 (y - cy - oy) + 1, sv =
// s v, cv = c v): rounded half to even, then halved towards zero.
struct RotateRow {
    const RotateMapping& m;
    int cx, cy, u0;
    double sv, cv;
    int column(int x) const { return cx + (int(roundEven(m.c * (u0 + 2 * x) - sv)) - 1) / 2; }
    int row(int x) const { return cy + (int(roundEven(m.s * (u0 + 2 * x) + cv)) - 1) / 2; }
    // Output pixels [first, last) whose source lies at least two pixels inside
    // a w x h source on every side; rounding moves a source index by less than
    // 1.25, so their pixels are all inside and none is the source's last one.
    std::pair<int, int> interior(int w, int h) const
    {
        double low = -1e18, high = 1e18;
        // a + b x within [lo, hi], for column and row alike (x real).
        auto keep = [&](double a, double b, double lo, double hi) {
            if (b == 0) {
                if (a < lo || a > hi)
                    high = low - 1;
                return;
            }
            const double p = (lo - a) / b, q = (hi - a) / b;
            low = std::max(low, std::min(p, q));
            high = std::min(high, std::max(p, q));
        };
        keep(cx + (m.c * u0 - sv - 1) / 2, m.c, 2, w - 3);
        keep(cy + (m.s * u0 + cv - 1) / 2, m.s, 2, h - 3);
        // Rows hold far fewer than 1e9 pixels; the clamp keeps the casts defined.
        low = std::max(low, 0.0);
        high = std::min(high, 1e9);
        if (!(low <= high))
            return {0, 0};
        return {int(std::ceil(low)), int(std::floor(high)) + 1};
    }
};

#if defined(__x86_64__)

// (roundEven(v) - 1) / 2 of four doubles, the division truncating as in C++.
[[gnu::target("avx2")]] inline __m128i halfIndex(__m256d v)
{
    const __m256d magic = _mm256_set1_pd(6755399441055744.0);
    const __m128i t = _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_add_pd(v, magic), magic)),
                                    _mm_set1_epi32(1));
    return _mm_srai_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 31)), 1);
}

// Output pixels 0 .. outW - 1 of a 24-bit row, eight at a time: the same
// doubles as RotateRow, then one gather of four bytes per pixel. The last
// pixel of the source, whose fourth byte lies past the image, and the tail
// go the plain way. Returns where the plain way starts.
[[gnu::target("avx2")]] int rotateRow24Avx2(const RotateRow& r, const uint8_t* bits, qsizetype bpl, int w, int h,
                                            uint32_t background, uint8_t* d, int x0, int x1)
{
    const __m256d c = _mm256_set1_pd(r.m.c), s = _mm256_set1_pd(r.m.s);
    const __m256d sv = _mm256_set1_pd(r.sv), cv = _mm256_set1_pd(r.cv);
    const __m256d steps = _mm256_setr_pd(0, 2, 4, 6);
    const __m256i cx = _mm256_set1_epi32(r.cx), cy = _mm256_set1_epi32(r.cy);
    const __m256i width = _mm256_set1_epi32(w), height = _mm256_set1_epi32(h), none = _mm256_set1_epi32(-1);
    const __m256i stride = _mm256_set1_epi32(int32_t(bpl)), three = _mm256_set1_epi32(3);
    const __m256i lastColumn = _mm256_set1_epi32(w - 1), lastRow = _mm256_set1_epi32(h - 1);
    const __m256i fill = _mm256_set1_epi32(int32_t(background));
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const auto [inner0, inner1] = r.interior(w, h);
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256d u1 = _mm256_add_pd(_mm256_set1_pd(double(r.u0 + 2 * x)), steps);
        const __m256d u2 = _mm256_add_pd(u1, _mm256_set1_pd(8));
        const __m256i col = _mm256_add_epi32(
            cx, _mm256_setr_m128i(halfIndex(_mm256_sub_pd(_mm256_mul_pd(c, u1), sv)),
                                  halfIndex(_mm256_sub_pd(_mm256_mul_pd(c, u2), sv))));
        const __m256i row = _mm256_add_epi32(
            cy, _mm256_setr_m128i(halfIndex(_mm256_add_pd(_mm256_mul_pd(s, u1), cv)),
                                  halfIndex(_mm256_add_pd(_mm256_mul_pd(s, u2), cv))));
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(row, stride), _mm256_mullo_epi32(col, three));
        __m256i px;
        if (x >= inner0 && x + 8 <= inner1) {
            // Wholly inside, away from the last pixel: no masks.
            px = _mm256_i32gather_epi32(reinterpret_cast<const int*>(bits), at, 1);
        } else {
            const __m256i inside = _mm256_and_si256(
                _mm256_and_si256(_mm256_cmpgt_epi32(width, col), _mm256_cmpgt_epi32(col, none)),
                _mm256_and_si256(_mm256_cmpgt_epi32(height, row), _mm256_cmpgt_epi32(row, none)));
            const __m256i last =
                _mm256_and_si256(_mm256_cmpeq_epi32(col, lastColumn), _mm256_cmpeq_epi32(row, lastRow));
            if (!_mm256_testz_si256(inside, last))
                break;
            px = _mm256_mask_i32gather_epi32(fill, reinterpret_cast<const int*>(bits), at, inside, 1);
        }
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pack), join);
        uint8_t* out = d + 3 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
    return x;
}

#endif

// The vector loop for 24-bit rows where it runs; the plain loop takes over at
// the pixel it returns.
template <class Pixel>
int rotateRowVector(const RotateRow& r, const QImage& in, Pixel background, Pixel* d, int x0, int x1)
{
#if defined(__x86_64__)
    if constexpr (std::is_same_v<Pixel, Pixel24>) {
        // Offsets are 32-bit.
        if (Avx2Enabled() && in.sizeInBytes() < (qsizetype(1) << 31)) {
            uint32_t fill = 0;
            std::memcpy(&fill, background.bytes, 3);
            return rotateRow24Avx2(r, in.constBits(), in.bytesPerLine(), in.width(), in.height(), fill,
                                   reinterpret_cast<uint8_t*>(d), x0, x1);
        }
    }
#endif
    (void)r, (void)in, (void)background, (void)d, (void)x1;
    return x0;
}

// Nearest-neighbour rotation of Pixel rows; out already has the mapping's size.
// The output goes in tiles: a tile reads a small patch of the source, where a
// whole output row walks diagonally through thousands of source rows.
template <class Pixel>
void rotatePixels(const QImage& in, QImage& out, const RotateMapping& m, int cx, int cy, Pixel background,
                  const Progress& progress)
{
    const int w = in.width(), h = in.height();
    const int outW = out.width(), outH = out.height();
    const uint8_t* const bits = in.constBits();
    const qsizetype bpl = in.bytesPerLine();
    constexpr int tileRows = 64, tileColumns = 256;
    const RowProgress report(progress, outH);
    for (int top = outH - 1; top >= 0; top -= tileRows) {
        const int bottom = std::max(top - tileRows + 1, 0);
        for (int y = top; y >= bottom; --y)
            report(outH - y);
        for (int x0 = 0; x0 < outW; x0 += tileColumns) {
            const int x1 = std::min(x0 + tileColumns, outW);
            for (int y = top; y >= bottom; --y) {
                const double v = (y - cy - m.oy) * 2.0 + 1;
                const RotateRow r{m, cx, cy, (-cx - m.ox) * 2 + 1, m.s * v, m.c * v};
                auto* d = reinterpret_cast<Pixel*>(out.scanLine(y));
                for (int x = rotateRowVector(r, in, background, d, x0, x1); x < x1; ++x) {
                    const int col = r.column(x), row = r.row(x);
                    if (unsigned(col) < unsigned(w) && unsigned(row) < unsigned(h))
                        d[x] = reinterpret_cast<const Pixel*>(bits + row * bpl)[col];
                    else
                        d[x] = background;
                }
            }
        }
    }
}

// Centres far off the image only produce background; limiting them keeps the
// coordinate arithmetic inside int.
constexpr int kCentreLimit = 1 << 24;
int limitCentre(int c) { return std::clamp(c, -kCentreLimit, kCentreLimit); }

} // namespace

void Rotate(const QImage& src, QImage& dst, double angle, const Progress& progress, TColor background, bool enlarge,
            int centreRow, int centreColumn)
{
    const QImage in = as24(src);
    const RotateMapping m = rotateMapping(in.size(), angle, enlarge);
    QImage out = target24(dst, m.size);
    const Pixel24 fill{{uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background)}};
    rotatePixels(in, out, m, limitCentre(centreColumn), limitCentre(centreRow), fill, progress);
    dst = std::move(out);
}

void Rotate32(const QImage& src, QImage& dst, double angle, int centreColumn, int centreRow, bool enlarge,
              QRgb background, const Progress& progress)
{
    const QImage in = as32(src);
    const RotateMapping m = rotateMapping(in.size(), angle, enlarge);
    QImage out = checked(QImage(m.size, kFormat32), m.size);
    rotatePixels<quint32>(in, out, m, limitCentre(centreColumn), limitCentre(centreRow), background, progress);
    dst = std::move(out);
}

void FlipVertical(const QImage& src, QImage& dst, const Progress& progress)
{
    const QImage in = as24(src);
    QImage out = target24(dst, in.size());
    const RowProgress report(progress, in.height());
    const qsizetype rowBytes = qsizetype(in.width()) * 3;
    for (int y = 0; y < in.height(); ++y) {
        report(y);
        std::memcpy(out.scanLine(y), in.constScanLine(in.height() - 1 - y), rowBytes);
    }
    dst = std::move(out);
}

void FlipHorizontal(const QImage& src, QImage& dst, const Progress& progress)
{
    const QImage in = as24(src);
    QImage out = target24(dst, in.size());
    const RowProgress report(progress, in.height());
    const int w = in.width();
    for (int y = 0; y < in.height(); ++y) {
        report(y);
        const auto* s = reinterpret_cast<const Pixel24*>(in.constScanLine(y));
        auto* d = reinterpret_cast<Pixel24*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            d[x] = s[w - 1 - x];
    }
    dst = std::move(out);
}

void FitToBox(const QImage& src, QImage& dst, int boxWidth, int boxHeight, bool keepSmall, TColor background,
              bool centre)
{
    const QSize box(std::max(boxWidth, 0), std::max(boxHeight, 0));
    QImage canvas = checked(QImage(box, QImage::Format_RGB32), box);
    canvas.fill(QColor(int(background & 0xFF), int((background >> 8) & 0xFF), int((background >> 16) & 0xFF)));
    const int w = src.width(), h = src.height();
    if (w > 0 && h > 0 && !box.isEmpty()) {
        QPainter painter(&canvas);
        if (keepSmall && w < box.width() && h < box.height()) {
            painter.drawImage(QPoint((box.width() - w) / 2, (box.height() - h) / 2), src);
        } else {
            QSize drawn;
            if (h >= w)
                drawn = QSize(std::max(1, rnd(double(w) * box.height() / h)), box.height());
            else
                drawn = QSize(box.width(), std::max(1, rnd(double(h) * box.width() / w)));
            const QPoint at = centre ? QPoint(rnd((box.width() - drawn.width()) / 2.0),
                                              rnd((box.height() - drawn.height()) / 2.0))
                                     : QPoint(0, 0);
            painter.drawImage(QRect(at, drawn), src);
        }
    }
    dst = checked(canvas.convertToFormat(kFormat24), box);
}

} // namespace effects
