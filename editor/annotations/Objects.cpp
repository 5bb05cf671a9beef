// Painting, picking and mouse editing of the annotation objects.

#include "editor/annotations/Objects.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace editor::annotations {

namespace {

// The labels' font, pinned to installed fallbacks so text sizes do not drift.
QFont LabelFont(const QString& name, int pointSize)
{
    // The family list puts the requested name first and two common sans faces after it, so text
    // still measures about the same when that name is not installed.
    QFont font(name);
    font.setFamilies({name, QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    // Sizes scaled by a small zoom can round to 0 or below, and huge zooms can run away, so the
    // size is held between 1 and 500 points.
    font.setPointSize(std::clamp(pointSize, 1, 500));
    return font;
}

// Selected lines and the picked vertex of a selected line are drawn in this pure blue unless the
// paint is for export.
const QColor kSelectedBlue(0, 0, 255);

QPointF Centre(QPoint p, const ViewTransform& view)
{
    // Points are stored as image pixels; lines and marks are drawn through each pixel's centre on
    // screen, not through its corner.
    return view.PixelCentre(p);
}

// Draws the marker for a tip or vertex at p, sized from kHandleSize. Spear and None draw nothing
// here, because spears are filled polygons made by DrawTip and None means no mark.
void DrawMark(QPainter& painter, QPointF p, TipStyle style, const QColor& colour)
{
    constexpr double h = kHandleSize;
    // The pen and brush are changed inside a save/restore pair, so callers keep their own pen,
    // brush and selection styling.
    painter.save();
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    switch (style) {
    case TipStyle::Square:
        painter.drawRect(QRectF(p - QPointF(h, h), p + QPointF(h, h)));
        break;
    case TipStyle::Circle:
        painter.drawEllipse(p, h + 1, h + 1);
        break;
    case TipStyle::Cross:
        painter.drawLine(p + QPointF(-h, -h), p + QPointF(h, h));
        painter.drawLine(p + QPointF(-h, h), p + QPointF(h, -h));
        break;
    case TipStyle::PlusSign:
        painter.drawLine(p + QPointF(-h, 0), p + QPointF(h, 0));
        painter.drawLine(p + QPointF(0, -h), p + QPointF(0, h));
        break;
    case TipStyle::Doughnut:
        // The doughnut is a ring drawn with a pen kHandleSize wide, and its radius is twice the
        // handle size plus one, so the mark stands clear of the line's end.
        painter.setPen(QPen(colour, h));
        painter.drawEllipse(p, 2 * h + 1, 2 * h + 1);
        break;
    case TipStyle::Spear:
    case TipStyle::None:
        break;
    }
    painter.restore();
}

// Which end draws a head, and whether it points away from the line.
bool FromHead(ArrowDirection d, bool& outward)
{
    // outward is true for ToFrom, To and Between. A head is also drawn, pointing inward, for
    // FromTo and Except. Every other direction draws no head at this end.
    outward = d == ArrowDirection::ToFrom || d == ArrowDirection::To || d == ArrowDirection::Between;
    return outward || d == ArrowDirection::FromTo || d == ArrowDirection::Except;
}

bool ToHead(ArrowDirection d, bool& outward)
{
    // Mirror of FromHead: outward for FromTo, From and Between; inward for ToFrom and Except.
    outward = d == ArrowDirection::FromTo || d == ArrowDirection::From || d == ArrowDirection::Between;
    return outward || d == ArrowDirection::ToFrom || d == ArrowDirection::Except;
}

void DrawTip(QPainter& painter, QPointF neighbour, QPointF tip, TipStyle style, bool outward, int lineWidth,
             const QColor& colour)
{
    if (style != TipStyle::Spear) {
        DrawMark(painter, tip, style, colour);
        return;
    }
    // SpearBarbs returns the two barb corners from the tip and its neighbouring point. They are
    // filled together with the tip as a solid triangle in the tip's colour.
    const auto barbs = SpearBarbs(neighbour, tip, lineWidth, outward);
    painter.save();
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF({tip, barbs[0], barbs[1]}));
    painter.restore();
}

void DrawTips(QPainter& painter, const std::vector<QPointF>& pts, const ArrowTips& tips, int lineWidth,
              const QColor& from, const QColor& to, bool drawTo = true)
{
    // A single point has no direction, so no heads are drawn until there are at least two points.
    if (pts.size() < 2)
        return;
    bool outward = false;
    if (FromHead(tips.direction, outward))
        DrawTip(painter, pts[1], pts[0], tips.fromTip, outward, lineWidth, from);
    // Callers pass drawTo as false to leave the end head off while the polyline is not complete
    // yet.
    if (drawTo && ToHead(tips.direction, outward))
        DrawTip(painter, pts[pts.size() - 2], pts.back(), tips.toTip, outward, lineWidth, to);
}

QPen LinePen(const QColor& colour, int width, bool selected, const PaintContext& context)
{
    // Selection shows as a dotted blue line of the same width. Exported images always get the real
    // colour with round caps and joins.
    if (selected && !context.forExport)
        return QPen(kSelectedBlue, width, Qt::DotLine);
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A label colour that differs from its box: hue, luminance and saturation
// (0–240 each) rotated.
QColor DistinctFrom(const QColor& box)
{
    // Converts the box colour to HSL and rescales hue from 0–359 and saturation and lightness from
    // 0–255 onto a 0–240 range. A grey has hue -1, which is clamped to 0.
    const QColor hsl = box.toHsl();
    const int h = std::max(0, hsl.hslHue()) * 240 / 360, s = hsl.hslSaturation() * 240 / 255,
              l = hsl.lightness() * 240 / 255;
    // The three values are rotated into the opposite slots. Saturation becomes the new hue,
    // lightness becomes the new saturation, and hue becomes the new lightness. Each is mapped back
    // to Qt's ranges. For example, hue 240, sat 255, light 128 gives 160, 240 and 120, which turns
    // into hue 240, sat 127 and light 170.
    return QColor::fromHsl(std::min(359, s * 360 / 240), std::min(255, l * 255 / 240), std::min(255, h * 255 / 240));
}

void DrawLabel(QPainter& painter, const QRectF& where, const QString& text, const QColor& colour,
               const std::optional<QColor>& box)
{
    QColor ink = colour;
    if (box) {
        // The backing box is 4 px wider than the text on each side but keeps the text's height.
        const QRectF back = where.adjusted(-4, 0, 4, 0);
        painter.save();
        painter.setPen(QPen(*box, 1));
        painter.setBrush(*box);
        painter.drawRect(back);
        painter.restore();
        // Only the RGB values are compared, so alpha is ignored. The ink is changed only when it
        // would disappear into its own box.
        if (ink.rgb() == box->rgb())
            ink = DistinctFrom(*box);
    }
    painter.setPen(ink);
    painter.drawText(where, Qt::AlignCenter, text);
}

} // namespace

QColor AnnotationObject::Colour(ColourValue value, const PaintContext& context) const
{
    // Without a palette in the context, black-on-white defaults stand in for the palette that
    // ToQColor resolves against.
    const QPalette palette = context.palette ? *context.palette : QPalette(Qt::black, Qt::white);
    // A paintColour other than kNoPaintColour overrides every colour value that this object asks
    // for, so the whole object draws in one colour.
    return ToQColor(paintColour != kNoPaintColour ? paintColour : value, palette);
}

int AnnotationObject::ScreenLineWidth(const ViewTransform& view) const
{
    // With scaling on, the stored width is multiplied by the view scale and never drops below 1 px
    // however far the view is zoomed out. Otherwise the stored width is used at every zoom.
    return scaleLineWidth ? std::max(1, Rnd(m_lineWidth * view.Scale())) : m_lineWidth;
}

// ---- rectangles

void RectObject::Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const
{
    // While a drag is in progress, the live screen frame is drawn instead of the stored bounds.
    // The stored image rectangle changes only on release.
    const QRectF r = m_drag >= 0 ? m_frame : view.ToScreen(bounds100);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Colour(foreground, context), ScreenLineWidth(view)));
    if (showBorder) {
        // A corner radius of half the width and half the height rounds each side fully.
        if (style == kRounded)
            painter.drawRoundedRect(r, r.width() / 2, r.height() / 2);
        else if (style == kEllipse)
            painter.drawEllipse(r);
        else
            painter.drawRect(r);
    }
    // Subclasses draw their text or picture inside the same rectangle after the border, so the
    // content is painted over the border.
    PaintContent(painter, r, view, context);
    if (selected && !context.forExport) {
        // Handle centres sit kHandleSize inside the frame, so each handle square fits just within
        // the edge. HandleAt uses the same centres.
        const QRectF inner = r.adjusted(kHandleSize, kHandleSize, -kHandleSize, -kHandleSize);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        const double xs[3] = {inner.left(), inner.center().x(), inner.right()};
        const double ys[3] = {inner.top(), inner.center().y(), inner.bottom()};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != 1 || j != 1)
                    painter.drawRect(QRectF(xs[i] - kHandleSize, ys[j] - kHandleSize, 2 * kHandleSize, 2 * kHandleSize));
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
    painter.restore();
}

