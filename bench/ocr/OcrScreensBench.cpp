// Caption and appointment-view reading on screens drawn by other renderers
// than the clinic windows' own (FreeType directly: mono, grey, LCD, in
// several fonts, sizes and themes), and on strips that hold no personal
// number. Every strip uses settings the training tool never draws: odd
// sub-pixel phases, the themes' exact colours, and for some strips a font and
// size pair it leaves out. The same strips go through today's read
// (exact-colour cleaning, plain number rules, one pass), the floater's read
// (with the screen-number guards, confirmed on a second pass) and Tesseract
// in one run.
//
//   ocr_screens [--seed N] [--per-style N] [--negatives N] [--no-tesseract] [--strips DIR]
//               [--list-refused] [--only caption|appointment]
//
// --strips keeps the offset-0 caption strips as DIR/stripN.png with
// DIR/truth.txt (file, number shown or empty) for ocr-workbench --batch.
//
// Prints, for the caption bars and then for the appointment view, the
// breakdown by renderer, size, theme and font, the negatives, and processor
// time per read.

#include "OcrSamples.h"

#include "ocr/core/CaptionOcr.h"
#include "ocr/core/StoredNetworks.h"
#include "ocr/screens/FreeTypeCaption.h"
#include "ocr/widgets/QtImage.h"
#include "toolkit/core/PersonalNumber.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <span>
#include <sstream>

#include <sys/resource.h>

