#pragma once
// Which pixel loops run: the AVX2 ones where the processor has AVX2, else the
// plain ones. Both give the same bytes; the plain ones are the reference the
// tests hold the others to.

namespace effects::detail {

bool Avx2Enabled();

// While one lives, every operation takes its plain loops.
class PlainLoopsOnly {
public:
    PlainLoopsOnly();
    ~PlainLoopsOnly();
    PlainLoopsOnly(const PlainLoopsOnly&) = delete;
    PlainLoopsOnly& operator=(const PlainLoopsOnly&) = delete;
};

} // namespace effects::detail
