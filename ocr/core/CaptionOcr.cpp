#include "CaptionOcr.h"

#include "toolkit/core/PersonalNumber.h"

#include "StoredNetworks.h"

#include <algorithm>
#include <cmath>

namespace ocr {

namespace {

// The band cuts only the last glyph, the check digit: a misread there is a
// single wrong digit, which the check always catches. Numbers the check does
// not cover must not be read from a cut glyph.
bool CheckDigitGuards(const std::string& text)
{
    return text.size() == toolkit::kRecognisedNumberLength && text[8] != 'A' &&
           !toolkit::IsSpecialQ7Number(text);
}

// How far to move a strip so that its number's hyphen lies in its usual place.
int HyphenShift(const Image& strip, StripKind kind)
{
    const auto offset = HyphenOffset(strip, kind);
    if (!offset || std::abs(*offset) <= kHyphenPlay || std::abs(*offset) > kMaxHyphenOffset)
        return 0;
    return static_cast<int>(std::lround(*offset));
}

} // namespace

TFrmOCR::TFrmOCR() : TFrmOCR(StoredNetworksContainer()) {}

TFrmOCR::TFrmOCR(std::span<const std::uint8_t> container)
{
    DCR.Init();
    FileStorage1.ReadContainer(container);
}

bool TFrmOCR::LoadDCRFile(int n)
{
    if (n < 0 || n >= FileStorage1.Count())
        return false;
    const auto& data = FileStorage1.Files[static_cast<std::size_t>(n)]->Data;
    std::size_t pos = 0;
    return Network.OpenKnowledgeFromStream(data, pos);
}

std::string TFrmOCR::Recognize(const Image& picture)
{
    DCR.Recognize(picture, Network);
    const auto first = DCR.ResultText.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = DCR.ResultText.find_last_not_of(' ');
    return DCR.ResultText.substr(first, last - first + 1);
}

StripReading TFrmOCR::ReadNumber(const Image& clean, std::chrono::year_month_day today)
{
    return ReadNumberStrip(DCR, Network, clean, today);
}

StripReading TFrmOCR::ReadCapture(const Image& strip, StripKind kind, bool clearType, int n,
                                  std::chrono::year_month_day today)
{
    const auto hyphen = HyphenArea(kind, strip.width());
    // Loaded once for all cleanings: reading a strip leaves the network as it was.
    LoadDCRFile(n);
    // A hyphen off its place leaves a remnant beside the painted area that
    // joins a digit or reads as a glyph of its own (a 4 read as an "A", a
    // 1 before the serial with its last digit lost); the check digit does
    // not cover the one and misses a tenth of the other. A number is read
    // only where the hyphen is found in place, looked for once it is read;
    // for one the check digit does not cover, a hyphen standing apart from
    // the digits: in small fonts the slant and bar of a 4 beside the
    // hyphen's place pass for a hyphen touching it.
    std::optional<bool> hyphenInPlace[2];
    auto inPlace = [&](bool standingApart) {
        auto& known = hyphenInPlace[standingApart ? 1 : 0];
        if (!known) {
            const auto offset = HyphenOffset(strip, kind, standingApart);
            known = offset && std::abs(*offset) <= kHyphenPlay;
        }
        return *known;
    };
    auto read = [&](const Image& clean, const CleaningFacts& facts) {
        StripReading reading = ReadNumber(clean, today);
        if (!reading.accepted())
            return reading;
        if (!facts.separator ||
            (hyphen && (!GlyphsAroundHyphen(DCR, hyphen->left, hyphen->right) ||
                        !inPlace(!CheckDigitGuards(reading.text)))))
            reading.verdict = StripVerdict::NoHyphen;
        else if (facts.cutAtRight && !CheckDigitGuards(reading.text))
            reading.verdict = StripVerdict::GlyphCut;
        else
            return reading;
        reading.number.clear();
        return reading;
    };
    // Each cleaning goes wrong in its own way: a number one cleaning reads is
    // refused when another reads a different one. Two that agree settle it;
    // a number only one cleaning reads needs every other one tried.
    CleaningFacts facts;
    Image clean = CleanStrip(strip, kind, clearType, &facts);
    bool cutAtRight = facts.cutAtRight;
    const StripReading first = read(clean, facts);
    std::optional<StripReading> candidate;
    if (first.accepted())
        candidate = first;
    bool inkAtLeft = false, inkAtRight = false;
    auto verdict = [&](StripReading reading) {
        reading.inkAtLeft = inkAtLeft;
        reading.inkAtRight = inkAtRight;
        reading.cutAtRight = cutAtRight;
        return reading;
    };
    for (int level = 0; level < ThresholdLevels(kind); ++level) {
        clean = ThresholdClean(strip, kind, level, &facts);
        inkAtLeft = inkAtLeft || facts.inkAtLeft;
        inkAtRight = inkAtRight || facts.inkAtRight;
        cutAtRight = cutAtRight || facts.cutAtRight;
        StripReading next = read(clean, facts);
        if (!next.accepted())
            continue;
        if (!candidate) {
            candidate = next;
        } else if (next.number != candidate->number) {
            next.verdict = StripVerdict::CleaningsDisagree;
            next.number.clear();
            return verdict(next);
        } else {
            return verdict(*candidate);
        }
    }
    // The appointment view's glyphs are a few pixels high: one cleaning's
    // read alone is too easily another number.
    if (candidate && kind == StripKind::Appointment) {
        candidate->verdict = StripVerdict::OneCleaning;
        candidate->number.clear();
    }
    return verdict(candidate ? *candidate : first);
}

Image CopyRect(const platform::Capture& capture, int left, int top, int width, int height)
{
    Image result(width, height, kBlack);
    for (int y = 0; y < height; ++y) {
        const int sy = top + y;
        if (sy < 0 || sy >= capture.height)
            continue;
        for (int x = 0; x < width; ++x) {
            const int sx = left + x;
            if (sx < 0 || sx >= capture.width)
                continue;
            const auto at = static_cast<std::size_t>(sy) * static_cast<std::size_t>(capture.stride) +
                            static_cast<std::size_t>(sx) * 3;
            if (at + 2 >= capture.bgr.size())
                continue;
            result.setPixel(x, y, makeRgb(capture.bgr[at + 2], capture.bgr[at + 1], capture.bgr[at]));
        }
    }
    return result;
}

CaptionOcr::CaptionOcr(platform::Desktop& desktop, FloaterWindow& floater,
                       std::function<bool()> clearTypeMode, Today today)
    : desktop_(desktop), floater_(floater), clearTypeMode_(std::move(clearTypeMode)),
      today_(today ? std::move(today) : Today(toolkit::LocalToday))
{
}

TFrmOCR& CaptionOcr::Host()
{
    if (!host_)
        host_ = std::make_unique<TFrmOCR>();
    return *host_;
}

bool CaptionOcr::offer(platform::WindowId window, Sighting& previous, OcrFindings& findings)
{
    if (!last_.accepted())
        return false;
    const bool seenBefore = previous.window == window && previous.number == last_.number;
    previous = {window, last_.number};
    if (!seenBefore) {
        last_.verdict = StripVerdict::Unconfirmed;
        return true;
    }
    findings.candidates.push_back(last_.number);
    findings.OCRFoundPersonnr = true;
    return true;
}

void CaptionOcr::moveFloaterOutOf(const platform::Rect& strip)
{
    const auto floater = floater_.floaterBounds();
    if (!floater)
        return;
    const bool overlaps = floater->left < strip.right && strip.left < floater->right &&
                          floater->top < strip.bottom && strip.top < floater->bottom;
    if (overlaps)
        floater_.moveFloaterTop(strip.height() + std::max(strip.top, floater->top) + 2);
}

void CaptionOcr::ReadCaptionBar(platform::WindowId window, OcrFindings findings)
{
    const auto rect = desktop_.windowRect(window);
    for (int b : kCaptionOffsets) {
        if (!rect)
            break;
        // The strip ends b + 4 pixels left of the window's right edge. The
        // floater keeps out of the wide strip, moved as far left as it may be,
        // too: it shows personal numbers.
        moveFloaterOutOf({rect->right - b - kColumnsPastCaptionStrip - kCaptionWideStripWidth -
                              kMaxHyphenOffset,
                          rect->top, rect->right, rect->bottom});
        const auto capture = desktop_.captureWindow(window);
        if (!capture)
            break;
        findings.fontsmoothingon = clearTypeMode_ && clearTypeMode_();
        floater_.processMessages();
        // shift moves the strip right (left when negative); one run on to the
        // bar's edge is that many columns wider on the right.
        auto strip = [&](int width, int shift, StripKind kind) {
            const int past = kind == StripKind::CaptionBarToEdge ? kColumnsPastCaptionStrip : 0;
            return CopyRect(*capture, rect->width() - b - kColumnsPastCaptionStrip - width + shift,
                            0, width + past, rect->height());
        };
        auto read = [&](int shift, StripKind kind) {
            const int widths[] = {kCaptionStripWidth, kCaptionWideStripWidth};
            for (int width : widths) {
                last_ = Host().ReadCapture(strip(width, shift, kind), kind,
                                           findings.fontsmoothingon,
                                           findings.fontsmoothingon ? kCaptionClearType : kCaption,
                                           today_());
                if (last_.accepted() || !last_.inkAtLeft)
                    break;
            }
        };
        // Pixels past the bar's edge are not there, and a glyph the edge cuts
        // would not look cut: a strip may pass the edge only with its
        // painted-out columns, and one run on to the edge not at all.
        int shift =
            HyphenShift(strip(kCaptionWideStripWidth, 0, StripKind::CaptionBar), StripKind::CaptionBar);
        if (shift > b + kColumnsPastCaptionStrip + kRightBand)
            shift = 0;
        read(shift, StripKind::CaptionBar);
        // A large font runs the last digit into the painted-out columns.
        if (!last_.accepted() && last_.cutAtRight && shift <= b)
            read(shift, StripKind::CaptionBarToEdge);
        if (offer(window, captionSighting_, findings))
            return;
    }
    captionSighting_ = {};
}

void CaptionOcr::ReadAppointmentCaption(platform::WindowId window, OcrFindings findings)
{
    const auto capture = desktop_.captureWindow(window);
    if (!capture) {
        appointmentSighting_ = {};
        return;
    }
    floater_.processMessages();
    // shift moves the area right (left when negative).
    auto area = [&](int margin, int shift) {
        return CopyRect(*capture, kAppointmentAreaLeft - margin + shift, kAppointmentAreaTop,
                        kAppointmentAreaWidth + 2 * margin, kAppointmentAreaHeight);
    };
    auto read = [&](int shift) {
        for (int margin : {0, kAppointmentWideMargin}) {
            last_ = Host().ReadCapture(area(margin, shift), StripKind::Appointment, false,
                                       kAppointment, today_());
            if (last_.accepted() || !(last_.inkAtLeft || last_.inkAtRight))
                break;
        }
    };
    // Nor may the area be moved past the window's edge.
    int shift = HyphenShift(area(kAppointmentWideMargin, 0), StripKind::Appointment);
    if (kAppointmentAreaLeft + kAppointmentAreaWidth + kAppointmentWideMargin + shift > capture->width)
        shift = 0;
    read(shift);
    if (!offer(window, appointmentSighting_, findings))
        appointmentSighting_ = {};
}

} // namespace ocr
