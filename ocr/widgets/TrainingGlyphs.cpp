/*
 * Builds training inputs for the glyph networks by drawing one symbol in a network's font and
 * smoothing, cleaning it as a real strip would be cleaned, and turning the glyph found into a 20
 * by 20 layer. GlyphLayers does the segmentation and scaling, which glyphLayer reuses after
 * drawing. TrainingGlyph chooses among variants: the plain drawing, a sub-pixel shift, or a font
 * one pixel larger.
 */
#include "TrainingGlyphs.h"

#include "CaptionRenderer.h"
#include "ocr/core/GlyphFrame.h"
#include "ocr/core/StoredNetworks.h"

#include <algorithm>

namespace ocr {

namespace {

constexpr int kSide = 20;

std::optional<TLayer> glyphLayer(const QString& symbol, int network, const QFont& font,
                                 double phase)
{
    const StripKind kind = NetworkStripKind(network);
    const QSize size = kind == StripKind::Appointment ? QSize(89, 12)
                                                      : QSize(150, kCaptionBarHeight);
    // The baseline a whole number gets, with the symbol well left of the
    // areas the cleaning paints white.
    const QString sample = kind == StripKind::Plain ? "191212121212" : "19121212-1212";
    // The y comes from where a whole sample number would sit for this network, so a lone symbol
    // gets the same baseline. The x of 10 plus phase keeps it left of the areas the cleaning
    // paints white.
    const QPointF origin(10 + phase, NumberOrigin(sample, network, QPoint(0, 0)).y());
    const bool caption = kind == StripKind::CaptionBar;
    const QColor background = caption ? QColor(0, 84, 147) : QColor(240, 240, 240);
    const QColor text = caption ? QColor(250, 250, 250) : QColor(0, 0, 0);
    const Image strip = RenderText(symbol, font, NetworkSmoothing(network), size, origin,
                                   background, text);
    const bool clearType = NetworkSmoothing(network) == Smoothing::SubPixel;

    const auto glyphs = GlyphLayers(CleanStrip(strip, kind, clearType));
    // A symbol that splits into several glyphs, or that leaves none, gives no layer.
    if (glyphs.size() != 1)
        return std::nullopt;
    return glyphs.front();
}

int difference(const TLayer& a, const TLayer& b)
{
    int count = 0;
    // Counts the entries that differ, leaving out the layer's first entry.
    for (std::size_t i = 1; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

} // namespace

std::vector<TLayer> GlyphLayers(const Image& clean)
{
    DCRRecognizer frame;
    frame.Binarize(clean);
    frame.FindLines();
    frame.FindWords();
    frame.FindChars();
    std::vector<TLayer> layers;
    for (const auto& line : frame.FLines)
        for (const auto& word : line.Words)
            for (const auto& glyph : word.Chars)
                if (!glyph.Noise) {
                    // Each layer has kSide*kSide+1 entries, and glyphs are added in line, word and
                    // glyph order.
                    TLayer layer(kSide * kSide + 1, 0.0f);
                    TBackProp::BitmapToLayer(
                        FitBitmapToPattern(DCRRecognizer::GlyphBitmap(glyph), kSide, kSide), layer);
                    layers.push_back(std::move(layer));
                }
    return layers;
}

std::optional<TLayer> TrainingGlyph(const QString& symbol, int network, int variant)
{
    const QFont font = NetworkFont(network);
    if (variant == 0)
        return glyphLayer(symbol, network, font, 0.0);
    // For sub-pixel smoothing, the shift of a third or two thirds of a pixel that differs most
    // from the unshifted drawing wins, and a tie keeps the third. No layer is returned when the
    // plain drawing or both shifted drawings fail.
    if (NetworkSmoothing(network) == Smoothing::SubPixel) {
        const auto plain = glyphLayer(symbol, network, font, 0.0);
        std::optional<TLayer> best;
        for (double phase : {1.0 / 3.0, 2.0 / 3.0}) {
            auto shifted = glyphLayer(symbol, network, font, phase);
            if (plain && shifted && (!best || difference(*plain, *shifted) > difference(*plain, *best)))
                best = std::move(shifted);
        }
        return best;
    }
    // Any other nonzero variant draws with the font one pixel larger, so every such variant gives
    // the same layer.
    QFont larger = font;
    larger.setPixelSize(font.pixelSize() + 1);
    return glyphLayer(symbol, network, larger, 0.0);
}

} // namespace ocr
