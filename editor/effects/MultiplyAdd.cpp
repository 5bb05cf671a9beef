/*
 * Row kernels for weighted sums: each MultiplyAdd adds k times every source sample into an
 * accumulator row, and each Finish function hands a row of sums to one of the FinishSteps loops,
 * which writes output bytes. Every function is built as an AVX2 and a default variant, so the
 * plain loops can be vectorised where the processor allows.
 */
#include "FilterWindow.h"

namespace effects::detail {

// Built for AVX2 as well where the processor has it; the loader picks the
// variant once.
__attribute__((target_clones("avx2", "default"))) void MultiplyAdd16(int16_t* acc, const uint8_t* s, int16_t k,
                                                                     int n)
{
    // The uint8_t sample is widened before multiplying, and the sum is computed in int and
    // narrowed back to int16_t; for example k = 3 and s = 200 add 600.
    for (int i = 0; i < n; ++i)
        acc[i] = int16_t(acc[i] + k * int16_t(s[i]));
}

__attribute__((target_clones("avx2", "default"))) void MultiplyAdd(int16_t* acc, const int16_t* s, int16_t k, int n)
{
    for (int i = 0; i < n; ++i)
        acc[i] = int16_t(acc[i] + k * s[i]);
}

// The 32-bit accumulator variants keep the whole product in int32_t, with no narrowing step.
__attribute__((target_clones("avx2", "default"))) void MultiplyAdd(int32_t* acc, const uint8_t* s, int32_t k, int n)
{
    for (int i = 0; i < n; ++i)
        acc[i] += k * int32_t(s[i]);
}

__attribute__((target_clones("avx2", "default"))) void MultiplyAdd(int32_t* acc, const int32_t* s, int32_t k, int n)
{
    for (int i = 0; i < n; ++i)
        acc[i] += k * s[i];
}

// Defines an overload of name for accumulator type Acc that passes the whole row to steps.loop;
// the nine uses below give three overloads each of FinishShift, FinishMultiply32 and
// FinishMultiply64.
#define FINISH_LOOP(name, Acc, loop)                                                                         \
    __attribute__((target_clones("avx2", "default"))) void name(const Acc* sums, uint8_t* out, int n,          \
                                                                const FinishSteps& steps)                      \
    {                                                                                                          \
        steps.loop(sums, out, n);                                                                              \
    }

FINISH_LOOP(FinishShift, int16_t, shiftRow)
FINISH_LOOP(FinishShift, uint16_t, shiftRow)
FINISH_LOOP(FinishShift, int32_t, shiftRow)
FINISH_LOOP(FinishMultiply32, int16_t, multiply32Row)
FINISH_LOOP(FinishMultiply32, uint16_t, multiply32Row)
FINISH_LOOP(FinishMultiply32, int32_t, multiply32Row)
FINISH_LOOP(FinishMultiply64, int16_t, multiply64Row)
FINISH_LOOP(FinishMultiply64, uint16_t, multiply64Row)
FINISH_LOOP(FinishMultiply64, int32_t, multiply64Row)

} // namespace effects::detail