int RectObject::HandleAt(QPointF p, const ViewTransform& view) const
{
    const QRectF r = view.ToScreen(bounds100);
    const QRectF inner = r.adjusted(kHandleSize, kHandleSize, -kHandleSize, -kHandleSize);
    // The eight handles are listed clockwise from the top-left corner. The number returned is the
    // list position plus one, so 1 is top-left, 2 is top-middle and so on up to 8 for left-middle.
    // Cursor and Mouse use the same numbering.
    const QPointF centres[8] = {inner.topLeft(), {inner.center().x(), inner.top()}, inner.topRight(),
                                {inner.right(), inner.center().y()}, inner.bottomRight(),
                                {inner.center().x(), inner.bottom()}, inner.bottomLeft(),
                                {inner.left(), inner.center().y()}};
    for (int i = 0; i < 8; ++i)
        if (std::abs(p.x() - centres[i].x()) <= kHandleSize && std::abs(p.y() - centres[i].y()) <= kHandleSize)
            return i + 1;
    // 0 means inside the frame but on no handle, so the whole rectangle moves. -1 means a miss.
    return r.contains(p) ? 0 : -1;
}

bool RectObject::HitTest(QPointF screen, const ViewTransform& view)
{
    // While dragging, every point hits, so the object keeps getting mouse events after the cursor
    // leaves its old frame.
    return m_drag >= 0 || HandleAt(screen, view) >= 0;
}

