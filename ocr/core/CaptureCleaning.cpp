#include "CaptureCleaning.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ocr {

Rgb ReferenceColour(const Image& picture)
{
    return picture.isEmpty() ? kWhite : picture.pixel(0, picture.height() - 1);
}

Image Mask(const Image& picture)
{
    const Rgb reference = ReferenceColour(picture);
    Image result(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            result.setPixel(x, y, picture.pixel(x, y) == reference ? kWhite : kBlack);
    return result;
}

Image PrepareClearType(const Image& picture)
{
    static const std::array<int, 256> contrast = [] {
        std::array<int, 256> table{};
        for (int v = 0; v < 256; ++v) {
            const int step = (std::abs(128 - v) * 255) / 256;
            table[static_cast<std::size_t>(v)] = std::clamp(v <= 126 ? v - step : v + step, 0, 255);
        }
        return table;
    }();
    auto map = [](int v) { return contrast[static_cast<std::size_t>(v)]; };

    Image grey(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb c = picture.pixel(x, y);
            const int r = map(redOf(c)), g = map(greenOf(c)), b = map(blueOf(c));
            const int v = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
            grey.setPixel(x, y, makeRgb(v, v, v));
        }
    if (picture.isEmpty())
        return grey;

    const Rgb ref = ReferenceColour(picture);
    const int sum = map(redOf(ref)) + map(greenOf(ref)) + map(blueOf(ref));
    const int threshold = sum <= 300 ? 239 : 254;
    const Rgb greyRef = ReferenceColour(grey);
    auto channel = [&](int v, int refChannel) { return v > threshold ? 255 : refChannel; };
    Image result(picture.width(), picture.height());
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const Rgb c = grey.pixel(x, y);
            result.setPixel(x, y, makeRgb(channel(redOf(c), redOf(greyRef)),
                                          channel(greenOf(c), greenOf(greyRef)),
                                          channel(blueOf(c), blueOf(greyRef))));
        }
    return result;
}

std::optional<StripArea> HyphenArea(StripKind kind, int width)
{
    switch (kind) {
    case StripKind::CaptionBar: return StripArea{width - 58, 12, width - 52, 16};
    case StripKind::CaptionBarToEdge:
        return HyphenArea(StripKind::CaptionBar, width - kColumnsPastCaptionStrip);
    case StripKind::Appointment: {
        const int margin = std::max(0, (width - kAppointmentAreaWidth) / 2);
        return StripArea{56 + margin, 5, 60 + margin, 8};
    }
    case StripKind::Plain: break;
    }
    return std::nullopt;
}

