// Caption bars drawn by FreeType as other programs draw them, in settings the
// training tool never uses (odd sub-pixel phases, the themes' own colours,
// held-out font and size pairs), read through the floater's strip reading.

#include "ocr/core/CaptionOcr.h"
#include "ocr/core/StoredNetworks.h"
#include "ocr/screens/FreeTypeCaption.h"
#include "ocr/widgets/CaptionRenderer.h"
#include "platform/memory/MemoryDesktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <span>
#include <string>

namespace {

using ocr::Raster;
using ocr::Theme;
using namespace std::chrono;

constexpr year_month_day kToday{2026y / December / 13d};
constexpr int kBarWidth = 420;

const ocr::FontFile kLiberation{"Liberation Sans",
                                "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
const ocr::FontFile kNarrow{"Liberation Sans Narrow",
                            "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf"};
const ocr::FontFile kDejaVu{"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
const ocr::FontFile kTahoma{"Tahoma (Wine)", "/usr/share/wine/fonts/tahoma.ttf"};
const ocr::FontFile kMsSansSerif{"MS Sans Serif (Wine)", "/usr/share/wine/fonts/ms_sans_serif.ttf"};

struct Drawn {
    const char* shown;
    Raster raster;
    Theme theme;
    const ocr::FontFile* font;
    int size;
    int phase64;
    int moved = 0; // columns right of the usual place
};

ocr::CaptionStyle styleOf(const Drawn& d)
{
    ocr::CaptionStyle style;
    style.font = d.font;
    style.pixelSize = d.size;
    style.raster = d.raster;
    style.theme = d.theme;
    style.phase64 = d.phase64;
    style.shiftX = d.moved;
    return style;
}

std::string describe(const Drawn& d)
{
    return std::string(d.shown) + " " + ocr::RasterName(d.raster) + " " + ocr::ThemeName(d.theme) + " " +
           d.font->name + " " + std::to_string(d.size) + " moved " + std::to_string(d.moved);
}

ocr::Image cut(const ocr::Image& from, int left, int top, int width, int height)
{
    ocr::Image part(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            part.setPixel(x, y, from.pixel(left + x, top + y));
    return part;
}

// Each drawing is read as the number it shows.
template <class Read>
void expectEachReadExactly(std::span<const Drawn> cases, Read read)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        const ocr::StripReading reading = read(c);
        EXPECT_EQ(reading.verdict, ocr::StripVerdict::Accepted)
            << ocr::VerdictText(reading.verdict) << " text " << reading.text;
        EXPECT_EQ(reading.number, c.shown);
    }
}

// Each drawing is read as the number it shows or refused, never as another.
template <class Read>
void expectNeverAnotherNumber(std::span<const Drawn> cases, Read read)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        const std::string number = read(c).number;
        EXPECT_TRUE(number.empty() || number == c.shown) << number;
    }
}

ocr::Image drawBar(ocr::FreeTypeCaption& renderer, const Drawn& d)
{
    ocr::Image bar;
    EXPECT_TRUE(renderer.Render(d.shown, styleOf(d), kBarWidth, ocr::kCaptionBarHeight, bar));
    return bar;
}

// The strip the caption reader takes at offset 0, read as the floater reads it.
ocr::StripReading readBar(ocr::FreeTypeCaption& renderer, const Drawn& d)
{
    const ocr::Image strip =
        cut(drawBar(renderer, d), kBarWidth - 154, 0, ocr::kCaptionStripWidth, ocr::kCaptionBarHeight);
    static ocr::TFrmOCR host;
    const bool clearType = ocr::IsSubPixel(d.raster);
    return host.ReadCapture(strip, ocr::StripKind::CaptionBar, clearType,
                            clearType ? ocr::kCaptionClearType : ocr::kCaption, kToday);
}

class ScreenStrips : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto* font : {&kLiberation, &kNarrow, &kDejaVu})
            ASSERT_TRUE(std::filesystem::exists(font->path)) << font->path;
    }
    ocr::FreeTypeCaption renderer;
};