Qt::CursorShape RectObject::Cursor() const
{
    // Opposite handles share a cursor: 1/5 along the top-left/bottom-right diagonal, 3/7 along the
    // other diagonal, 2/6 vertical and 4/8 horizontal. Both 0 and no drag show the move cursor.
    switch (m_drag) {
    case 1: case 5: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeVerCursor;
    case 3: case 7: return Qt::SizeBDiagCursor;
    case 4: case 8: return Qt::SizeHorCursor;
    default: return Qt::SizeAllCursor;
    }
}

void RectObject::Mouse(const ObjectMouse& mouse, const ViewTransform& view)
{
    switch (mouse.kind) {
    case ObjectMouse::Press:
        // Any button selects the object, but only the left button starts a move or resize.
        selected = true;
        if (mouse.button != Qt::LeftButton)
            return;
        // A press that HandleAt counts as outside (-1) is treated as a move of the whole frame.
        m_drag = std::max(0, HandleAt(mouse.pos, view));
        // The drag works in screen coordinates on a copy of the bounds, so no rounding to pixels
        // builds up over the many small moves.
        m_frame = view.ToScreen(bounds100);
        m_last = mouse.pos;
        return;
    case ObjectMouse::Move: {
        if (m_drag < 0 || !(mouse.buttons & Qt::LeftButton))
            return;
        // Each step applies only the change since the last event. For example, going from (10,10)
        // to (13,12) on handle 5 widens the right edge by 3 and drops the bottom edge by 2.
        const QPointF d = mouse.pos - m_last;
        m_last = mouse.pos;
        QRectF& f = m_frame;
        switch (m_drag) {
        case 0: f.translate(d); break;
        case 1: f.setLeft(f.left() + d.x()); f.setTop(f.top() + d.y()); break;
        case 2: f.setTop(f.top() + d.y()); break;
        case 3: f.setTop(f.top() + d.y()); f.setRight(f.right() + d.x()); break;
        case 4: f.setRight(f.right() + d.x()); break;
        case 5: f.setRight(f.right() + d.x()); f.setBottom(f.bottom() + d.y()); break;
        case 6: f.setBottom(f.bottom() + d.y()); break;
        case 7: f.setLeft(f.left() + d.x()); f.setBottom(f.bottom() + d.y()); break;
        case 8: f.setLeft(f.left() + d.x()); break;
        default: break;
        }
        return;
    }
    case ObjectMouse::Release:
        if (m_drag < 0)
            return;
        // Dragging an edge past the opposite one inverts the frame, so it is normalized before it
        // is converted back to image coordinates and the drag is ended.
        bounds100 = view.ToImage(m_frame.normalized());
        m_drag = -1;
        return;
    }
}

void RectObject::Rescale(double fx, double fy)
{
    // Position and size are scaled by the same factors. For example, bounds (10,20,30,40) with
    // fx=2 and fy=0.5 become (20,10,60,20), with each value passed through Rnd.
    bounds100 = QRect(Rnd(bounds100.x() * fx), Rnd(bounds100.y() * fy), Rnd(bounds100.width() * fx),
                      Rnd(bounds100.height() * fy));
}

TextObject::TextObject() : RectObject(ObjectType::Text) {}

void TextObject::PaintContent(QPainter& painter, const QRectF& client, const ViewTransform& view,
                              const PaintContext& context) const
{
    // With scaling on, the font follows the zoom, and LabelFont clamps any result below 1 point.
    const int size = scaleFontSize ? Rnd(orgFontSize * view.Scale()) : orgFontSize;
    painter.setFont(LabelFont(QStringLiteral("Tahoma"), size));
    painter.setPen(Colour(foreground, context));
    // The text is inset by 1 px from the frame, centred and kept on a single line.
    painter.drawText(client.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine, text);
}

MemoObject::MemoObject() : RectObject(ObjectType::Memo)
{
    // A memo starts with no text, whatever text the shared rectangle base holds.
    text.clear();
}

void MemoObject::PaintContent(QPainter& painter, const QRectF& client, const ViewTransform& view,
                              const PaintContext& context) const
{
    const int size = scaleFontSize ? Rnd(fontSize * view.Scale()) : fontSize;
    painter.setFont(LabelFont(fontName, size));
    painter.setPen(Colour(fontColour, context));
    // The inset keeps the wrapped text clear of the border area plus 1 px. FitHeight uses the same
    // inset.
    const double inset = borderAreaWidth + 1;
    painter.drawText(client.adjusted(inset, inset, -inset, -inset), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     text);
}

