/*
 * Builds the table of named 3x3, 5x5 and 7x7 convolution and rank filters and two multi-pass
 * presets, then applies them to 24-bit images. ApplyFilter sends rank filters to RankFilter and
 * linear ones to linearFilter, which turns the matrix into non-zero taps and convolves either RGB
 * bytes or HSV/HSL components that are converted back to RGB. ByteFinisher turns each weighted sum
 * into the byte (bias × divisor + sum) / divisor clamped to 0..255, precomputing a shift, multiply
 * or 16-bit form. MultiPassFilter chains up to four built-in filters by table index and merges
 * each pass with its input through Blend.
 */
#include "Filters.h"

#include "ColorSpace.h"
#include "FilterWindow.h"
#include "PixelAccess.h"
#include "VectorPaths.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <numeric>
#include <optional>

namespace effects {

using namespace detail;

namespace {

// A linear filter whose (2r + 1)^2 weights, row by row, sit in the centre of the matrix.
TGraphicFilter linear(const char* name, TMatrixSize size, qint32 divisor, qint32 bias,
                      std::initializer_list<qint32> weights)
{
    TGraphicFilter f;
    f.FilterType = ftLinear;
    f.MatrixSize = size;
    f.Divisor = divisor;
    f.Bias = bias;
    f.FilterName = QString::fromLatin1(name);
    // mx5 gives radius 2 and mx7 radius 3; any other size gives radius 1. The loop reads exactly
    // (2r + 1)^2 weights, so a 7x7 filter's list must hold 49 values.
    const int r = size == mx5 ? 2 : size == mx7 ? 3 : 1;
    const qint32* w = weights.begin();
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            f.Matrix[MatrixIndex(dy, dx)] = *w++;
    return f;
}

// Only the type, name and a zero divisor are set; ApplyFilter sends ftStatic filters to
// RankFilter, which takes its window from the size argument rather than from a matrix.
TGraphicFilter rank(const char* name)
{
    TGraphicFilter f;
    f.FilterType = ftStatic;
    f.MatrixSize = mxDefault;
    f.Divisor = 0;
    f.FilterName = QString::fromLatin1(name);
    return f;
}

// Positions in this list are what BuiltInFilterPosition returns and what TMultiPassFilter::Filters
// stores, so reordering or inserting entries changes which filter a stored index picks. Names must
// be distinct, because lookup returns the first match.
std::vector<TGraphicFilter> makeBuiltInFilters()
{
    return {
        linear("Average (Blur linear)", mx3, 9, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}),
        linear("Edges strong (Edge detect linear)", mx3, 1, 0, {1, 3, 1, 3, -16, 3, 1, 3, 1}),
        linear("Edges weak (Edge detect linear)", mx3, 1, 0, {0, 1, 0, 1, -4, 1, 0, 1, 0}),
        linear("Edge enhance (Sharpen linear)", mx3, 4, 0, {-1, -2, -1, -2, 16, -2, -1, -2, -1}),
        linear("Emboss color (Effects linear)", mx3, 1, 0, {-1, -1, -1, 0, 1, 0, 1, 1, 1}),
        linear("Emboss light (Effects linear)", mx3, 1, 192, {0, -1, 0, 0, 0, 0, 0, 1, 0}),
        linear("Emboss medium (Effects linear)", mx3, 1, 192, {-1, -2, -1, 0, 0, 0, 1, 2, 1}),
        linear("Emboss Dark (Effects linear)", mx3, 1, 128, {-1, -2, -1, 0, 0, 0, 1, 2, 1}),
        linear("Etch (Effects linear)", mx3, 1, 240, {-6, 2, -6, -1, 32, -1, -6, -2, -6}),
        linear("Blur (Blur linear)", mx3, 16, 0, {1, 2, 1, 2, 4, 2, 1, 2, 1}),
        linear("Blur softly (Blur linear)", mx3, 32, 0, {1, 3, 1, 3, 16, 3, 1, 3, 1}),
        linear("Blur more (Blur linear)", mx5, 64, 0,
               {0, 1, 2, 1, 0, 1, 4, 6, 4, 1, 2, 6, 8, 6, 2, 1, 4, 6, 4, 1, 0, 1, 2, 1, 0}),
        linear("Blur Bartlett (Blur linear)", mx7, 256, 0,
               {1, 2, 3, 4,  3, 2, 1, 2, 4, 6,  8, 6, 4, 2, 3, 6, 9, 12, 9, 6, 3, 4, 8, 12, 16,
                12, 8, 4, 3, 6, 9, 12, 9, 6, 3, 2, 4, 6, 8, 6, 4, 2, 1, 2,  3, 4, 3, 2, 1}),
        linear("Blur Gaussian (Blur linear)", mx7, 999, 0,
               {1,  4,  8,  10, 8,  4,  1,  4,  12, 25, 29, 25, 12, 4,  8,  25, 49,
                58, 49, 25, 8,  10, 29, 58, 67, 58, 29, 10, 8,  25, 49, 58, 49, 25,
                8,  4,  12, 25, 29, 25, 12, 4,  1,  4,  8,  10, 8,  4,  1}),
        linear("Glow (Effects linear)", mx7, 8, 0,
               {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 1, 0, 0, 2, 0, 0, 0, 2, 0, 0, 2, 0, -20,
                0, 2, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1, 2, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
        linear("Laplacian horz./vert. (Edge detect linear)", mx3, 1, 0, {0, -1, 0, -1, 4, -1, 0, -1, 0}),
        linear("Laplacian omnidir. (Edge detect linear)", mx3, 1, 0, {-1, -1, -1, -1, 8, -1, -1, -1, -1}),
        rank("Maximum (Static)"),
        rank("Minimum (Static)"),
        rank("Median (Static)"),
        linear("Negative (Effects linear)", mx3, 1, 255, {0, 0, 0, 0, -1, 0, 0, 0, 0}),
        linear("Prewitt (Edge detect linear)", mx3, 1, 0, {1, 1, 1, 1, -2, 1, -1, -1, -1}),
        linear("Sharpen (Sharpen linear)", mx3, 8, 0, {-1, -1, -1, -1, 16, -1, -1, -1, -1}),
        linear("Sharpen more (Sharpen linear)", mx3, 4, 0, {-1, -1, -1, -1, 12, -1, -1, -1, -1}),
        linear("Sharpen less (Sharpen linear)", mx3, 16, 0, {-1, -1, -1, -1, 24, -1, -1, -1, -1}),
        linear("Sharpen directional (Sharpen linear)", mx3, 10, 0, {-3, -3, -3, 0, 16, 0, 1, 1, 1}),
        linear("Sobel pass (Edge detect linear)", mx3, 1, 0, {1, 2, 1, 0, 0, 0, -1, -2, -1}),
        linear("Unsharp mask (Sharpen linear)", mx3, 4, 0, {-1, -2, -1, -2, 16, -2, -1, -2, -1}),
        linear("Trace contour (Edge detect linear)", mx3, 1, 240, {-6, -2, -6, -1, 32, -1, -6, -2, -6}),
        linear("Waggle (Effects linear)", mx7, 3, 0,
               {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}),
        linear("Pattern (Edge detect linear)", mx5, 1, 0,
               {0, -4, -9, -4, 0, -4, -24, -1, -24, -4, -9, -1, 168, -1, -9, -4, -24, -1, -24, -4, 0, -4, -9, -4, 0}),
        linear("Null (Linear)", mx3, 1, 0, {0, 0, 0, 0, 1, 0, 0, 0, 0}),
    };
}

// A pass name that is not in the table gives position -1, and MultiPassFilter then passes that
// stage's input through unchanged.
TMultiPassFilter preset(const char* name, std::array<const char*, 4> passes, std::array<uint8_t, 3> functions)
{
    TMultiPassFilter m;
    m.FilterName = QString::fromLatin1(name);
    for (int i = 0; i < 4; ++i)
        m.Filters[i] = BuiltInFilterPosition(QString::fromLatin1(passes[i]));
    m.Functions = functions;
    return m;
}

// Maps the size code 2 to radius 2 and 3 to radius 3; every other code gives radius 1, the 3x3
// case.
int radiusOf(int size) { return size == 2 ? 2 : size == 3 ? 3 : 1; }

// Since samples lie in 0..maxSample, lo (negative weights times maxSample) and hi (positive
// weights times maxSample) bound every possible sum. Edges weak, {1, 1, 1, 1, -4}, with 255 gives
// lo = -1020 and hi = 1020.
std::pair<int64_t, int64_t> sumRange(std::span<const Tap> taps, int maxSample)
{
    int64_t lo = 0, hi = 0;
    for (const Tap& t : taps)
        (t.k < 0 ? lo : hi) += int64_t(t.k) * maxSample;
    return {lo, hi};
}

void linearRGB(const QImage& in, QImage& out, const TGraphicFilter& f, int r, std::span<const Tap> taps,
               ChannelFlags flags, const RowProgress& report)
{
    // These bounds pick the accumulator width below: 16-bit when hi - lo fits, 32-bit when the
    // column bound fits, otherwise the row path.
    const auto [lo, hi] = sumRange(taps, 255);
    const bool all = flags.first && flags.second && flags.third;
    // Channel byte offsets of red, green and blue.
    const int channel[3] = {kRed, kGreen, kBlue};
    // Bytes of pixel data per row; the loops treat each row as packed 3-byte pixels.
    const int n = 3 * in.width();
    const Plane3<uint8_t> plane{in.constBits(), in.bytesPerLine(), in.width(), in.height()};
    // fill(d) writes the row's bytes; disabled channels then take the source's.
    const auto writeRow = [&](int y, const auto& fill) {
        report(y);
        uint8_t* d = out.scanLine(y);
        fill(d);
        if (all)
            return;
        const uint8_t* s = in.constScanLine(y);
        for (int c = 0; c < 3; ++c)
            if (!flags[c])
                for (int i = channel[c]; i < n; i += 3)
                    d[i] = s[i];
    };
    // Adapts a ByteFinisher to the row callback of the convolvers: each row of sums becomes n
    // output bytes, followed by writeRow's restoration of disabled channels.
    const auto writeRows = [&](const ByteFinisher& finish) {
        return [&](int y, const auto* sums) { writeRow(y, [&](uint8_t* d) { finish.row(sums, d, n); }); };
    };
    if (Avx2Enabled()) {
        const ColumnTerms ct = columnTerms(taps, r);
        if (hi - lo <= std::numeric_limits<uint16_t>::max()) {
            // Sums less lo fit 16 bits, so they are exact modulo 2^16.
            const ByteFinisher finish(0, hi - lo, f.Bias, f.Divisor, lo);
            // When convolveColumnsToBytes returns false, the same sums are produced by
            // convolveColumns with the same finisher.
            if (!convolveColumnsToBytes(plane, r, ct, uint16_t(-lo), finish, writeRow))
                convolveColumns(plane, r, ct, uint16_t(-lo), writeRows(finish));
            return;
        }
        // With 32-bit accumulators, every partial and combined column sum must stay inside int32;
        // columnTermsBound gives that magnitude.
        if (columnTermsBound(ct, 255) <= std::numeric_limits<int32_t>::max()) {
            convolveColumns(plane, r, ct, int32_t(0), writeRows(ByteFinisher(lo, hi, f.Bias, f.Divisor)));
            return;
        }
    }
    // Reached without AVX2 or when neither accumulator width is large enough; it convolves the
    // taps directly with a sample bound of 255.
    convolveRows(plane, r, taps, 255, writeRows(ByteFinisher(lo, hi, f.Bias, f.Divisor)));
}

// Hue, saturation and value/lightness as three interleaved 16-bit samples.
std::vector<int16_t> toColourSpace(const QImage& in, ColorType type)
{
    // Expects the 24-bit layout from as24, three bytes per pixel, and yields w × h × 3 components
    // in the same pixel order.
    std::vector<int16_t> comps(size_t(in.width()) * in.height() * 3);
    int16_t* c = comps.data();
    for (int y = 0; y < in.height(); ++y) {
        const uint8_t* s = in.constScanLine(y);
        for (int x = 0; x < in.width(); ++x, s += 3, c += 3) {
            const Rgb rgb{s[kRed], s[kGreen], s[kBlue]};
            if (type == ctHSV) {
                const Hsv v = RGBToHSV(rgb);
                c[0] = int16_t(v.h), c[1] = int16_t(v.s), c[2] = int16_t(v.v);
            } else {
                const Hsl l = RGBToHSL(rgb);
                c[0] = int16_t(l.h), c[1] = int16_t(l.s), c[2] = int16_t(l.l);
            }
        }
    }
    return comps;
}

void linearColourSpace(const QImage& in, QImage& out, const TGraphicFilter& f, int r, std::span<const Tap> taps,
                       ColorType type, ChannelFlags flags, const RowProgress& report)
{
    const std::vector<int16_t> comps = toColourSpace(in, type);
    const int w = in.width();
    const Plane3<int16_t> plane{comps.data(), qsizetype(w) * 3, w, in.height()};
    // linearFilter has already returned for a zero divisor, so every division here has a non-zero
    // divisor. Saturation and value or lightness are clamped to 0..255 by finishExact.
    const auto finish = [&](int64_t sum) { return finishExact(sum, f.Bias, f.Divisor); };
    const auto hue = [&](int64_t sum) {
        // Limited so that rounding stays inside int; the hue wraps later anyway.
        const double v = std::clamp(f.Bias + double(sum) / f.Divisor, -1e9, 1e9);
        // Hue wraps only once by 359, so 400 becomes 41 and -10 becomes 349; values further out
        // are left to the later wrap.
        return v > 359 ? rnd(v - 359) : v < 0 ? rnd(v + 359) : rnd(v);
    };
    // 359 is passed as the sample bound because hue is the largest component.
    convolveRows(plane, r, taps, 359, [&](int y, const auto* sums) {
        report(y);
        const int16_t* centre = plane.row(y);
        uint8_t* d = out.scanLine(y);
        for (int x = 0; x < w; ++x, d += 3) {
            int v[3];
            for (int c = 0; c < 3; ++c) {
                const int i = 3 * x + c;
                // A disabled channel keeps the pixel's own component instead of the filtered one,
                // so for example only the hue can be filtered.
                v[c] = !flags[c] ? centre[i] : c == 0 ? hue(sums[i]) : finish(sums[i]);
            }
            const Rgb rgb = type == ctHSV ? HSVToRGB({v[0], v[1], v[2]}) : HSLToRGB({v[0], v[1], v[2]});
            d[kRed] = clampByte(rgb.r);
            d[kGreen] = clampByte(rgb.g);
            d[kBlue] = clampByte(rgb.b);
        }
    });
}

void linearFilter(const QImage& src, QImage& dst, const TGraphicFilter& f, int size, ColorType type,
                  ChannelFlags flags, const Progress& progress)
{
    // Every path works on the 24-bit conversion. Even the early return below copies it, so dst is
    // always 24-bit afterwards.
    const QImage in = as24(src);
    // Rank filters and zero divisors are not convolved here; the result is then an unchanged copy.
    if (f.FilterType != ftLinear || f.Divisor == 0) {
        dst = in.copy();
        return;
    }
    const int r = radiusOf(size);
    // Zero weights are dropped, so Null yields one tap and the convolvers touch only contributing
    // neighbours.
    const std::vector<Tap> taps = kernelTaps(f.Matrix, r);
    QImage out = target24(dst, in.size());
    const RowProgress report(progress, in.height());
    // ColorType values other than ctHSV and ctHSL filter the RGB bytes directly.
    if (type == ctHSV || type == ctHSL)
        linearColourSpace(in, out, f, r, taps, type, flags, report);
    else
        linearRGB(in, out, f, r, taps, flags, report);
    // The result is built in out and moved into dst only at the end, after every read of the
    // source.
    dst = std::move(out);
}

QImage whiteImage(QSize size)
{
    // Gives MultiPassFilter and Blend a 24-bit image of the requested size to write into or to use
    // in place of a missing second image.
    QImage image = new24(size);
    image.fill(Qt::white);
    return image;
}

template <class Op>
void blendRows(const QImage& a, const QImage& b, QImage& target, const Progress& progress, Op op)
{
    // b and target must have a's size and 24-bit layout; Blend ensures this by scaling b and
    // preparing target first.
    const int n = 3 * a.width();
    const RowProgress report(progress, a.height());
    for (int y = 0; y < a.height(); ++y) {
        report(y);
        const uint8_t* pa = a.constScanLine(y);
        const uint8_t* pb = b.constScanLine(y);
        uint8_t* t = target.scanLine(y);
        for (int i = 0; i < n; ++i)
            op(pa[i], pb[i], t[i]);
    }
}

} // namespace

namespace detail {

uint8_t finishExact(int64_t sum, int64_t bias, int64_t divisor)
{
    // Example: Average has bias 0 and divisor 9, so a sum of 1800 gives 1800 / 9 = 200. Emboss
    // light has bias 192 and divisor 1, so a sum of -10 gives 182.
    int64_t n = bias * divisor + sum;
    // Negating both keeps the quotient unchanged and lets the checks below assume a positive
    // divisor.
    if (divisor < 0) {
        n = -n;
        divisor = -divisor;
    }
    // Negative numerators clamp to 0 before dividing, so the division never rounds towards zero
    // from below.
    if (n < 0)
        return 0;
    return uint8_t(std::min<int64_t>(n / divisor, 255));
}

namespace {

// 16-bit steps for sums 0..65535: the numerator n = sum + offset clamped to
// 0..255 d in saturating 16-bit arithmetic, and floor(n / d) as
// n x m >> s. With e = m d - 2^s (0 <= e < d) and n = q d + k, n m / 2^s =
// n / d + n e / (d 2^s), which stays below q + 1 for every n up to 255 d
// when 255 d e < 2^s: the first s with a 16-bit m that passes is taken.
std::optional<NarrowFinish> narrowFinish(int64_t offset, qint32 divisor)
{
    NarrowFinish f{};
    const int64_t d = divisor, limit = 255 * d;
    // The offset is split into a saturating add and a saturating subtract because the 16-bit steps
    // cannot hold a signed value.
    f.add = uint16_t(std::clamp<int64_t>(offset, 0, 65535));
    f.sub = uint16_t(std::clamp<int64_t>(-offset, 0, 65535));
    f.limit = uint16_t(limit);
    // Dividing by 1 needs no multiply; the clamped numerator is already the byte.
    if (d == 1) {
        f.identity = true;
        return f;
    }
    for (int s = 16; s < 32; ++s) {
        // m = ceil(2^s / d). For d = 9 at s = 16, m = 7282 and e = 7282 × 9 - 65536 = 2; 2295 × 2
        // = 4590 < 65536, so s = 16 with extraShift 0 is chosen.
        const int64_t m = ((int64_t(1) << s) + d - 1) / d;
        // m only grows with s, so once it no longer fits 16 bits no later shift can fit either.
        if (m > 65535)
            break;
        if (limit * (m * d - (int64_t(1) << s)) < (int64_t(1) << s)) {
            f.multiplier = uint16_t(m);
            f.extraShift = s - 16;
            return f;
        }
    }
    // No 16-bit multiplier meets the error bound, so the narrow form is left unset.
    return std::nullopt;
}

} // namespace

ByteFinisher::ByteFinisher(int64_t minSum, int64_t maxSum, qint32 bias, qint32 divisor, int64_t sumOffset)
    : bias_(bias), divisor_(divisor), sumOffset_(sumOffset)
{
    // In the 16-bit RGB path sumOffset is lo, so Edges weak (bias 0, divisor 1, lo -1020) gets
    // offset -1020, which cancels the +1020 bias added to each sum.
    const int64_t offset = int64_t(bias) * divisor + sumOffset;
    const uint32_t magnitude = uint32_t(std::abs(int64_t(divisor)));
    const bool fits32 = minSum + offset > std::numeric_limits<int32_t>::min() &&
                        maxSum + offset <= std::numeric_limits<int32_t>::max();
    // A positive power-of-two divisor becomes a right shift when every biased sum fits int32;
    // Blur's divisor 16 gives shift 4.
    if (divisor > 0 && std::has_single_bit(uint32_t(divisor)) && fits32) {
        mode_ = Shift;
        shift_ = std::countr_zero(uint32_t(divisor));
        offset_ = offset;
    } else if (magnitude != 0 && magnitude < (1u << 22)) {
        // Numerators are limited to 0..255 d first. With m = ceil(2^s / d) the
        // error of n * m / 2^s against n / d is below n * d / 2^s < 1 / d when
        // 2^s >= 256 d^2, so the quotient floors the same; both factors fit
        // 32 bits for d < 2^22.
        mode_ = Multiply;
        sign_ = divisor < 0 ? -1 : 1;
        offset_ = offset;
        limit_ = 255 * int64_t(magnitude);
        // For d = 9, bit_width is 4, giving s = 16 and m = ceil(65536 / 9) = 7282. 2^16 is at
        // least 256 × 81 = 20736, as the bound above requires.
        shift_ = 8 + 2 * std::bit_width(magnitude);
        multiplier_ = uint32_t(((uint64_t(1) << shift_) + magnitude - 1) / magnitude);
        // Records whether the sums and the offset can both be handled in int32.
        fitsSteps_ = fits32 && std::abs(offset) <= std::numeric_limits<int32_t>::max();
        // Below 256, s <= 24 and n * m <= 255 (2^s + d - 1) < 2^32.
        if (magnitude < 256 && fits32)
            mode_ = Multiply32;
    }
    // The 16-bit form applies only to non-negative sums up to 65535, which is what linearRGB's
    // 16-bit path produces, and to divisors 1..257.
    if (minSum >= 0 && maxSum <= 65535 && divisor >= 1 && divisor <= 257)
        narrow_ = narrowFinish(offset, divisor);
}

std::vector<Tap> kernelTaps(const TEffectMatrix& matrix, int radius)
{
    // Taps come out row by row, top-left first, and only non-zero weights are kept.
    std::vector<Tap> taps;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (const qint32 k = matrix[MatrixIndex(dy, dx)])
                taps.push_back({dy, dx, k});
    return taps;
}

ColumnTerms columnTerms(std::span<const Tap> taps, int radius)
{
    ColumnTerms ct;
    // Example: Sobel pass has columns (1, 0, -1), (2, 0, -2) and (1, 0, -1). All three reduce to
    // the base {dy -1: 1, dy 1: -1}, stored once, with factors 1, 2 and 1.
    for (int dx = -radius; dx <= radius; ++dx) {
        std::vector<Tap> column;
        int64_t common = 0;
        for (const Tap& t : taps)
            if (t.dx == dx) {
                column.push_back({t.dy, 0, t.k});
                // gcd(0, k) is |k|, and every tap is non-zero, so a non-empty column always has a
                // common factor of at least 1 and the division below is exact.
                common = std::gcd(common, int64_t(t.k));
            }
        // A column with no taps adds no term, so it costs nothing when summing.
        if (column.empty())
            continue;
        // The base is the column over its common factor, signed so that its
        // first weight is positive: equal shapes then share a base.
        const int64_t factor = column.front().k < 0 ? -common : common;
        for (Tap& t : column)
            t.k = qint32(t.k / factor);
        const auto same = [&](const std::vector<Tap>& base) {
            return std::equal(base.begin(), base.end(), column.begin(), column.end(),
                              [](const Tap& a, const Tap& b) { return a.dy == b.dy && a.k == b.k; });
        };
        auto found = std::find_if(ct.bases.begin(), ct.bases.end(), same);
        if (found == ct.bases.end())
            found = ct.bases.insert(ct.bases.end(), std::move(column));
        // A term records its column offset, the index of its shared base and the signed factor
        // that rebuilds the column's weights.
        ct.terms.push_back({dx, size_t(found - ct.bases.begin()), int32_t(factor)});
    }
    return ct;
}

int64_t columnTermsBound(const ColumnTerms& ct, int maxSample)
{
    // Each base's bound is the sum of |k| × maxSample. The result covers both a single base sum
    // and the factor-weighted total; Sobel pass gives a base of 510 and a total of (1 + 2 + 1) ×
    // 510 = 2040.
    std::vector<int64_t> baseBound;
    int64_t largest = 0, total = 0;
    for (const std::vector<Tap>& base : ct.bases) {
        int64_t b = 0;
        for (const Tap& t : base)
            b += std::abs(int64_t(t.k)) * maxSample;
        baseBound.push_back(b);
        largest = std::max(largest, b);
    }
    for (const ColumnTerms::Term& t : ct.terms)
        total += std::abs(int64_t(t.factor)) * baseBound[t.base];
    // The larger of the two is returned, since an accumulator must hold the biggest single base
    // sum as well as the combined sum.
    return std::max(largest, total);
}

std::optional<SeparableKernel> separate(std::span<const Tap> taps, int radius)
{
    // Tries to write the kernel as column × row in integers. Blur {1,2,1; 2,4,2; 1,2,1} gives row
    // {1,2,1} and column {1,2,1}.
    const int size = 2 * radius + 1;
    std::vector<int64_t> m(size_t(size) * size, 0);
    for (const Tap& t : taps)
        m[size_t((t.dy + radius) * size + t.dx + radius)] = t.k;
    const auto weight = [&](int i, int j) { return m[size_t(i * size + j)]; };
    int first = 0;
    while (first < size && std::all_of(&m[size_t(first * size)], &m[size_t((first + 1) * size)],
                                       [](int64_t k) { return k == 0; }))
        ++first;
    // An all-zero kernel has no row to factor and so is reported as not separable.
    if (first == size)
        return std::nullopt;
    // The first non-zero row without its common factor; every row must be a
    // whole multiple of it.
    SeparableKernel kernel{std::vector<int64_t>(size_t(size), 0), std::vector<int64_t>(size_t(size))};
    // std::gcd returns a non-negative value, so the row keeps the sign of the first non-zero row.
    int64_t divisor = 0;
    for (int j = 0; j < size; ++j)
        divisor = std::gcd(divisor, weight(first, j));
    int pivot = -1;
    for (int j = 0; j < size; ++j) {
        kernel.row[size_t(j)] = weight(first, j) / divisor;
        if (pivot < 0 && kernel.row[size_t(j)] != 0)
            pivot = j;
    }
    for (int i = first; i < size; ++i) {
        // The division truncates, so a row that is not a whole multiple of the base fails the
        // check below and the kernel is rejected.
        const int64_t k = weight(i, pivot) / kernel.row[size_t(pivot)];
        for (int j = 0; j < size; ++j)
            if (weight(i, j) != k * kernel.row[size_t(j)])
                return std::nullopt;
        // Rows above first are all zero, so their column entries keep the initial 0.
        kernel.column[size_t(i)] = k;
    }
    return kernel;
}

} // namespace detail

const std::vector<TGraphicFilter>& BuiltInFilters()
{
    // Built once on first call and shared afterwards, so returned references and stored positions
    // stay valid.
    static const std::vector<TGraphicFilter> filters = makeBuiltInFilters();
    return filters;
}

int BuiltInFilterPosition(const QString& name)
{
    const auto& filters = BuiltInFilters();
    // An exact, case-sensitive name match returns the first index; no match returns -1.
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].FilterName == name)
            return int(i);
    return -1;
}