namespace {

using ocrbench::childSeconds;
using ocrbench::StillFloater;
using ocrbench::threadSeconds;

constexpr int kBarWidth = 420;
// Where the widest strip the reader tries begins.
constexpr int kWideLeft = kBarWidth - 4 - ocr::kCaptionWideStripWidth;
// The appointment window, as the clinic's view is laid out.
constexpr int kViewWidth = 160, kViewHeight = 50;
const QRect kAppointmentArea(ocr::kAppointmentAreaLeft, ocr::kAppointmentAreaTop,
                             ocr::kAppointmentAreaWidth, ocr::kAppointmentAreaHeight);
// The widest area the reader tries.
const QRect kAppointmentWideArea =
    kAppointmentArea.adjusted(-ocr::kAppointmentWideMargin, 0, ocr::kAppointmentWideMargin, 0);
// Tesseract gets the appointment area three times larger: at 8 pixels of
// digit height it reads almost nothing.
constexpr int kTesseractScale = 3;
// How far numbers are moved from their usual place, as a font with other
// digit widths or another layout moves them; each style draws one number
// per --per-style at each in turn.
constexpr int kMoves[] = {-12, -8, -5, -3, 3, 5};

struct Strip {
    std::string truth; // YYYYMMDD-NNNN; empty for a strip without a number
    std::string shown; // what the bar shows
    std::string kind;  // for negatives
    bool fits = true;  // its ink lies inside the wide offset-0 strip and left of its
                       // right band (but a fringe), moved with the number
    int moved = 0;     // columns right of the usual place (left when negative)
    ocr::CaptionStyle style;
    ocr::Image bar;
};

ocr::CaptionStyle styleOf(const ocr::FontFile& font, int size, ocr::Raster raster, ocr::Theme theme,
                          int phase64)
{
    ocr::CaptionStyle style;
    style.font = &font;
    style.pixelSize = size;
    style.raster = raster;
    style.theme = theme;
    style.phase64 = phase64;
    return style;
}

struct Outcome {
    std::optional<std::string> today, ours;
    std::string tesseract;
    int margin = 0; // the guarded read's smallest glyph margin
    std::string refusal; // why the reader refused the number's strip
};

// Today's read: exact-colour cleaning, plain number rules, the first offset
// that gives a number wins, no second pass.
std::optional<std::string> readToday(ocr::TFrmOCR& host, const platform::Capture& capture,
                                     bool clearType, int height)
{
    for (int b : ocr::kCaptionOffsets) {
        const ocr::Image strip =
            ocr::CopyRect(capture, kBarWidth - b - 154, 0, ocr::kCaptionStripWidth, height);
        host.LoadDCRFile(clearType ? ocr::kCaptionClearType : ocr::kCaption);
        const auto number = toolkit::NumberFromRecognisedText(
            host.Recognize(ocr::CleanStrip(strip, ocr::StripKind::CaptionBar, clearType)));
        if (number)
            return number;
    }
    return std::nullopt;
}

struct Row {
    int strips = 0;
    int exact[3] = {0, 0, 0}, wrong[3] = {0, 0, 0};
};

void tally(Row& row, const Strip& s, const Outcome& o)
{
    ++row.strips;
    const std::optional<std::string> reads[3] = {
        o.today, o.ours,
        o.tesseract.empty() ? std::nullopt : std::optional<std::string>(o.tesseract)};
    for (int k = 0; k < 3; ++k) {
        if (!reads[k])
            continue;
        if (*reads[k] == s.truth)
            ++row.exact[k];
        else
            ++row.wrong[k];
    }
}

void printTable(const char* title, const std::map<std::string, Row>& rows, bool withTesseract)
{
    std::printf("\n%-24s %6s | %8s %6s | %8s %6s", title, "strips", "today%", "wrong",
                "guarded%", "wrong");
    if (withTesseract)
        std::printf(" | %8s %6s", "tess%", "wrong");
    std::printf("\n");
    for (const auto& [name, r] : rows) {
        auto pct = [&](int n) { return 100.0 * n / std::max(1, r.strips); };
        std::printf("%-24s %6d | %8.1f %6d | %8.1f %6d", name.c_str(), r.strips, pct(r.exact[0]),
                    r.wrong[0], pct(r.exact[1]), r.wrong[1]);
        if (withTesseract)
            std::printf(" | %8.1f %6d", pct(r.exact[2]), r.wrong[2]);
        std::printf("\n");
    }
}

// Tesseract reads every strip in one process (a list file) so start-up is paid once.
// A moved number's area moves with it, as the reader's does.
void saveStrips(const std::vector<Strip>& strips, const QRect& area, int scale, const QDir& dir)
{
    std::ofstream list(dir.filePath("strips.txt").toStdString());
    std::ofstream truth(dir.filePath("truth.txt").toStdString());
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const QString png = dir.filePath(QString("strip%1.png").arg(i));
        ocr::ToQImage(strips[i].bar)
            .copy(area.translated(strips[i].moved, 0))
            .scaled(area.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(png);
        list << png.toStdString() << "\n";
        truth << png.toStdString() << "\t" << strips[i].truth << "\n";
    }
}

std::vector<std::string> runTesseract(const std::vector<Strip>& strips, const QRect& area,
                                      int scale)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("strips.txt");
    saveStrips(strips, area, scale, QDir(dir.path()));
    const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + list.toStdString() +
                                "' stdout --psm 7 -c tessedit_char_whitelist=0123456789-A 2>/dev/null";
    std::string all;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
            all.append(buf, n);
        pclose(pipe);
    }
    std::vector<std::string> texts;
    std::string current;
    for (char c : all) {
        if (c == '\f') {
            texts.push_back(current);
            current.clear();
        } else if (c != ' ' && c != '\n' && c != '\r') {
            current += c;
        }
    }
    texts.resize(strips.size());
    return texts;
}

// A Tesseract text as a number the floater would follow under the screen rules.
bool tesseractAccepts(const std::string& text, std::chrono::year_month_day today)
{
    std::string digits = text;
    if (digits.size() == 13 && digits[8] == '-')
        digits.erase(8, 1);
    return toolkit::CheckScreenNumber(digits, today) == toolkit::ScreenNumberVerdict::Accepted;
}

// Strips without a personal number, drawn in the given fonts, sizes and
// themes; kinds cycles through the kinds of text (the appointment view also
// shows times).
struct NegativeSet {
    std::vector<ocr::FontFile> fonts;
    std::vector<int> sizes;
    std::vector<ocr::Theme> themes;
    int kinds = 11;
};

