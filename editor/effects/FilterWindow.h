#pragma once
// The window machinery shared by the linear and rank filters: edge mirroring
// and the convolution cores of the linear filters (two-dimensional, and
// row-then-column for kernels of rank one), which give the same sums.

#include "Filters.h"
#include "VectorPaths.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace effects::detail {

// Index of the sample at offset d from p (0 <= p < n) in a window of radius r:
// offsets reaching towards a near edge are mirrored (p - d). An image smaller
// than the window could still send that outside; the index is then limited to
// the image.
inline int mirrorIndex(int p, int d, int n, int r)
{
    const bool mirror = (p <= r && d < 0) || (p >= n - 1 - r && d > 0);
    return std::clamp(mirror ? p - d : p + d, 0, n - 1);
}

struct Tap {
    int dy, dx;
    qint32 k;
};

// The non-zero weights of the centre (2r + 1)^2 part of the matrix, dy outer, dx inner.
std::vector<Tap> kernelTaps(const TEffectMatrix& matrix, int radius);

// Three interleaved channels of Sample per pixel.
template <class Sample>
struct Plane3 {
    const Sample* data;
    qsizetype stride; // in samples
    int width, height;
    const Sample* row(int y) const { return data + y * stride; }
};

// acc[i] += k * s[i] for i < n; the caller makes sure the sums fit 16 bits.
void MultiplyAdd16(int16_t* acc, const uint8_t* s, int16_t k, int n);

// acc[i] += k * s[i] in 16 bits for 8-bit or 16-bit samples.
template <class Sample>
inline void multiplyAdd16(int16_t* acc, const Sample* s, int16_t k, int n)
{
    if constexpr (std::is_same_v<Sample, uint8_t>) {
        MultiplyAdd16(acc, s, k, n);
    } else {
        for (int i = 0; i < n; ++i)
            acc[i] = int16_t(acc[i] + k * int16_t(s[i]));
    }
}

// acc[i] += k * s[i] for the pairs of types the separable passes use most;
// the caller makes sure the sums fit the accumulator.
void MultiplyAdd(int16_t* acc, const int16_t* s, int16_t k, int n);
void MultiplyAdd(int32_t* acc, const uint8_t* s, int32_t k, int n);
void MultiplyAdd(int32_t* acc, const int32_t* s, int32_t k, int n);

template <class Acc, class Sample>
inline void multiplyAdd(Acc* acc, const Sample* s, Acc k, int n)
{
    if constexpr (std::is_same_v<Acc, int16_t> && std::is_same_v<Sample, uint8_t>) {
        MultiplyAdd16(acc, s, k, n);
    } else if constexpr (requires { MultiplyAdd(acc, s, k, n); } && !std::is_same_v<Acc, int64_t>) {
        MultiplyAdd(acc, s, k, n);
    } else {
        for (int i = 0; i < n; ++i)
            acc[i] = Acc(acc[i] + k * Acc(s[i]));
    }
}

// Taps [begin, end) whose partial sums fit 16 bits (samples 0..maxSample), so
// the vectoriser can run them eight lanes wide; a tap too heavy for that
// stands alone and is summed in the wide accumulator.
struct TapGroup {
    size_t begin, end;
    bool narrow;
};

inline std::vector<TapGroup> narrowGroups(std::span<const Tap> taps, int maxSample)
{
    std::vector<TapGroup> groups;
    int64_t bound = 0;
    for (size_t t = 0; t < taps.size(); ++t) {
        const int64_t weight = std::abs(int64_t(taps[t].k)) * maxSample;
        if (weight > std::numeric_limits<int16_t>::max()) {
            groups.push_back({t, t + 1, false});
            bound = 0;
            continue;
        }
        if (groups.empty() || !groups.back().narrow || bound + weight > std::numeric_limits<int16_t>::max()) {
            groups.push_back({t, t, true});
            bound = 0;
        }
        groups.back().end = t + 1;
        bound += weight;
    }
    return groups;
}

