// Rank ("static") filters: each pixel takes the sample of its window picked by
// the lightness rule of the filter's name.
//
// The median rule is no order statistic: it narrows an interval in scan order
// and ends on the last sample that fell inside it, so the window cannot be
// sorted. The AVX2 loops run that same scan for 32 pixels at once, with the
// rule's comparisons as byte masks.

#include "FilterWindow.h"
#include "PixelAccess.h"
#include "VectorPaths.h"


#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace effects::detail {

namespace {

enum class Rule { Minimum, Maximum, Median };

struct Offset {
    int dy, dx;
};

// Lightness samples are stored xor 0x80 on the AVX2 path, where bytes compare
// as signed numbers; xor with the store's bias gives the lightness back.
struct LightnessStore {
    uint8_t bias;
};

template <Rule R>
struct ScanState {
    uint8_t pick, cur, lo = 0, hi = 255;
    explicit ScanState(uint8_t centreTap, uint8_t centre)
        : pick(centreTap), cur(R == Rule::Minimum ? 255 : R == Rule::Maximum ? 0 : centre)
    {
    }
    void step(uint8_t f, uint8_t tap)
    {
        bool take;
        if constexpr (R == Rule::Minimum) {
            take = f < cur;
        } else if constexpr (R == Rule::Maximum) {
            take = f > cur;
        } else {
            if (lo < f && f < cur)
                lo = f;
            if (cur < f && f < hi)
                hi = f;
            take = lo <= f && f <= hi;
        }
        if (take) {
            cur = f;
            pick = tap;
        }
    }
};

// The plain scan of one pixel's window; light[t] is the row of tap t.
template <Rule R>
uint8_t pickAt(const uint8_t* const* light, std::span<const Offset> window, int x, int w, int r, uint8_t bias)
{
    const uint8_t centreTap = uint8_t(window.size() / 2);
    ScanState<R> s(centreTap, uint8_t(light[centreTap][x] ^ bias));
    for (size_t t = 0; t < window.size(); ++t)
        s.step(uint8_t(light[t][mirrorIndex(x, window[t].dx, w, r)] ^ bias), uint8_t(t));
    return s.pick;
}

void lightnessRowPlain(const uint8_t* s, uint8_t* l, int w)
{
    for (int x = 0; x < w; ++x, s += 3)
        l[x] = uint8_t(lightness(s[kRed], s[kGreen], s[kBlue]));
}

#if defined(__x86_64__)

// pshufb masks that gather channel k of 16 pixels from the 16-byte part j of
// their 48 bytes (other positions zero).
struct ChannelMasks {
    alignas(32) uint8_t m[3][3][32];
    constexpr ChannelMasks() : m{}
    {
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 32; ++i) {
                    const int pos = 3 * (i % 16) + k;
                    m[k][j][i] = pos / 16 == j ? uint8_t(pos % 16) : uint8_t(0x80);
                }
    }
};
constexpr ChannelMasks kChannelMasks;

[[gnu::target("avx2")]] inline __m256i load2x128(const uint8_t* low, const uint8_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Lightness xor 0x80 of a row of 24-bit pixels.
[[gnu::target("avx2")]] void lightnessRowAvx2(const uint8_t* s, uint8_t* l, int w)
{
    __m256i mask[3][3];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            mask[k][j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kChannelMasks.m[k][j]));
    const __m256i one = _mm256_set1_epi8(1), sign = _mm256_set1_epi8(char(0x80));
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        // Each 128-bit lane takes 16 pixels: the low lane pixels x.., the high x + 16..
        const uint8_t* p = s + 3 * x;
        const __m256i part[3] = {load2x128(p, p + 48), load2x128(p + 16, p + 64), load2x128(p + 32, p + 80)};
        __m256i c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(part[0], mask[k][0]),
                                                   _mm256_shuffle_epi8(part[1], mask[k][1])),
                                   _mm256_shuffle_epi8(part[2], mask[k][2]));
        const __m256i mx = _mm256_max_epu8(_mm256_max_epu8(c[0], c[1]), c[2]);
        const __m256i mn = _mm256_min_epu8(_mm256_min_epu8(c[0], c[1]), c[2]);
        // (mx + mn) / 2 rounded down: the rounding-up average less the odd bit.
        const __m256i half = _mm256_sub_epi8(_mm256_avg_epu8(mx, mn), _mm256_and_si256(_mm256_xor_si256(mx, mn), one));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(l + x), _mm256_xor_si256(half, sign));
    }
    for (; x < w; ++x)
        l[x] = uint8_t(lightness(s[3 * x + kRed], s[3 * x + kGreen], s[3 * x + kBlue]) ^ 0x80);
}

