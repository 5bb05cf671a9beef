// The weighted row sums of the column-term convolution and the division of
// the sums into bytes, 16 or 32 lanes at a time.

#include "FilterWindow.h"
#include "VectorPaths.h"

#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace effects::detail {

namespace {

// Scalar path: out[i] = start + the sum of weights[t] * in[t][i] for columns begin to end - 1. The
// 16-bit result is summed in unsigned 32 bits and keeps the low 16 bits, which matches the 16-bit
// wrap of the vector path. The 32-bit result is summed in 64 bits and then converted to Out.
template <class In, class Out>
void weightedSumsPlain(const In* const* in, const int32_t* weights, int count, Out* out, int begin, int end,
                       Out start)
{
    for (int i = begin; i < end; ++i) {
        if constexpr (std::is_same_v<Out, uint16_t>) {
            uint32_t s = start; // modulo 2^16 in the end
            for (int t = 0; t < count; ++t)
                s += uint32_t(weights[t]) * uint32_t(in[t][i]);
            out[i] = uint16_t(s);
        } else {
            int64_t s = start;
            for (int t = 0; t < count; ++t)
                s += int64_t(weights[t]) * in[t][i];
            out[i] = Out(s);
        }
    }
}

#if defined(__x86_64__)

// The vector paths keep one weight vector per row in fixed arrays of this size, so more rows go to
// the plain loop.
constexpr int kMaxInputs = 49;

// Sixteen bytes widened to 16-bit lanes, or sixteen 16-bit values loaded as they are.
template <class In>
[[gnu::target("avx2")]] inline __m256i load16(const In* p)
{
    if constexpr (std::is_same_v<In, uint8_t>)
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight bytes widened to 32-bit lanes, or eight 32-bit values loaded as they are.
template <class In>
[[gnu::target("avx2")]] inline __m256i load32(const In* p)
{
    if constexpr (std::is_same_v<In, uint8_t>)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Sixteen 16-bit lanes; products and sums wrap around modulo 2^16.
template <class In>
[[gnu::target("avx2")]] void weightedSums16(const In* const* in, const int32_t* weights, int count, uint16_t* out,
                                            int n, uint16_t start)
{
    __m256i w[kMaxInputs];
    for (int t = 0; t < count; ++t)
        w[t] = _mm256_set1_epi16(int16_t(uint16_t(weights[t])));
    const __m256i first = _mm256_set1_epi16(int16_t(start));
    for (int i0 = 0; i0 < n; i0 += 16) {
        // Example: n = 40 gives blocks at 0, 16 and 24 instead of 32; columns 24 to 31 are written
        // twice with equal values. This needs n >= 16, which weightedSums checks.
        const int i = std::min(i0, n - 16); // the last block may overlap the one before
        __m256i acc = first;
        for (int t = 0; t < count; ++t)
            acc = _mm256_add_epi16(acc, _mm256_mullo_epi16(load16(in[t] + i), w[t]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), acc);
    }
}

// Eight 32-bit lanes from 32-bit inputs; weights of 1 only add.
[[gnu::target("avx2")]] void weightedSums32(const int32_t* const* in, const int32_t* weights, int count, int32_t* out,
                                            int n, int32_t start)
{
    __m256i w[kMaxInputs];
    for (int t = 0; t < count; ++t)
        w[t] = _mm256_set1_epi32(weights[t]);
    const bool ones = std::all_of(weights, weights + count, [](int32_t k) { return k == 1; });
    const __m256i first = _mm256_set1_epi32(start);
    for (int i0 = 0; i0 < n; i0 += 8) {
        const int i = std::min(i0, n - 8);
        __m256i acc = first;
        for (int t = 0; t < count; ++t) {
            const __m256i s = load32(in[t] + i);
            // mullo keeps the low 32 bits of each product, as the plain loop's conversion does.
            acc = _mm256_add_epi32(acc, ones ? s : _mm256_mullo_epi32(s, w[t]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), acc);
    }
}

// Sixteen 32-bit results from bytes, two rows to a multiply: the samples of
// rows a and b interleaved as 16-bit pairs meet (ka, kb) in one pmaddwd.
// Weights fit 16 bits.
[[gnu::target("avx2")]] void weightedSums32(const uint8_t* const* in, const int32_t* weights, int count, int32_t* out,
                                            int n, int32_t start)
{
    // Stands in for the missing partner row when count is odd; its weight is 0.
    static const uint8_t zero[16] = {};
    const int pairs = (count + 1) / 2;
    const uint8_t* rows[kMaxInputs + 1];
    __m256i w[(kMaxInputs + 1) / 2];
    for (int p = 0; p < pairs; ++p) {
        const int a = 2 * p, b = 2 * p + 1;
        const int32_t kb = b < count ? weights[b] : 0;
        rows[a] = in[a];
        rows[b] = b < count ? in[b] : nullptr;
        // Each 32-bit lane holds weights[a] in its low 16 bits and the partner's weight, or 0, in
        // its high 16 bits. pmaddwd reads them as signed, which is exact because weightedSums
        // sends bytes here only when every weight fits signed 16 bits.
        w[p] = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(weights[a])) | uint32_t(uint16_t(kb)) << 16));
    }
    const __m256i first = _mm256_set1_epi32(start);
    for (int i0 = 0; i0 < n; i0 += 16) {
        const int i = std::min(i0, n - 16);
        __m256i low = first, high = first;
        for (int p = 0; p < pairs; ++p) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p] + i));
            const __m128i b = rows[2 * p + 1] ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p + 1] + i))
                                              : _mm_loadu_si128(reinterpret_cast<const __m128i*>(zero));
            // unpacklo interleaves a0 b0 a1 b1 up to a7 b7; widening makes each one a 16-bit lane,
            // and pmaddwd gives a_i * ka + b_i * kb for columns 0 to 7. unpackhi gives columns 8
            // to 15.
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), w[p]));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), w[p]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), high);
    }
}

