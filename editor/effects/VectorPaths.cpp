/*
 * Decides once whether the processor has AVX2, and lets PlainLoopsOnly guards switch the vector
 * loops off while any guard lives.
 */
#include "VectorPaths.h"

#include <atomic>

namespace effects::detail {

namespace {

std::atomic<int> plainRequests{0};

bool processorHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace

bool Avx2Enabled()
{
    static const bool hasAvx2 = processorHasAvx2();
    // The CPU check runs only on the first call; the guard count is read on every call.
    return hasAvx2 && plainRequests.load(std::memory_order_relaxed) == 0;
}

PlainLoopsOnly::PlainLoopsOnly() { ++plainRequests; }
PlainLoopsOnly::~PlainLoopsOnly() { --plainRequests; }

} // namespace effects::detail
