/*
 * Checks that the strip reader refuses implausible strips before classifying any glyph, and that
 * its hyphen test accepts only glyph layouts shaped like a number. The first test loads the
 * caption network into a TFrmOCR host and reads synthetic strips with ReadNumber. The second runs
 * a DCRRecognizer's segmentation stages by hand and asks GlyphsAroundHyphen about the caption
 * strip's hyphen area.
 */
#include "ocr/core/CaptionOcr.h"
#include "ocr/core/StoredNetworks.h"

#include <gtest/gtest.h>

namespace {

using ocr::StripVerdict;

// A caption-sized strip with n vertical bars of 2 x 10 pixels, 8 apart.
ocr::Image bars(int n)
{
    // Bar i has its left edge at 4 + 10i, so the twelfth bar starts at column 114, inside the
    // 150-column strip.
    ocr::Image strip(150, 24, ocr::kWhite);
    for (int i = 0; i < n; ++i)
        strip.fillRect(4 + 10 * i, 7, 6 + 10 * i, 17, ocr::kBlack);
    return strip;
}

TEST(StripReading, ImplausibleStripsAreTurnedAwayBeforeClassification)
{
    ocr::Image solid(150, 24, ocr::kBlack); // a gradient bar after the exact-colour mask
    ocr::Image specks(150, 24, ocr::kWhite);
    // Specks at columns 2, 32, 62, 92 and 122: five small spots that the reader refuses for ink
    // coverage.
    for (int x = 2; x < 150; x += 30)
        specks.fillRect(x, 10, x + 2, 12, ocr::kBlack);
    const struct {
        const char* name;
        ocr::Image strip;
        StripVerdict verdict;
    } cases[] = {
        {"white", ocr::Image(150, 24, ocr::kWhite), StripVerdict::InkCoverage},
        {"solid ink", solid, StripVerdict::InkCoverage},
        {"specks", specks, StripVerdict::InkCoverage},
        {"eleven glyphs", bars(11), StripVerdict::GlyphCount},
        {"thirteen glyphs", bars(13), StripVerdict::GlyphCount},
    };
    ocr::TFrmOCR host;
    // Every case below reads through the caption network, so the load must succeed first.
    ASSERT_TRUE(host.LoadDCRFile(ocr::kCaption));
    const std::chrono::year_month_day today{std::chrono::year{2026}, std::chrono::December,
                                            std::chrono::day{11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = host.ReadNumber(c.strip, today);
        EXPECT_EQ(reading.verdict, c.verdict);
        EXPECT_TRUE(reading.text.empty()); // nothing was classified
        EXPECT_TRUE(reading.number.empty());
    }
    // Twelve glyphs are classified, and bars are no number.
    const auto twelve = host.ReadNumber(bars(12), today);
    // Twelve bars pass the ink and glyph-count checks, so each is classified to one character, yet
    // the strip is still refused.
    EXPECT_EQ(twelve.glyphs, 12);
    EXPECT_EQ(twelve.text.size(), 12u);
    EXPECT_FALSE(twelve.accepted());
}

TEST(StripReading, GlyphsMustFallAroundTheHyphenAsANumbersDo)
{
    // Bars 2 wide; the caption strip's hyphen area is columns 92-97.
    auto at = [](std::initializer_list<int> lefts) {
        ocr::Image strip(150, 24, ocr::kWhite);
        for (int x : lefts)
            strip.fillRect(x, 7, x + 2, 17, ocr::kBlack);
        return strip;
    };
    // The accepted layout has eight glyphs before the area and four after. "an edge in the area"
    // and "a middle in the area" both put a bar at column 91. It passes as the eighth glyph, the
    // last before the hyphen, and fails as the ninth.
    const struct {
        const char* name;
        ocr::Image strip;
        bool expected;
    } cases[] = {
        {"eight, gap, four", at({4, 14, 24, 34, 44, 54, 64, 74, 100, 110, 120, 130}), true},
        {"an edge in the area", at({4, 14, 24, 34, 44, 54, 64, 91, 100, 110, 120, 130}), true},
        {"a middle in the area", at({4, 14, 24, 34, 44, 54, 64, 74, 91, 110, 120, 130}), false},
        {"nine before", at({4, 12, 20, 28, 36, 44, 52, 60, 68, 110, 120, 130}), false},
        {"seven before", at({4, 14, 24, 34, 44, 54, 64, 100, 108, 116, 124, 132}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GlyphsAroundHyphen judges the glyphs that FindChars leaves in frame, so all four stages
        // run first, in this order.
        ocr::DCRRecognizer frame;
        frame.Binarize(c.strip);
        frame.FindLines();
        frame.FindWords();
        frame.FindChars();
        const auto area = ocr::HyphenArea(ocr::StripKind::CaptionBar, 150);
        ASSERT_TRUE(area.has_value());
        EXPECT_EQ(ocr::GlyphsAroundHyphen(frame, area->left, area->right), c.expected);
    }
}

} // namespace
