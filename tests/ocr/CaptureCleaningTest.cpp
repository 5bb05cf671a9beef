#include "ocr/core/CaptureCleaning.h"
#include "toolkit/core/PersonalNumber.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ocr::Image;
using ocr::makeRgb;

TEST(CaptureCleaning, MaskWhitensExactlyTheReferenceColour)
{
    const ocr::Rgb bg = makeRgb(10, 84, 147);
    Image strip(3, 2, bg);
    strip.setPixel(0, 0, makeRgb(10, 84, 148)); // one level off: ink
    strip.setPixel(1, 0, makeRgb(255, 255, 255));
    const Image mask = ocr::Mask(strip);
    EXPECT_EQ(mask.pixel(0, 0), ocr::kBlack);
    EXPECT_EQ(mask.pixel(1, 0), ocr::kBlack);
    EXPECT_EQ(mask.pixel(2, 0), ocr::kWhite);
    EXPECT_EQ(mask.pixel(0, 1), ocr::kWhite);
}

struct ClearTypeCase {
    const char* name;
    ocr::Rgb background; // the bottom-left pixel
    ocr::Rgb pixel;
    ocr::Rgb expected;
};

TEST(CaptureCleaning, ClearTypePreparation)
{
    // Dark background (contrast sum <= 300): threshold 239. Light: 254.
    // Contrast: 200 -> 200 + 72*255/256 = 271 -> 255; 150 -> 150 + 21 = 171;
    // 84 -> 84 - 43 = 41; 147 -> 165; 10 -> 10 - 117 -> 0; 160 -> 191.
    const ClearTypeCase cases[] = {
        {"bright text on dark ground becomes white", makeRgb(10, 84, 147), makeRgb(200, 200, 200),
         makeRgb(255, 255, 255)},
        {"dim text on dark ground becomes the ground's grey", makeRgb(10, 84, 147),
         makeRgb(150, 150, 150), makeRgb(82, 82, 82)},
        {"grey is (max + min) / 2 of the contrast colour", makeRgb(10, 84, 147),
         makeRgb(255, 255, 0), makeRgb(82, 82, 82)},
        // 187 -> 245: text under the dark ground's threshold, ground under the light one's.
        {"dark ground: 245 after contrast is text", makeRgb(10, 84, 147), makeRgb(187, 187, 187),
         makeRgb(255, 255, 255)},
        {"light ground: 245 after contrast is ground", makeRgb(160, 160, 160),
         makeRgb(187, 187, 187), makeRgb(191, 191, 191)},
        {"light ground: 255 after contrast is text", makeRgb(160, 160, 160),
         makeRgb(200, 200, 200), makeRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image strip(2, 1, c.background);
        strip.setPixel(1, 0, c.pixel);
        const Image prepared = ocr::PrepareClearType(strip);
        EXPECT_EQ(prepared.pixel(1, 0), c.expected);
    }
}

TEST(CaptureCleaning, CaptionStripLosesItsSeparatorAreas)
{
    // Ink everywhere except the bottom-left reference pixel.
    Image strip(150, 20, ocr::kBlack);
    strip.setPixel(0, 19, ocr::kWhite);
    const Image clean = ocr::CleanStrip(strip, ocr::StripKind::CaptionBar, false);
    EXPECT_EQ(clean.pixel(92, 12), ocr::kWhite);
    EXPECT_EQ(clean.pixel(97, 15), ocr::kWhite);
    EXPECT_EQ(clean.pixel(98, 15), ocr::kBlack); // right edge excluded
    EXPECT_EQ(clean.pixel(92, 16), ocr::kBlack); // bottom edge excluded
    EXPECT_EQ(clean.pixel(91, 12), ocr::kBlack);
    EXPECT_EQ(clean.pixel(144, 0), ocr::kWhite);
    EXPECT_EQ(clean.pixel(149, 19), ocr::kWhite);
    EXPECT_EQ(clean.pixel(143, 0), ocr::kBlack);

    Image area(89, 12, ocr::kBlack);
    area.setPixel(0, 11, ocr::kWhite);
    const Image appointment = ocr::CleanStrip(area, ocr::StripKind::Appointment, false);
    EXPECT_EQ(appointment.pixel(56, 5), ocr::kWhite);
    EXPECT_EQ(appointment.pixel(59, 7), ocr::kWhite);
    EXPECT_EQ(appointment.pixel(60, 7), ocr::kBlack);
    EXPECT_EQ(appointment.pixel(56, 8), ocr::kBlack);
}

TEST(CaptureCleaning, AcceptingACandidate)
{
    const std::pair<const char*, const char*> cases[] = {
        {"191212121212", "19121212-1212"},
        {"191212721212", "19121272-1212"},  // coordination number
        {"191212421212", nullptr},          // day 42
        {"19121212A212", "19121212-A212"},  // "A" as the ninth character
        {"191212121A12", nullptr},          // "A" elsewhere
        {"071290001234", "07129000-1234"},  // special number, no date
        {"19121212-121", "19121212-121"},   // already hyphenated: left alone
        {"1912121212123", nullptr},         // 13 characters
        {"19121212121", nullptr},           // 11 characters
        {"19121212 212", nullptr},          // a blank inside
        {"19130229-121", nullptr},          // no such day
        {"", nullptr},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto accepted = toolkit::NumberFromRecognisedText(text);
        if (expected) {
            ASSERT_TRUE(accepted.has_value());
            EXPECT_EQ(*accepted, expected);
        } else {
            EXPECT_FALSE(accepted.has_value());
        }
    }
}


} // namespace