const std::vector<TMultiPassFilter>& BuiltInMultiPassFilters()
{
    // In Laplacian Negative, function 0 makes the second stage take the Negative pass's output
    // alone. In Church Pattern, the Null output is averaged with the Pattern pass run on it.
    static const std::vector<TMultiPassFilter> presets = {
        preset("Laplacian Negative",
               {"Laplacian omnidir. (Edge detect linear)", "Negative (Effects linear)", "Null (Linear)",
                "Null (Linear)"},
               {0, 0, 0}),
        preset("Church Pattern",
               {"Null (Linear)", "Pattern (Edge detect linear)", "Null (Linear)", "Null (Linear)"},
               {bfAverage, 0, 0}),
    };
    return presets;
}

void ApplyFilter(const QImage& src, QImage& dst, TGraphicFilter filter, int size, ColorType colorType,
                 ChannelFlags flags, const Progress& progress)
{
    // Rank windows come from the size code: 2 gives 5, 3 gives 7, and anything else gives 3. For
    // linear filters a size of 0 means the filter's own MatrixSize. Other filter types leave dst
    // untouched.
    if (filter.FilterType == ftStatic)
        RankFilter(src, dst, filter, size == 2 ? 5 : size == 3 ? 7 : 3, flags, progress);
    else if (filter.FilterType == ftLinear)
        linearFilter(src, dst, filter, size != 0 ? size : filter.MatrixSize, colorType, flags, progress);
}

