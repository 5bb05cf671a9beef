/*
 * Produces labelled training glyphs for the caption and appointment readers by drawing random
 * numbers, cutting out the strip or area the reader would see and segmenting it. Each public
 * function first draws with the clinic windows' renderers, then with FreeType for every font,
 * allowed size and rasterisation. harvest runs every cleaning over each picture and keeps the
 * glyphs of those that split into one layer per symbol. One mt19937, seeded by the caller, feeds
 * every random choice in a fixed order, so adding or reordering any pick call changes all later
 * glyphs.
 */
#include "ScreenExamples.h"

#include "ocr/core/CaptureCleaning.h"
#include "ocr/core/CaptionOcr.h"
#include "ocr/core/StoredNetworks.h"
#include "ocr/screens/FreeTypeCaption.h"
#include "ocr/widgets/CaptionRenderer.h"
#include "ocr/widgets/TrainingGlyphs.h"

#include <algorithm>
#include <random>
#include <string>

namespace trainknowledge {

namespace {

// FreeType bars are this wide; their strips start 154 px left of the right edge.
constexpr int kBarWidth = 420;
constexpr int kAppointmentWindowWidth = 160, kAppointmentWindowHeight = 50;

int pick(std::mt19937& rng, int low, int high)
{
    // Both ends are included: pick(rng, -1, 1) gives -1, 0 or 1.
    return std::uniform_int_distribution<int>(low, high)(rng);
}

ocr::Rgb vary(std::mt19937& rng, ocr::Rgb c, int spread)
{
    // Each channel moves by up to spread either way and is clamped: 250 with spread 5 lands in
    // 245..255.
    auto v = [&](int x) { return std::clamp(x + pick(rng, -spread, spread), 0, 255); };
    return ocr::makeRgb(v(ocr::redOf(c)), v(ocr::greenOf(c)), v(ocr::blueOf(c)));
}

// A theme's colours moved a little, never exactly the theme's own.
ocr::CaptionColours varied(std::mt19937& rng, ocr::Theme theme)
{
    const ocr::CaptionColours base = ocr::ThemeColours(theme);
    ocr::CaptionColours c;
    // Redrawn until left and right both differ from the theme. When the theme's left and right
    // match, right copies left, so the field stays one colour. The text colour may still equal the
    // theme's.
    do {
        c.left = vary(rng, base.left, 24);
        c.right = base.left == base.right ? c.left : vary(rng, base.right, 24);
        c.text = vary(rng, base.text, 6);
    } while (c.left == base.left || c.right == base.right);
    return c;
}

// A style the readers must cope with: the theme's colours moved, an even
// sub-pixel phase (odd ones are kept for validation) and a baseline moved by
// up to a pixel.
ocr::CaptionStyle trainingStyle(std::mt19937& rng, const ocr::FontFile& font, int size,
                                ocr::Raster raster, ocr::Theme theme)
{
    ocr::CaptionStyle style;
    style.font = &font;
    style.pixelSize = size;
    style.raster = raster;
    style.theme = theme;
    style.colours = varied(rng, theme);
    // 0, 2, ..., 62 in 64ths of a pixel.
    style.phase64 = 2 * pick(rng, 0, 31);
    style.baselineShift = pick(rng, -1, 1);
    return style;
}

// A number, now and then with the "A" serial so that class is seen too.
std::string number(std::mt19937& rng)
{
    std::string n = ocr::RandomPersonalNumber(rng);
    // One number in 16 has its tenth character replaced; the number must be at least ten
    // characters long.
    if (pick(rng, 0, 15) == 0)
        n[9] = 'A';
    return n;
}

std::string symbolsOf(const std::string& shown)
{
    std::string symbols;
    // Hyphens are drawn but give no glyph; dropping them lines the labels up with the segmented
    // layers in order.
    for (char c : shown)
        if (c != '-')
            symbols += c;
    return symbols;
}

ocr::Image crop(const ocr::Image& bar, int left, int width)
{
    // Copies columns left to left + width - 1 at the bar's full height; the caller keeps them
    // inside the bar.
    ocr::Image strip(width, bar.height());
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < width; ++x)
            strip.setPixel(x, y, bar.pixel(left + x, y));
    return strip;
}

// The appointment reader's area of a window picture.
ocr::Image appointmentArea(const ocr::Image& window)
{
    // A fixed rectangle at the ocr::kAppointmentArea offsets; the window must cover it.
    ocr::Image area(ocr::kAppointmentAreaWidth, ocr::kAppointmentAreaHeight);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            area.setPixel(x, y,
                          window.pixel(ocr::kAppointmentAreaLeft + x, ocr::kAppointmentAreaTop + y));
    return area;
}

// The whole sizes and, for a scalable font, the half sizes from first + 1/2
// to last + 1/2 that scaled desktops give: these fill the gap a held-out
// size leaves without drawing it. Each as whole pixels and 1/64 more.
std::vector<std::pair<int, int>> withHalfSizes(const ocr::FontFile& font,
                                               const std::vector<int>& whole, int first, int last)
{
    // Pairs are (pixels, 64ths added), and 32 is half a pixel. With first 16 and last 20, a font
    // with more than one appointment size also gets 16.5 to 20.5. Half sizes are not checked
    // against the held-out lists.
    std::vector<std::pair<int, int>> sizes;
    for (int size : whole)
        sizes.push_back({size, 0});
    // A bitmap font has its strikes only.
    if (ocr::AppointmentSizes(font).size() > 1)
        for (int size = first; size <= last; ++size)
            sizes.push_back({size, 32});
    return sizes;
}

// Every cleaning the reader tries; each that segments into one glyph per symbol
// gives its glyphs.
void harvest(const ocr::Image& strip, ocr::StripKind kind, bool clearType,
             const std::string& symbols, std::vector<LabelledGlyph>& out, ScreenCounts& counts)
{
    // Counted whether or not any cleaning segments it.
    ++counts.strips;
    // The reader's standard cleaning first, then each threshold level.
    std::vector<ocr::Image> cleanings{ocr::CleanStrip(strip, kind, clearType)};
    for (int level = 0; level < ocr::ThresholdLevels(kind); ++level)
        cleanings.push_back(ocr::ThresholdClean(strip, kind, level));
    for (const auto& clean : cleanings) {
        auto layers = ocr::GlyphLayers(clean);
        // With a different count, the layers cannot be paired with labels.
        if (layers.size() != symbols.size())
            continue;
        // Counts cleanings, not strips: one strip adds its glyphs again for each cleaning that
        // segments.
        ++counts.segmented;
        for (std::size_t i = 0; i < layers.size(); ++i)
            out.push_back({std::move(layers[i]), symbols[i]});
    }
}

} // namespace