// For every row y (top to bottom) computes, per pixel and channel, the sum of
// k x sample over the mirrored window in accumulators of type Acc and calls
// onRow(y, sums) with 3 x width sums.
template <class Acc, class Sample, class RowFn>
void convolveRowsWith(const Plane3<Sample>& p, int r, std::span<const Tap> taps, int maxSample, RowFn&& onRow)
{
    const int w = p.width, h = p.height;
    const std::vector<TapGroup> groups = narrowGroups(taps, maxSample);
    std::vector<Acc> sums(size_t(w) * 3);
    std::vector<const Sample*> rows(taps.size());
    // Columns r + 1 .. w - 2 - r see no mirroring; the rest go one by one.
    const int interiorBegin = std::min(r + 1, w), interiorEnd = std::max(w - 1 - r, interiorBegin);
    constexpr int chunk = 512; // pixels per chunk: the sums stay in the first-level cache
    std::vector<int16_t> partial(size_t(chunk) * 3);
    for (int y = 0; y < h; ++y) {
        for (size_t t = 0; t < taps.size(); ++t)
            rows[t] = p.row(mirrorIndex(y, taps[t].dy, h, r));
        Acc* acc = sums.data();
        for (int x0 = interiorBegin; x0 < interiorEnd; x0 += chunk) {
            const int begin = 3 * x0, n = 3 * (std::min(x0 + chunk, interiorEnd) - x0);
            Acc* a = acc + begin;
            std::fill(a, a + n, Acc(0));
            if (std::is_same_v<Acc, int16_t> && groups.size() == 1) {
                // The whole kernel fits 16 bits: sum straight into the result.
                for (size_t t = 0; t < taps.size(); ++t)
                    multiplyAdd16(reinterpret_cast<int16_t*>(a), rows[t] + 3 * taps[t].dx + begin,
                                  int16_t(taps[t].k), n);
                continue;
            }
            for (const TapGroup& g : groups) {
                if (!g.narrow) {
                    const Sample* s = rows[g.begin] + 3 * taps[g.begin].dx + begin;
                    const Acc k = Acc(taps[g.begin].k);
                    for (int i = 0; i < n; ++i)
                        a[i] = Acc(a[i] + k * Acc(s[i]));
                    continue;
                }
                int16_t* part = partial.data();
                std::fill(part, part + n, int16_t(0));
                for (size_t t = g.begin; t < g.end; ++t)
                    multiplyAdd16(part, rows[t] + 3 * taps[t].dx + begin, int16_t(taps[t].k), n);
                for (int i = 0; i < n; ++i)
                    a[i] = Acc(a[i] + part[i]);
            }
        }
        const auto border = [&](int x) {
            Acc a[3] = {0, 0, 0};
            for (size_t t = 0; t < taps.size(); ++t) {
                const Sample* s = rows[t] + 3 * mirrorIndex(x, taps[t].dx, w, r);
                for (int c = 0; c < 3; ++c)
                    a[c] = Acc(a[c] + Acc(taps[t].k) * Acc(s[c]));
            }
            std::copy(a, a + 3, acc + 3 * x);
        };
        for (int x = 0; x < interiorBegin; ++x)
            border(x);
        for (int x = interiorEnd; x < w; ++x)
            border(x);
        onRow(y, static_cast<const Acc*>(acc));
    }
}

// A kernel of rank one as column weights times row weights, both indexed by
// offset + radius: weight(dy, dx) = column[dy + r] * row[dx + r].
struct SeparableKernel {
    std::vector<int64_t> column, row;
};

// The integer factors of the taps' kernel when it has rank one, else nothing.
std::optional<SeparableKernel> separate(std::span<const Tap> taps, int radius);