// The text of the i-th strip without a number, its kind in kind; empty for noise.
std::string negativeText(int i, int kinds, const std::string& n, std::string& kind)
{
    static const char* names[] = {"Anna Svensson", "Erik Johansson", "Karin Lindqvist",
                                  "Lars Berg",     "Maria Nilsson",  "Per Andersson"};
    const std::string digits = n.substr(0, 8) + n.substr(9);
    switch (i % kinds) {
    case 0: kind = "name"; return names[i / kinds % std::size(names)];
    case 1: kind = "date"; return n.substr(0, 8);
    case 2: kind = "date and time"; return n.substr(0, 8) + " 1330";
    case 3: kind = "date and time"; return n.substr(0, 4) + "-" + n.substr(4, 2) + "-" + n.substr(6, 2) + " 13:30";
    case 4: kind = "10 digits"; return n.substr(2);
    case 5: kind = "10 digits"; return digits.substr(2);
    case 6: kind = "11 digits"; return digits.substr(0, 11);
    case 7: kind = "impossible date"; return n.substr(0, 4) + "1345-" + n.substr(9);
    case 8: kind = "impossible date"; return n.substr(0, 4) + "0230-" + n.substr(9);
    case 9: {
        kind = "wrong check digit";
        std::string shown = n;
        shown[12] = static_cast<char>('0' + (shown[12] - '0' + 1 + i % 9) % 10);
        return shown;
    }
    case 11: {
        // An appointment's time span, the digits taken from the number.
        kind = "time";
        return std::to_string(8 + (n[10] - '0')) + ":" + n.substr(5, 1) + "0-" +
               std::to_string(9 + (n[10] - '0')) + ":" + n.substr(11, 1) + "5";
    }
    default: kind = "noise"; return {};
    }
}

// How one kind of reader did on its strips, and what it cost.
struct Run {
    std::vector<Strip> strips;
    std::size_t positives = 0;
    std::vector<Outcome> outcomes;
    double todayCpu = 0, oursCpu = 0, oursSecondCpu = 0, tessCpu = 0;
};

// Whether a strip's number lies inside area (in the picture's coordinates),
// against the same style drawn without text.
bool inkInside(const ocr::Image& drawn, const ocr::Image& empty, const QRect& area)
{
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (!area.contains(x, y) && drawn.pixel(x, y) != empty.pixel(x, y))
                return false;
    return true;
}