TEST_F(ScreenStrips, EveryRendererAndThemeReadsExactly)
{
    const Drawn cases[] = {
        {"20220308-0243", Raster::Mono, Theme::FlatBlue, &kLiberation, 19, 1},
        {"19780806-7180", Raster::Mono, Theme::Gradient, &kNarrow, 20, 13},
        {"19151221-8999", Raster::Mono, Theme::DarkGrey, &kDejaVu, 17, 25},
        {"19440268-2753", Raster::Mono, Theme::LightGrey, &kLiberation, 18, 37},
        {"20220111-9993", Raster::Grey, Theme::FlatBlue, &kNarrow, 21, 49},
        {"19760318-7019", Raster::Grey, Theme::Gradient, &kDejaVu, 18, 61},
        {"19930723-9047", Raster::Grey, Theme::DarkGrey, &kLiberation, 20, 3},
        {"19061061-6039", Raster::Grey, Theme::LightGrey, &kNarrow, 17, 15},
        {"19330514-1941", Raster::GreyLinear, Theme::FlatBlue, &kDejaVu, 19, 27},
        {"19230219-5439", Raster::GreyLinear, Theme::Gradient, &kLiberation, 17, 39},
        {"20201225-9848", Raster::GreyLinear, Theme::DarkGrey, &kNarrow, 18, 51},
        {"20211062-7151", Raster::GreyLinear, Theme::LightGrey, &kDejaVu, 17, 63},
        {"19411011-2648", Raster::LcdRgb, Theme::FlatBlue, &kLiberation, 21, 5},
        {"19230710-9229", Raster::LcdRgb, Theme::Gradient, &kNarrow, 19, 17},
        {"19991117-1453", Raster::LcdRgb, Theme::DarkGrey, &kDejaVu, 18, 29},
        {"19350582-7083", Raster::LcdRgb, Theme::LightGrey, &kLiberation, 19, 41},
        {"19230702-3503", Raster::LcdBgr, Theme::FlatBlue, &kNarrow, 20, 53},
        {"19680114-9474", Raster::LcdBgr, Theme::Gradient, &kDejaVu, 19, 7},
        {"19320910-5299", Raster::LcdBgr, Theme::DarkGrey, &kLiberation, 17, 19},
        {"20120773-6768", Raster::LcdBgr, Theme::LightGrey, &kNarrow, 21, 31},
        {"20180310-5764", Raster::LcdRgbUnfiltered, Theme::FlatBlue, &kDejaVu, 17, 43},
        {"19470719-0254", Raster::LcdRgbUnfiltered, Theme::Gradient, &kLiberation, 20, 55},
        {"19381020-5744", Raster::LcdRgbUnfiltered, Theme::DarkGrey, &kNarrow, 19, 9},
        {"19690974-7757", Raster::LcdRgbUnfiltered, Theme::LightGrey, &kDejaVu, 18, 21},
    };
    expectEachReadExactly(cases, [&](const Drawn& d) { return readBar(renderer, d); });
}

TEST_F(ScreenStrips, TouchingMonoDigitsAreCutWhereTheFirstEnds)
{
    // Hinted mono digits that touch, at sizes the training never draws. Cut
    // at the weakest column of the pair's middle half, a glyph was split or
    // left joined and the strip was refused.
    ASSERT_TRUE(std::filesystem::exists(kTahoma.path)) << kTahoma.path;
    const Drawn cases[] = {
        {"19490928-1950", Raster::Mono, Theme::LightGrey, &kTahoma, 19, 7},
        {"19281113-4986", Raster::Mono, Theme::DarkGrey, &kNarrow, 20, 61},
        {"19010420-5398", Raster::Mono, Theme::LightGrey, &kNarrow, 20, 7},
    };
    expectEachReadExactly(cases, [&](const Drawn& d) { return readBar(renderer, d); });
}

TEST_F(ScreenStrips, NeverAWrongNumber)
{
    // The exact-colour cleaning of this sub-pixel strip once read both 3s of
    // 19301117-6314 as 6s, and the check digit cannot see that pair of
    // changes; the threshold cleanings read it right.
    const Drawn cases[] = {{"19301117-6314", Raster::LcdBgr, Theme::DarkGrey, &kLiberation, 19, 21}};
    expectNeverAnotherNumber(cases, [&](const Drawn& d) { return readBar(renderer, d); });
}

