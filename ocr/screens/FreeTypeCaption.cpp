/*
 * Draws synthetic caption bars and appointment windows with FreeType, for training and
 * benchmarking the number reader. Render and RenderAppointment each turn their target area into a
 * Placement and hand it to draw. draw sizes the face, picks the load flags, puts the pen where the
 * hyphen's ink centre lands on the target, fills the background ramp and blends every glyph bitmap
 * into it. Impl keeps the FreeType library and one face per font path, opened on first use and
 * released only by the destructor. Font lists include only files that exist on disk.
 */
#include "FreeTypeCaption.h"

#include "ocr/core/CaptureCleaning.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

namespace ocr {

namespace {

const FontFile kCaptionFonts[] = {
    {"Liberation Sans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
    {"Liberation Sans Narrow",
     "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf"},
    {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Tahoma (Wine)", "/usr/share/wine/fonts/tahoma.ttf"},
    {"MS Sans Serif (Wine)", "/usr/share/wine/fonts/ms_sans_serif.ttf"},
};

} // namespace

std::vector<FontFile> CaptionFonts()
{
    std::vector<FontFile> found;
    for (const auto& f : kCaptionFonts)
        if (std::filesystem::exists(f.path))
            found.push_back(f);
    return found;
}

std::vector<FontFile> AppointmentFonts()
{
    std::vector<FontFile> fonts = CaptionFonts();
    // The narrow face is removed by name, so AppointmentFonts stays in step with CaptionFonts
    // whichever files exist.
    std::erase_if(fonts, [](const FontFile& f) { return f.name == "Liberation Sans Narrow"; });
    return fonts;
}

std::vector<int> AppointmentSizes(const FontFile& font)
{
    // Wine's MS Sans Serif has strikes of 13, 16 and 20 pixels only; 13 is
    // the 8-point size dialogs draw with.
    if (font.name == "MS Sans Serif (Wine)")
        return {13};
    return {10, 11, 12};
}

std::vector<std::string> MissingCaptionFonts()
{
    std::vector<std::string> missing;
    for (const auto& f : kCaptionFonts)
        if (!std::filesystem::exists(f.path))
            missing.push_back(f.path);
    return missing;
}

const char* RasterName(Raster raster)
{
    switch (raster) {
    case Raster::Mono: return "mono";
    case Raster::Grey: return "grey";
    case Raster::GreyLinear: return "grey-linear";
    case Raster::LcdRgb: return "lcd-rgb";
    case Raster::LcdBgr: return "lcd-bgr";
    case Raster::LcdRgbUnfiltered: return "lcd-rgb-nofilter";
    }
    return "?";
}

const char* ThemeName(Theme theme)
{
    switch (theme) {
    case Theme::FlatBlue: return "flat blue";
    case Theme::Gradient: return "gradient";
    case Theme::DarkGrey: return "dark grey";
    case Theme::LightGrey: return "light grey";
    case Theme::ClassicWindow: return "classic window";
    case Theme::WhiteWindow: return "white window";
    case Theme::LightWindow: return "light grey window";
    case Theme::DarkWindow: return "dark window";
    }
    return "?";
}

bool IsSubPixel(Raster raster)
{
    // Only the three LCD rasters count as sub-pixel; mono and both grey modes do not.
    return raster == Raster::LcdRgb || raster == Raster::LcdBgr ||
           raster == Raster::LcdRgbUnfiltered;
}

CaptionColours ThemeColours(Theme theme)
{
    switch (theme) {
    // Every theme but Gradient gives equal left and right colours, so ramp draws a flat fill.
    case Theme::FlatBlue: return {makeRgb(0, 84, 147), makeRgb(0, 84, 147), kWhite};
    // Left to right, as classic Windows caption gradients run.
    case Theme::Gradient: return {makeRgb(10, 36, 106), makeRgb(166, 202, 240), kWhite};
    case Theme::DarkGrey: return {makeRgb(64, 64, 64), makeRgb(64, 64, 64), kWhite};
    case Theme::LightGrey: return {makeRgb(212, 208, 200), makeRgb(212, 208, 200), kBlack};
    case Theme::ClassicWindow: return {makeRgb(236, 233, 216), makeRgb(236, 233, 216), kBlack};
    case Theme::WhiteWindow: return {kWhite, kWhite, kBlack};
    case Theme::LightWindow: return {makeRgb(240, 240, 240), makeRgb(240, 240, 240), kBlack};
    case Theme::DarkWindow:
        return {makeRgb(32, 32, 32), makeRgb(32, 32, 32), makeRgb(222, 222, 222)};
    }
    // Reached only for a value outside the enumerators; it falls back to black on white.
    return {kWhite, kWhite, kBlack};
}

bool HeldOutFromTraining(const FontFile& font, int pixelSize)
{
    static const std::pair<const char*, int> kHeldOut[] = {
        {"Liberation Sans", 18}, {"Liberation Sans Narrow", 20}, {"DejaVu Sans", 21},
        {"Tahoma (Wine)", 19},   {"MS Sans Serif (Wine)", 17},
    };
    // A pair is held out only when both the name and the exact pixel size match; any other size of
    // that font is used for training.
    for (const auto& [name, size] : kHeldOut)
        if (font.name == name && pixelSize == size)
            return true;
    return false;
}

bool HeldOutFromAppointmentTraining(const FontFile& font, int pixelSize)
{
    static const std::pair<const char*, int> kHeldOut[] = {
        {"Liberation Sans", 12},
        {"DejaVu Sans", 10},
        {"Tahoma (Wine)", 11},
    };
    for (const auto& [name, size] : kHeldOut)
        if (font.name == name && pixelSize == size)
            return true;
    return false;
}

std::string RandomPersonalNumber(std::mt19937& rng)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = std::uniform_int_distribution<int>(1900, 2025)(rng);
    const int month = std::uniform_int_distribution<int>(1, 12)(rng);
    // Gives 1900 no February 29 and gives 2000 one, since 2000 divides by 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    int day = std::uniform_int_distribution<int>(1, last)(rng);
    // One draw in four, the 0 of 0..3, adds 60 to the day. That gives at most 91, which still fits
    // the two-digit field.
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
        day += 60;
    const int serial = std::uniform_int_distribution<int>(0, 999)(rng);
    char text[16];
    // Writes thirteen characters, with a placeholder 0 at index 12 that the check digit replaces.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%03d0", year, month, day, serial);
    // The mod-10 check over YYMMDDNNN.
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        // Index i+2 skips the century digits for YYMMDD, and i+3 also skips the hyphen at index 8
        // for NNN. Even positions are doubled and the digits of each product are summed, so a 7 at
        // an even position adds 1+4 = 5.
        const int d = (text[i < 6 ? i + 2 : i + 3] - '0') * (i % 2 == 0 ? 2 : 1);
        sum += d / 10 + d % 10;
    }
    // A sum of 43 gives (10-3)%10 = 7; a sum of 40 gives 0 rather than 10.
    text[12] = static_cast<char>('0' + (10 - sum % 10) % 10);
    return text;
}

namespace {

double toLinear(int v)
{
    const double c = v / 255.0;
    // The sRGB transfer function, from an 8-bit value to linear light in 0..1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
int toSrgb(double l)
{
    const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    // Rounded and clamped so a blend always yields a valid 0..255 channel.
    return std::clamp(static_cast<int>(std::lround(c * 255.0)), 0, 255);
}

Rgb ramp(const CaptionColours& colours, int x, int width)
{
    // x = 0 gives the left colour and x = width-1 the right. For width 101 and x 50, t is 0.5, so
    // a red ramp from 10 to 166 gives 88. A one-pixel width gives the left colour.
    const double t = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return makeRgb(mix(redOf(colours.left), redOf(colours.right)),
                   mix(greenOf(colours.left), greenOf(colours.right)),
                   mix(blueOf(colours.left), blueOf(colours.right)));
}

// Where the strip cleaning paints white in the offset-0 strip of a bar of
// the given width: the hyphen's centre goes here.
constexpr double kHyphenCentreX = 95.0; // strip x 92..98
constexpr double kHyphenCentreY = 14.0; // rows 12..16

} // namespace

struct FreeTypeCaption::Impl {
    FT_Library library = nullptr;
    std::map<std::string, FT_Face> faces;