std::vector<LabelledGlyph> CaptionScreenGlyphs(int network, std::uint32_t seed, int stripsPerStyle,
                                               ScreenCounts& counts)
{
    // The network id alone picks ClearType drawing and, below, the rasterisations.
    const bool clearType = network == ocr::kCaptionClearType;
    std::mt19937 rng(seed);
    std::vector<LabelledGlyph> glyphs;

    // The clinic windows' own drawing, at every strip offset.
    for (int k = 0; k < 4 * stripsPerStyle; ++k) {
        const std::string shown = number(rng);
        // Bar width varies from 340 to 480 px.
        const int width = pick(rng, 340, 480);
        const int offset = ocr::kCaptionOffsets[k % 4];
        // Fixed bar and text colours, moved by up to 12 and 5 per channel.
        const ocr::Rgb bg = vary(rng, ocr::makeRgb(0, 84, 147), 12);
        const ocr::Rgb fg = vary(rng, ocr::makeRgb(250, 250, 250), 5);
        const ocr::Image bar = ocr::RenderCaptionBar(
            QString::fromStdString(shown), width, offset, clearType,
            QColor(ocr::redOf(bg), ocr::greenOf(bg), ocr::blueOf(bg)),
            QColor(ocr::redOf(fg), ocr::greenOf(fg), ocr::blueOf(fg)));
        // The strip starts offset + 154 px left of the bar's right edge: a 400-px bar with an
        // offset of 10 gives left 236.
        harvest(crop(bar, width - offset - 154, ocr::kCaptionStripWidth),
                ocr::StripKind::CaptionBar, clearType, symbolsOf(shown), glyphs, counts);
    }

    // Other renderers: the smoothing that goes with the network's mode.
    const std::vector<ocr::Raster> rasters =
        clearType ? std::vector<ocr::Raster>{ocr::Raster::LcdRgb, ocr::Raster::LcdBgr,
                                             ocr::Raster::LcdRgbUnfiltered}
                  : std::vector<ocr::Raster>{ocr::Raster::Mono, ocr::Raster::Grey,
                                             ocr::Raster::GreyLinear};
    // k % 4 below indexes these, so the list needs at least four themes.
    const auto& themes = ocr::kCaptionThemes;
    const auto fonts = ocr::CaptionFonts();
    ocr::FreeTypeCaption renderer;
    for (const auto& font : fonts) {
        std::vector<int> whole;
        // Sizes 17 to 21 minus the held-out ones, plus half sizes 16.5 to 20.5 for scalable fonts.
        for (int size = 17; size <= 21; ++size)
            if (!ocr::HeldOutFromTraining(font, size))
                whole.push_back(size);
        for (const auto& [size, extra64] : withHalfSizes(font, whole, 16, 20))
            for (auto raster : rasters)
                for (int k = 0; k < stripsPerStyle; ++k) {
                    const std::string shown = number(rng);
                    ocr::CaptionStyle style = trainingStyle(rng, font, size, raster, themes[k % 4]);
                    style.extraSize64 = extra64;
                    // A horizontal shift of -1, 0 or 1 px.
                    style.shiftX = pick(rng, -1, 1);
                    ocr::Image bar;
                    // A failed render adds nothing and is not counted as a strip.
                    if (renderer.Render(shown, style, kBarWidth, ocr::kCaptionBarHeight, bar))
                        harvest(crop(bar, kBarWidth - 154, ocr::kCaptionStripWidth),
                                ocr::StripKind::CaptionBar, clearType, symbolsOf(shown), glyphs,
                                counts);
                }
    }
    return glyphs;
}