namespace {

// A 150 x 24 strip on the given ground with a text bar at columns 20-25,
// rows 5-15, and two edge columns blended 75 % (26) and 25 % (27) towards
// the text colour, as smoothing draws them.
Image smoothedStrip(ocr::Rgb text, bool gradient, ocr::Rgb flat)
{
    Image strip(150, 24);
    auto ground = [&](int x) {
        return gradient ? makeRgb(10 + x, 36 + x, 106 + x * 8 / 10) : flat;
    };
    auto blend = [](ocr::Rgb a, ocr::Rgb b, int percent) {
        auto mix = [&](int u, int v) { return u + (v - u) * percent / 100; };
        return makeRgb(mix(ocr::redOf(a), ocr::redOf(b)), mix(ocr::greenOf(a), ocr::greenOf(b)),
                       mix(ocr::blueOf(a), ocr::blueOf(b)));
    };
    for (int x = 0; x < 150; ++x)
        for (int y = 0; y < 24; ++y) {
            ocr::Rgb c = ground(x);
            if (y >= 5 && y <= 15) {
                if (x >= 20 && x <= 25)
                    c = text;
                else if (x == 26)
                    c = blend(ground(x), text, 75);
                else if (x == 27)
                    c = blend(ground(x), text, 25);
            }
            strip.setPixel(x, y, c);
        }
    return strip;
}

} // namespace