    // Opened faces are cached by path. A failed open is cached as null too, so a bad file is not
    // reopened on every call.
    FT_Face face(const FontFile& font)
    {
        auto it = faces.find(font.path);
        if (it != faces.end())
            return it->second;
        FT_Face f = nullptr;
        if (FT_New_Face(library, font.path.c_str(), 0, &f) != 0)
            f = nullptr;
        faces[font.path] = f;
        return f;
    }
};

FreeTypeCaption::FreeTypeCaption() : impl_(std::make_unique<Impl>())
{
    FT_Init_FreeType(&impl_->library);
}

FreeTypeCaption::~FreeTypeCaption()
{
    // Each face is released before the library that created it.
    for (auto& [path, f] : impl_->faces)
        if (f)
            FT_Done_Face(f);
    FT_Done_FreeType(impl_->library);
}

bool FreeTypeCaption::Render(const std::string& text, const CaptionStyle& style, int width,
                             int height, Image& out)
{
    // The strip starts 154 pixels left of the bar's right edge. For width 400 that is 246, so the
    // hyphen's centre goes to x 341 and plain text starts at 250, centred vertically.
    const int stripLeft = width - 154;
    return draw(text, style, width, height,
                {stripLeft + kHyphenCentreX, kHyphenCentreY, stripLeft + 4, true}, out);
}

bool FreeTypeCaption::RenderAppointment(const std::string& text, const CaptionStyle& style,
                                        int width, int height, Image& out)
{
    // The centre of the area the appointment cleaning paints white.
    const StripArea area = *HyphenArea(StripKind::Appointment, kAppointmentAreaWidth);
    return draw(text, style, width, height,
                {kAppointmentAreaLeft + (area.left + area.right) / 2.0,
                 kAppointmentAreaTop + (area.top + area.bottom) / 2.0, kAppointmentAreaLeft + 1,
                 false},
                out);
}

bool FreeTypeCaption::draw(const std::string& text, const CaptionStyle& style, int width,
                           int height, const Placement& place, Image& out)
{
    FT_Face face = style.font ? impl_->face(*style.font) : nullptr;
    // A style without a font, or a font file that failed to open, draws nothing.
    if (!face)
        return false;
    // At 72 dots per inch a point is a pixel.
    const FT_Error sized =
        style.extraSize64 == 0
            ? FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixelSize))
            : FT_Set_Char_Size(face, 0, style.pixelSize * 64L + style.extraSize64, 72, 72);
    if (sized != 0)
        return false;
    // The filter is a library setting shared by every face, so it is set on each call to match
    // this style.
    FT_Library_SetLcdFilter(impl_->library, style.raster == Raster::LcdRgbUnfiltered
                                                ? FT_LCD_FILTER_NONE
                                                : FT_LCD_FILTER_DEFAULT);
    FT_Int32 load = FT_LOAD_RENDER;
    switch (style.raster) {
    case Raster::Mono: load |= FT_LOAD_TARGET_MONO; break;
    case Raster::Grey:
    case Raster::GreyLinear: load |= FT_LOAD_TARGET_NORMAL; break;
    default: load |= FT_LOAD_TARGET_LCD; break;
    }