#endif

template <class In, class Out>
void weightedSums(const In* const* in, const int32_t* weights, int count, Out* out, int n, Out start)
{
#if defined(__x86_64__)
    constexpr bool narrowOut = std::is_same_v<Out, uint16_t>, bytes = std::is_same_v<In, uint8_t>;
    // pmaddwd, used for bytes into 32-bit sums, needs weights that fit signed 16 bits.
    const bool narrowWeights =
        std::all_of(weights, weights + count, [](int32_t k) { return k >= -32768 && k < 32768; });
    constexpr int lanes = narrowOut || bytes ? 16 : 8;
    // The vector path needs AVX2, at least one full block of lanes, at most kMaxInputs rows, and,
    // for bytes into 32-bit sums, narrow weights. Anything else goes to the plain loop.
    if (Avx2Enabled() && n >= lanes && count <= kMaxInputs && (narrowOut || !bytes || narrowWeights)) {
        if constexpr (narrowOut)
            weightedSums16(in, weights, count, out, n, start);
        else
            weightedSums32(in, weights, count, out, n, start);
        return;
    }
#endif
    weightedSumsPlain(in, weights, count, out, 0, n, start);
}

#if defined(__x86_64__)

// Sums in a and b (8 each) as 16 bytes, saturated to 0..255, in order.
[[gnu::target("avx2")]] inline __m128i packBytes(__m256i a, __m256i b)
{
    // packs_epi32 works inside each 128-bit half, giving a0-3 b0-3 a4-7 b4-7, saturated to signed
    // 16 bits. The 0xD8 permute takes quarters 0, 2, 1, 3, giving a0-7 then b0-7, and packus
    // saturates each to 0..255.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    const __m128i low = _mm256_castsi256_si128(words), high = _mm256_extracti128_si256(words, 1);
    return _mm_packus_epi16(low, high);
}

// The 16-bit division steps of NarrowFinish on sixteen sums.
[[gnu::target("avx2")]] inline __m256i narrowQuotients(__m256i v, const NarrowFinish& f)
{
    // Saturating add of f.add, saturating subtract of f.sub, then a cap at f.limit, all unsigned
    // 16-bit.
    const __m256i q = _mm256_min_epu16(_mm256_subs_epu16(_mm256_adds_epu16(v, _mm256_set1_epi16(int16_t(f.add))),
                                                         _mm256_set1_epi16(int16_t(f.sub))),
                                       _mm256_set1_epi16(int16_t(f.limit)));
    if (f.identity)
        return q;
    // The high 16 bits of q * multiplier, shifted right by extraShift.
    return _mm256_srl_epi16(_mm256_mulhi_epu16(q, _mm256_set1_epi16(int16_t(f.multiplier))),
                            _mm_cvtsi32_si128(f.extraShift));
}

[[gnu::target("avx2")]] void finishNarrowAvx2(const uint16_t* u, uint8_t* out, int n, const NarrowFinish& f)
{
    for (int i0 = 0; i0 < n; i0 += 16) {
        // The same overlapping last block as the sums; the caller must give at least 16 sums.
        const int i = std::min(i0, n - 16);
        const __m256i q = narrowQuotients(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i)), f);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
}