void MemoObject::FitHeight()
{
    // Measures the text at the unscaled font size, so the stored image-space height is the same at
    // every zoom.
    const int inset = borderAreaWidth + 1;
    // An empty last line still takes a line's height.
    const QString measured = text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? text + QLatin1Char('X') : text;
    const QFontMetrics metrics(LabelFont(fontName, fontSize));
    // The available width is the bounds width minus both insets, never below 1. The height of
    // 1<<20 lets wrapping run without ever being limited by height.
    const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(1, bounds100.width() - 2 * inset), 1 << 20),
                                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, measured);
    // needed + 2*border + 2 equals needed + 2*inset. For example, with borderAreaWidth 3 and 30 px
    // of text, the height becomes 38.
    bounds100.setHeight(needed.height() + 2 * borderAreaWidth + 2);
}

void StampPicture::Paint(QPainter& painter, const QRectF& area) const
{
    if (!bitmap.isNull()) {
        // The transparent colour is the bottom-left pixel's, as for the
        // platform's transparent bitmaps.
        QImage shown = bitmap.convertToFormat(QImage::Format_ARGB32);
        // Converting to ARGB32 gives every pixel full alpha, so the pixel comparison below matches
        // exact colours only.
        const QRgb key = shown.pixel(0, shown.height() - 1);
        for (int y = 0; y < shown.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                if (row[x] == key)
                    row[x] = 0;
        }
        painter.drawImage(area, shown);
    }
    // The fixed text comes first, and the user's text is added after one space when there is any.
    const QString caption = userText.isEmpty() ? fixedText : fixedText + ' ' + userText;
    if (!caption.isEmpty())
        painter.drawText(area, Qt::AlignCenter, caption);
}

ImageObject::ImageObject() : RectObject(ObjectType::Image)
{
    // Image stamps hide the rectangle border by default.
    showBorder = false;
}

void ImageObject::PaintContent(QPainter& painter, const QRectF& client, const ViewTransform&,
                               const PaintContext&) const
{
    // The picture is inset by the handle size, so the selection handles drawn later do not cover
    // it.
    stamp.Paint(painter, client.adjusted(kHandleSize, kHandleSize, -kHandleSize, -kHandleSize));
}

// ---- the 32-bit stamp

Image32Object::Image32Object() : AnnotationObject(ObjectType::Image32) {}

void Image32Object::SetBitmap(const QImage& bitmap)
{
    // Storing as RGB888 drops any alpha. Transparency then comes only from the bottom-left colour
    // key in StampPicture::Paint.
    stamp.bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
    // The bounds add a handle-size margin on every side, matching the inset that Paint removes
    // before drawing the stamp.
    bounds100.setSize(bitmap.size() + QSize(2 * kHandleSize, 2 * kHandleSize));
}

QRectF Image32Object::ScreenRect(const ViewTransform& view) const
{
    const QPointF topLeft = view.ToScreen(QPointF(bounds100.topLeft()));
    // The size percent is sizeFactor added to the view scale times 100, and it is applied to the
    // stored bounds size. The top-left corner follows the view on its own.
    const double percent = sizeFactor + view.Scale() * 100;
    return {topLeft, QSizeF(Rnd(percent * bounds100.width() / 100), Rnd(percent * bounds100.height() / 100))};
}

void Image32Object::Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const
{
    // While dragging, the picture is drawn shifted by the mouse offset since the press. bounds100
    // itself changes only on release.
    const QRectF r = ScreenRect(view).translated(m_dragging ? m_last - m_pressAt : QPointF());
    painter.save();
    painter.setPen(Colour(foreground, context));
    stamp.Paint(painter, r.adjusted(kHandleSize, kHandleSize, -kHandleSize, -kHandleSize));
    if (selected && !context.forExport) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
    painter.restore();
}

bool Image32Object::HitTest(QPointF screen, const ViewTransform& view)
{
    return m_dragging || ScreenRect(view).contains(screen);
}

void Image32Object::Mouse(const ObjectMouse& mouse, const ViewTransform& view)
{
    switch (mouse.kind) {
    case ObjectMouse::Press:
        selected = true;
        // Only a left press drags. Other buttons just select.
        m_dragging = mouse.button == Qt::LeftButton;
        m_pressAt = m_last = mouse.pos;
        return;
    case ObjectMouse::Move:
        if (m_dragging)
            m_last = mouse.pos;
        return;
    case ObjectMouse::Release:
        if (!m_dragging)
            return;
        m_dragging = false;
        // The old top-left corner is taken to the screen, moved by the total drag offset, and
        // converted back to the image pixel under it.
        bounds100.moveTopLeft(view.PixelAt(view.ToScreen(QPointF(bounds100.topLeft())) + mouse.pos - m_pressAt));
        return;
    }
}

void Image32Object::Rescale(double fx, double fy)
{
    // Only the position is scaled. The size comes from the bitmap and keeps its value.
    bounds100.moveTopLeft(QPoint(Rnd(bounds100.x() * fx), Rnd(bounds100.y() * fy)));
}

// ---- free-hand

FreeHandObject::FreeHandObject() : AnnotationObject(ObjectType::FreeHand) {}

void FreeHandObject::Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const
{
    painter.save();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& s = strokes[i];
        QPolygonF line;
        for (const QPoint& p : s.points)
            line << Centre(p, view);
        // A stroke's pen width is used as stored, whatever the zoom. Only the stroke picked by
        // HitTest gets the selection pen.
        painter.setPen(LinePen(Colour(s.colour, context), s.penWidth, int(i) == selectedStroke, context));
        // A one-point stroke from a click with no movement is drawn as a dot, because a polyline
        // needs two points.
        if (line.size() == 1)
            painter.drawPoint(line[0]);
        else
            painter.drawPolyline(line);
    }
    painter.restore();
}