void report(const char* what, const Run& run, bool (*heldOut)(const ocr::FontFile&, int),
            bool withTesseract, bool listRefused, std::chrono::year_month_day today)
{
    const auto& strips = run.strips;
    const auto& outcomes = run.outcomes;
    const std::size_t positives = run.positives;
    std::map<std::string, Row> byRaster, bySize, byTheme, byFont, byPair, byMove, outside, total;
    for (std::size_t i = 0; i < positives; ++i) {
        const Strip& s = strips[i];
        const Outcome& o = outcomes[i];
        const std::string move = s.moved ? "moved " + std::to_string(s.moved) + " px, " : "";
        if (!s.fits) {
            tally(outside[move + s.style.font->name + " " + std::to_string(s.style.pixelSize) + " px"],
                  s, o);
        } else if (s.moved) {
            char key[16];
            std::snprintf(key, sizeof key, "%+3d px", s.moved);
            tally(byMove[key], s, o);
            tally(total["moved, inside the strip"], s, o);
        }
        if (s.moved)
            continue;
        tally(total["all"], s, o);
        if (!s.fits)
            continue;
        tally(total["number inside the strip"], s, o);
        tally(byRaster[ocr::RasterName(s.style.raster)], s, o);
        tally(bySize[std::to_string(s.style.pixelSize) + " px"], s, o);
        tally(byTheme[ocr::ThemeName(s.style.theme)], s, o);
        tally(byFont[s.style.font->name], s, o);
        tally(byPair[heldOut(*s.style.font, s.style.pixelSize) ? "never trained"
                                                               : "trained (other phase)"],
              s, o);
    }
    std::printf("FreeType-drawn %s: %zu with a number, %zu without\n", what, positives,
                strips.size() - positives);
    std::printf("today = exact-colour cleaning + plain rules; guarded = the floater's read now;"
                " tess = Tesseract --psm 7 (its text compared as shown, with the hyphen)\n");
    std::printf("Tables by renderer, size, theme, font: strips whose number lies inside the strip"
                " in its usual place; moved numbers apart.\n");
    printTable("renderer", byRaster, withTesseract);
    printTable("size", bySize, withTesseract);
    printTable("theme", byTheme, withTesseract);
    printTable("font", byFont, withTesseract);
    printTable("font and size", byPair, withTesseract);
    printTable("number moved", byMove, withTesseract);
    printTable("number partly outside", outside, withTesseract);
    printTable("total", total, withTesseract);
    std::vector<int> rightMargins;
    for (std::size_t i = 0; i < positives; ++i)
        if (outcomes[i].ours && *outcomes[i].ours == strips[i].truth)
            rightMargins.push_back(outcomes[i].margin);
    std::sort(rightMargins.begin(), rightMargins.end());
    if (!rightMargins.empty())
        std::printf("glyph margins of right reads: smallest %d, median %d (accepted from %d)\n",
                    rightMargins.front(), rightMargins[rightMargins.size() / 2], ocr::kMinGlyphMargin);
    std::map<std::string, int> reasons;
    for (std::size_t i = 0; i < positives; ++i)
        if (!outcomes[i].ours)
            ++reasons[outcomes[i].refusal.substr(0, outcomes[i].refusal.find(" ("))];
    std::printf("strips with a number the guarded read refused, by reason:\n");
    for (const auto& [reason, count] : reasons)
        std::printf("  %-40s %d\n", reason.c_str(), count);
    for (std::size_t i = 0; listRefused && i < positives; ++i)
        if (!outcomes[i].ours && strips[i].fits)
            std::printf("REFUSED: %s (%s, %d px, %s, %s, phase %d, moved %d px): %s\n",
                        strips[i].shown.c_str(), ocr::RasterName(strips[i].style.raster),
                        strips[i].style.pixelSize, ocr::ThemeName(strips[i].style.theme),
                        strips[i].style.font->name.c_str(), strips[i].style.phase64,
                        strips[i].moved, outcomes[i].refusal.c_str());
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (outcomes[i].ours && *outcomes[i].ours != strips[i].truth)
            std::printf("WRONG ACCEPT: shown \"%s\" read %s (%s, %d px, %s, %s, phase %d, margin %d)\n",
                        strips[i].shown.c_str(), outcomes[i].ours->c_str(),
                        ocr::RasterName(strips[i].style.raster), strips[i].style.pixelSize,
                        ocr::ThemeName(strips[i].style.theme), strips[i].style.font->name.c_str(),
                        strips[i].style.phase64, outcomes[i].margin);

    std::map<std::string, std::array<int, 4>> negativeRows; // strips, today, ours, tesseract
    for (std::size_t i = positives; i < strips.size(); ++i) {
        auto& r = negativeRows[strips[i].kind];
        ++r[0];
        r[1] += outcomes[i].today.has_value();
        r[2] += outcomes[i].ours.has_value();
        r[3] += withTesseract && tesseractAccepts(outcomes[i].tesseract, today);
    }
    std::printf("\n%-24s %6s | %8s | %8s | %8s\n", "without a number", "strips", "today", "guarded",
                "tess");
    std::array<int, 4> sum{};
    for (const auto& [kind, r] : negativeRows) {
        std::printf("%-24s %6d | %8d | %8d | %8d\n", kind.c_str(), r[0], r[1], r[2], r[3]);
        for (int k = 0; k < 4; ++k)
            sum[static_cast<std::size_t>(k)] += r[static_cast<std::size_t>(k)];
    }
    std::printf("%-24s %6d | %8d | %8d | %8d   (accepted)\n", "all", sum[0], sum[1], sum[2], sum[3]);

    const double n = static_cast<double>(strips.size());
    std::printf("\nprocessor time per read (all %zu strips, this thread):\n", strips.size());
    std::printf("  today                 %.3f ms\n", 1000 * run.todayCpu / n);
    std::printf("  guarded, first pass   %.3f ms  (ratio to today %.2f)\n", 1000 * run.oursCpu / n,
                run.oursCpu / run.todayCpu);
    std::printf("  guarded, second pass  %.3f ms\n", 1000 * run.oursSecondCpu / n);
    if (withTesseract)
        std::printf("  tesseract (one process, all strips)  %.3f ms\n", 1000 * run.tessCpu / n);
}