// The same sums as convolveRowsWith for a rank-one kernel: a row pass over each
// source row, then a column pass over 2r + 1 of those. Mirroring acts on each
// axis on its own, so the integer result is the same sum regrouped. Row-pass
// sums are bounded by the full kernel's bound, so Acc holds both passes.
template <class Acc, class Sample, class RowFn>
void convolveSeparableWith(const Plane3<Sample>& p, int r, const SeparableKernel& kernel, RowFn&& onRow)
{
    const int w = p.width, h = p.height, n = 3 * w, window = 2 * r + 1;
    std::vector<std::pair<int, Acc>> rowTaps, columnTaps; // (offset, weight), non-zero only
    for (int d = -r; d <= r; ++d) {
        if (const int64_t k = kernel.row[size_t(d + r)])
            rowTaps.push_back({d, Acc(k)});
        if (const int64_t k = kernel.column[size_t(d + r)])
            columnTaps.push_back({d, Acc(k)});
    }
    // Row-pass results of the source rows y - r .. y + r: every mirrored row
    // index stays in that span, so slot row % window never collides.
    std::vector<Acc> rowSums(size_t(window) * n);
    std::vector<int> held(size_t(window), -1);
    const int interiorBegin = std::min(r + 1, w), interiorEnd = std::max(w - 1 - r, interiorBegin);
    const auto rowPass = [&](int sy) -> const Acc* {
        Acc* out = rowSums.data() + size_t(sy % window) * n;
        if (held[size_t(sy % window)] == sy)
            return out;
        held[size_t(sy % window)] = sy;
        const Sample* s = p.row(sy);
        std::fill(out, out + n, Acc(0));
        const int begin = 3 * interiorBegin, end = 3 * interiorEnd;
        for (const auto& [dx, k] : rowTaps)
            multiplyAdd(out + begin, s + 3 * dx + begin, k, end - begin);
        const auto border = [&](int x) {
            for (const auto& [dx, k] : rowTaps) {
                const Sample* px = s + 3 * mirrorIndex(x, dx, w, r);
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = Acc(out[3 * x + c] + k * Acc(px[c]));
            }
        };
        for (int x = 0; x < interiorBegin; ++x)
            border(x);
        for (int x = interiorEnd; x < w; ++x)
            border(x);
        return out;
    };
    std::vector<Acc> sums(static_cast<size_t>(n));
    std::vector<const Acc*> rows(columnTaps.size());
    for (int y = 0; y < h; ++y) {
        for (size_t t = 0; t < columnTaps.size(); ++t)
            rows[t] = rowPass(mirrorIndex(y, columnTaps[t].first, h, r));
        Acc* acc = sums.data();
        std::fill(acc, acc + n, Acc(0));
        for (size_t t = 0; t < columnTaps.size(); ++t)
            multiplyAdd(acc, rows[t], columnTaps[t].second, n);
        onRow(y, static_cast<const Acc*>(acc));
    }
}

// Picks the narrowest accumulator that cannot overflow for samples 0..maxSample
// and the separable core where the kernel allows; onRow receives a pointer to
// int16_t, int32_t or int64_t sums.
template <class Sample, class RowFn>
void convolveRows(const Plane3<Sample>& p, int r, std::span<const Tap> taps, int maxSample, RowFn&& onRow)
{
    int64_t bound = 0;
    for (const Tap& t : taps)
        bound += std::abs(int64_t(t.k)) * maxSample;
    const std::optional<SeparableKernel> kernel = taps.size() > 1 ? separate(taps, r) : std::nullopt;
    const auto run = [&]<class Acc>(Acc) {
        if (kernel)
            convolveSeparableWith<Acc>(p, r, *kernel, onRow);
        else
            convolveRowsWith<Acc>(p, r, taps, maxSample, onRow);
    };
    if (bound <= std::numeric_limits<int16_t>::max())
        run(int16_t(0));
    else if (bound <= std::numeric_limits<int32_t>::max())
        run(int32_t(0));
    else
        run(int64_t(0));
}

// A kernel by columns: column dx is factor x one of a few base columns, so a
// row's sums are the sum over the terms of factor x B(x + dx), where B(x) is
// the base's weighted sum of its rows at column x. Mirroring acts on rows and
// columns on their own, so this regroups the same integer sum. A kernel of
// rank one has one base; a symmetric one uses each base on both sides.
struct ColumnTerms {
    struct Term {
        int dx;
        size_t base;
        int32_t factor;
    };
    std::vector<std::vector<Tap>> bases; // their taps have dx 0
    std::vector<Term> terms;
};

ColumnTerms columnTerms(std::span<const Tap> taps, int radius);

// The largest absolute value a base sum or a row sum of the terms can take
// for samples 0..maxSample.
int64_t columnTermsBound(const ColumnTerms& terms, int maxSample);

// out[i] = start + the sum over t of weights[t] x in[t][i], for i < n; 16-bit
// results wrap around modulo 2^16, 32-bit ones must not overflow. AVX2 where
// enabled.
void WeightedSums(const uint8_t* const* in, const int32_t* weights, int count, uint16_t* out, int n, uint16_t start);
void WeightedSums(const uint16_t* const* in, const int32_t* weights, int count, uint16_t* out, int n, uint16_t start);
void WeightedSums(const uint8_t* const* in, const int32_t* weights, int count, int32_t* out, int n, int32_t start);
void WeightedSums(const int32_t* const* in, const int32_t* weights, int count, int32_t* out, int n, int32_t start);