bool FreeHandObject::HitTest(QPointF screen, const ViewTransform& view)
{
    // While drawing is on or a stroke is being drawn, every point hits, so all mouse input comes
    // to this object.
    if (editing || m_drawing)
        return true;
    const QPoint p = screen.toPoint();
    // Strokes are searched from last to first, so where strokes overlap, the one painted on top is
    // picked.
    for (int i = int(strokes.size()) - 1; i >= 0; --i) {
        const auto& pts = strokes[std::size_t(i)].points;
        // The tolerance is a square half-width of the pen width plus kPointTolerance, applied both
        // around each point and along each segment.
        const int t = strokes[std::size_t(i)].penWidth + kPointTolerance;
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const QPoint a = Centre(pts[k], view).toPoint();
            if (std::abs(a.x() - p.x()) <= t && std::abs(a.y() - p.y()) <= t) {
                // A hit records which stroke was picked, so Paint highlights it and Mouse and
                // DeleteSelected act on it.
                selectedStroke = i;
                return true;
            }
            if (k + 1 < pts.size() && SegmentHit(a, Centre(pts[k + 1], view).toPoint(), p, t)) {
                selectedStroke = i;
                return true;
            }
        }
    }
    return false;
}

void FreeHandObject::Mouse(const ObjectMouse& mouse, const ViewTransform& view)
{
    const QPoint pixel = view.PixelAt(mouse.pos);
    switch (mouse.kind) {
    case ObjectMouse::Press:
        if (editing) {
            Stroke s;
            s.points.push_back(pixel);
            // The right button draws with the second colour, and any other button draws with the
            // foreground.
            s.colour = mouse.button == Qt::RightButton ? rightButtonColour : foreground;
            s.penWidth = LineWidth();
            // The view scale at the time of drawing is kept with the stroke as a whole-number
            // percentage.
            s.scaling = Rnd(view.Scale() * 100);
            strokes.push_back(std::move(s));
            m_drawing = true;
        } else {
            // Outside drawing mode, a left press drags the stroke last picked by HitTest, if there
            // is one.
            m_drawing = mouse.button == Qt::LeftButton && selectedStroke >= 0;
        }
        m_last = pixel;
        return;
    case ObjectMouse::Move:
        if (!m_drawing || mouse.buttons == Qt::NoButton)
            return;
        if (editing) {
            // A point is added only when the mouse reaches a new pixel and the stroke has fewer
            // than kMaxPoints points, which keeps repeats out of the stroke.
            if (pixel != strokes.back().points.back() && strokes.back().points.size() < std::size_t(kMaxPoints))
                strokes.back().points.push_back(pixel);
        } else {
            for (QPoint& p : strokes[std::size_t(selectedStroke)].points)
                p += pixel - m_last;
        }
        m_last = pixel;
        return;
    case ObjectMouse::Release:
        m_drawing = false;
        return;
    }
}

void FreeHandObject::DeleteSelected()
{
    if (editing) {
        // In drawing mode, delete removes the newest stroke, like an undo. Otherwise it removes
        // the picked stroke when its index is valid.
        if (!strokes.empty())
            strokes.pop_back();
    } else if (selectedStroke >= 0 && selectedStroke < int(strokes.size())) {
        strokes.erase(strokes.begin() + selectedStroke);
    }
    // The pick is cleared in every case, so a second delete needs a new hit test first.
    selectedStroke = -1;
}

void FreeHandObject::Translate(QPoint delta)
{
    for (Stroke& s : strokes)
        for (QPoint& p : s.points)
            p += delta;
}

void FreeHandObject::Rescale(double fx, double fy)
{
    for (Stroke& s : strokes)
        for (QPoint& p : s.points)
            p = QPoint(Rnd(p.x() * fx), Rnd(p.y() * fy));
}

// ---- point objects

std::vector<QPointF> PointObject::ScreenPoints(const ViewTransform& view) const
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const QPoint& p : points)
        out.push_back(Centre(p, view));
    return out;
}

bool PointObject::HitTest(QPointF screen, const ViewTransform& view)
{
    // While points are being added or a drag is running, and also when there are no points at all,
    // every position hits so the object gets the input.
    if (adding || points.empty() || m_dragging)
        return true;
    const QPoint p = screen.toPoint();
    const auto pts = ScreenPoints(view);
    // Vertices are tested before segments, with a box of handle size plus tolerance, so a click
    // near a corner picks that vertex and not the line through it.
    const int box = kHandleSize + kPointTolerance;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (std::abs(pts[i].x() - p.x()) <= box && std::abs(pts[i].y() - p.y()) <= box) {
            // pickedIndex uses three values: 0 or more for a vertex, -1 for a segment (which moves
            // the whole object), and -2 for a miss. Mouse, Cursor and DeleteSelected depend on
            // these values.
            pickedIndex = int(i);
            return true;
        }
    const int t = ScreenLineWidth(view) + kPointTolerance;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        if (SegmentHit(pts[i].toPoint(), pts[i + 1].toPoint(), p, t)) {
            pickedIndex = -1;
            return true;
        }
    pickedIndex = -2;
    return false;
}