// The rule's state for 32 pixels, lightness xor 0x80 so that bytes compare
// as signed numbers.
template <Rule R>
struct ScanState32 {
    // taken: 1 + the last tap that became the pick, 0 while none did.
    __m256i taken, cur, lo, hi;

    [[gnu::target("avx2")]] void start(const uint8_t* centre)
    {
        lo = _mm256_set1_epi8(char(0x80));
        hi = _mm256_set1_epi8(0x7F);
        cur = R == Rule::Minimum   ? hi
              : R == Rule::Maximum ? lo
                                   : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre));
        taken = _mm256_setzero_si256();
    }

    // The pick: the last tap taken, else the centre.
    [[gnu::target("avx2")]] __m256i pick(int centreTap) const
    {
        const __m256i none = _mm256_cmpeq_epi8(taken, _mm256_setzero_si256());
        return _mm256_blendv_epi8(_mm256_sub_epi8(taken, _mm256_set1_epi8(1)), _mm256_set1_epi8(char(centreTap)), none);
    }

    // The median's first step after start: every sample lies in [0, 255],
    // so the first tap is taken and closes the interval from its side.
    [[gnu::target("avx2")]] void firstMedianStep(const uint8_t* light)
    {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(light));
        lo = _mm256_blendv_epi8(lo, f, _mm256_cmpgt_epi8(cur, f));
        hi = _mm256_blendv_epi8(hi, f, _mm256_cmpgt_epi8(f, cur));
        cur = f;
        taken = _mm256_set1_epi8(1);
    }

    // tap holds 1 + the tap's number.
    [[gnu::target("avx2")]] void step(const uint8_t* light, __m256i tap)
    {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(light));
        if constexpr (R == Rule::Minimum) {
            const __m256i take = _mm256_cmpgt_epi8(cur, f);
            cur = _mm256_min_epi8(cur, f);
            taken = _mm256_blendv_epi8(taken, tap, take);
        } else if constexpr (R == Rule::Maximum) {
            const __m256i take = _mm256_cmpgt_epi8(f, cur);
            cur = _mm256_max_epi8(cur, f);
            taken = _mm256_blendv_epi8(taken, tap, take);
        } else {
            // Inside [lo, hi]: the sample is picked, and the interval closes
            // on it from the side it lies on (lo < f < cur raises lo to f,
            // cur < f < hi lowers hi to f; outside nothing moves). Below
            // cur, max(lo, f) is the new lo whether f is inside or below
            // it; above cur, min(hi, f) likewise the new hi.
            const __m256i above = _mm256_min_epi8(hi, f), below = _mm256_max_epi8(lo, f);
            const __m256i inside = _mm256_cmpeq_epi8(_mm256_max_epi8(lo, above), f);
            lo = _mm256_blendv_epi8(lo, below, _mm256_cmpgt_epi8(cur, f));
            hi = _mm256_blendv_epi8(hi, above, _mm256_cmpgt_epi8(f, cur));
            cur = _mm256_blendv_epi8(cur, f, inside);
            taken = _mm256_blendv_epi8(taken, tap, inside);
        }
    }
};