void MultiPassFilter(const QImage& src, QImage& dst, const TMultiPassFilter& filter, int passes,
                     ColorType colorType, ChannelFlags flags, const Progress& progress)
{
    // Out-of-range pass counts or a non-multi-pass filter return without writing dst.
    if (filter.FilterType != ftMultiPass || passes < 1 || passes > 4)
        return;
    const auto& builtIn = BuiltInFilters();
    const auto pass = [&](int k, const QImage& input) {
        const qint32 position = filter.Filters[k];
        // A missing or out-of-range position passes the input on unchanged instead of failing the
        // chain.
        if (position < 0 || size_t(position) >= builtIn.size())
            return input;
        // Each pass runs with size 0, so every built-in filter uses its own matrix size.
        QImage result = whiteImage(input.size());
        ApplyFilter(input, result, builtIn[size_t(position)], 0, colorType, flags, progress);
        return result;
    };
    // Combines two images with function code, or takes the second when it is 0.
    const auto combine = [&](const QImage& first, const QImage& second, uint8_t function) {
        if (function == bfNone)
            return second;
        QImage result = whiteImage(first.size());
        Blend(first, second, result, function, progress);
        return result;
    };
    QImage a = as24(src);
    // With three passes the result is combine(combine(P0, P1(P0), F0), P2(previous), F1). Each
    // later pass reads the previous combined image, and function k - 1 merges pass k.
    if (passes == 1) {
        a = pass(0, a);
    } else {
        const QImage b = pass(0, a);
        a = combine(b, pass(1, b), filter.Functions[0]);
    }
    for (int k = 2; k < passes; ++k)
        a = combine(a, pass(k, a), filter.Functions[k - 1]);
    // The copy gives dst its own pixel data, separate from any image returned unchanged by a pass.
    dst = a.copy();
}