Qt::CursorShape PointObject::Cursor() const
{
    if (adding)
        return Qt::CrossCursor;
    // The size cursor shows only over a vertex. Any other position shows the open hand used to
    // move everything.
    return pickedIndex >= 0 ? Qt::SizeAllCursor : Qt::OpenHandCursor;
}

bool PointObject::AddingEnds(const ObjectMouse& mouse) const
{
    // By default, adding ends on a right-button release. Subclasses change this test.
    return mouse.kind == ObjectMouse::Release && mouse.button == Qt::RightButton;
}

void PointObject::Mouse(const ObjectMouse& mouse, const ViewTransform& view)
{
    const QPoint pixel = view.PixelAt(mouse.pos);
    if (adding) {
        // Each left press adds one point, up to kMaxPoints points.
        if (mouse.kind == ObjectMouse::Press && mouse.button == Qt::LeftButton && points.size() < std::size_t(kMaxPoints))
            points.push_back(pixel);
        // The rubber band follows every event, so the line from the last point follows the cursor
        // between clicks.
        m_rubber = mouse.pos;
        // For an arrow, pressing at A adds A and the release does not end adding because there is
        // only one point. Pressing at B adds B, and the release after it ends adding with two
        // points.
        if (AddingEnds(mouse)) {
            m_rubber.reset();
            FinishAdding();
        }
        return;
    }
    switch (mouse.kind) {
    case ObjectMouse::Press:
        selected = true;
        // A press that missed (-2) selects but does not start a drag.
        m_dragging = mouse.button == Qt::LeftButton && pickedIndex != -2;
        m_lastPixel = pixel;
        return;
    case ObjectMouse::Move:
        if (!m_dragging || !(mouse.buttons & Qt::LeftButton))
            return;
        // A valid vertex index moves only that vertex. -1, or an index that has gone stale, moves
        // the whole object.
        if (pickedIndex >= 0 && pickedIndex < int(points.size()))
            points[std::size_t(pickedIndex)] += pixel - m_lastPixel;
        else
            Translate(pixel - m_lastPixel);
        m_lastPixel = pixel;
        return;
    case ObjectMouse::Release:
        m_dragging = false;
        return;
    }
}

void PointObject::Translate(QPoint delta)
{
    for (QPoint& p : points)
        p += delta;
}

void PointObject::Rescale(double fx, double fy)
{
    for (QPoint& p : points)
        p = QPoint(Rnd(p.x() * fx), Rnd(p.y() * fy));
}

void PointObject::Rotate(QPoint centre, double degrees)
{
    for (QPoint& p : points)
        p = RotatePoint(p, centre, degrees);
}

void PointObject::PaintRubberBand(QPainter& painter, const ViewTransform& view) const
{
    if (!adding || points.empty() || !m_rubber)
        return;
    painter.save();
    // Difference mode keeps the white line visible on any background. It is only requested from
    // the raster engine and is left off for other engines.
    if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster)
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.setPen(QPen(Qt::white, 1));
    // The band runs from the last placed point's pixel centre to the raw mouse position.
    painter.drawLine(Centre(points.back(), view), *m_rubber);
    painter.restore();
}

LineObject::LineObject() : PointObject(ObjectType::Line) {}

void LineObject::Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const
{
    const auto pts = ScreenPoints(view);
    const QColor colour = Colour(foreground, context);
    painter.save();
    // The polyline is drawn first and the vertex marks over it. While the line is selected and not
    // being exported, only the picked vertex's mark turns blue.
    painter.setPen(LinePen(colour, ScreenLineWidth(view), selected, context));
    painter.drawPolyline(pts.data(), int(pts.size()));
    for (std::size_t i = 0; i < pts.size(); ++i)
        DrawMark(painter, pts[i], pointIndicator,
                 selected && !context.forExport && int(i) == pickedIndex ? kSelectedBlue : colour);
    PaintRubberBand(painter, view);
    painter.restore();
}

bool LineObject::DeleteSelected()
{
    // A vertex can only be removed while at least three remain, so the line always keeps two
    // points. The pick is then set to "no hit".
    if (points.size() < 3 || pickedIndex < 0 || pickedIndex >= int(points.size()))
        return false;
    points.erase(points.begin() + pickedIndex);
    pickedIndex = -2;
    return true;
}

ArrowObject::ArrowObject() : PointObject(ObjectType::Arrow) {}

bool ArrowObject::AddingEnds(const ObjectMouse& mouse) const
{
    // An arrow stops taking points as soon as a release comes with exactly two points, whatever
    // the button.
    return mouse.kind == ObjectMouse::Release && points.size() == 2;
}

void ArrowObject::Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const
{
    const auto pts = ScreenPoints(view);
    const QColor colour = Colour(foreground, context);
    painter.save();
    painter.setPen(LinePen(colour, ScreenLineWidth(view), selected, context));
    painter.drawPolyline(pts.data(), int(pts.size()));
    // Heads are drawn only once adding has finished, so no head is shown on the unfinished end.
    if (!adding)
        DrawTips(painter, pts, tips, ScreenLineWidth(view),
                 Colour(tips.tipsFollowForeground ? foreground : tips.startColour, context),
                 Colour(tips.tipsFollowForeground ? foreground : tips.endColour, context));
    PaintRubberBand(painter, view);
    painter.restore();
}