// Picks of pixels begin .. end - 1 (at least 32, no mirrored columns);
// light[t] is tap t's row already moved by its dx, stored xor 0x80. Two
// blocks of 32 run side by side, as each one's scan is a chain of steps.
template <Rule R>
[[gnu::target("avx2")]] void scanAvx2(const uint8_t* const* light, int taps, int begin, int end, uint8_t* pick)
{
    const int centreTap = taps / 2;
    for (int x0 = begin; x0 < end; x0 += 64) {
        // The last blocks may overlap the ones before; they pick the same again.
        const int a = std::min(x0, end - 32), b = std::min(x0 + 32, end - 32);
        ScanState32<R> first, second;
        first.start(light[centreTap] + a);
        second.start(light[centreTap] + b);
        int t = 0;
        if constexpr (R == Rule::Median) {
            first.firstMedianStep(light[0] + a);
            second.firstMedianStep(light[0] + b);
            t = 1;
        }
        for (; t < taps; ++t) {
            const __m256i tap = _mm256_set1_epi8(char(t + 1));
            first.step(light[t] + a, tap);
            second.step(light[t] + b, tap);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pick + a), first.pick(centreTap));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pick + b), second.pick(centreTap));
    }
}

// d[x] = the picked pixel for x in begin .. end - 1 (at least 8, no mirrored
// columns); offset[t] is where tap t's sample of pixel 0 lies from base.
[[gnu::target("avx2")]] void copyPicksAvx2(const uint8_t* base, const int32_t* offset, int taps, const uint8_t* pick,
                                           int begin, int end, uint8_t* d)
{
    // The offsets in registers, eight to a table, looked up by permutation.
    __m256i table[7];
    const int tables = (taps + 7) / 8;
    for (int k = 0; k < tables; ++k)
        table[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offset + 8 * k));
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), three);
    // Blue, green, red of the four pixels of each lane to its first 12 bytes,
    // then the two lanes' 12 bytes side by side.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    for (int x0 = begin; x0 < end; x0 += 8) {
        const int x = std::min(x0, end - 8);
        const __m256i taps = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pick + x)));
        __m256i tapOffset = _mm256_permutevar8x32_epi32(table[0], taps);
        for (int k = 1; k < tables; ++k)
            tapOffset = _mm256_blendv_epi8(tapOffset, _mm256_permutevar8x32_epi32(table[k], taps),
                                           _mm256_cmpgt_epi32(taps, _mm256_set1_epi32(8 * k - 1)));
        const __m256i at = _mm256_add_epi32(tapOffset, _mm256_add_epi32(lanes, _mm256_set1_epi32(3 * x)));
        // Four bytes per pixel: the fourth is the next pixel's blue, still inside the row.
        const __m256i px = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 1);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pack), join);
        uint8_t* out = d + 3 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
}

// For each of the three 32-byte parts of 32 pixels' bytes, the first pixel
// of each 128-bit lane and the shuffle that gives each byte its pixel's pick
// from the 16 picks starting there.
struct PickSpread {
    int first[3][2];
    alignas(32) uint8_t m[3][32];
    constexpr PickSpread() : first{}, m{}
    {
        for (int j = 0; j < 3; ++j)
            for (int h = 0; h < 2; ++h) {
                const int byte = 32 * j + 16 * h;
                first[j][h] = byte / 3;
                for (int i = 0; i < 16; ++i)
                    m[j][16 * h + i] = uint8_t((byte + i) / 3 - byte / 3);
            }
    }
};
constexpr PickSpread kPickSpread;

// c[0] = c[tap] per byte for the N candidates from bit b of the taps on:
// level b pairs the candidates that differ in bit b, which blendv reads as
// each byte's top bit; one without a partner has no tap with that bit set
// and goes up as it is.
template <int N>
[[gnu::target("avx2")]] inline void blendLevels(__m256i* c, __m256i tap, int b)
{
    if constexpr (N > 1) {
        const __m256i bit = _mm256_sll_epi16(tap, _mm_cvtsi32_si128(7 - b));
#pragma GCC unroll 13
        for (int k = 0; k < N / 2; ++k)
            c[k] = _mm256_blendv_epi8(c[2 * k], c[2 * k + 1], bit);
        if constexpr (N % 2 == 1)
            c[N / 2] = c[N - 1];
        blendLevels<(N + 1) / 2>(c, tap, b + 1);
    }
}

