// The AVX2 loops against the plain ones: every filter, window and size gives
// the same bytes, and the 16-bit and 64-bit divisions equal exact division
// over every sum they can see.

#include "TestImages.h"

#include "editor/effects/FilterWindow.h"
#include "editor/effects/Filters.h"
#include "editor/effects/Geometry.h"
#include "editor/effects/VectorPaths.h"

#include <gtest/gtest.h>

#include <random>

using namespace effects;
using namespace effects::detail;
using namespace effects::test;

namespace {

// Widths around the vector blocks (16 and 32 lanes plus the mirrored border),
// around the narrowest interiors the one-pass 16-bit filters take for each
// window (26, 28 and 30 pixels), and single rows.
const std::vector<QSize> kSizes = {{1, 1},  {2, 3},  {5, 4},  {9, 9},  {26, 3}, {27, 4}, {29, 5},  {31, 2},
                                   {35, 5}, {36, 7}, {41, 4}, {70, 6}, {40, 1}, {67, 1}, {133, 9}};

// Random pixels, or a few grey levels when the ties of the rank rules matter.
QImage randomImage(QSize size, std::mt19937& rng, int levels)
{
    std::uniform_int_distribution<int> byte(0, 255), level(0, levels - 1);
    return image24(size.width(), size.height(), [&](int, int) {
        if (levels >= 256)
            return qRgb(byte(rng), byte(rng), byte(rng));
        const int l = level(rng) * 255 / std::max(levels - 1, 1);
        return qRgb(l, std::min(255, l + level(rng)), std::max(0, l - level(rng)));
    });
}

QImage applied(const QImage& src, const TGraphicFilter& f, int size, ChannelFlags flags, bool plain)
{
    std::optional<PlainLoopsOnly> only;
    if (plain)
        only.emplace();
    QImage out;
    ApplyFilter(src, out, f, size, ctRGB, flags);
    return out;
}

void expectSameBothWays(const QImage& src, const TGraphicFilter& f, int size, ChannelFlags flags,
                        const std::string& what)
{
    const QImage fast = applied(src, f, size, flags, false), plain = applied(src, f, size, flags, true);
    ASSERT_EQ(fast, plain) << what << " size " << size << " on " << src.width() << "x" << src.height();
}

class VectorPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Avx2Enabled())
            GTEST_SKIP() << "this processor has no AVX2";
    }
};

} // namespace

TEST_F(VectorPaths, EveryBuiltInFilterAtEveryWindowMatchesThePlainLoops)
{
    std::mt19937 rng(2525);
    for (const TGraphicFilter& f : BuiltInFilters())
        for (int size = 0; size <= 3; ++size)
            for (const QSize s : kSizes)
                for (const int levels : {256, 3}) {
                    const QImage src = randomImage(s, rng, levels);
                    expectSameBothWays(src, f, size, {}, f.FilterName.toStdString());
                    expectSameBothWays(src, f, size, {true, false, true}, f.FilterName.toStdString() + " red+blue");
                }
}

TEST_F(VectorPaths, RandomKernelsDivisorsAndBiasesMatchThePlainLoops)
{
    std::mt19937 rng(99);
    // Weight limits that give 16-bit sums, 32-bit sums (with weights beyond
    // 16 bits) and sums too wide for either.
    const int limits[] = {3, 40, 200, 70000, 4000000};
    const qint32 divisors[] = {1, 2, 3, 7, 16, 64, 255, 256, 257, 999, 4096, 65537, -1, -5, -999, 1 << 23};
    std::uniform_int_distribution<int> bias(-300, 300), pick(0, int(std::size(divisors)) - 1);
    for (const int limit : limits)
        for (int size = 1; size <= 3; ++size)
            for (int round = 0; round < 6; ++round) {
                TGraphicFilter f;
                f.MatrixSize = TMatrixSize(size);
                std::uniform_int_distribution<int> weight(round % 2 ? 0 : -limit, limit);
                const int r = size == 2 ? 2 : size == 3 ? 3 : 1;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        f.Matrix[MatrixIndex(dy, dx)] = round == 2 && dy != 0 ? 0 : weight(rng);
                f.Divisor = divisors[pick(rng)];
                f.Bias = round < 3 ? 0 : bias(rng);
                for (const QSize s : {QSize(3, 3), QSize(40, 5), QSize(77, 4)})
                    expectSameBothWays(randomImage(s, rng, 256), f, 0, {},
                                       "limit " + std::to_string(limit) + " divisor " + std::to_string(f.Divisor));
            }
}

