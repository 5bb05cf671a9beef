/*
 * Runs one cleaned strip through the recognizer's stages in order: binarize, find lines, words and
 * glyphs, then classify. It stops at the first stage whose result cannot belong to a number and
 * records that reason in the StripReading. The ink and glyph-count checks come before
 * classification, so an implausible strip never reaches the network. GlyphsAroundHyphen only looks
 * at glyphs a frame has already found, so FindChars must have run on that frame first.
 */
#include "StripReading.h"

#include "toolkit/core/PersonalNumber.h"

#include <algorithm>

namespace ocr {

const char* VerdictText(StripVerdict verdict)
{
    switch (verdict) {
    case StripVerdict::Accepted: return "accepted";
    case StripVerdict::InkCoverage: return "ink coverage";
    case StripVerdict::GlyphCount: return "glyph count";
    case StripVerdict::LowMargin: return "unsure glyph";
    case StripVerdict::NotANumber: return "not a number";
    case StripVerdict::NoDate: return "no birth date";
    case StripVerdict::FutureDate: return "future date";
    case StripVerdict::CheckDigit: return "check digit";
    case StripVerdict::NoHyphen: return "no hyphen";
    case StripVerdict::GlyphCut: return "glyph cut at the edge";
    case StripVerdict::CleaningsDisagree: return "cleanings disagree";
    case StripVerdict::OneCleaning: return "one cleaning only";
    case StripVerdict::Unconfirmed: return "unconfirmed";
    }
    return "?";
}

namespace {

double inkShare(const TImageArray& ink)
{
    const long total = static_cast<long>(ink.width()) * ink.height();
    // An empty array gives 0, which is below kMinInkShare, so ReadNumberStrip refuses it as
    // InkCoverage instead of dividing by zero.
    if (total == 0)
        return 0.0;
    long count = 0;
    for (int x = 0; x < ink.width(); ++x)
        for (int y = 0; y < ink.height(); ++y)
            count += ink.at(x, y);
    return static_cast<double>(count) / static_cast<double>(total);
}

int glyphCount(const TLines& lines)
{
    // Counts only glyphs not flagged as noise, across every word of every line, so specks do not
    // add to the twelve.
    int count = 0;
    for (const TLine& line : lines)
        for (const TWord& word : line.Words)
            count += static_cast<int>(std::count_if(word.Chars.begin(), word.Chars.end(),
                                                    [](const TChar& c) { return !c.Noise; }));
    return count;
}

StripVerdict fromNumberRules(toolkit::ScreenNumberVerdict verdict)
{
    switch (verdict) {
    case toolkit::ScreenNumberVerdict::Accepted: return StripVerdict::Accepted;
    case toolkit::ScreenNumberVerdict::NotANumber: return StripVerdict::NotANumber;
    case toolkit::ScreenNumberVerdict::NoDate: return StripVerdict::NoDate;
    case toolkit::ScreenNumberVerdict::FutureDate: return StripVerdict::FutureDate;
    case toolkit::ScreenNumberVerdict::CheckDigit: return StripVerdict::CheckDigit;
    }
    // Any rule verdict not listed becomes NotANumber, so the reading is refused and never accepted
    // by default.
    return StripVerdict::NotANumber;
}

} // namespace

bool GlyphsAroundHyphen(const DCRRecognizer& frame, int hyphenLeft, int hyphenRight)
{
    int before = 0, after = 0;
    for (const TLine& line : frame.FLines)
        for (const TWord& word : line.Words)
            for (const TChar& glyph : word.Chars) {
                if (glyph.Noise)
                    continue;
                // Twice the glyph's middle column: smoothing may carry a
                // digit's edge into the hyphen's area, never its middle.
                const int middle2 = 2 * word.Left + glyph.MinPixel.x + glyph.MaxPixel.x - 2;
                // Once a glyph has counted as after the hyphen, no later glyph can count as
                // before. A middle between the two bounds ends the check. For hyphenLeft 92 and
                // hyphenRight 99, a middle2 of 183 counts before, 198 counts after and 190 returns
                // false.
                if (middle2 < 2 * hyphenLeft && after == 0)
                    ++before;
                else if (middle2 >= 2 * hyphenRight)
                    ++after;
                else
                    return false;
            }
    // Exactly eight glyphs before and four after; an extra or missing glyph on either side fails.
    return before == 8 && after == 4;
}

StripReading ReadNumberStrip(DCRRecognizer& frame, TBackProp& network, const Image& clean,
                             std::chrono::year_month_day today)
{
    StripReading reading;
    // Both outputs are cleared first, so a frame reused across strips keeps nothing from the last
    // one, even when this strip returns early.
    frame.ResultText.clear();
    frame.GlyphMargins.clear();
    frame.Binarize(clean);
    reading.ink = inkShare(frame.FImageArray);
    if (reading.ink < kMinInkShare || reading.ink > kMaxInkShare) {
        reading.verdict = StripVerdict::InkCoverage;
        return reading;
    }
    frame.FindLines();
    frame.FindWords();
    frame.FindChars();
    reading.glyphs = glyphCount(frame.FLines);
    if (reading.glyphs != kNumberGlyphs) {
        reading.verdict = StripVerdict::GlyphCount;
        return reading;
    }
    frame.Classify(network);
    const auto first = frame.ResultText.find_first_not_of(' ');
    if (first != std::string::npos)
        reading.text = frame.ResultText.substr(
            first, frame.ResultText.find_last_not_of(' ') - first + 1);
    // With no margins recorded the margin is 0, which is below kMinGlyphMargin, so such a read is
    // never left Accepted.
    reading.margin = frame.GlyphMargins.empty()
                         ? 0
                         : *std::min_element(frame.GlyphMargins.begin(), frame.GlyphMargins.end());
    // The number rules decide first, so a text that breaks them reports that reason even when a
    // glyph is also unsure. Only a read that would otherwise be accepted is turned into LowMargin,
    // and only an accepted read gets a number.
    reading.verdict = fromNumberRules(toolkit::CheckScreenNumber(reading.text, today));
    if (reading.verdict == StripVerdict::Accepted && reading.margin < kMinGlyphMargin)
        reading.verdict = StripVerdict::LowMargin;
    if (reading.verdict == StripVerdict::Accepted)
        reading.number = toolkit::InsertHyphen(reading.text);
    return reading;
}

} // namespace ocr