std::vector<LabelledGlyph> AppointmentScreenGlyphs(std::uint32_t seed, int stripsPerStyle,
                                                   ScreenCounts& counts)
{
    std::mt19937 rng(seed);
    std::vector<LabelledGlyph> glyphs;
    const QSize window(kAppointmentWindowWidth, kAppointmentWindowHeight);
    const auto& themes = ocr::kAppointmentThemes;

    // The clinic windows' own drawing, on each window colour.
    for (int k = 0; k < 4 * stripsPerStyle; ++k) {
        const std::string shown = number(rng);
        // Only left (the window colour) and text are used; the theme cycles with k.
        const ocr::CaptionColours c = varied(rng, themes[k % 4]);
        const ocr::Image drawn = ocr::RenderAppointmentWindow(
            QString::fromStdString(shown), window,
            QColor(ocr::redOf(c.left), ocr::greenOf(c.left), ocr::blueOf(c.left)),
            QColor(ocr::redOf(c.text), ocr::greenOf(c.text), ocr::blueOf(c.text)));
        // Always cleaned as non-ClearType, whatever drew it.
        harvest(appointmentArea(drawn), ocr::StripKind::Appointment, false, symbolsOf(shown),
                glyphs, counts);
    }

    // Other renderers, every rasterisation: the view is read in both modes.
    const auto& rasters = ocr::kAllRasters;
    const auto fonts = ocr::AppointmentFonts();
    ocr::FreeTypeCaption renderer;
    for (const auto& font : fonts) {
        std::vector<int> whole;
        // Allowed sizes come from the font's own appointment sizes, with half sizes 9.5 to 12.5
        // for scalable fonts.
        for (int size : ocr::AppointmentSizes(font))
            if (!ocr::HeldOutFromAppointmentTraining(font, size))
                whole.push_back(size);
        for (const auto& [size, extra64] : withHalfSizes(font, whole, 9, 12))
            for (auto raster : rasters)
                for (int k = 0; k < stripsPerStyle; ++k) {
                    const std::string shown = number(rng);
                    ocr::CaptionStyle style = trainingStyle(rng, font, size, raster, themes[k % 4]);
                    style.extraSize64 = extra64;
                    ocr::Image drawn;
                    if (renderer.RenderAppointment(shown, style, window.width(), window.height(),
                                                   drawn))
                        harvest(appointmentArea(drawn), ocr::StripKind::Appointment, false,
                                symbolsOf(shown), glyphs, counts);
                }
    }
    return glyphs;
}

} // namespace trainknowledge