// The numbers of every font, size, rasterisation and theme, perStyle each,
// drawn by draw(strip, moved): first in their usual place from rng, then
// moved by kMoves in turn from their own sequence movedRng, so that the
// first set (and what rng gives after it) stays that of the seed. Phases
// are odd: the training draws even ones only.
template <class Sizes, class Draw>
std::vector<Strip> numberStrips(const std::vector<ocr::FontFile>& fonts, Sizes sizesOf,
                                std::span<const ocr::Theme> themes, int perStyle,
                                std::mt19937& rng, std::mt19937 movedRng, Draw draw)
{
    std::vector<Strip> strips;
    std::size_t nextMove = 0;
    for (const bool moved : {false, true}) {
        std::mt19937& from = moved ? movedRng : rng;
        for (const auto& font : fonts)
            for (int size : sizesOf(font))
                for (auto raster : ocr::kAllRasters)
                    for (auto theme : themes)
                        for (int k = 0; k < perStyle; ++k) {
                            Strip s;
                            s.truth = s.shown = ocrbench::RandomPersonalNumber(from);
                            s.style = styleOf(font, size, raster, theme,
                                              2 * std::uniform_int_distribution<int>(0, 31)(from) + 1);
                            if (draw(s, moved ? kMoves[nextMove++ % std::size(kMoves)] : 0))
                                strips.push_back(std::move(s));
                        }
    }
    return strips;
}

// Appointment windows with a number in every font, size, rasterisation and
// window theme, then the negatives, each drawn with an odd phase.
std::vector<Strip> appointmentStrips(ocr::FreeTypeCaption& renderer,
                                     const std::vector<ocr::FontFile>& fonts, std::mt19937& rng,
                                     unsigned movedSeed, int perStyle, int negatives,
                                     std::size_t& positives)
{
    auto phase = [&] { return 2 * std::uniform_int_distribution<int>(0, 31)(rng) + 1; };
    // A style's number, moved by some columns; false when it cannot be drawn.
    auto draw = [&](Strip& s, int moved) {
        s.style.shiftX = moved;
        s.moved = moved;
        ocr::Image empty;
        if (!renderer.RenderAppointment(s.shown, s.style, kViewWidth, kViewHeight, s.bar) ||
            !renderer.RenderAppointment("", s.style, kViewWidth, kViewHeight, empty))
            return false;
        s.fits = inkInside(s.bar, empty, kAppointmentWideArea.translated(moved, 0));
        return true;
    };
    std::vector<Strip> strips = numberStrips(fonts, ocr::AppointmentSizes, ocr::kAppointmentThemes,
                                             perStyle, rng, std::mt19937(movedSeed), draw);
    positives = strips.size();
    for (int i = 0; i < negatives; ++i) {
        Strip s;
        const std::string n = ocrbench::RandomPersonalNumber(rng);
        s.shown = negativeText(i, 12, n, s.kind);
        // Font, size, rasterisation and theme each cycle at their own pace,
        // so that every kind meets each of them.
        const auto& font = fonts[static_cast<std::size_t>(i / 12) % fonts.size()];
        const auto sizes = ocr::AppointmentSizes(font);
        s.style = styleOf(font, sizes[static_cast<std::size_t>(i / 5) % sizes.size()],
                          ocr::kAllRasters[static_cast<std::size_t>(i / 3) %
                                           std::size(ocr::kAllRasters)],
                          ocr::kAppointmentThemes[static_cast<std::size_t>(i / 7) % 4], phase());
        if (!renderer.RenderAppointment(s.shown, s.style, kViewWidth, kViewHeight, s.bar))
            continue;
        if (s.kind == "noise") {
            std::uniform_int_distribution<int> x(kAppointmentArea.left(), kAppointmentArea.right()),
                y(kAppointmentArea.top(), kAppointmentArea.bottom()), grey(0, 255);
            const int specks = std::uniform_int_distribution<int>(10, 150)(rng);
            for (int k = 0; k < specks; ++k) {
                const int g = grey(rng);
                const int px = x(rng), py = y(rng);
                s.bar.fillRect(px, py, px + 1 + k % 2, py + 1 + k % 2, ocr::makeRgb(g, g, g));
            }
        }
        strips.push_back(std::move(s));
    }
    return strips;
}

