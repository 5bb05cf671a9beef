#pragma once
// Caption bars and the appointment view's number drawn by FreeType directly,
// as other programs on a desktop draw them: mono, grey and LCD
// rasterisation, blended on 8-bit values or in linear light, several fonts,
// sizes and desktop themes. The training tool learns from them and the
// screen benchmark reads them back.

#include "ocr/core/Image.h"

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ocr {

enum class Raster { Mono, Grey, GreyLinear, LcdRgb, LcdBgr, LcdRgbUnfiltered };
inline constexpr Raster kAllRasters[] = {Raster::Mono,   Raster::Grey,   Raster::GreyLinear,
                                         Raster::LcdRgb, Raster::LcdBgr, Raster::LcdRgbUnfiltered};
enum class Theme {
    // Caption bars.
    FlatBlue,
    Gradient,
    DarkGrey,
    LightGrey,
    // The appointment view's window.
    ClassicWindow,
    WhiteWindow,
    LightWindow,
    DarkWindow,
};
inline constexpr Theme kCaptionThemes[] = {Theme::FlatBlue, Theme::Gradient, Theme::DarkGrey,
                                           Theme::LightGrey};
inline constexpr Theme kAppointmentThemes[] = {Theme::ClassicWindow, Theme::WhiteWindow,
                                               Theme::LightWindow, Theme::DarkWindow};

struct FontFile {
    std::string name;
    std::string path;
};
// The fonts a Q7 screen may draw its caption with, where installed.
std::vector<FontFile> CaptionFonts();
// The paths of those that are not installed.
std::vector<std::string> MissingCaptionFonts();
// The fonts of the appointment view: the caption fonts but the narrow one.
std::vector<FontFile> AppointmentFonts();
// The sizes the appointment view may be drawn in with font: the nominal
// 11 pixels, one smaller and one larger; a bitmap font has only its strike
// nearest to them.
std::vector<int> AppointmentSizes(const FontFile& font);

const char* RasterName(Raster raster);
const char* ThemeName(Theme theme);
bool IsSubPixel(Raster raster);

// Colours that replace a theme's: a left-to-right ramp (flat when both ends
// are equal) and the text colour.
struct CaptionColours {
    Rgb left = 0, right = 0, text = 0;
};
// The colours a theme draws with.
CaptionColours ThemeColours(Theme theme);

struct CaptionStyle {
    const FontFile* font = nullptr;
    int pixelSize = 19;
    int extraSize64 = 0;   // a fraction of a pixel more, in 1/64 pixel (scaled desktops)
    Raster raster = Raster::Grey;
    Theme theme = Theme::FlatBlue;
    int phase64 = 0;       // sub-pixel start, in 1/64 pixel
    int baselineShift = 0; // whole pixels down from the usual baseline
    int shiftX = 0;        // whole pixels right of the usual place
    std::optional<CaptionColours> colours;
};

// Font and size pairs the training never draws, so that a benchmark can
// read settings no network has seen: one size per font, each size once.
bool HeldOutFromTraining(const FontFile& font, int pixelSize);
// The same for the appointment view's sizes.
bool HeldOutFromAppointmentTraining(const FontFile& font, int pixelSize);

// YYYYMMDD-NNNN with a real date from 1900-2025 and a right check digit;
// every fourth one a coordination number (day + 60).
std::string RandomPersonalNumber(std::mt19937& rng);

class FreeTypeCaption {
public:
    FreeTypeCaption();
    ~FreeTypeCaption();
    FreeTypeCaption(const FreeTypeCaption&) = delete;
    FreeTypeCaption& operator=(const FreeTypeCaption&) = delete;

    // A caption bar width x height with text placed for the offset-0 strip:
    // a hyphen's centre lands where the strip cleaning paints white, and text
    // without hyphen starts near the strip's left edge. False when a glyph
    // cannot be drawn.
    bool Render(const std::string& text, const CaptionStyle& style, int width, int height,
                ocr::Image& out);
    // The appointment window, width x height, with text placed as the view
    // places a number: a hyphen's centre lands where the appointment cleaning
    // paints white in the area at (37, 22); text without hyphen starts at the
    // area's left edge on the same baseline. The theme's ramp runs across the
    // window (the window themes are flat).
    bool RenderAppointment(const std::string& text, const CaptionStyle& style, int width,
                           int height, ocr::Image& out);

private:
    // Where text goes: a hyphen's ink centre, else the pen's start and the
    // baseline (vertically centred on a digit when plainCentred).
    struct Placement {
        double hyphenX, hyphenY;
        int plainLeft;
        bool plainCentred;
    };
    bool draw(const std::string& text, const CaptionStyle& style, int width, int height,
              const Placement& place, ocr::Image& out);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ocr