// The sums of convolveRowsWith over 8-bit samples as a column pass per base and
// a row pass over the terms. Acc is int32_t (the caller makes sure
// columnTermsBound fits) or uint16_t, where each row sum arrives as
// (sum + start) modulo 2^16: exact when the caller knows the sums lie in
// -start .. -start + 65535.
template <class Acc, class RowFn>
void convolveColumns(const Plane3<uint8_t>& p, int r, const ColumnTerms& ct, Acc start, RowFn&& onRow)
{
    const int w = p.width, h = p.height, n = 3 * w;
    std::vector<std::vector<Acc>> columns(ct.bases.size(), std::vector<Acc>(size_t(n)));
    std::vector<std::vector<int32_t>> weights;
    for (const std::vector<Tap>& base : ct.bases) {
        weights.emplace_back();
        for (const Tap& t : base)
            weights.back().push_back(t.k);
    }
    std::vector<int32_t> factors;
    for (const ColumnTerms::Term& t : ct.terms)
        factors.push_back(t.factor);
    std::vector<const uint8_t*> rows;
    std::vector<const Acc*> inputs(ct.terms.size());
    std::vector<Acc> sums(static_cast<size_t>(n));
    const int interiorBegin = std::min(r + 1, w), interiorEnd = std::max(w - 1 - r, interiorBegin);
    for (int y = 0; y < h; ++y) {
        for (size_t b = 0; b < ct.bases.size(); ++b) {
            rows.clear();
            for (const Tap& t : ct.bases[b])
                rows.push_back(p.row(mirrorIndex(y, t.dy, h, r)));
            WeightedSums(rows.data(), weights[b].data(), int(rows.size()), columns[b].data(), n, Acc(0));
        }
        if (interiorEnd > interiorBegin) {
            for (size_t t = 0; t < ct.terms.size(); ++t)
                inputs[t] = columns[ct.terms[t].base].data() + 3 * (interiorBegin + ct.terms[t].dx);
            WeightedSums(inputs.data(), factors.data(), int(inputs.size()), sums.data() + 3 * interiorBegin,
                         3 * (interiorEnd - interiorBegin), start);
        }
        const auto border = [&](int x) {
            for (int c = 0; c < 3; ++c) {
                // Modulo 2^32 first: for 16-bit sums only the low half counts,
                // and 32-bit ones stay in range.
                uint32_t s = uint32_t(start);
                for (const ColumnTerms::Term& t : ct.terms)
                    s += uint32_t(t.factor) * uint32_t(columns[t.base][size_t(3 * mirrorIndex(x, t.dx, w, r) + c)]);
                sums[size_t(3 * x + c)] = Acc(s);
            }
        };
        for (int x = 0; x < interiorBegin; ++x)
            border(x);
        for (int x = interiorEnd; x < w; ++x)
            border(x);
        onRow(y, static_cast<const Acc*>(sums.data()));
    }
}

// clamp-trunc(bias + sum / divisor) computed exactly; divisor is not 0.
uint8_t finishExact(int64_t sum, int64_t bias, int64_t divisor);

// The three ways of ByteFinisher as loops the vectoriser can run: clamp
// (bias + sum) >> shift; clamp, 32-bit multiply and shift (divisors below
// 256); clamp, 64-bit multiply and shift.
struct FinishSteps {
    int32_t offset, sign, limit;
    uint32_t multiplier;
    int shift;

