#pragma once
// The caption recognition as the floater uses it, without a floater window in
// the way and without ClearType: for tracking tests against a real screen.

#include "TrackingDoubles.h"

#include "ocr/core/CaptionOcr.h"

namespace app::testing {

class Recognition : public CaptionReader, public ocr::FloaterWindow {
public:
    explicit Recognition(platform::Desktop& desktop) : ocr_(desktop, *this, [] { return false; }) {}
    void ReadCaptionBar(platform::Desktop&, platform::WindowId w, TrackingState& s) override
    {
        ocr_.ReadCaptionBar(w, {s.candidates, s.OCRFoundPersonnr, s.fontsmoothingon});
    }
    void ReadAppointmentCaption(platform::Desktop&, platform::WindowId w, TrackingState& s) override
    {
        ocr_.ReadAppointmentCaption(w, {s.candidates, s.OCRFoundPersonnr, s.fontsmoothingon});
    }
    std::optional<platform::Rect> floaterBounds() override { return std::nullopt; }
    void moveFloaterTop(int) override {}
    void processMessages() override {}

private:
    ocr::CaptionOcr ocr_;
};

} // namespace app::testing