TEST(CaptureCleaning, ThresholdCleaningKeepsTheTextWhereExactColoursFail)
{
    const struct {
        const char* name;
        Image strip;
    } cases[] = {
        {"white on a gradient", smoothedStrip(ocr::kWhite, true, 0)},
        {"white on dark grey", smoothedStrip(ocr::kWhite, false, makeRgb(64, 64, 64))},
        {"black on light grey", smoothedStrip(ocr::kBlack, false, makeRgb(212, 208, 200))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image clean = ocr::ThresholdClean(c.strip, ocr::StripKind::Plain);
        for (int x = 0; x < 150; ++x)
            for (int y = 0; y < 24; ++y) {
                const bool ink = y >= 5 && y <= 15 && x >= 20 && x <= 26;
                ASSERT_EQ(clean.pixel(x, y), ink ? ocr::kBlack : ocr::kWhite) << x << "," << y;
            }
    }
    // The exact-colour mask turns the gradient into ink everywhere but one column.
    const Image masked = ocr::Mask(cases[0].strip);
    EXPECT_EQ(masked.pixel(100, 2), ocr::kBlack);
}

namespace {

// Two 7 x 11 digit blocks at columns 30-36 and 38-44, rows 5-15, on a flat
// ground, joined by a bridge at row 15 (column 37) the way hinting and
// smoothing make neighbouring digits touch.
Image touchingBlocks(ocr::Rgb ground, ocr::Rgb text)
{
    Image strip(150, 24, ground);
    strip.fillRect(30, 5, 37, 16, text);
    strip.fillRect(38, 5, 45, 16, text);
    strip.setPixel(37, 15, text);
    return strip;
}

} // namespace

TEST(CaptureCleaning, ThresholdCleaningCutsTouchingGlyphsApart)
{
    const Image clean =
        ocr::ThresholdClean(touchingBlocks(makeRgb(64, 64, 64), ocr::kWhite), ocr::StripKind::Plain);
    // The blob is 15 wide and 11 high: cut at its weakest column, the bridge.
    for (int y = 0; y < 24; ++y)
        EXPECT_EQ(clean.pixel(37, y), ocr::kWhite) << y;
    for (int x : {30, 36, 38, 44})
        EXPECT_EQ(clean.pixel(x, 10), ocr::kBlack) << x;
    // A single glyph-shaped block is left whole.
    Image single(150, 24, makeRgb(64, 64, 64));
    single.fillRect(30, 5, 37, 16, ocr::kWhite);
    const Image whole = ocr::ThresholdClean(single, ocr::StripKind::Plain);
    for (int x = 30; x <= 36; ++x)
        EXPECT_EQ(whole.pixel(x, 10), ocr::kBlack) << x;
}

TEST(CaptureCleaning, HigherThresholdLevelsDropFaintSmoothing)
{
    // White text on dark grey (contrast 191) with one column each of 35 %,
    // 60 % and 75 % coverage: level 1 keeps what is above half the contrast,
    // level 2 what is above seven tenths, level 3 what is above three tenths.
    Image strip(150, 24, makeRgb(64, 64, 64));
    strip.fillRect(20, 5, 26, 16, ocr::kWhite);
    const int percents[] = {35, 60, 75};
    for (int k = 0; k < 3; ++k) {
        const int v = 64 + (255 - 64) * percents[k] / 100;
        strip.fillRect(40 + 10 * k, 5, 41 + 10 * k, 16, makeRgb(v, v, v));
    }
    const struct {
        int level;
        bool ink[3];
    } cases[] = {{1, {false, true, true}}, {2, {false, false, true}}, {3, {true, true, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const Image clean = ocr::ThresholdClean(strip, ocr::StripKind::Plain, c.level);
        EXPECT_EQ(clean.pixel(22, 10), ocr::kBlack);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(clean.pixel(40 + 10 * k, 10), c.ink[k] ? ocr::kBlack : ocr::kWhite) << k;
    }
}

TEST(CaptureCleaning, AppointmentLevelsClimbTheContrastLadder)
{
    // Black text on the classic window colour: a full stem, then grey
    // columns covered 30, 50, 70 and 90 %, and a sub-pixel fringe that
    // darkens the blue channel alone.
    const ocr::Rgb window = makeRgb(236, 233, 216);
    Image area(89, 12, window);
    area.fillRect(10, 1, 13, 10, ocr::kBlack);
    const int percents[] = {30, 50, 70, 90};
    for (int k = 0; k < 4; ++k) {
        auto covered = [&](int ground) { return ground - ground * percents[k] / 100; };
        area.fillRect(20 + 6 * k, 1, 21 + 6 * k, 10,
                      makeRgb(covered(236), covered(233), covered(216)));
    }
    area.fillRect(70, 1, 71, 10, makeRgb(236, 233, 100));
    const struct {
        int percent; // of the contrast, a step of the ladder
        bool ink[4];
    } cases[] = {{20, {true, true, true, true}},
                 {40, {false, true, true, true}},
                 {60, {false, false, true, true}},
                 {80, {false, false, false, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const auto step = std::ranges::find(ocr::kAppointmentLadder, c.percent);
        ASSERT_NE(step, ocr::kAppointmentLadder.end());
        const int level = ocr::ThresholdLevels(ocr::StripKind::Appointment) -
                          static_cast<int>(ocr::kAppointmentLadder.end() - step);
        const Image clean = ocr::ThresholdClean(area, ocr::StripKind::Appointment, level);
        EXPECT_EQ(clean.pixel(11, 5), ocr::kBlack);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(clean.pixel(20 + 6 * k, 5), c.ink[k] ? ocr::kBlack : ocr::kWhite) << k;
        // The fringe darkens the pixel by a sixth: never a stem of its own,
        // as it would be by its blue channel alone.
        EXPECT_EQ(clean.pixel(70, 5), ocr::kWhite);
    }
    // A caption bar's cleaning goes by the strongest channel, where a
    // gradient's hue is the difference.
    EXPECT_EQ(ocr::ThresholdClean(area, ocr::StripKind::Plain, 3).pixel(70, 5), ocr::kBlack);
}

TEST(CaptureCleaning, TellsWhetherTheHyphenAreaHeldInk)
{
    // Caption strip: the hyphen area is columns 92-97, rows 12-15.
    struct Case {
        const char* name;
        int hyphenPixels; // drawn in row 13 from column 92
        bool expected;
    };
    const Case cases[] = {{"hyphen", 6, true}, {"a speck", 2, false}, {"blank", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image strip(150, 24, makeRgb(0, 84, 147));
        strip.fillRect(20, 5, 27, 16, ocr::kWhite);
        strip.fillRect(92, 13, 92 + c.hyphenPixels, 14, ocr::kWhite);
        ocr::CleaningFacts exact, threshold;
        exact.separator = threshold.separator = !c.expected;
        const Image clean = ocr::CleanStrip(strip, ocr::StripKind::CaptionBar, false, &exact);
        ocr::ThresholdClean(strip, ocr::StripKind::CaptionBar, 0, &threshold);
        EXPECT_EQ(exact.separator, c.expected);
        EXPECT_EQ(threshold.separator, c.expected);
        EXPECT_EQ(clean.pixel(93, 13), ocr::kWhite); // painted white all the same
    }
    // Appointment area: the hyphen area is columns 56-59, rows 5-7; the
    // view's small fonts draw a hyphen two pixels long. A digit's edge
    // beside a blank (a date and a time) leaves as many pixels in a column.
    // The next digit's stem may touch the hyphen's end.
    const struct {
        const char* name;
        int left, top, right, bottom; // the ink drawn in the area
        bool stemAt59;                // and a digit's stem through it
        bool expected;
    } appointment[] = {
        {"short hyphen", 57, 6, 59, 7, false, true},
        {"smoothed hyphen, two rows", 57, 6, 60, 8, false, true},
        {"a speck", 57, 6, 58, 7, false, false},
        {"blank", 0, 0, 0, 0, false, false},
        {"a digit's edge", 56, 2, 58, 10, false, false},
        {"a digit's stem", 59, 1, 60, 10, false, false},
        {"hyphen touching the next digit's stem", 56, 6, 59, 7, true, true},
        {"a speck beside a digit's stem", 58, 6, 59, 7, true, false},
    };
    for (const auto& c : appointment) {
        SCOPED_TRACE(std::string("appointment ") + c.name);
        Image area(89, 12, makeRgb(236, 233, 216));
        area.fillRect(10, 1, 16, 10, ocr::kBlack);
        area.fillRect(c.left, c.top, c.right, c.bottom, ocr::kBlack);
        if (c.stemAt59)
            area.fillRect(59, 1, 60, 10, ocr::kBlack);
        ocr::CleaningFacts exact, threshold;
        exact.separator = threshold.separator = !c.expected;
        ocr::CleanStrip(area, ocr::StripKind::Appointment, false, &exact);
        ocr::ThresholdClean(area, ocr::StripKind::Appointment, 0, &threshold);
        EXPECT_EQ(exact.separator, c.expected);
        EXPECT_EQ(threshold.separator, c.expected);
    }
    ocr::CleaningFacts plain;
    plain.separator = false;
    ocr::CleanStrip(Image(150, 24), ocr::StripKind::Plain, false, &plain);
    EXPECT_TRUE(plain.separator);
}

TEST(CaptureCleaning, TellsWhetherTextRunsPastTheStripsEdges)
{
    // A glyph-like bar (white on the caption colour) spanning columns
    // [left, right) of a 150-pixel caption strip; the last 6 columns are the
    // painted-out band.
    struct Case {
        const char* name;
        int left, right;
        bool inkAtLeft, inkAtRight, cutAtRight;
    };
    const Case cases[] = {
        {"well inside", 20, 140, false, false, false},
        {"from the first column", 0, 30, true, false, false},
        {"from the fourth column", 3, 30, true, false, false},
        {"from the fifth column", 4, 30, false, false, false},
        {"a fringe into the band", 130, 146, false, false, false},
        {"into the last four columns", 130, 147, false, true, true},
        {"through the band", 130, 150, false, true, true},
        {"only inside the band", 146, 150, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image strip(150, 24, makeRgb(0, 84, 147));
        strip.fillRect(c.left, 5, c.right, 11, ocr::kWhite);
        ocr::CleaningFacts exact, threshold;
        ocr::CleanStrip(strip, ocr::StripKind::CaptionBar, false, &exact);
        ocr::ThresholdClean(strip, ocr::StripKind::CaptionBar, 0, &threshold);
        for (const auto& facts : {exact, threshold}) {
            EXPECT_EQ(facts.inkAtLeft, c.inkAtLeft);
            EXPECT_EQ(facts.inkAtRight, c.inkAtRight);
            EXPECT_EQ(facts.cutAtRight, c.cutAtRight);
        }
    }
}

TEST(CaptureCleaning, AStripRunOnToTheBarsEdgeIsCutOnlyWhereInkReachesIt)
{
    // Its last columns are not painted out: a glyph is cut only by the edge.
    struct Case {
        const char* name;
        int right;
        bool cutAtRight;
    };
    const Case cases[] = {
        {"into the caption strip's band", 150, false},
        {"to the column before the edge", 153, false},
        {"to the edge", 154, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image strip(154, 24, makeRgb(0, 84, 147));
        strip.fillRect(130, 5, c.right, 11, ocr::kWhite);
        ocr::CleaningFacts exact, threshold;
        const Image clean = ocr::CleanStrip(strip, ocr::StripKind::CaptionBarToEdge, false, &exact);
        ocr::ThresholdClean(strip, ocr::StripKind::CaptionBarToEdge, 0, &threshold);
        EXPECT_EQ(exact.cutAtRight, c.cutAtRight);
        EXPECT_EQ(threshold.cutAtRight, c.cutAtRight);
        EXPECT_EQ(clean.pixel(c.right - 1, 8), ocr::kBlack);
    }
}