    template <class Acc>
    void shiftRow(const Acc* sums, uint8_t* out, int n) const
    {
        for (int i = 0; i < n; ++i) {
            const int32_t v = (int32_t(sums[i]) + offset) >> shift;
            out[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    template <class Acc>
    void multiply32Row(const Acc* sums, uint8_t* out, int n) const
    {
        for (int i = 0; i < n; ++i) {
            const int32_t v = sign * (int32_t(sums[i]) + offset);
            out[i] = uint8_t((uint32_t(v < 0 ? 0 : v > limit ? limit : v) * multiplier) >> shift);
        }
    }
    template <class Acc>
    void multiply64Row(const Acc* sums, uint8_t* out, int n) const
    {
        for (int i = 0; i < n; ++i) {
            const int64_t v = int64_t(sign) * (int64_t(sums[i]) + offset);
            out[i] = uint8_t((uint64_t(uint32_t(v < 0 ? 0 : v > limit ? limit : v)) * multiplier) >> shift);
        }
    }
};

// FinishSteps' loops, built for AVX2 as well.
void FinishShift(const int16_t* sums, uint8_t* out, int n, const FinishSteps& steps);
void FinishShift(const uint16_t* sums, uint8_t* out, int n, const FinishSteps& steps);
void FinishShift(const int32_t* sums, uint8_t* out, int n, const FinishSteps& steps);
void FinishMultiply32(const int16_t* sums, uint8_t* out, int n, const FinishSteps& steps);
void FinishMultiply32(const uint16_t* sums, uint8_t* out, int n, const FinishSteps& steps);
void FinishMultiply32(const int32_t* sums, uint8_t* out, int n, const FinishSteps& steps);
void FinishMultiply64(const int16_t* sums, uint8_t* out, int n, const FinishSteps& steps);
void FinishMultiply64(const uint16_t* sums, uint8_t* out, int n, const FinishSteps& steps);
void FinishMultiply64(const int32_t* sums, uint8_t* out, int n, const FinishSteps& steps);

// Bytes from sums 0..65535 of a divisor 1..257: n = min(sum + add - sub,
// limit) with 16-bit saturation, then n x multiplier >> (16 + extraShift)
// (n itself when identity).
struct NarrowFinish {
    uint16_t add, sub, limit, multiplier;
    int extraShift;
    bool identity;
};

// With AVX2 enabled and n >= 16 these write the bytes and return true.
bool FinishNarrow(const uint16_t* sums, uint8_t* out, int n, const NarrowFinish& finish);
bool FinishMultiply(const int32_t* sums, uint8_t* out, int n, const FinishSteps& steps);

// Turns rows of channel sums in minSum..maxSum into bytes, equal to
// finishExact: a shift for power-of-two divisors, a multiply and shift for
// other divisors below 2^22 (in 32 bits below 256), else exact division.
// With a sumOffset, the sums handed over are the true sums less sumOffset.
class ByteFinisher {
public:
    ByteFinisher(int64_t minSum, int64_t maxSum, qint32 bias, qint32 divisor, int64_t sumOffset = 0);

    template <class Acc>
    void row(const Acc* sums, uint8_t* out, int n) const
    {
        const FinishSteps steps{int32_t(offset_), int32_t(sign_), int32_t(limit_), multiplier_, shift_};
        if constexpr (std::is_same_v<Acc, uint16_t>) {
            if (narrow_ && FinishNarrow(sums, out, n, *narrow_))
                return;
        }
        if constexpr (std::is_same_v<Acc, int32_t>) {
            if (mode_ == Multiply && fitsSteps_ && FinishMultiply(sums, out, n, steps))
                return;
        }
        if constexpr (!std::is_same_v<Acc, int64_t>) {
            if (mode_ == Shift)
                return FinishShift(sums, out, n, steps);
            if (mode_ == Multiply32)
                return FinishMultiply32(sums, out, n, steps);
            if (mode_ == Multiply && fitsSteps_)
                return FinishMultiply64(sums, out, n, steps);
        }
        if (mode_ == Shift) {
            steps.shiftRow(sums, out, n);
        } else if (mode_ == Multiply32) {
            steps.multiply32Row(sums, out, n);
        } else if (mode_ == Multiply) {
            const int64_t offset = offset_, sign = sign_, limit = limit_;
            const uint64_t m = multiplier_;
            const int s = shift_;
            for (int i = 0; i < n; ++i) {
                const int64_t v = std::clamp(sign * (int64_t(sums[i]) + offset), int64_t(0), limit);
                out[i] = uint8_t((uint64_t(uint32_t(v)) * m) >> s);
            }
        } else {
            for (int i = 0; i < n; ++i)
                out[i] = finishExact(int64_t(sums[i]) + sumOffset_, bias_, divisor_);
        }
    }

    // The 16-bit steps, when the sums and divisor allow them.
    const std::optional<NarrowFinish>& narrow() const { return narrow_; }

private:
    enum Mode { Exact, Shift, Multiply32, Multiply };
    Mode mode_ = Exact;
    qint32 bias_, divisor_;
    int64_t sumOffset_;
    int shift_ = 0;
    int64_t offset_ = 0, sign_ = 1, limit_ = 0;
    uint32_t multiplier_ = 0;
    bool fitsSteps_ = false; // offset and limit fit FinishSteps' 32 bits
    std::optional<NarrowFinish> narrow_;
};

// The column pass of convolveColumns with 16-bit sums, each row's even and
// odd bytes apart (even[j] is byte 2j's sum, odd[j] byte 2j + 1's), and the
// row pass of its terms finished into bytes out[begin .. end - 1]; offset[t]
// is term t's byte offset 3 dx, even[t] and odd[t] its base's sums. Odd
// bounds may write out[begin - 1] and out[end] as well. Both keep two bytes to a 16-bit
// lane, which neither pass then has to shuffle. True when AVX2 did it
// (enabled, n >= 32, end - begin >= 33, count 1 .. 7).
bool WeightedSumsSplit(const uint8_t* const* in, const int32_t* weights, int count, uint16_t* even, uint16_t* odd,
                       int n);
bool NarrowTermsToBytes(const uint16_t* const* even, const uint16_t* const* odd, const int* offset,
                        const int32_t* factors, int count, uint16_t start, const NarrowFinish& finish, uint8_t* out,
                        int begin, int end);

// convolveColumns<uint16_t> with finish's 16-bit steps in the same pass:
// onRow(y, fill) is called per row, top to bottom, and fill(d) writes the
// row's 3 x width bytes to d. False (and nothing called) where AVX2 is off,
// the finisher has no 16-bit steps, the kernel is empty or the image's
// interior is too narrow.
template <class RowFn>
bool convolveColumnsToBytes(const Plane3<uint8_t>& p, int r, const ColumnTerms& ct, uint16_t start,
                            const ByteFinisher& finish, RowFn&& onRow)
{
    const int w = p.width, h = p.height, n = 3 * w;
    const int interiorBegin = std::min(r + 1, w), interiorEnd = std::max(w - 1 - r, interiorBegin);
    if (!Avx2Enabled() || !finish.narrow() || ct.terms.empty() || 3 * (interiorEnd - interiorBegin) < 64)
        return false;
    const size_t half = size_t(n) / 2 + 1;
    std::vector<uint16_t> split(2 * half * ct.bases.size());
    std::vector<std::vector<int32_t>> weights;
    for (const std::vector<Tap>& base : ct.bases) {
        weights.emplace_back();
        for (const Tap& t : base)
            weights.back().push_back(t.k);
    }
    const auto even = [&](size_t b) { return split.data() + 2 * half * b; };
    const auto odd = [&](size_t b) { return split.data() + 2 * half * b + half; };
    std::vector<const uint16_t*> termEven, termOdd;
    std::vector<int> offsets;
    std::vector<int32_t> factors;
    for (const ColumnTerms::Term& t : ct.terms) {
        termEven.push_back(even(t.base));
        termOdd.push_back(odd(t.base));
        offsets.push_back(3 * t.dx);
        factors.push_back(t.factor);
    }
    const auto column = [&](size_t b, int i) { return i % 2 ? odd(b)[i / 2] : even(b)[i / 2]; };
    std::vector<const uint8_t*> rows;
    // Neither call below can refuse: AVX2 is on, the rows are wide enough and
    // a window has at most 7 rows and columns.
    for (int y = 0; y < h; ++y) {
        for (size_t b = 0; b < ct.bases.size(); ++b) {
            rows.clear();
            for (const Tap& t : ct.bases[b])
                rows.push_back(p.row(mirrorIndex(y, t.dy, h, r)));
            WeightedSumsSplit(rows.data(), weights[b].data(), int(rows.size()), even(b), odd(b), n);
        }
        onRow(y, [&](uint8_t* d) {
            NarrowTermsToBytes(termEven.data(), termOdd.data(), offsets.data(), factors.data(),
                               int(factors.size()), start, *finish.narrow(), d, 3 * interiorBegin, 3 * interiorEnd);
            // The mirrored columns after the interior, which may have written a byte of each side's nearest.
            const auto border = [&](int x) {
                uint16_t sums[3];
                for (int c = 0; c < 3; ++c) {
                    uint32_t s = start;
                    for (const ColumnTerms::Term& t : ct.terms)
                        s += uint32_t(t.factor) * column(t.base, 3 * mirrorIndex(x, t.dx, w, r) + c);
                    sums[c] = uint16_t(s);
                }
                finish.row(sums, d + 3 * x, 3);
            };
            for (int x = 0; x < interiorBegin; ++x)
                border(x);
            for (int x = interiorEnd; x < w; ++x)
                border(x);
        });
    }
    return true;
}

// The rank ("static") filter with window 3, 5 or 7.
void RankFilter(const QImage& src, QImage& dst, const TGraphicFilter& filter, int window, ChannelFlags flags,
                const Progress& progress);

} // namespace effects::detail