// clamp(sign (sum + offset), 0, limit) x multiplier >> shift with 64-bit
// products, for eight sums.
[[gnu::target("avx2")]] inline __m256i multiplyQuotients(const int32_t* p, const FinishSteps& f)
{
    const __m256i zero = _mm256_setzero_si256(), m = _mm256_set1_epi32(int32_t(f.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(f.shift);
    __m256i v = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi32(f.offset));
    if (f.sign < 0)
        v = _mm256_sub_epi32(zero, v);
    v = _mm256_min_epi32(_mm256_max_epi32(v, zero), _mm256_set1_epi32(f.limit));
    // mul_epu32 uses only the low 32 bits of each 64-bit lane. The even sums multiply in place,
    // and the odd ones are first shifted down by 32. Blend mask 0xAA then takes the odd quotients,
    // shifted back up, into the odd 32-bit positions.
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(v, m), shift);
    const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(v, 32), m), shift);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// Sixteen sums per step, as two groups of eight packed into 16 bytes.
[[gnu::target("avx2")]] void finishMultiplyAvx2(const int32_t* sums, uint8_t* out, int n, const FinishSteps& f)
{
    for (int i0 = 0; i0 < n; i0 += 16) {
        const int i = std::min(i0, n - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         packBytes(multiplyQuotients(sums + i, f), multiplyQuotients(sums + i + 8, f)));
    }
}

// Calls f(std::integral_constant<int, count>) for counts 1 .. kMaxWindow,
// so that the loops over the window unroll; false for other counts.
constexpr int kMaxWindow = 7;
template <class F>
bool withCount(int count, F&& f)
{
    return [&]<int... C>(std::integer_sequence<int, C...>) {
        // The fold tries C + 1 = 1 to 7 in turn. The first match calls f, the comma makes it true,
        // and || stops there. Example: count 3 matches at C = 2, and f gets integral_constant<int,
        // 3>. Count 0 or 8 matches nothing and gives false.
        return ((count == C + 1 && (f(std::integral_constant<int, C + 1>{}), true)) || ...);
    }(std::make_integer_sequence<int, kMaxWindow>{});
}

// Each 16-bit lane holds an even byte and the odd one after it: masking and
// shifting widen both without a shuffle.
template <int Count>
[[gnu::target("avx2")]] void weightedSumsSplitAvx2(const uint8_t* const* in, const int32_t* weights, uint16_t* even,
                                                   uint16_t* odd, int n)
{
    const uint8_t* rows[Count];
    __m256i w[Count];
    for (int t = 0; t < Count; ++t) {
        rows[t] = in[t];
        w[t] = _mm256_set1_epi16(int16_t(uint16_t(weights[t])));
    }
    const __m256i low = _mm256_set1_epi16(0xFF);
    for (int p0 = 0; p0 < n; p0 += 32) {
        // Example: n = 45 gives blocks at 0 and 12, covering bytes 0 to 43; byte 44 is left to the
        // odd-row branch below.
        const int p = std::min(p0, (n - 32) & ~1); // even, so lane k stays byte p + 2k
        __m256i e = _mm256_setzero_si256(), o = e;
#pragma GCC unroll 7
        for (int t = 0; t < Count; ++t) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + p));
            e = _mm256_add_epi16(e, _mm256_mullo_epi16(_mm256_and_si256(v, low), w[t]));
            o = _mm256_add_epi16(o, _mm256_mullo_epi16(_mm256_srli_epi16(v, 8), w[t]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(even + p / 2), e);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(odd + p / 2), o);
    }
    if (n % 2) { // the last byte of an odd row lies past the last even block
        uint32_t s = 0;
        for (int t = 0; t < Count; ++t)
            s += uint32_t(weights[t]) * rows[t][n - 1];
        even[n / 2] = uint16_t(s);
    }
}