void Blend(const QImage& a, const QImage& b, QImage& target, int function, const Progress& progress)
{
    const QImage first = as24(a);
    const QSize size = first.size();
    // A null or empty second image is replaced with white. One of another size is scaled to the
    // first image's size, so blendRows can index both alike.
    QImage second = b.isNull() || b.size().isEmpty() ? whiteImage(size)
                    : b.size() == size                ? as24(b)
                                                      : as24(b.scaled(size));
    // The target is given the first image's size and 24-bit layout before any row is written.
    prepare24(target, size);
    const auto run = [&](auto op) { blendRows(first, second, target, progress, op); };
    switch (function) {
    case bfAdd: run([](int x, int y, uint8_t& t) { t = uint8_t(std::min(x + y, 255)); }); break;
    case bfSubtract: run([](int x, int y, uint8_t& t) { t = uint8_t(std::max(x - y, 0)); }); break;
    // A product above 255 saturates, so 16 × 16 already gives 255.
    case bfMultiply: run([](int x, int y, uint8_t& t) { t = uint8_t(std::min(x * y, 255)); }); break;
    case bfDivide:
        run([](int x, int y, uint8_t& t) {
            // A zero divisor byte leaves whatever prepare24 put in the target; otherwise the
            // quotient is floored, so 200 / 3 gives 66.
            if (y != 0)
                t = uint8_t(x / y);
        });
        break;
    case bfDarkest: run([](int x, int y, uint8_t& t) { t = uint8_t(std::min(x, y)); }); break;
    case bfLightest: run([](int x, int y, uint8_t& t) { t = uint8_t(std::max(x, y)); }); break;
    case bfDifference: run([](int x, int y, uint8_t& t) { t = uint8_t(std::abs(x - y)); }); break;
    case bfBinaryOr: run([](int x, int y, uint8_t& t) { t = uint8_t(x | y); }); break;
    case bfBinaryAnd: run([](int x, int y, uint8_t& t) { t = uint8_t(x & y); }); break;
    // The halving floors, so 255 and 0 average to 127.
    case bfAverage: run([](int x, int y, uint8_t& t) { t = uint8_t((x + y) / 2); }); break;
    // Unknown function codes copy the first image byte for byte.
    default: run([](int x, int, uint8_t& t) { t = uint8_t(x); }); break;
    }
}

} // namespace effects