ArrowMemoObject::ArrowMemoObject() : PointObject(ObjectType::ArrowMemo)
{
    // The arrow's end that meets the text box is marked with a square.
    tips.toTip = TipStyle::Square;
}

bool ArrowMemoObject::AddingEnds(const ObjectMouse& mouse) const
{
    return mouse.kind == ObjectMouse::Release && points.size() == 2;
}

void ArrowMemoObject::FinishAdding()
{
    PointObject::FinishAdding();
    // The text box sits above the arrow's first point, which leaves from the
    // middle of its bottom edge.
    connectCorner = 6;
    // The box's bottom edge is centred on the first point. For example, a 100 px wide box and a
    // first point at (300,200) give a bottom-left corner of (250,200).
    textRect.moveBottomLeft(points.front() - QPoint(textRect.width() / 2, 0));
}

void ArrowMemoObject::Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const
{
    const auto pts = ScreenPoints(view);
    const QColor colour = Colour(foreground, context);
    painter.save();
    painter.setPen(LinePen(colour, ScreenLineWidth(view), selected, context));
    painter.drawPolyline(pts.data(), int(pts.size()));
    if (!adding) {
        DrawTips(painter, pts, tips, ScreenLineWidth(view),
                 Colour(tips.tipsFollowForeground ? foreground : tips.startColour, context),
                 Colour(tips.tipsFollowForeground ? foreground : tips.endColour, context));
        // The text box is stored in image coordinates and is drawn with a 1 px frame in the line
        // colour.
        const QRectF box = view.ToScreen(textRect);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.setFont(LabelFont(fontName, fontSize));
        painter.setPen(Colour(fontColour, context));
        // The text is wrapped and centred 2 px inside the box horizontally and 1 px inside it
        // vertically.
        painter.drawText(box.adjusted(2, 1, -2, -1), Qt::TextWordWrap | Qt::AlignCenter, text);
    }
    PaintRubberBand(painter, view);
    painter.restore();
}

bool ArrowMemoObject::HitTest(QPointF screen, const ViewTransform& view)
{
    // The text box is tested before the points, and a hit there counts as a whole-object pick
    // (-1), so dragging the box moves the arrow with it.
    if (!adding && view.ToScreen(textRect).contains(screen)) {
        pickedIndex = -1;
        return true;
    }
    return PointObject::HitTest(screen, view);
}

void ArrowMemoObject::Translate(QPoint delta)
{
    PointObject::Translate(delta);
    // The arrow points and the box move together, so the box keeps its place relative to the
    // arrow.
    textRect.translate(delta);
}

void ArrowMemoObject::Rescale(double fx, double fy)
{
    PointObject::Rescale(fx, fy);
    // Only the box's position is scaled. Its size keeps its value.
    textRect.moveTopLeft(QPoint(Rnd(textRect.x() * fx), Rnd(textRect.y() * fy)));
}

// ---- measurements

MeasureObject::MeasureObject() : PointObject(ObjectType::Measure)
{
    // Doughnut marks at both ends, with Between making both heads outward.
    tips.fromTip = tips.toTip = TipStyle::Doughnut;
    tips.direction = ArrowDirection::Between;
}

void MeasureObject::SetCalibration(const Calibration& calibration)
{
    m_calibration = calibration;
    // An explicit calibration replaces the DPI, and the zoom is set back to 1.
    dpi = calibration.Dpi();
    zoom = 1.0;
}

Calibration MeasureObject::CurrentCalibration() const
{
    // A stored calibration takes priority. Without one, a calibration is built from the DPI and
    // zoom.
    return m_calibration ? *m_calibration : Calibration::FromDpi(dpi, zoom);
}

double MeasureObject::SegmentValue(std::size_t i) const
{
    // -1 means there is no segment starting at index i.
    if (i + 1 >= points.size())
        return -1;
    return SegmentLength(points[i], points[i + 1], CurrentCalibration(), unit);
}

double MeasureObject::Angle(std::size_t i) const
{
    // Angles exist only at inner vertices, so the two end points give -1.
    if (i == 0 || i + 1 >= points.size())
        return -1;
    return AngleAt(points[i - 1], points[i], points[i + 1]);
}

QString MeasureObject::LengthText() const
{
    // The total length label starts with '=', which sets it apart from the per-segment labels.
    return '=' + FormatMeasure(Length(), lengthDecimals, ShownUnit(), showUnit);
}

QString MeasureObject::SegmentText(std::size_t i) const
{
    return FormatMeasure(SegmentValue(i), lengthDecimals, ShownUnit(), showUnit);
}

QString MeasureObject::AngleText(std::size_t i) const
{
    return FormatAngle(Angle(i), degreeDecimals, showUnit);
}

QString MeasureObject::AreaText() const
{
    return FormatMeasure(Area(), areaDecimals, ShownUnit(), showUnit, true);
}