// The appointment view read today's way and by the floater (two passes),
// whose last reading tells why it refused a number.
Run readAppointments(std::vector<Strip> strips, std::size_t positives,
                     std::chrono::year_month_day today, bool withTesseract)
{
    Run run;
    run.positives = positives;
    run.outcomes.resize(strips.size());
    platform::MemoryDesktop desktop;
    StillFloater floater;
    ocr::CaptionOcr reader(desktop, floater, [] { return false; }, [today] { return today; });
    ocr::TFrmOCR todayHost;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const auto capture = ocrbench::ToCapture(strips[i].bar);
        Outcome& o = run.outcomes[i];
        const ocr::Image area = ocr::CopyRect(capture, ocr::kAppointmentAreaLeft,
                                              ocr::kAppointmentAreaTop, ocr::kAppointmentAreaWidth,
                                              ocr::kAppointmentAreaHeight);
        double t = threadSeconds();
        todayHost.LoadDCRFile(ocr::kAppointment);
        o.today = toolkit::NumberFromRecognisedText(
            todayHost.Recognize(ocr::CleanStrip(area, ocr::StripKind::Appointment, false)));
        run.todayCpu += threadSeconds() - t;

        const auto w = desktop.add(0, "AfxWnd100", "Appointment");
        desktop.window(w).rect = {100, 200, 100 + kViewWidth, 200 + kViewHeight};
        desktop.window(w).pixels = capture;
        std::vector<std::string> candidates;
        bool found = false, smoothing = false;
        t = threadSeconds();
        reader.ReadAppointmentCaption(w, {candidates, found, smoothing}); // first sighting
        run.oursCpu += threadSeconds() - t;
        candidates.clear();
        t = threadSeconds();
        reader.ReadAppointmentCaption(w, {candidates, found, smoothing}); // the next pass
        run.oursSecondCpu += threadSeconds() - t;
        if (!candidates.empty())
            o.ours = candidates.front();
        o.margin = reader.LastReading().margin;
        if (!o.ours && i < positives) {
            const ocr::StripReading& reading = reader.LastReading();
            o.refusal = ocr::VerdictText(reading.verdict);
            if (!reading.text.empty())
                o.refusal += " (" + reading.text + ")";
        }
        desktop.remove(w);
    }
    if (withTesseract) {
        const double t = childSeconds();
        const auto texts = runTesseract(strips, kAppointmentWideArea, kTesseractScale);
        run.tessCpu = childSeconds() - t;
        for (std::size_t i = 0; i < strips.size(); ++i)
            run.outcomes[i].tesseract = texts[i];
    }
    run.strips = std::move(strips);
    return run;
}

