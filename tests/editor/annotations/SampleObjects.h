/*
 * SampleObjects returns nine objects in a fixed order: text, memo, free hand, line, arrow, arrow
 * memo, measure, image and Image32. Each is first given the shared base fields by SetBase and then
 * its own class fields. The caller's text and colour are threaded into captions, texts and font
 * colours, so one call per text and colour pair covers every class. The storage tests pick objects
 * by position (3 is the line, 6 the measurement), so this order is relied on. The two stamp
 * objects share the small bitmap from SampleBitmap.
 */
#pragma once
// One object of every stored class with every field away from its default,
// for round trips, golden records and fuzz seeds.

#include "editor/annotations/Objects.h"

#include <QImage>

#include <memory>
#include <vector>

namespace editor::annotations::testing {

// Red varies with x and green with y, with blue fixed at 200, so every pixel differs from its
// neighbours and a decoded bitmap can be checked pixel by pixel. The largest values are 4 × 50 =
// 200 and 2 × 80 = 160, so all stay within 0 to 255.
inline QImage SampleBitmap()
{
    QImage image(5, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgb(x * 50, y * 80, 200));
    return image;
}

// The bounds mix a small negative value with 300, 1500 and 70000. ValueEncodings shows that 300
// already needs a wider integer form than 100, and 70000 is beyond 16 bits, so saving these bounds
// passes through more than one width of integer.
inline void SetBase(AnnotationObject& o, const QString& caption, ColourValue colour)
{
    o.caption = caption;
    o.foreground = colour;
    o.SetLineWidth(3);
    o.bounds100 = QRect(-12, 300, 1500, 70000);
    o.screenBounds = QRect(1, 2, 3, 4);
    o.borderAreaWidth = 5;
    o.scaleFontSize = true;
}

// The default text has a non-ASCII letter, so even callers that pass nothing store something other
// than plain ASCII.
inline std::vector<std::unique_ptr<AnnotationObject>> SampleObjects(const QString& text = QStringLiteral("Mätning"),
                                                                    ColourValue colour = kClRed)
{
    std::vector<std::unique_ptr<AnnotationObject>> out;
    auto textObject = std::make_unique<TextObject>();
    SetBase(*textObject, text, colour);
    textObject->text = text;
    textObject->style = RectObject::kEllipse;
    textObject->balloonTipPosition = 3;
    textObject->balloonTipDirection = 2;
    out.push_back(std::move(textObject));

    auto memo = std::make_unique<MemoObject>();
    SetBase(*memo, QStringLiteral("Text"), colour);
    memo->text = text + QStringLiteral("\r\nrad två");
    memo->fontName = QStringLiteral("Arial");
    memo->fontSize = 18;
    memo->fontColour = colour;
    memo->showBorder = false;
    out.push_back(std::move(memo));

    auto free = std::make_unique<FreeHandObject>();
    SetBase(*free, QStringLiteral("Frihand"), colour);
    // The second stroke has a single point and its own colour, so both a multi-point stroke and a
    // one-point stroke are stored.
    free->strokes = {{{{1, 2}, {3, 4}, {300, -5}}, colour, 2, 26}, {{{7, 7}}, kClBlue, 15, 310}};
    free->rightButtonColour = kClWhite;
    out.push_back(std::move(free));

    auto line = std::make_unique<LineObject>();
    SetBase(*line, QStringLiteral("Streckad linje"), colour);
    // The third point has a negative x and a y of 70000, so point lists also need the wider
    // integer forms.
    line->points = {{10, 20}, {30, 40}, {-50, 70000}};
    line->pointIndicator = TipStyle::Circle;
    out.push_back(std::move(line));

    auto arrow = std::make_unique<ArrowObject>();
    SetBase(*arrow, QStringLiteral("Pil"), colour);
    arrow->points = {{5, 6}, {700, 800}};
    arrow->tips = {TipStyle::Cross, TipStyle::Spear, ArrowDirection::Except, colour, kClBlue, false};
    out.push_back(std::move(arrow));

    auto arrowMemo = std::make_unique<ArrowMemoObject>();
    SetBase(*arrowMemo, QStringLiteral("Text med pil"), colour);
    arrowMemo->points = {{100, 100}, {200, 250}};
    arrowMemo->connectCorner = 6;
    arrowMemo->text = text;
    arrowMemo->fontSize = 9;
    arrowMemo->fontColour = kClBlue;
    arrowMemo->textRect = QRect(40, 50, 120, 30);
    out.push_back(std::move(arrowMemo));

    auto measure = std::make_unique<MeasureObject>();
    SetBase(*measure, text, colour);
    measure->points = {{100, 100}, {400, 500}, {400, 100}, {90, 80}};
    measure->unit = MeasureUnit::Inch;
    // maxSampleCount equals the four points, as it does after a measurement is finished with the
    // mouse.
    measure->maxSampleCount = 4;
    measure->showUnit = false;
    // 254 DPI is the resolution of 0.1 mm per pixel, the same value that RulerAtPointOneMillimetre
    // derives.
    measure->dpi = 254;
    measure->degreeDecimals = 1;
    measure->lengthDecimals = 3;
    measure->areaDecimals = 2;
    measure->pointIndicator = TipStyle::PlusSign;
    measure->fontName = QStringLiteral("Verdana");
    measure->fontSize = 12;
    measure->fontColour = colour;
    measure->userText = text;
    measure->show = ShowMeasurements::Area;
    measure->adding = false;
    out.push_back(std::move(measure));

    auto image = std::make_unique<ImageObject>();
    SetBase(*image, QStringLiteral("Stämpel"), colour);
    image->stamp.fixedText = text;
    image->stamp.userText = QStringLiteral("tand 11");
    image->stamp.getUserTextOnCreate = true;
    image->stamp.bitmap = SampleBitmap();
    out.push_back(std::move(image));

    auto image32 = std::make_unique<Image32Object>();
    SetBase(*image32, QStringLiteral("Implantat"), colour);
    image32->stamp.fixedText = QStringLiteral("Implantat");
    image32->stamp.userText = text;
    image32->stamp.bitmap = SampleBitmap();
    // The size factor is negative, so the signed integer encoding is exercised.
    image32->sizeFactor = -40;
    // A loaded stamp takes its size from its bitmap.
    image32->bounds100.setSize(SampleBitmap().size() + QSize(2 * kHandleSize, 2 * kHandleSize));
    out.push_back(std::move(image32));
    // Every PointObject is marked finished, including those not set by hand above, so no sample is
    // left in the middle of being added.
    for (auto& o : out)
        if (auto* p = dynamic_cast<PointObject*>(o.get()))
            p->adding = false;
    return out;
}

} // namespace editor::annotations::testing