TEST_F(ScreenStrips, DateAndTimeWithABlankIsNoNumber)
{
    // Twelve digits with a right check digit, but a blank where the hyphen
    // goes: the same digits with the hyphen are a number.
    const Drawn withHyphen{"19040815-1330", Raster::Mono, Theme::FlatBlue, &kLiberation, 17, 1};
    Drawn withBlank = withHyphen;
    withBlank.shown = "19040815 1330";
    EXPECT_EQ(readBar(renderer, withHyphen).number, "19040815-1330");
    const auto reading = readBar(renderer, withBlank);
    EXPECT_EQ(reading.verdict, ocr::StripVerdict::NoHyphen) << ocr::VerdictText(reading.verdict) << " " << reading.text << " " << reading.number;
    EXPECT_TRUE(reading.number.empty());
}

class StillFloater : public ocr::FloaterWindow {
public:
    std::optional<platform::Rect> floaterBounds() override { return std::nullopt; }
    void moveFloaterTop(int) override {}
    void processMessages() override {}
};

enum class Reader { CaptionBar, Appointment };

// Two passes of the floater's reader over a window showing picture; the
// number it follows, if any.
std::optional<std::string> followedNumber(const ocr::Image& picture, Reader kind, bool clearType,
                                          ocr::StripReading& last)
{
    platform::MemoryDesktop desktop;
    const auto w = kind == Reader::CaptionBar ? desktop.add(0, "MIAQ7CAPTIONBAR", "")
                                              : desktop.add(0, "AfxWnd100", "Appointment");
    desktop.window(w).rect = {100, 200, 100 + picture.width(), 200 + picture.height()};
    platform::Capture capture;
    capture.width = picture.width();
    capture.height = picture.height();
    capture.stride = picture.width() * 3;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const ocr::Rgb p = picture.pixel(x, y);
            for (int channel : {ocr::blueOf(p), ocr::greenOf(p), ocr::redOf(p)})
                capture.bgr.push_back(static_cast<std::uint8_t>(channel));
        }
    desktop.window(w).pixels = capture;
    StillFloater floater;
    ocr::CaptionOcr reader(desktop, floater, [clearType] { return clearType; },
                           [] { return kToday; });
    std::vector<std::string> candidates;
    bool found = false, smoothing = false;
    for (int pass = 0; pass < 2; ++pass) {
        if (kind == Reader::CaptionBar)
            reader.ReadCaptionBar(w, {candidates, found, smoothing});
        else
            reader.ReadAppointmentCaption(w, {candidates, found, smoothing});
    }
    last = reader.LastReading();
    if (candidates.empty())
        return std::nullopt;
    return candidates.front();
}

// The floater follows exactly the number the picture shows (a caption bar
// read in ClearType mode when d is drawn with sub-pixel smoothing).
void expectFollowed(const ocr::Image& picture, Reader kind, const Drawn& d)
{
    ocr::StripReading last;
    EXPECT_EQ(followedNumber(picture, kind, kind == Reader::CaptionBar && ocr::IsSubPixel(d.raster),
                             last),
              std::string(d.shown))
        << ocr::VerdictText(last.verdict) << " " << last.text;
}

