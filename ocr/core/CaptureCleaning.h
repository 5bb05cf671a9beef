#pragma once
// Turns a captured strip into the clean black-on-white picture the glyph
// frame reads, and decides whether a recognised text is a usable number.

#include "Image.h"

#include <array>
#include <optional>
#include <string>

namespace ocr {

// The colour of the bottom-left pixel.
Rgb ReferenceColour(const Image& picture);
// The reference colour becomes white, every other colour black.
Image Mask(const Image& picture);
// Contrast, grey and threshold for text drawn with sub-pixel smoothing.
Image PrepareClearType(const Image& picture);

enum class StripKind {
    CaptionBar,       // the 150-pixel strip of a caption bar
    CaptionBarToEdge, // that strip run on over the columns left of the bar's edge, none painted out
    Appointment,      // the 89 x 12 area of the appointment window
    Plain,            // mask only
};
// A caption strip ends this many columns left of the caption bar's edge.
inline constexpr int kColumnsPastCaptionStrip = 4;
// Where the appointment reader takes its area, in window coordinates.
inline constexpr int kAppointmentAreaLeft = 37, kAppointmentAreaTop = 22;
inline constexpr int kAppointmentAreaWidth = 89, kAppointmentAreaHeight = 12;
// A wide font runs a number out of the area on both sides; such a read is
// tried once more on an area this many columns wider on each side.
inline constexpr int kAppointmentWideMargin = 8;
// What a cleaning saw besides the clean picture.
struct CleaningFacts {
    // The hyphen's area held ink before it was painted white (always true
    // for a plain strip): a date and a time drawn with a blank between them
    // look like a number once that area is white.
    bool separator = true;
    // A glyph ran on into the caption bar's painted-out right edge (or, on a
    // strip run on to the bar's edge, reaches it), so its last columns are
    // lost and it may read as another digit.
    bool cutAtRight = false;
    // Ink in the first or the last columns (before any painting out): the
    // line may begin left of the strip or end right of it (a glyph cut at
    // the edge, or the gap beside it, lies there).
    bool inkAtLeft = false;
    bool inkAtRight = false;
};
inline constexpr int kEdgeColumns = 4;
// A caption strip's last columns are painted white; a glyph running this
// many columns into them has lost too much to be read.
inline constexpr int kRightBand = 6;
inline constexpr int kMaxCutColumns = 3;

// Where a strip of this kind has its number's hyphen (painted white by the
// cleanings): columns [left, right), rows [top, bottom). None for a plain
// strip. An appointment area wider than the usual one is wider by the same
// margin on both sides.
struct StripArea {
    int left, top, right, bottom;
};
std::optional<StripArea> HyphenArea(StripKind kind, int width);

// The second cleaning, for strips the exact colours fail on (smoothed text,
// gradient bars): a pixel is ink when it differs from its column's bottom
// pixel by more than a threshold chosen from the strip's own differences
// (Otsu). A caption bar's difference is the largest of the three channels',
// as a gradient's hue matters there; the appointment area's is that of the
// channels' mean, so that sub-pixel smoothing's coloured fringes count as
// the part of a pixel they cover, not as a fully inked pixel. Then the
// same areas as CleanStrip are painted white and blobs much wider than high
// (touching glyphs) are cut apart. Levels 1 and 2
// raise the threshold to half and to seven tenths of the text's contrast, so
// that faint smoothing pixels no longer join neighbouring glyphs; level 3
// lowers it to three tenths, so that thin strokes drawn faint stay whole.
// Level 4, tried on the appointment area only, lowers it to 15 hundredths:
// grey smoothing in linear light draws the one-pixel stems of its 10-pixel
// fonts fainter still. The levels after it, also for the appointment area
// only, set it to the ladder's fractions of the contrast: at 8-pixel digits
// one step of threshold decides whether a stem breaks or two glyphs join,
// and a number is read only where two cleanings agree.
Image ThresholdClean(const Image& strip, StripKind kind, int level = 0,
                     CleaningFacts* facts = nullptr);
inline constexpr int kThresholdLevels = 4;
inline constexpr std::array<int, 8> kAppointmentLadder{10, 20, 30, 40, 50, 60, 70, 80};
inline constexpr int kAppointmentThresholdLevels = 5 + static_cast<int>(kAppointmentLadder.size());
// The threshold levels tried on a strip of this kind.
inline int ThresholdLevels(StripKind kind)
{
    return kind == StripKind::Appointment ? kAppointmentThresholdLevels : kThresholdLevels;
}

// How many columns right of its usual place (left when negative) a strip's
// number has its hyphen's centre, in half columns: a font with other digit
// widths, or a number laid out from another edge, moves it. The hyphen is
// the run of columns nearest the usual place whose only ink is a thin
// stroke at the digits' mid-height, with digits on both sides (and blank
// columns beside it when standingApart: one touching a digit may be a part
// of a 4), on the first threshold cleaning that has one; none without such
// a run.
std::optional<double> HyphenOffset(const Image& strip, StripKind kind, bool standingApart = false);

// The whole cleaning of one capture: ClearType preparation when asked, the
// mask, and the areas known to hold separators painted white.
Image CleanStrip(const Image& strip, StripKind kind, bool clearType,
                 CleaningFacts* facts = nullptr);
// Fewest ink pixels a drawn hyphen leaves in its area; the appointment
// view's small fonts draw a hyphen two pixels long (and there the ink must
// lie as a hyphen's does, not as a digit's edge).
inline constexpr int kMinSeparatorInk = 3;
inline constexpr int kMinAppointmentSeparatorInk = 2;


} // namespace ocr