    // Lay out once without drawing to place the text.
    auto advanceOf = [&](char c) -> long {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0)
            return -1;
        return face->glyph->advance.x;
    };
    if (FT_Load_Char(face, '-', FT_LOAD_RENDER) != 0)
        return false;
    // face->glyph is one slot reused by every load, so the dash's centre and the baseline are read
    // here, before advanceOf loads anything else.
    const FT_GlyphSlot dash = face->glyph;
    const double dashCentre = dash->bitmap_left + dash->bitmap.width / 2.0;
    long pen64 = 0;
    // Puts the dash's ink centre on hyphenY. With hyphenY 14, bitmap_top 7 and 2 rows, the
    // baseline is 20.
    int baseline = static_cast<int>(
        std::lround(place.hyphenY + dash->bitmap_top - dash->bitmap.rows / 2.0));
    const auto hyphen = text.find('-');
    if (hyphen != std::string::npos) {
        long before = 0;
        for (std::size_t i = 0; i < hyphen; ++i) {
            const long a = advanceOf(text[i]);
            if (a < 0)
                return false;
            before += a;
        }
        // The pen starts where the dash's centre lands on hyphenX once the advances of the text
        // before it are subtracted. For hyphenX 341 and dashCentre 3.5 that is 21600 minus those
        // advances.
        pen64 = std::lround((place.hyphenX - dashCentre) * 64.0) - before;
    } else {
        pen64 = place.plainLeft * 64L;
        if (place.plainCentred) {
            if (FT_Load_Char(face, '0', FT_LOAD_RENDER) != 0)
                return false;
            // Centres a digit's ink vertically. For height 30 and bitmap_top 14 the baseline is
            // 22, so the digit spans rows 8 to 22.
            baseline = (height + static_cast<int>(face->glyph->bitmap_top)) / 2;
        }
    }
    // The fraction is dropped so that phase64 alone sets the sub-pixel start. A pen of 21630
    // becomes 21568, which is pixel 337, and phase 32 puts it at 337.5.
    pen64 = (pen64 & ~63L) + style.phase64 + style.shiftX * 64L;
    baseline += style.baselineShift;

    const CaptionColours colours = style.colours ? *style.colours : ThemeColours(style.theme);
    out = Image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.setPixel(x, y, ramp(colours, x, width));
    const Rgb fg = colours.text;
    const bool linear = style.raster == Raster::GreyLinear;

    for (char c : text) {
        // The pen's fraction is given as a translation so FreeType renders the glyph at that
        // sub-pixel offset. The transform is reset right after, so other loads are not shifted.
        FT_Vector delta{pen64 & 63, 0};
        FT_Set_Transform(face, nullptr, &delta);
        const FT_Error error = FT_Load_Char(face, static_cast<FT_ULong>(c), load);
        FT_Set_Transform(face, nullptr, nullptr);
        if (error != 0)
            return false;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int left = static_cast<int>(pen64 >> 6) + g->bitmap_left;
        const int top = baseline - g->bitmap_top;
        const bool lcd = bm.pixel_mode == FT_PIXEL_MODE_LCD;
        // An LCD bitmap holds three samples per pixel, so its width in pixels is a third of
        // bm.width.
        const int pixels = lcd ? static_cast<int>(bm.width) / 3 : static_cast<int>(bm.width);
        for (int row = 0; row < static_cast<int>(bm.rows); ++row) {
            const unsigned char* line = bm.buffer + row * bm.pitch;
            for (int col = 0; col < pixels; ++col) {
                const int x = left + col, y = top + row;
                if (!out.contains(x, y))
                    continue;
                int cover[3];
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // Mono rows pack eight pixels per byte, with the leftmost in the top bit.
                    const int bit = (line[col >> 3] >> (7 - (col & 7))) & 1;
                    cover[0] = cover[1] = cover[2] = bit * 255;
                } else if (lcd) {
                    for (int k = 0; k < 3; ++k)
                        cover[k] = line[col * 3 + k];
                    // BGR reuses the RGB rendering with the outer samples swapped.
                    if (style.raster == Raster::LcdBgr)
                        std::swap(cover[0], cover[2]);
                } else {
                    cover[0] = cover[1] = cover[2] = line[col];
                }
                const Rgb bg = out.pixel(x, y);
                const int b[3] = {redOf(bg), greenOf(bg), blueOf(bg)};
                const int f[3] = {redOf(fg), greenOf(fg), blueOf(fg)};
                int v[3];
                for (int k = 0; k < 3; ++k) {
                    const double a = cover[k] / 255.0;
                    // Each channel blends by its own coverage. With background 0, text 250 and
                    // coverage 128, the 8-bit blend gives 125; GreyLinear blends in linear light
                    // and converts back.
                    v[k] = linear ? toSrgb(toLinear(b[k]) * (1 - a) + toLinear(f[k]) * a)
                                  : static_cast<int>(std::lround(b[k] * (1 - a) + f[k] * a));
                }
                out.setPixel(x, y, makeRgb(v[0], v[1], v[2]));
            }
        }
        // The advance stays in 1/64 pixel, so fractions add up across glyphs instead of being
        // rounded each time.
        pen64 += g->advance.x;
    }
    return true;
}

} // namespace ocr