// Caption bars with a number in every font, size, rasterisation and theme,
// then the negatives, read by today's reader, the floater's and Tesseract.
void captions(ocr::FreeTypeCaption& renderer, unsigned seed, int perStyle, int negatives,
              bool withTesseract, bool listRefused, const QString& stripsDir,
              std::chrono::year_month_day today)
{
    const auto fonts = ocr::CaptionFonts();
    const auto& rasters = ocr::kAllRasters;
    const auto& themes = ocr::kCaptionThemes;
    const int height = ocr::kCaptionBarHeight;
    std::mt19937 rng(seed);
    // Training draws even phases only.
    auto phase = [&] { return 2 * std::uniform_int_distribution<int>(0, 31)(rng) + 1; };

    // A style's number, moved by some columns; false when it cannot be drawn.
    auto draw = [&](Strip& s, int moved) {
        s.style.shiftX = moved;
        s.moved = moved;
        if (!renderer.Render(s.shown, s.style, kBarWidth, height, s.bar))
            return false;
        // Wide fonts push the first digit out of even the wide strip, or the
        // last one to the bar's edge, past the strip run on to it (a smoothing
        // fringe of a column or two is no loss). A moved number is read on
        // strips moved as far; one moved right has no strip run on to the
        // edge, only the usual strip with its painted-out right columns.
        ocr::Image empty;
        renderer.Render("", s.style, kBarWidth, height, empty);
        const int cutFrom =
            moved > 0 ? kBarWidth - 4 - ocr::kRightBand + ocr::kMaxCutColumns + moved
                      : kBarWidth + moved - 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kBarWidth; ++x)
                if (x < kWideLeft - 2 + moved || x >= cutFrom)
                    s.fits = s.fits && s.bar.pixel(x, y) == empty.pixel(x, y);
        return true;
    };
    std::vector<Strip> strips = numberStrips(
        fonts, [](const ocr::FontFile&) { return std::vector<int>{17, 18, 19, 20, 21}; }, themes,
        perStyle, rng, std::mt19937(seed + 2), draw);
    const std::size_t positives = strips.size();

    // Strips without a personal number.
    for (int i = 0; i < negatives; ++i) {
        Strip s;
        const std::string n = ocrbench::RandomPersonalNumber(rng);
        s.shown = negativeText(i, 11, n, s.kind);
        s.style = styleOf(fonts[static_cast<std::size_t>(i) % fonts.size()], 17 + i % 5,
                          rasters[static_cast<std::size_t>(i / 3) % std::size(rasters)],
                          themes[static_cast<std::size_t>(i / 7) % std::size(themes)], phase());
        if (s.kind == "noise") {
            renderer.Render("", s.style, kBarWidth, height, s.bar);
            std::uniform_int_distribution<int> x(kBarWidth - 154, kBarWidth - 1), y(0, height - 1),
                grey(0, 255);
            const int specks = std::uniform_int_distribution<int>(20, 400)(rng);
            for (int k = 0; k < specks; ++k) {
                const int g = grey(rng);
                const int px = x(rng), py = y(rng);
                s.bar.fillRect(px, py, px + 1 + k % 3, py + 1 + k % 2, ocr::makeRgb(g, g, g));
            }
            strips.push_back(std::move(s));
        } else if (renderer.Render(s.shown, s.style, kBarWidth, height, s.bar)) {
            strips.push_back(std::move(s));
        }
    }

    if (!stripsDir.isEmpty()) {
        QDir().mkpath(stripsDir);
        saveStrips(strips, QRect(kWideLeft, 0, ocr::kCaptionWideStripWidth, height), 1,
                   QDir(stripsDir));
    }
    platform::MemoryDesktop desktop;
    StillFloater floater;
    bool clearType = false;
    ocr::CaptionOcr reader(desktop, floater, [&] { return clearType; });
    ocr::TFrmOCR todayHost;
    Run run;
    run.positives = positives;
    std::vector<Outcome>& outcomes = run.outcomes;
    outcomes.resize(strips.size());
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const Strip& s = strips[i];
        clearType = ocr::IsSubPixel(s.style.raster);
        const auto capture = ocrbench::ToCapture(s.bar);
        double t = threadSeconds();
        outcomes[i].today = readToday(todayHost, capture, clearType, height);
        run.todayCpu += threadSeconds() - t;

        const auto w = desktop.add(0, "MIAQ7CAPTIONBAR", "");
        desktop.window(w).rect = {100, 200, 100 + kBarWidth, 200 + height};
        desktop.window(w).pixels = capture;
        std::vector<std::string> candidates;
        bool found = false, smoothing = false;
        t = threadSeconds();
        reader.ReadCaptionBar(w, {candidates, found, smoothing}); // first sighting
        run.oursCpu += threadSeconds() - t;
        candidates.clear();
        t = threadSeconds();
        reader.ReadCaptionBar(w, {candidates, found, smoothing}); // the next pass
        run.oursSecondCpu += threadSeconds() - t;
        if (!candidates.empty())
            outcomes[i].ours = candidates.front();
        outcomes[i].margin = reader.LastReading().margin;
        if (!outcomes[i].ours && i < positives) {
            // Why the strip the number stands in was refused: the offset-0
            // strip, or the wide one when the reader would go on to it.
            const int net = clearType ? ocr::kCaptionClearType : ocr::kCaption;
            auto readAt = [&](int width) {
                const ocr::Image strip =
                    ocr::CopyRect(capture, kBarWidth - 4 - width, 0, width, height);
                return todayHost.ReadCapture(strip, ocr::StripKind::CaptionBar, clearType, net,
                                             today);
            };
            ocr::StripReading reading = readAt(ocr::kCaptionStripWidth);
            if (reading.inkAtLeft)
                reading = readAt(ocr::kCaptionWideStripWidth);
            outcomes[i].refusal = ocr::VerdictText(reading.verdict);
            if (!reading.text.empty())
                outcomes[i].refusal += " (" + reading.text + ")";
        }
        desktop.remove(w);
    }
    if (withTesseract) {
        const double t = childSeconds();
        const auto texts = runTesseract(
            strips, QRect(kWideLeft, 0, ocr::kCaptionWideStripWidth, height), 1);
        run.tessCpu = childSeconds() - t;
        for (std::size_t i = 0; i < strips.size(); ++i)
            outcomes[i].tesseract = texts[i];
    }

    run.strips = std::move(strips);
    std::printf("Caption bars, seed %u\n", seed);
    report("caption bars", run, ocr::HeldOutFromTraining, withTesseract, listRefused, today);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    unsigned seed = 7311;
    int perStyle = 2, negatives = 400;
    bool withTesseract = true, listRefused = false;
    std::string only;
    QString stripsDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed" && i + 1 < argc)
            seed = static_cast<unsigned>(std::stoul(argv[++i]));
        else if (a == "--per-style" && i + 1 < argc)
            perStyle = std::stoi(argv[++i]);
        else if (a == "--negatives" && i + 1 < argc)
            negatives = std::stoi(argv[++i]);
        else if (a == "--list-refused")
            listRefused = true;
        else if (a == "--no-tesseract")
            withTesseract = false;
        else if (a == "--strips" && i + 1 < argc)
            stripsDir = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
    }
    const auto today = toolkit::LocalToday();
    ocr::FreeTypeCaption renderer;
    if (only != "appointment")
        captions(renderer, seed, perStyle, negatives, withTesseract, listRefused, stripsDir, today);
    if (only != "caption") {
        if (only.empty())
            std::printf("\n\n");
        const auto fonts = ocr::AppointmentFonts();
        // Its own sequence, so that the caption strips stay those of the seed.
        std::mt19937 rng(seed + 1);
        std::size_t positives = 0;
        auto strips =
            appointmentStrips(renderer, fonts, rng, seed + 3, perStyle, negatives, positives);
        const Run run = readAppointments(std::move(strips), positives, today, withTesseract);
        std::printf("Appointment view, seed %u\n", seed);
        report("appointment areas", run, ocr::HeldOutFromAppointmentTraining, withTesseract,
               listRefused, today);
    }
    return 0;
}