// copyPicksAvx2 by selection instead of gathers: each output byte takes its
// pixel's tap from the taps' rows, 32 bytes at a time, by a tree of blends
// on the bits of the tap number (one blend per tap). source[t] is where tap
// t's sample of pixel 0 lies; pick is readable up to end + 10.
template <int Taps>
[[gnu::target("avx2")]] void selectPicksAvx2(const uint8_t* const* source, const uint8_t* pick, int begin, int end,
                                             uint8_t* d)
{
    const uint8_t* rows[Taps];
    std::copy(source, source + Taps, rows);
    __m256i spread[3];
    for (int j = 0; j < 3; ++j)
        spread[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPickSpread.m[j]));
    for (int x0 = begin; x0 < end; x0 += 32) {
        const int x = std::min(x0, end - 32);
        for (int j = 0; j < 3; ++j) {
            const __m256i tap = _mm256_shuffle_epi8(
                load2x128(pick + x + kPickSpread.first[j][0], pick + x + kPickSpread.first[j][1]), spread[j]);
            const int at = 3 * x + 32 * j;
            __m256i c[Taps];
#pragma GCC unroll 9
            for (int t = 0; t < Taps; ++t)
                c[t] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + at));
            blendLevels<Taps>(c, tap, 0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), c[0]);
        }
    }
}

#endif

// Copies the picked pixels of the interior with AVX2 when it is enabled and
// wide enough.
bool copyInteriorAvx2(const QImage& in, std::span<const uint8_t* const> sourceRows, std::span<const Offset> window,
                      const uint8_t* pick, int begin, int end, uint8_t* d)
{
#if defined(__x86_64__)
    if (!Avx2Enabled() || end - begin < 8)
        return false;
    // For 3 x 3 windows the blends beat the gathers; at 5 x 5 both cost
    // about the same.
    if (window.size() == 9 && end - begin >= 32) {
        std::vector<const uint8_t*> source(window.size());
        for (size_t t = 0; t < window.size(); ++t)
            source[t] = sourceRows[t] + 3 * window[t].dx;
        selectPicksAvx2<9>(source.data(), pick, begin, end, d);
        return true;
    }
    const uint8_t* base = in.constBits();
    std::vector<int32_t> offset((window.size() + 7) / 8 * 8);
    for (size_t t = 0; t < window.size(); ++t)
        offset[t] = int32_t(sourceRows[t] - base) + 3 * window[t].dx;
    copyPicksAvx2(base, offset.data(), int(window.size()), pick, begin, end, d);
    return true;
#else
    (void)in, (void)sourceRows, (void)window, (void)pick, (void)begin, (void)end, (void)d;
    return false;
#endif
}

// Runs the AVX2 scan over the interior when it is enabled and wide enough.
template <Rule R>
bool scanInteriorAvx2(std::span<const uint8_t* const> light, std::span<const Offset> window, int begin, int end,
                      uint8_t* pick)
{
#if defined(__x86_64__)
    if (!Avx2Enabled() || end - begin < 32)
        return false;
    std::vector<const uint8_t*> shifted(light.begin(), light.end());
    for (size_t t = 0; t < shifted.size(); ++t)
        shifted[t] += window[t].dx;
    scanAvx2<R>(shifted.data(), int(shifted.size()), begin, end, pick);
    return true;
#else
    (void)light, (void)window, (void)begin, (void)end, (void)pick;
    return false;
#endif
}