TEST_F(ScreenStrips, AWideFontsFirstDigitsLeftOfTheStripAreReadOnAWiderStrip)
{
    const Drawn cases[] = {
        {"19320712-9077", Raster::Mono, Theme::FlatBlue, &kDejaVu, 20, 1},
        {"19930206-7260", Raster::Grey, Theme::DarkGrey, &kDejaVu, 20, 9},
        {"19790163-0132", Raster::LcdRgb, Theme::LightGrey, &kDejaVu, 20, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const ocr::Image bar = drawBar(renderer, c);
        // The first digit's ink lies left of the ordinary strip, which alone
        // gives no number.
        ASSERT_FALSE(readBar(renderer, c).accepted());
        expectFollowed(bar, Reader::CaptionBar, c);
    }
}

TEST_F(ScreenStrips, ANumberWithoutCheckDigitIsNotReadFromACutGlyph)
{
    // At 21 pixels the last digit runs through the strip's painted-out right
    // edge, and moved 3 columns right past the bar's edge as well. With a
    // check digit a misread there is refused anyway; the "A" serial has none,
    // so the cut glyph itself must refuse the read. Read anyway, two of these
    // phases gave 19650317-A160. Where it stands, the strip run on to the
    // bar's edge holds the whole glyph.
    for (int phase : {1, 17, 33, 49}) {
        SCOPED_TRACE(phase);
        Drawn c{"19650317-A168", Raster::Mono, Theme::FlatBlue, &kDejaVu, 21, phase};
        const ocr::StripReading usual = readBar(renderer, c);
        EXPECT_FALSE(usual.accepted()) << usual.number;
        expectFollowed(drawBar(renderer, c), Reader::CaptionBar, c);
        c.moved = 3;
        ocr::StripReading last;
        const auto followed = followedNumber(drawBar(renderer, c), Reader::CaptionBar, false, last);
        EXPECT_FALSE(followed.has_value()) << followed.value_or("");
    }
}

TEST_F(ScreenStrips, ALastDigitInThePaintedOutColumnsIsReadOnAStripRunOnToTheBarsEdge)
{
    // Before, each was refused: the last digit lost its right part.
    const Drawn cases[] = {
        {"19320712-9077", Raster::Grey, Theme::FlatBlue, &kDejaVu, 21, 5},
        {"19930206-7260", Raster::LcdBgr, Theme::DarkGrey, &kDejaVu, 21, 19},
        {"19790163-0132", Raster::GreyLinear, Theme::Gradient, &kDejaVu, 20, 41},
        {"20050830-4482", Raster::Mono, Theme::LightGrey, &kDejaVu, 21, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        expectFollowed(drawBar(renderer, c), Reader::CaptionBar, c);
    }
}

TEST_F(ScreenStrips, TheHyphenIsFoundWhereverTheNumberIs)
{
    // Each drawing moved by some columns: the hyphen is found in place
    // unmoved and as far off as the drawing moved (within a column: the
    // sub-pixel start rounds either way). Smoothing joins the hyphen to the
    // 4 beside it in the second, and the 4's slanted stroke lies nearer the
    // usual place than the hyphen in the third when it is moved left.
    const Drawn cases[] = {
        {"19640823-4125", Raster::Grey, Theme::FlatBlue, &kLiberation, 19, 9},
        {"20030179-4137", Raster::LcdRgbUnfiltered, Theme::LightGrey, &kLiberation, 19, 63},
        {"20240910-4086", Raster::GreyLinear, Theme::Gradient, &kTahoma, 21, 1},
        {"19270779-9157", Raster::GreyLinear, Theme::LightGrey, &kDejaVu, 20, 51},
        {"19781106-4463", Raster::Mono, Theme::DarkGrey, &kNarrow, 17, 33},
    };
    for (const auto& c : cases) {
        for (int moved : {0, -12, -5, 3, 5}) {
            Drawn d = c;
            d.moved = moved;
            SCOPED_TRACE(describe(d));
            const auto offset = ocr::HyphenOffset(
                cut(drawBar(renderer, d), kBarWidth - 4 - ocr::kCaptionWideStripWidth, 0,
                    ocr::kCaptionWideStripWidth, ocr::kCaptionBarHeight),
                ocr::StripKind::CaptionBar);
            ASSERT_TRUE(offset.has_value());
            EXPECT_NEAR(*offset, moved, ocr::kHyphenPlay);
        }
    }
}

TEST_F(ScreenStrips, NoHyphenIsFoundNearItsPlaceInTextWithout)
{
    // Nothing the reader would move a strip to (a digit's bar far off may
    // look like one).
    const Drawn cases[] = {
        {"19040815 1330", Raster::Mono, Theme::FlatBlue, &kLiberation, 19, 9},
        {"198405747315", Raster::Grey, Theme::DarkGrey, &kTahoma, 19, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        const auto offset = ocr::HyphenOffset(
            cut(drawBar(renderer, c), kBarWidth - 4 - ocr::kCaptionWideStripWidth, 0,
                ocr::kCaptionWideStripWidth, ocr::kCaptionBarHeight),
            ocr::StripKind::CaptionBar);
        EXPECT_TRUE(!offset || std::abs(*offset) > ocr::kMaxHyphenOffset) << *offset;
    }
}

TEST_F(ScreenStrips, AMovedNumberIsReadWhereItsHyphenIs)
{
    // Read at the usual place, the first three once gave 20030179-A137 (a
    // remnant of the hyphen joined to the 4), 20240910-A086, and
    // 19270779-1915 (the remnant read as a 1, the last digit lost in the
    // painted-out edge, and the check digit right by chance).
    const Drawn cases[] = {
        {"20030179-4137", Raster::LcdRgbUnfiltered, Theme::LightGrey, &kLiberation, 19, 63, 3},
        {"20240910-4086", Raster::GreyLinear, Theme::LightGrey, &kTahoma, 21, 1, -5},
        {"19270779-9157", Raster::GreyLinear, Theme::LightGrey, &kDejaVu, 20, 51, 5},
        {"19650317-A168", Raster::Grey, Theme::FlatBlue, &kLiberation, 19, 9, -8},
        {"19640823-4125", Raster::Mono, Theme::DarkGrey, &kNarrow, 18, 21, -12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        const ocr::StripReading usual = readBar(renderer, c);
        EXPECT_FALSE(usual.accepted()) << usual.number;
        expectFollowed(drawBar(renderer, c), Reader::CaptionBar, c);
    }
}

} // namespace

namespace {


constexpr int kViewWidth = 160, kViewHeight = 50;

ocr::Image drawAppointment(ocr::FreeTypeCaption& renderer, const Drawn& d)
{
    ocr::Image window;
    EXPECT_TRUE(renderer.RenderAppointment(d.shown, styleOf(d), kViewWidth, kViewHeight, window));
    return window;
}

// The appointment reader's area of a window drawn as another program draws
// the view, read as the floater reads it.
ocr::StripReading readAppointment(ocr::FreeTypeCaption& renderer, const Drawn& d)
{
    const ocr::Image window = drawAppointment(renderer, d);
    const ocr::Image area = cut(window, ocr::kAppointmentAreaLeft, ocr::kAppointmentAreaTop,
                                ocr::kAppointmentAreaWidth, ocr::kAppointmentAreaHeight);
    static ocr::TFrmOCR host;
    return host.ReadCapture(area, ocr::StripKind::Appointment, false, ocr::kAppointment, kToday);
}

class AppointmentStrips : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto* font : {&kLiberation, &kDejaVu, &kTahoma, &kMsSansSerif})
            ASSERT_TRUE(std::filesystem::exists(font->path)) << font->path;
    }
    ocr::FreeTypeCaption renderer;
};

TEST_F(AppointmentStrips, EveryRendererAndThemeReadsExactly)
{
    // Odd phases and the themes' own colours, which the training never
    // draws; Liberation Sans 12, DejaVu Sans 10 and Tahoma 11 px it never
    // draws at all. The sub-pixel cells in Liberation Sans and DejaVu Sans
    // need the cleaning by brightness and the threshold ladder: before them
    // only one cleaning read them, or none found twelve glyphs.
    const Drawn cases[] = {
        {"19160626-3414", Raster::Mono, Theme::ClassicWindow, &kLiberation, 12, 1},
        {"20040401-4599", Raster::Mono, Theme::WhiteWindow, &kDejaVu, 10, 13},
        {"19630306-7463", Raster::Mono, Theme::LightWindow, &kTahoma, 11, 25},
        {"19791281-8676", Raster::Mono, Theme::DarkWindow, &kMsSansSerif, 13, 37},
        {"19220614-3824", Raster::Grey, Theme::ClassicWindow, &kDejaVu, 11, 49},
        {"19090608-7721", Raster::Grey, Theme::WhiteWindow, &kTahoma, 10, 61},
        {"19781106-4463", Raster::Grey, Theme::LightWindow, &kMsSansSerif, 13, 3},
        {"19071290-0224", Raster::Grey, Theme::DarkWindow, &kLiberation, 11, 15},
        {"20090126-4515", Raster::GreyLinear, Theme::ClassicWindow, &kTahoma, 12, 27},
        {"19280723-5235", Raster::GreyLinear, Theme::WhiteWindow, &kMsSansSerif, 13, 39},
        {"19100830-1283", Raster::GreyLinear, Theme::LightWindow, &kLiberation, 10, 51},
        {"19120678-4249", Raster::GreyLinear, Theme::DarkWindow, &kDejaVu, 10, 63},
        {"19870513-6961", Raster::LcdRgb, Theme::ClassicWindow, &kMsSansSerif, 13, 5},
        {"19560305-8008", Raster::LcdRgb, Theme::WhiteWindow, &kLiberation, 12, 17},
        {"19940906-5316", Raster::LcdRgb, Theme::LightWindow, &kDejaVu, 11, 29},
        {"19431290-4842", Raster::LcdRgb, Theme::DarkWindow, &kTahoma, 11, 41},
        {"19860923-6602", Raster::LcdBgr, Theme::ClassicWindow, &kLiberation, 10, 53},
        {"20190615-2036", Raster::LcdBgr, Theme::WhiteWindow, &kDejaVu, 11, 7},
        {"19741223-5496", Raster::LcdBgr, Theme::LightWindow, &kTahoma, 11, 19},
        {"19581270-6587", Raster::LcdBgr, Theme::DarkWindow, &kMsSansSerif, 13, 31},
        {"20020211-1043", Raster::LcdRgbUnfiltered, Theme::ClassicWindow, &kDejaVu, 10, 43},
        {"20020211-1043", Raster::LcdRgbUnfiltered, Theme::ClassicWindow, &kLiberation, 11, 43},
        {"19840405-8524", Raster::LcdRgbUnfiltered, Theme::WhiteWindow, &kTahoma, 12, 55},
        {"20170417-9678", Raster::LcdRgbUnfiltered, Theme::LightWindow, &kLiberation, 12, 9},
        {"19840574-7315", Raster::LcdRgbUnfiltered, Theme::DarkWindow, &kDejaVu, 11, 21},
    };
    expectEachReadExactly(cases, [&](const Drawn& d) { return readAppointment(renderer, d); });
}

TEST_F(AppointmentStrips, NeverAWrongNumber)
{
    // Refused or right, never another number.
    const Drawn cases[] = {
        // A network trained without the half sizes read these as
        // 19291222-0916 and 19890989-5990, two cleanings agreeing: 4s as 9s
        // in pairs, which the check digit cannot see.
        {"19241222-0416", Raster::GreyLinear, Theme::DarkWindow, &kTahoma, 11, 35},
        {"19890984-5490", Raster::LcdRgb, Theme::WhiteWindow, &kTahoma, 11, 47},
    };
    expectNeverAnotherNumber(cases, [&](const Drawn& d) { return readAppointment(renderer, d); });
}

TEST_F(AppointmentStrips, TextsThatAreNoNumberAreRefused)
{
    const Drawn cases[] = {
        {"Karin Lindqvist", Raster::Grey, Theme::ClassicWindow, &kTahoma, 11, 5},
        {"20200119 1330", Raster::Mono, Theme::WhiteWindow, &kLiberation, 11, 1},
        // The edges of the 6 and the 1 beside the blank left two pixels in
        // the hyphen's area, and 1330 has the right check digit: this once
        // read as 20081116-1330.
        {"20081116 1330", Raster::Mono, Theme::ClassicWindow, &kDejaVu, 11, 53},
        {"2020-01-19 13:30", Raster::LcdRgb, Theme::LightWindow, &kDejaVu, 10, 9},
        {"13:30-14:15", Raster::Grey, Theme::DarkWindow, &kMsSansSerif, 13, 3},
        {"20200119", Raster::GreyLinear, Theme::ClassicWindow, &kLiberation, 10, 11},
        {"8405748315", Raster::LcdBgr, Theme::WhiteWindow, &kTahoma, 12, 21},
        {"19840574731", Raster::Mono, Theme::DarkWindow, &kDejaVu, 11, 17},
        {"19841345-7315", Raster::Grey, Theme::LightWindow, &kTahoma, 10, 33},
        {"19840574-7316", Raster::LcdRgbUnfiltered, Theme::ClassicWindow, &kLiberation, 11, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        const auto reading = readAppointment(renderer, c);
        EXPECT_NE(reading.verdict, ocr::StripVerdict::Accepted) << reading.text;
        EXPECT_TRUE(reading.number.empty()) << reading.number;
        // Nor when the floater reads a wider area for text at the edges.
        ocr::StripReading last;
        const auto followed =
            followedNumber(drawAppointment(renderer, c), Reader::Appointment, false, last);
        EXPECT_FALSE(followed.has_value()) << *followed;
    }
}

TEST_F(AppointmentStrips, AWideFontsNumberRunningOutOfTheAreaIsReadOnAWiderArea)
{
    // DejaVu Sans at 12 pixels draws the number wider than the area: its
    // first and last digits are cut at the area's edges.
    const Drawn cases[] = {
        {"19320712-9077", Raster::Mono, Theme::ClassicWindow, &kDejaVu, 12, 1},
        {"19930206-7260", Raster::Grey, Theme::DarkWindow, &kDejaVu, 12, 9},
        {"19790163-0132", Raster::LcdRgb, Theme::WhiteWindow, &kDejaVu, 12, 23},
        {"20050830-4482", Raster::GreyLinear, Theme::LightWindow, &kDejaVu, 12, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        ASSERT_FALSE(readAppointment(renderer, c).accepted());
        expectFollowed(drawAppointment(renderer, c), Reader::Appointment, c);
    }
}


TEST_F(AppointmentStrips, AMovedNumberIsReadWhereItsHyphenIs)
{
    // Otsu's threshold joins the first one's hyphen to the 5 before it.
    const Drawn cases[] = {
        {"20160715-0503", Raster::Grey, Theme::LightWindow, &kLiberation, 11, 55, -8},
        {"19930206-7260", Raster::Mono, Theme::ClassicWindow, &kTahoma, 12, 1, -12},
        {"19790163-0132", Raster::LcdBgr, Theme::WhiteWindow, &kDejaVu, 10, 23, 5},
        {"19160626-3414", Raster::Mono, Theme::DarkWindow, &kLiberation, 10, 37, 3},
        {"19781106-4463", Raster::Grey, Theme::LightWindow, &kMsSansSerif, 13, 3, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        const auto offset = ocr::HyphenOffset(
            cut(drawAppointment(renderer, c), ocr::kAppointmentAreaLeft - ocr::kAppointmentWideMargin,
                ocr::kAppointmentAreaTop, ocr::kAppointmentAreaWidth + 2 * ocr::kAppointmentWideMargin,
                ocr::kAppointmentAreaHeight),
            ocr::StripKind::Appointment);
        ASSERT_TRUE(offset.has_value());
        EXPECT_NEAR(*offset, c.moved, ocr::kHyphenPlay);
        const ocr::StripReading usual = readAppointment(renderer, c);
        EXPECT_FALSE(usual.accepted()) << usual.number;
        expectFollowed(drawAppointment(renderer, c), Reader::Appointment, c);
    }
}


TEST_F(AppointmentStrips, AFourBesideTheHyphensPlaceIsNeverReadAsTheASerial)
{
    // Moved left, the slant and bar of the 4 after the hyphen stand where
    // the hyphen usually is and pass for one touching it: read there, the 4
    // gave the "A" serial in every cleaning, which no check digit covers.
    for (int moved : {-3, -5}) {
        const Drawn c{"19660410-4429", Raster::Grey, Theme::DarkWindow, &kLiberation, 11, 15, moved};
        SCOPED_TRACE(describe(c));
        ocr::StripReading last;
        const auto followed =
            followedNumber(drawAppointment(renderer, c), Reader::Appointment, false, last);
        EXPECT_TRUE(!followed || *followed == c.shown) << *followed;
    }
    // Standing apart, the hyphen lets the serial be read.
    const Drawn serial{"19650317-A168", Raster::Grey, Theme::WhiteWindow, &kTahoma, 11, 9};
    expectFollowed(drawAppointment(renderer, serial), Reader::Appointment, serial);
}

} // namespace