namespace {

int inkIn(const Image& clean, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += clean.contains(x, y) && clean.pixel(x, y) == kBlack;
    return count;
}

// The appointment view's small fonts draw a hyphen two pixels long; the
// edge of a digit beside a blank can leave as many in the area. A hyphen's
// ink lies in one row, or two when smoothed, with two pixels side by side; a
// digit's edge runs through every row of the area. Columns inked in every
// row are such an edge (the next digit's stem can touch the hyphen's end)
// and are left out before the hyphen is looked for.
bool hyphenShaped(const Image& clean, const StripArea& area)
{
    auto ink = [&](int x, int y) { return clean.contains(x, y) && clean.pixel(x, y) == kBlack; };
    auto stroke = [&](int x) {
        for (int y = area.top; y < area.bottom; ++y)
            if (!ink(x, y))
                return false;
        return true;
    };
    std::vector<bool> edge;
    for (int x = area.left; x < area.right; ++x)
        edge.push_back(stroke(x));
    auto hyphenInk = [&](int x, int y) {
        return x < area.right && !edge[static_cast<std::size_t>(x - area.left)] && ink(x, y);
    };
    int rows = 0;
    bool pair = false;
    for (int y = area.top; y < area.bottom; ++y) {
        bool any = false;
        for (int x = area.left; x < area.right; ++x) {
            if (!hyphenInk(x, y))
                continue;
            any = true;
            pair = pair || hyphenInk(x + 1, y);
        }
        rows += any;
    }
    return pair && rows <= 2;
}

// Paints the separator areas white and tells what they held.
CleaningFacts whitenSeparators(Image& clean, StripKind kind)
{
    const int w = clean.width(), h = clean.height();
    CleaningFacts facts;
    facts.inkAtLeft = inkIn(clean, 0, 0, kEdgeColumns, h) > 0;
    facts.inkAtRight = inkIn(clean, w - kEdgeColumns, 0, w, h) > 0;
    if (kind == StripKind::CaptionBar) {
        // How far ink runs on into the band from the last kept column; a
        // smoothing fringe of a column or two is no loss.
        int run = 0;
        for (int y = 0; w > kRightBand && y < h; ++y) {
            if (clean.pixel(w - kRightBand - 1, y) != kBlack)
                continue;
            int x = w - kRightBand;
            while (x < w && clean.pixel(x, y) == kBlack)
                ++x;
            run = std::max(run, x - (w - kRightBand));
        }
        facts.cutAtRight = run >= kMaxCutColumns;
        clean.fillRect(w - kRightBand, 0, w, h, kWhite);
    } else if (kind == StripKind::CaptionBarToEdge) {
        facts.cutAtRight = inkIn(clean, w - 1, 0, w, h) > 0;
    }
    if (const auto area = HyphenArea(kind, w)) {
        const int ink = inkIn(clean, area->left, area->top, area->right, area->bottom);
        facts.separator = kind == StripKind::Appointment
                              ? ink >= kMinAppointmentSeparatorInk && hyphenShaped(clean, *area)
                              : ink >= kMinSeparatorInk;
        clean.fillRect(area->left, area->top, area->right, area->bottom, kWhite);
    }
    return facts;
}

// The threshold that best splits a histogram in two (Otsu); 0 when flat.
int otsu(const std::array<int, 256>& histogram)
{
    long total = 0;
    double sum = 0;
    for (int v = 0; v < 256; ++v) {
        total += histogram[static_cast<std::size_t>(v)];
        sum += static_cast<double>(v) * histogram[static_cast<std::size_t>(v)];
    }
    long below = 0;
    double sumBelow = 0, best = -1;
    int threshold = 0;
    for (int t = 0; t < 256; ++t) {
        below += histogram[static_cast<std::size_t>(t)];
        sumBelow += static_cast<double>(t) * histogram[static_cast<std::size_t>(t)];
        const long above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double meanBelow = sumBelow / static_cast<double>(below);
        const double meanAbove = (sum - sumBelow) / static_cast<double>(above);
        const double between = static_cast<double>(below) * static_cast<double>(above) *
                               (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

// An 8-connected group of ink pixels.
struct Blob {
    int left, right, top, bottom;
    std::vector<std::pair<int, int>> members;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    // Much wider than high: touching glyphs.
    bool joined() const { return height() >= 6 && width() * 10 > height() * 11; }
};

std::vector<Blob> findBlobs(const Image& clean)
{
    const int w = clean.width(), h = clean.height();
    std::vector<bool> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                         static_cast<std::size_t>(x); };
    std::vector<Blob> blobs;
    std::vector<std::pair<int, int>> stack;
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
            if (clean.pixel(sx, sy) != kBlack || seen[at(sx, sy)])
                continue;
            Blob blob{sx, sx, sy, sy, {}};
            stack.assign(1, {sx, sy});
            seen[at(sx, sy)] = true;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                blob.members.push_back({x, y});
                blob.left = std::min(blob.left, x);
                blob.right = std::max(blob.right, x);
                blob.top = std::min(blob.top, y);
                blob.bottom = std::max(blob.bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (clean.contains(nx, ny) && clean.pixel(nx, ny) == kBlack &&
                            !seen[at(nx, ny)]) {
                            seen[at(nx, ny)] = true;
                            stack.push_back({nx, ny});
                        }
                    }
            }
            blobs.push_back(std::move(blob));
        }
    return blobs;
}

// Smoothing and hinting can make neighbouring digits touch. A blob much
// wider than high holds more than one glyph: cut it at its weakest column
// near where its first glyph ends, and again until every blob has a glyph's
// proportions. Digits share one width, so the line's glyphs that stand alone
// tell where that is; without three of them, the middle half is searched.
void splitJoinedGlyphs(Image& clean)
{
    for (int round = 0; round < 12; ++round) {
        const std::vector<Blob> blobs = findBlobs(clean);
        std::vector<int> widths;
        for (const Blob& b : blobs)
            if (b.height() >= 6 && !b.joined())
                widths.push_back(b.width());
        int pitch = 0;
        if (widths.size() >= 3) {
            const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
            std::nth_element(widths.begin(), middle, widths.end());
            pitch = *middle;
        }
        bool cut = false;
        for (const Blob& b : blobs) {
            if (!b.joined())
                continue;
            const int width = b.width();
            std::vector<int> ink(static_cast<std::size_t>(width), 0);
            for (const auto& [x, y] : b.members)
                ++ink[static_cast<std::size_t>(x - b.left)];
            // Ties go to the column nearest where the first glyph ends.
            int lo = width / 4, hi = width - 1 - width / 4, aim = width / 2;
            if (pitch > 0 && pitch < width - 1) {
                aim = pitch;
                lo = std::max(1, pitch - 2);
                hi = std::min(width - 2, pitch + 2);
            }
            int best = aim;
            for (int c = lo; c <= hi; ++c) {
                const auto ci = static_cast<std::size_t>(c), bi = static_cast<std::size_t>(best);
                if (ink[ci] < ink[bi] || (ink[ci] == ink[bi] && std::abs(c - aim) < std::abs(best - aim)))
                    best = c;
            }
            for (const auto& [x, y] : b.members)
                if (x == b.left + best)
                    clean.setPixel(x, y, kWhite);
            cut = true;
        }
        if (!cut)
            return;
    }
}

// The threshold cleaning's ink at a level, before anything is painted out.
Image thresholdInk(const Image& strip, StripKind kind, int level)
{
    const int w = strip.width(), h = strip.height();
    Image clean(w, h, kWhite);
    if (strip.isEmpty())
        return clean;
    std::vector<std::uint8_t> difference(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::array<int, 256> histogram{};
    for (int x = 0; x < w; ++x) {
        const Rgb ground = strip.pixel(x, h - 1);
        for (int y = 0; y < h; ++y) {
            const Rgb c = strip.pixel(x, y);
            const int d = kind == StripKind::Appointment
                              ? std::abs(redOf(c) + greenOf(c) + blueOf(c) - redOf(ground) -
                                         greenOf(ground) - blueOf(ground)) / 3
                              : std::max({std::abs(redOf(c) - redOf(ground)),
                                          std::abs(greenOf(c) - greenOf(ground)),
                                          std::abs(blueOf(c) - blueOf(ground))});
            difference[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(d);
            ++histogram[static_cast<std::size_t>(d)];
        }
    }
    int threshold = otsu(histogram);
    if (level > 0) {
        // The contrast of fully covered text pixels: the difference that only
        // the strongest hundredth of the strip reaches.
        long seen = 0;
        const long wanted = static_cast<long>(w) * h / 100;
        int contrast = 255;
        while (contrast > 0 && seen + histogram[static_cast<std::size_t>(contrast)] <= wanted)
            seen += histogram[static_cast<std::size_t>(contrast--)];
        // Levels 1 and 2 cut faint joins; levels 3 and 4 keep the faint parts of
        // thin strokes that break apart; the appointment area's further levels
        // are plain fractions of the contrast.
        if (level >= 5)
            threshold = contrast * kAppointmentLadder[static_cast<std::size_t>(level - 5)] / 100;
        else if (level == 4)
            threshold = std::min(threshold, contrast * 15 / 100);
        else if (level == 3)
            threshold = std::min(threshold, contrast * 30 / 100);
        else
            threshold = std::max(threshold, contrast * (level == 1 ? 50 : 70) / 100);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (difference[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                           static_cast<std::size_t>(x)] > threshold)
                clean.setPixel(x, y, kBlack);
    return clean;
}

} // namespace

Image CleanStrip(const Image& strip, StripKind kind, bool clearType, CleaningFacts* facts)
{
    Image clean = Mask(clearType ? PrepareClearType(strip) : strip);
    const CleaningFacts found = whitenSeparators(clean, kind);
    if (facts)
        *facts = found;
    return clean;
}

Image ThresholdClean(const Image& strip, StripKind kind, int level, CleaningFacts* facts)
{
    Image clean = thresholdInk(strip, kind, level);
    const CleaningFacts found = whitenSeparators(clean, kind);
    if (facts)
        *facts = found;
    splitJoinedGlyphs(clean);
    return clean;
}

namespace {

// The centre column (in pixel edges: columns l..r have theirs at (l + r + 1) / 2)
// of the hyphen nearest usual in a cleaning: a run of columns whose only ink
// is a thin stroke at the digits' mid-height, with digits on both sides. By
// columns, not by blobs: smoothing or hinting can join the hyphen to the
// digit beside it.
std::optional<double> hyphenCentre(const Image& clean, double usual, bool standingApart)
{
    const std::vector<Blob> blobs = findBlobs(clean);
    int tallest = 0;
    for (const Blob& b : blobs)
        tallest = std::max(tallest, b.height());
    // The digits' band: the middle top and bottom of the tall blobs (smoothing
    // may join all the digits into one).
    std::vector<int> tops, bottoms;
    for (const Blob& b : blobs)
        if (b.height() * 10 >= tallest * 7) {
            tops.push_back(b.top);
            bottoms.push_back(b.bottom);
        }
    if (tops.empty())
        return std::nullopt;
    auto median = [](std::vector<int>& v) {
        const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), middle, v.end());
        return *middle;
    };
    const int top = median(tops), digitHeight = median(bottoms) - top + 1;
    const double zoneTop = top + 0.25 * digitHeight, zoneBottom = top + 0.8 * digitHeight;
    const int thickest = std::max(2, digitHeight / 6), shortest = std::max(2, digitHeight / 4);
    enum Column { Blank, Bar, Other };
    std::vector<Column> columns(static_cast<std::size_t>(clean.width()), Blank);
    for (int x = 0; x < clean.width(); ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < clean.height(); ++y)
            if (clean.pixel(x, y) == kBlack) {
                first = first < 0 ? y : first;
                last = y;
            }
        if (first >= 0)
            columns[static_cast<std::size_t>(x)] =
                first >= zoneTop && last <= zoneBottom && last - first + 1 <= thickest ? Bar : Other;
    }
    // Smoothing and hinting can join a hyphen to the digits beside it, but
    // in small fonts the slant and bar of a 4 then look the same. Asked for,
    // only a hyphen standing apart from the digits counts.
    const auto begin = columns.begin(), end = columns.end();
    std::optional<double> found;
    for (auto run = std::find(begin, end, Bar); run != end; run = std::find(run, end, Bar)) {
        const auto after = std::find_if(run, end, [](Column c) { return c != Bar; });
        const auto length = after - run;
        const bool digitsAround = std::find(begin, run, Other) != run && std::find(after, end, Other) != end;
        // Digits around it: there are columns before and after the run.
        const bool apart = digitsAround && (!standingApart || (*(run - 1) == Blank && *after == Blank));
        const double centre = static_cast<double>((run - begin) + (after - begin)) / 2.0;
        if (length >= shortest && length <= digitHeight && apart &&
            (!found || std::abs(centre - usual) < std::abs(*found - usual)))
            found = centre;
        run = after;
    }
    return found;
}

} // namespace

std::optional<double> HyphenOffset(const Image& strip, StripKind kind, bool standingApart)
{
    const auto area = HyphenArea(kind, strip.width());
    if (!area)
        return std::nullopt;
    const double usual = (area->left + area->right) / 2.0;
    // Otsu's threshold can join the hyphen to a digit; the higher levels part them.
    for (int level = 0; level < 3; ++level)
        if (const auto centre = hyphenCentre(thresholdInk(strip, kind, level), usual, standingApart))
            return *centre - usual;
    return std::nullopt;
}

} // namespace ocr