// Lightness rows of the window, each computed once while the window moves down:
// every mirrored row of output row y lies in y - r .. y + r, so slot
// row % (2r + 1) never holds one still needed.
class LightnessRows {
public:
    LightnessRows(const QImage& in, int r, bool avx2)
        : in_(in), w_(in.width()), window_(2 * r + 1), avx2_(avx2), rows_(size_t(window_) * w_),
          held_(size_t(window_), -1)
    {
    }
    uint8_t bias() const { return avx2_ ? 0x80 : 0; }
    const uint8_t* row(int y)
    {
        uint8_t* l = rows_.data() + size_t(y % window_) * w_;
        if (held_[size_t(y % window_)] != y) {
            held_[size_t(y % window_)] = y;
#if defined(__x86_64__)
            if (avx2_) {
                lightnessRowAvx2(in_.constScanLine(y), l, w_);
                return l;
            }
#endif
            lightnessRowPlain(in_.constScanLine(y), l, w_);
        }
        return l;
    }

private:
    const QImage& in_;
    int w_, window_;
    bool avx2_;
    std::vector<uint8_t> rows_;
    std::vector<int> held_;
};

template <Rule R>
void rankFilter(const QImage& in, QImage& out, int r, ChannelFlags flags, const RowProgress& report)
{
    const int w = in.width(), h = in.height();
    std::vector<Offset> window;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            window.push_back({dy, dx});
    const int taps = int(window.size());
    const int interiorBegin = std::min(r + 1, w), interiorEnd = std::max(w - 1 - r, interiorBegin);
    const bool all = flags.first && flags.second && flags.third;
    LightnessRows lightRows(in, r, Avx2Enabled());
    const uint8_t bias = lightRows.bias();
    std::vector<uint8_t> pick(static_cast<size_t>(w) + 16); // selectPicksAvx2 reads past the last
    std::vector<const uint8_t*> light(window.size()), sourceRows(window.size());
    for (int y = 0; y < h; ++y) {
        report(y);
        for (int t = 0; t < taps; ++t) {
            const int sy = mirrorIndex(y, window[size_t(t)].dy, h, r);
            light[size_t(t)] = lightRows.row(sy);
            sourceRows[size_t(t)] = in.constScanLine(sy);
        }
        const auto plainPicks = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                pick[size_t(x)] = pickAt<R>(light.data(), window, x, w, r, bias);
        };
        plainPicks(0, interiorBegin);
        if (!scanInteriorAvx2<R>(light, window, interiorBegin, interiorEnd, pick.data()))
            plainPicks(interiorBegin, interiorEnd);
        plainPicks(interiorEnd, w);
        const uint8_t* s = in.constScanLine(y);
        uint8_t* d = out.scanLine(y);
        const auto copyPicks = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const uint8_t t = pick[size_t(x)];
                const int dx = window[t].dx;
                const int sx = x >= interiorBegin && x < interiorEnd ? x + dx : mirrorIndex(x, dx, w, r);
                const uint8_t* p = sourceRows[t] + 3 * sx;
                for (int c = 0; c < 3; ++c) {
                    const int b = kRed - c; // flags run red, green, blue
                    d[3 * x + b] = flags[c] ? p[b] : s[3 * x + b];
                }
            }
        };
        copyPicks(0, interiorBegin);
        if (!all || !copyInteriorAvx2(in, sourceRows, window, pick.data(), interiorBegin, interiorEnd, d))
            copyPicks(interiorBegin, interiorEnd);
        copyPicks(interiorEnd, w);
    }
}

} // namespace

void RankFilter(const QImage& src, QImage& dst, const TGraphicFilter& filter, int window, ChannelFlags flags,
                const Progress& progress)
{
    const QImage in = as24(src);
    QImage out = target24(dst, in.size());
    const RowProgress report(progress, in.height());
    const int r = window / 2;
    if (filter.FilterName == QLatin1String("Minimum (Static)"))
        rankFilter<Rule::Minimum>(in, out, r, flags, report);
    else if (filter.FilterName == QLatin1String("Maximum (Static)"))
        rankFilter<Rule::Maximum>(in, out, r, flags, report);
    else
        rankFilter<Rule::Median>(in, out, r, flags, report);
    dst = std::move(out);
}

} // namespace effects::detail