TEST_F(VectorPaths, RankOneAndSymmetricKernelsShareTheirColumns)
{
    // "Blur Gaussian" repeats its four columns mirrored; "Blur Bartlett" is
    // one column shape times (1 2 3 4 3 2 1).
    const auto terms = [](const char* name) {
        const TGraphicFilter& f = BuiltInFilters()[size_t(BuiltInFilterPosition(QString::fromLatin1(name)))];
        return columnTerms(kernelTaps(f.Matrix, 3), 3);
    };
    const ColumnTerms gauss = terms("Blur Gaussian (Blur linear)");
    EXPECT_EQ(gauss.bases.size(), 4u);
    EXPECT_EQ(gauss.terms.size(), 7u);
    const ColumnTerms bartlett = terms("Blur Bartlett (Blur linear)");
    ASSERT_EQ(bartlett.bases.size(), 1u);
    std::vector<int32_t> factors;
    for (const auto& t : bartlett.terms)
        factors.push_back(t.factor);
    EXPECT_EQ(factors, (std::vector<int32_t>{1, 2, 3, 4, 3, 2, 1}));
    // A negated column is the same base with a negative factor.
    TEffectMatrix m{};
    m[MatrixIndex(-1, -1)] = 2, m[MatrixIndex(1, -1)] = -4;
    m[MatrixIndex(-1, 1)] = -1, m[MatrixIndex(1, 1)] = 2;
    const ColumnTerms signs = columnTerms(kernelTaps(m, 1), 1);
    ASSERT_EQ(signs.bases.size(), 1u);
    EXPECT_EQ(signs.terms[0].factor, 2);
    EXPECT_EQ(signs.terms[1].factor, -1);
}

TEST_F(VectorPaths, SixteenBitDivisionEqualsExactDivisionForEverySum)
{
    // Every divisor the 16-bit steps take, with offsets that push sums past
    // both ends, over all 65536 sums.
    std::vector<uint16_t> sums(65536);
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] = uint16_t(i);
    std::vector<uint8_t> out(sums.size());
    // The bias enters only through bias x divisor + offset.
    const std::pair<int64_t, qint32> shifts[] = {{0, 0}, {-65535, 0}, {-1000, 0}, {700, 0}, {100000, 0}, {0, -3}};
    for (qint32 divisor = 1; divisor <= 257; ++divisor)
        for (const auto& [sumOffset, bias] : shifts) {
            const ByteFinisher finish(0, 65535, bias, divisor, sumOffset);
            finish.row(sums.data(), out.data(), int(sums.size()));
            for (size_t i = 0; i < sums.size(); ++i)
                ASSERT_EQ(out[i], finishExact(int64_t(i) + sumOffset, bias, divisor))
                    << divisor << " offset " << sumOffset << " bias " << bias << " sum " << i;
        }
}

TEST_F(VectorPaths, WideDivisionEqualsExactDivisionForEverySumOfTheLargestBuiltInKernels)
{
    for (const qint32 divisor : {999, -999, 300, 65537, (1 << 22) - 1})
        for (const qint32 bias : {0, 17, -40}) {
            const int64_t lo = -300000, hi = 300000;
            std::vector<int32_t> sums;
            for (int64_t s = lo; s <= hi; ++s)
                sums.push_back(int32_t(s));
            std::vector<uint8_t> out(sums.size());
            const ByteFinisher finish(lo, hi, bias, divisor);
            finish.row(sums.data(), out.data(), int(sums.size()));
            for (size_t i = 0; i < sums.size(); ++i)
                ASSERT_EQ(out[i], finishExact(sums[i], bias, divisor)) << divisor << " bias " << bias << " sum " << sums[i];
        }
}

TEST_F(VectorPaths, RotationMatchesThePlainLoopsAtAnyAngleCentreAndSize)
{
    std::mt19937 rng(30);
    std::uniform_real_distribution<double> angle(-720, 720);
    const QSize sizes[] = {{1, 1}, {2, 9}, {17, 3}, {40, 31}, {123, 57}, {301, 203}};
    for (const QSize s : sizes)
        for (int round = 0; round < 12; ++round) {
            const QImage src = randomImage(s, rng, 256);
            std::uniform_int_distribution<int> cx(-s.width(), 2 * s.width()), cy(-s.height(), 2 * s.height());
            // Whole and half turns give ties in the rounding; others random.
            const double a = round < 4 ? 45.0 * round : angle(rng);
            const bool enlarge = round % 2 == 0;
            const int row = round == 5 ? s.height() / 2 : cy(rng), column = round == 5 ? s.width() / 2 : cx(rng);
            const auto rotated = [&](bool plain) {
                std::optional<PlainLoopsOnly> only;
                if (plain)
                    only.emplace();
                QImage out;
                Rotate(src, out, a, {}, 0x00336699, enlarge, row, column);
                return out;
            };
            ASSERT_EQ(rotated(false), rotated(true)) << a << " degrees about " << column << "," << row << " on "
                                                     << s.width() << "x" << s.height();
        }
}
