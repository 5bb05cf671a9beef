#pragma once
// Resolution and zoom of an image as DICOM stores them: Pixel Spacing in mm
// as decimal strings (at most 16 characters each) and a whole DPI of at
// least 1 for the measurements; and the recalibration by a known length.

#include <QString>

#include <optional>

namespace editor {

inline constexpr int kFallbackDpi = 150;

// round(25.4 ÷ the first value) of a Pixel Spacing text ("0.1\0.1"); none
// when it holds no positive number.
std::optional<int> DpiFromSpacing(const QString& spacing);

// Pixel Spacing "s\s" for a DPI, with s = 25.4 ÷ dpi as a valid decimal
// string; none for a DPI below 1.
std::optional<QString> SpacingForDpi(int dpi);

// The number of a DS or typed text ("1,15" and "1.15" alike); none when it
// is not a finite number.
std::optional<double> ParseNumber(const QString& text);

struct Recalibration {
    int dpi = 0;  // g, the new stored resolution
    double zoom = 0; // e ÷ g
    QString ZoomText() const; // "0.00"
};

// The new resolution when a measurement shows `measuredMm` that truly is
// `trueMm`, at zoom z and resolution d (0 for either takes 1 and 150). An
// error text instead when no resolution results.
struct RecalibrationResult {
    std::optional<Recalibration> value;
    QString error;
};
RecalibrationResult Recalibrate(double zoom, int dpi, double measuredMm, double trueMm);

} // namespace editor