// Computes out[x] from start plus the sum of factors[t] * S_t[x + offset[t]], where S_t is row t's
// split sums read back in byte order, all modulo 2^16, then narrowQuotients.
template <int Count>
[[gnu::target("avx2")]] void narrowTermsToBytesAvx2(const uint16_t* const* even, const uint16_t* const* odd,
                                                    const int* offset, const int32_t* factors, uint16_t start,
                                                    const NarrowFinish& finish, uint8_t* out, int begin, int end)
{
    // Byte p + d of an even p is even for even d: even bytes then read the
    // even sums and odd bytes the odd ones; an odd d swaps them.
    const uint16_t* forEven[Count];
    const uint16_t* forOdd[Count];
    __m256i k[Count];
    for (int t = 0; t < Count; ++t) {
        const int d = offset[t];
        forEven[t] = d % 2 == 0 ? even[t] + d / 2 : odd[t] + (d - 1) / 2;
        forOdd[t] = d % 2 == 0 ? odd[t] + d / 2 : even[t] + (d + 1) / 2;
        k[t] = _mm256_set1_epi16(int16_t(uint16_t(factors[t])));
    }
    const NarrowFinish f = finish; // a copy the byte stores cannot alias
    const __m256i first = _mm256_set1_epi16(int16_t(start));
    // Starting at an even column means an odd begin also rewrites out[begin - 1].
    for (int p0 = begin & ~1; p0 < end; p0 += 32) {
        // Example: begin 0 and end 50 give blocks at 0 and 18; end 51 gives 0 and 20, so out[51]
        // is written too.
        const int p = std::min(p0, (end - 31) & ~1); // even; an odd end also writes out[end]
        __m256i e = first, o = first;
#pragma GCC unroll 7
        for (int t = 0; t < Count; ++t) {
            e = _mm256_add_epi16(e, _mm256_mullo_epi16(
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(forEven[t] + p / 2)), k[t]));
            o = _mm256_add_epi16(o, _mm256_mullo_epi16(
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(forOdd[t] + p / 2)), k[t]));
        }
        // Even outputs fill the low byte of each 16-bit lane and odd outputs the high byte, so one
        // 32-byte store writes 32 consecutive outputs. This relies on every quotient fitting a
        // byte.
        const __m256i bytes = _mm256_or_si256(narrowQuotients(e, f), _mm256_slli_epi16(narrowQuotients(o, f), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p), bytes);
    }
}

#endif

} // namespace

// Returns false, and writes nothing, without AVX2, for rows shorter than 32 bytes, or for a count
// outside 1 to 7; the caller must then get the sums another way.
bool WeightedSumsSplit(const uint8_t* const* in, const int32_t* weights, int count, uint16_t* even, uint16_t* odd,
                       int n)
{
#if defined(__x86_64__)
    if (Avx2Enabled() && n >= 32)
        return withCount(count, [&](auto c) { weightedSumsSplitAvx2<c()>(in, weights, even, odd, n); });
#endif
    (void)in, (void)weights, (void)count, (void)even, (void)odd, (void)n;
    return false;
}

// Returns false, and writes nothing, without AVX2, for fewer than 33 columns, or for a count
// outside 1 to 7.
bool NarrowTermsToBytes(const uint16_t* const* even, const uint16_t* const* odd, const int* offset,
                        const int32_t* factors, int count, uint16_t start, const NarrowFinish& finish, uint8_t* out,
                        int begin, int end)
{
#if defined(__x86_64__)
    if (Avx2Enabled() && end - begin >= 33)
        return withCount(count, [&](auto c) {
            narrowTermsToBytesAvx2<c()>(even, odd, offset, factors, start, finish, out, begin, end);
        });
#endif
    (void)even, (void)odd, (void)offset, (void)factors, (void)count, (void)start, (void)finish, (void)out,
        (void)begin, (void)end;
    return false;
}

// Returns false, and writes nothing, without AVX2 or for fewer than 16 sums.
bool FinishNarrow(const uint16_t* sums, uint8_t* out, int n, const NarrowFinish& f)
{
#if defined(__x86_64__)
    if (Avx2Enabled() && n >= 16) {
        finishNarrowAvx2(sums, out, n, f);
        return true;
    }
#endif
    (void)sums, (void)out, (void)n, (void)f;
    return false;
}

// Returns false, and writes nothing, without AVX2 or for fewer than 16 sums.
bool FinishMultiply(const int32_t* sums, uint8_t* out, int n, const FinishSteps& steps)
{
#if defined(__x86_64__)
    if (Avx2Enabled() && n >= 16) {
        finishMultiplyAvx2(sums, out, n, steps);
        return true;
    }
#endif
    (void)sums, (void)out, (void)n, (void)steps;
    return false;
}

// The four overloads cover bytes or 16-bit values into wrapping 16-bit sums, and bytes or 32-bit
// values into 32-bit sums.
void WeightedSums(const uint8_t* const* in, const int32_t* weights, int count, uint16_t* out, int n, uint16_t start)
{
    weightedSums(in, weights, count, out, n, start);
}

void WeightedSums(const uint16_t* const* in, const int32_t* weights, int count, uint16_t* out, int n, uint16_t start)
{
    weightedSums(in, weights, count, out, n, start);
}

void WeightedSums(const uint8_t* const* in, const int32_t* weights, int count, int32_t* out, int n, int32_t start)
{
    weightedSums(in, weights, count, out, n, start);
}

void WeightedSums(const int32_t* const* in, const int32_t* weights, int count, int32_t* out, int n, int32_t start)
{
    weightedSums(in, weights, count, out, n, start);
}

} // namespace effects::detail