bool MeasureObject::AddingEnds(const ObjectMouse& mouse) const
{
    // Adding ends on a right release once there are at least two points, or as soon as the point
    // count reaches maxSampleCount, on whatever event comes next.
    return (mouse.kind == ObjectMouse::Release && mouse.button == Qt::RightButton && points.size() >= 2) ||
           int(points.size()) >= maxSampleCount;
}

void MeasureObject::FinishAdding()
{
    PointObject::FinishAdding();
    // The finished point count becomes the limit, so later paints know whether the measurement is
    // complete.
    maxSampleCount = int(points.size());
    // The first display mode follows the point count: 2 points show a length, 3 show an angle, and
    // 4 or more show an area.
    show = points.size() == 2 ? ShowMeasurements::Length
         : points.size() == 3 ? ShowMeasurements::Angle
                              : ShowMeasurements::Area;
}

void MeasureObject::Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const
{
    const auto pts = ScreenPoints(view);
    const QColor colour = Colour(foreground, context);
    const int width = ScreenLineWidth(view);
    painter.save();
    painter.setPen(LinePen(colour, width, selected, context));
    // In area mode, a finished shape of three or more points is closed and hatched. In every other
    // case the points form an open polyline.
    if (!adding && show == ShowMeasurements::Area && pts.size() > 2) {
        painter.setBrush(QBrush(colour, Qt::FDiagPattern));
        painter.drawPolygon(pts.data(), int(pts.size()));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.drawPolyline(pts.data(), int(pts.size()));
    }
    PaintRubberBand(painter, view);
    // While points are being added, only the lines and the rubber band are drawn. No tips or
    // labels appear until adding ends.
    if (adding || pts.empty()) {
        painter.restore();
        return;
    }
    const QColor from = Colour(tips.tipsFollowForeground ? foreground : tips.startColour, context);
    const QColor to = Colour(tips.tipsFollowForeground ? foreground : tips.endColour, context);
    // The end head is drawn only when the number of points is at least maxSampleCount and that
    // limit is above 1.
    DrawTips(painter, pts, tips, width, from, to, int(pts.size()) >= maxSampleCount && maxSampleCount > 1);
    if (pts.size() > 2)
        for (std::size_t i = 1; i + 1 < pts.size(); ++i)
            DrawMark(painter, pts[i], pointIndicator, from);

    const QColor ink = Colour(tips.startColour, context);
    // With hard visibility, labels sit on boxes filled with the line colour, and DrawLabel picks a
    // different ink if the label colour matches the box.
    const std::optional<QColor> box =
        context.hardVisibility ? std::optional<QColor>(colour) : std::nullopt;
    painter.setFont(LabelFont(fontName, fontSize));
    const QFontMetricsF metrics(painter.font());
    const auto labelRect = [&](const QString& text, QPointF centre) {
        // The label width is the text advance plus 2 px, and the height is one line. The rectangle
        // is centred on the given point.
        const QSizeF size(metrics.horizontalAdvance(text) + 2, metrics.height());
        return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
    };
    const auto leftOf = [&](const QString& text, QPointF p) {
        const double w = metrics.horizontalAdvance(text) + 2;
        // Places the label to the left of the point with its right edge 2*kHandleSize+20 px away,
        // so it clears the mark and the 40 px angle arc. It is centred vertically on the point.
        return QRectF(p.x() - 2 * kHandleSize - 20 - w, p.y() - metrics.height() / 2, w, metrics.height());
    };
    if (show == ShowMeasurements::Both || show == ShowMeasurements::Length) {
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const QString text = SegmentText(i);
            // Each segment's length label sits at the segment's midpoint on screen.
            DrawLabel(painter, labelRect(text, (pts[i] + pts[i + 1]) / 2), text, ink, box);
        }
        // A total length is added next to the first point only when there is more than one
        // segment.
        if (pts.size() > 2)
            DrawLabel(painter, leftOf(LengthText(), pts[0]), LengthText(), ink, box);
    }
    if (show == ShowMeasurements::Both || show == ShowMeasurements::Angle) {
        for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
            // The arc starts at the heading toward the previous point turned by 180 degrees, and
            // it spans the measured angle. QPainter takes both values in sixteenths of a degree.
            const double start = Heading(points[i], points[i - 1]) - 180;
            painter.save();
            painter.setPen(QPen(ink, 1));
            painter.drawPie(QRectF(pts[i] - QPointF(20, 20), QSizeF(40, 40)), int(std::lround(start * 16)),
                            int(std::lround(Angle(i) * 16)));
            painter.restore();
            DrawLabel(painter, leftOf(AngleText(i), pts[i]), AngleText(i), ink, box);
        }
    }
    if (show == ShowMeasurements::Area && pts.size() > 2) {
        // The bounds start at the first point and grow with a tiny rectangle at each vertex. This
        // gives the box around all points, and the area label is centred on it.
        QRectF bounds(pts[0], QSizeF());
        for (const QPointF& p : pts)
            bounds = bounds.united(QRectF(p, QSizeF(0.001, 0.001)));
        DrawLabel(painter, labelRect(AreaText(), bounds.center()), AreaText(), ink, box);
    }
    painter.restore();
}

} // namespace editor::annotations
