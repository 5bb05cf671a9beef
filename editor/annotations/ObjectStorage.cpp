// The records of the annotation objects, level by level.

#include "editor/annotations/Objects.h"

#include "images/codecs/GraphicFormat.h"

#include <QBuffer>
#include <QImageReader>

namespace editor::annotations {

namespace {

ColourValue ReadColour(FilerReader& reader)
{
    // Colour text that ColourFromText cannot resolve throws, which aborts the whole object's load.
    const auto colour = ColourFromText(reader.ReadString());
    if (!colour)
        throw FormatError("unknown colour");
    return *colour;
}

void WriteColour(FilerWriter& writer, ColourValue colour)
{
    writer.WriteString(ColourToText(colour));
}

template <typename Enum>
Enum ReadEnum(FilerReader& reader, Enum last)
{
    const int v = reader.ReadInteger();
    if (v < 0 || v > int(last))
        throw FormatError("value out of range");
    return Enum(v);
}

// A value the drawing computes with, refused outside its range so that no
// stored number can overflow the geometry.
int ReadBounded(FilerReader& reader, int low, int high)
{
    const int v = reader.ReadInteger();
    if (v < low || v > high)
        throw FormatError("value out of range");
    return v;
}

int ReadCoordinate(FilerReader& reader)
{
    return ReadBounded(reader, -kMaxCoordinate, kMaxCoordinate);
}

int ReadExtent(FilerReader& reader)
{
    return ReadBounded(reader, 0, kMaxCoordinate);
}

QRect ReadRect(FilerReader& reader)
{
    const int x = ReadCoordinate(reader), y = ReadCoordinate(reader);
    const int w = ReadExtent(reader), h = ReadExtent(reader);
    return QRect(x, y, w, h);
}

// The cap is checked before any element is read, so a damaged count fails at once instead of
// driving a long read.
int ReadCount(FilerReader& reader, int cap)
{
    const int n = reader.ReadInteger();
    if (n < 0 || n > cap)
        throw FormatError("count out of range");
    return n;
}

std::vector<QPoint> ReadPointList(FilerReader& reader, int count)
{
    // Each point is read x before y, matching WritePointList, and each coordinate is bounded.
    std::vector<QPoint> points;
    for (int i = 0; i < count; ++i) {
        const int x = ReadCoordinate(reader);
        const int y = ReadCoordinate(reader);
        points.emplace_back(x, y);
    }
    return points;
}

void WritePointList(FilerWriter& writer, const std::vector<QPoint>& points)
{
    for (const QPoint& p : points) {
        writer.WriteInteger(p.x());
        writer.WriteInteger(p.y());
    }
}

// A stored rectangle-family object of no class of its own: read and dropped.
class PlainRect final : public RectObject {
public:
    PlainRect() : RectObject(ObjectType::Rect) {}

protected:
    void PaintContent(QPainter&, const QRectF&, const ViewTransform&, const PaintContext&) const override {}
};

// Maps each type to its stored class name; ClassName and the name form of CreateObject both search
// it.
constexpr struct {
    ObjectType type;
    const char* name;
} kClassNames[] = {
    {ObjectType::Base, "TDCBaseObjOnImg"},
    {ObjectType::Rect, "TDCBaseRECTObjOnImg"},
    {ObjectType::Text, "TDCTextObjOnImg"},
    {ObjectType::Memo, "TDCMemoObjOnImg"},
    {ObjectType::FreeHand, "TDCFreeMouseSampleObjOnImg"},
    {ObjectType::Line, "TDCLineMouseSampleObjOnImg"},
    {ObjectType::Arrow, "TDCArrowMouseSampleObjOnImg"},
    {ObjectType::ArrowMemo, "TDCArrowMemoMouseSampleObjOnImg"},
    {ObjectType::Measure, "TDCMeasureMouseSampleObjOnImg"},
    {ObjectType::Image, "TDCImageObjOnImg"},
    {ObjectType::Image32, "TDCImage32ObjOnImg"},
};

} // namespace

QString AnnotationObject::ClassName() const
{
    // A linear search. A type not listed gives an empty name.
    for (const auto& c : kClassNames)
        if (c.type == m_type)
            return QString::fromLatin1(c.name);
    return {};
}

std::unique_ptr<AnnotationObject> CreateObject(ObjectType type)
{
    // Base gives null, as does any value outside the cases.
    switch (type) {
    case ObjectType::Rect: return std::make_unique<PlainRect>();
    case ObjectType::Text: return std::make_unique<TextObject>();
    case ObjectType::Memo: return std::make_unique<MemoObject>();
    case ObjectType::FreeHand: return std::make_unique<FreeHandObject>();
    case ObjectType::Line: return std::make_unique<LineObject>();
    case ObjectType::Arrow: return std::make_unique<ArrowObject>();
    case ObjectType::ArrowMemo: return std::make_unique<ArrowMemoObject>();
    case ObjectType::Measure: return std::make_unique<MeasureObject>();
    case ObjectType::Image: return std::make_unique<ImageObject>();
    case ObjectType::Image32: return std::make_unique<Image32Object>();
    case ObjectType::Base: break;
    }
    return nullptr;
}

std::unique_ptr<AnnotationObject> CreateObject(const QString& className)
{
    // The Rect entry is skipped, so its name, the Base name (whose CreateObject is null) and
    // unknown names all give null.
    for (const auto& c : kClassNames)
        if (className == QLatin1String(c.name) && c.type != ObjectType::Rect)
            return CreateObject(c.type);
    return nullptr;
}

QByteArray AnnotationObject::SaveProps() const
{
    // A new writer each call. Every SaveLevels override writes its base class's levels before its
    // own.
    FilerWriter writer;
    SaveLevels(writer);
    return writer.Data();
}

void AnnotationObject::LoadProps(FilerReader& reader, LoadNotes& notes)
{
    LoadLevels(reader, notes);
    // Once loaded, any PointObject has `adding` cleared.
    if (auto* p = dynamic_cast<PointObject*>(this))
        p->adding = false;
}

bool AnnotationObject::LevelVersion(FilerReader& reader, int ours, int& stored, LoadNotes& notes)
{
    // A version of 0 or less marks the level as not stored: the caller reads none of its fields.
    // Any positive version is accepted, even a newer one; a mismatch is only counted. `stored`
    // lets the caller read just the fields that version had.
    const int v = reader.ReadInteger();
    if (v <= 0)
        return false;
    if (v != ours)
        ++notes.versionsDiffering;
    stored = v;
    return true;
}

void AnnotationObject::SaveLevels(FilerWriter& w) const
{
    // The write order must match LoadLevels field for field, because the records carry no field
    // names.
    w.WriteInteger(baseVersion);
    w.WriteInteger(screenBounds.x());
    w.WriteInteger(screenBounds.y());
    w.WriteInteger(screenBounds.width());
    w.WriteInteger(screenBounds.height());
    w.WriteInteger(borderAreaWidth);
    WriteColour(w, foreground);
    w.WriteInteger(m_lineWidth);
    w.WriteString(caption);
    w.WriteInteger(bounds100.x());
    w.WriteInteger(bounds100.y());
    w.WriteInteger(bounds100.width());
    w.WriteInteger(bounds100.height());
    // Geometry is kept at 100 %, so that is the scale it was stored at.
    w.WriteInteger(qint64(100));
    w.WriteBoolean(scaleFontSize);
    w.WriteBoolean(scaleLineWidth);
}

void AnnotationObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    int stored = 0;
    // With the base level absent, the derived levels still read their own version next.
    if (!LevelVersion(r, 1, stored, notes))
        return;
    // Read as x, y, width, height, the same order SaveLevels writes them.
    screenBounds = ReadRect(r);
    borderAreaWidth = ReadBounded(r, 0, kMaxLineWidth);
    foreground = ReadColour(r);
    SetLineWidth(ReadBounded(r, INT32_MIN, kMaxLineWidth));
    caption = r.ReadString();
    bounds100 = ReadRect(r);
    r.ReadInt64(); // the scale it was drawn at; the geometry above is at 100 %
    scaleFontSize = r.ReadBoolean();
    scaleLineWidth = r.ReadBoolean();
}

void RectObject::SaveLevels(FilerWriter& w) const
{
    AnnotationObject::SaveLevels(w);
    // A rect version of 0 or less writes only the version, which the reader takes as the level
    // being absent.
    w.WriteInteger(rectVersion);
    if (rectVersion <= 0)
        return;
    w.WriteInteger(style);
    w.WriteInteger(balloonTipPosition);
    w.WriteInteger(balloonTipDirection);
    w.WriteBoolean(showBorder);
}

void RectObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    AnnotationObject::LoadLevels(r, notes);
    int stored = 0;
    if (!LevelVersion(r, 2, stored, notes))
        return;
    // These three integers and the boolean are read without range checks.
    style = r.ReadInteger();
    balloonTipPosition = r.ReadInteger();
    balloonTipDirection = r.ReadInteger();
    showBorder = r.ReadBoolean();
}

void TextObject::SaveLevels(FilerWriter& w) const
{
    RectObject::SaveLevels(w);
    // The text is written only for a positive version, matching the reader's LevelVersion test.
    w.WriteInteger(version);
    if (version > 0)
        w.WriteString(text);
}

void TextObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    RectObject::LoadLevels(r, notes);
    int stored = 0;
    if (LevelVersion(r, 1, stored, notes))
        text = r.ReadString();
}

void MemoObject::SaveLevels(FilerWriter& w) const
{
    RectObject::SaveLevels(w);
    w.WriteInteger(version);
    if (version <= 0)
        return;
    w.WriteString(text);
    w.WriteString(fontName);
    w.WriteInteger(fontSize);
    // The font colour comes last, after name and size, in the same order MemoObject::LoadLevels
    // reads.
    WriteColour(w, fontColour);
}

void MemoObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    RectObject::LoadLevels(r, notes);
    int stored = 0;
    if (!LevelVersion(r, 1, stored, notes))
        return;
    text = r.ReadString();
    fontName = r.ReadString();
    fontSize = r.ReadInteger();
    fontColour = ReadColour(r);
}

void StampPicture::Save(FilerWriter& w) const
{
    w.WriteString(fixedText);
    w.WriteString(userText);
    w.WriteBoolean(getUserTextOnCreate);
    QByteArray bmp;
    // A null bitmap is saved as an empty string, which Load turns back into a null bitmap.
    if (!bitmap.isNull()) {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        bitmap.save(&buffer, "BMP");
    }
    // Each BMP byte becomes two uppercase hex digits, so n bytes give 2n characters.
    w.WriteString(QString::fromLatin1(bmp.toHex().toUpper()));
}

void StampPicture::Load(FilerReader& r)
{
    fixedText = r.ReadString();
    userText = r.ReadString();
    getUserTextOnCreate = r.ReadBoolean();
    const QString hex = r.ReadString();
    // Cleared first, so an empty string never leaves a previously loaded bitmap in place.
    bitmap = QImage();
    if (hex.isEmpty())
        return;
    if (hex.size() % 2 != 0)
        throw FormatError("bitmap text of odd length");
    // Every character must be an ASCII hex digit before anything is decoded.
    for (const QChar c : hex)
        if (!isxdigit(c.unicode()) || c.unicode() > 127)
            throw FormatError("bitmap text is not hexadecimal");
    QByteArray bmp = QByteArray::fromHex(hex.toLatin1());
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // The size comes from the BMP header before any pixels are decoded, so oversized dimensions
    // are refused without allocating them.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > images::kMaxBitmapPixels)
        throw FormatError("bitmap too large or unreadable");
    if (!reader.read(&bitmap))
        throw FormatError("bitmap unreadable");
    // Whatever the BMP held, the bitmap is kept as 24-bit RGB with no alpha.
    bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
}

void ImageObject::SaveLevels(FilerWriter& w) const
{
    RectObject::SaveLevels(w);
    w.WriteInteger(version);
    if (version > 0)
        stamp.Save(w);
}

void ImageObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    RectObject::LoadLevels(r, notes);
    int stored = 0;
    if (LevelVersion(r, 1, stored, notes))
        stamp.Load(r);
}

void Image32Object::SaveLevels(FilerWriter& w) const
{
    // This class writes the base level directly, skipping the rect level, and its LoadLevels
    // mirrors that.
    AnnotationObject::SaveLevels(w);
    w.WriteInteger(version);
    if (version <= 0)
        return;
    stamp.Save(w);
    if (version >= 2)
        w.WriteInteger(sizeFactor);
}

void Image32Object::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    AnnotationObject::LoadLevels(r, notes);
    int stored = 0;
    if (!LevelVersion(r, 2, stored, notes))
        return;
    stamp.Load(r);
    // The size factor exists only from version 2 on.
    if (stored >= 2)
        sizeFactor = ReadBounded(r, -kMaxLineWidth, kMaxLineWidth);
    if (!stamp.bitmap.isNull())
        bounds100.setSize(stamp.bitmap.size() + QSize(2 * kHandleSize, 2 * kHandleSize));
}

void FreeHandObject::SaveLevels(FilerWriter& w) const
{
    AnnotationObject::SaveLevels(w);
    w.WriteInteger(version);
    if (version <= 0)
        return;
    // The stroke count comes first. Each stroke then gives its point count, its points, colour,
    // pen width and scaling. The right-button colour comes last.
    w.WriteInteger(qint64(strokes.size()));
    for (const Stroke& s : strokes) {
        w.WriteInteger(qint64(s.points.size()));
        WritePointList(w, s.points);
        WriteColour(w, s.colour);
        w.WriteInteger(s.penWidth);
        w.WriteInteger(s.scaling);
    }
    WriteColour(w, rightButtonColour);
}

void FreeHandObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    AnnotationObject::LoadLevels(r, notes);
    int stored = 0;
    if (!LevelVersion(r, 1, stored, notes))
        return;
    const int n = ReadCount(r, kMaxPoints);
    // Strokes are gathered locally and only then moved in, so a throw partway leaves the old
    // strokes untouched.
    std::vector<Stroke> read;
    int total = 0;
    for (int i = 0; i < n; ++i) {
        Stroke s;
        // The cap shrinks by what earlier strokes used, so the points of all strokes together stay
        // within kMaxPoints. A first stroke of 30 points leaves kMaxPoints − 30 for the rest.
        const int count = ReadCount(r, kMaxPoints - total);
        total += count;
        s.points = ReadPointList(r, count);
        s.colour = ReadColour(r);
        s.penWidth = ReadBounded(r, 0, kMaxLineWidth);
        s.scaling = r.ReadInteger();
        read.push_back(std::move(s));
    }
    strokes = std::move(read);
    rightButtonColour = ReadColour(r);
    editing = false;
}

void PointObject::SavePoints(FilerWriter& w) const
{
    // The count precedes the x, y pairs, which is what LoadPoints reads back with the count
    // capped.
    w.WriteInteger(qint64(points.size()));
    WritePointList(w, points);
}

void PointObject::LoadPoints(FilerReader& r)
{
    points = ReadPointList(r, ReadCount(r, kMaxPoints));
}

void LineObject::SaveLevels(FilerWriter& w) const
{
    AnnotationObject::SaveLevels(w);
    w.WriteInteger(version);
    if (version <= 0)
        return;
    SavePoints(w);
    // The point indicator belongs to version 2; an object saved at version 1 stops after the
    // points.
    if (version >= 2)
        w.WriteInteger(int(pointIndicator));
}

void LineObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    AnnotationObject::LoadLevels(r, notes);
    int stored = 0;
    if (!LevelVersion(r, 2, stored, notes))
        return;
    LoadPoints(r);
    if (stored >= 2)
        pointIndicator = ReadEnum(r, TipStyle::Doughnut);
}

void ArrowTips::Save(FilerWriter& w) const
{
    // Tips, direction, both colours and the follow flag, in the order Load reads them.
    w.WriteInteger(int(fromTip));
    w.WriteInteger(int(toTip));
    w.WriteInteger(int(direction));
    WriteColour(w, startColour);
    WriteColour(w, endColour);
    w.WriteBoolean(tipsFollowForeground);
}

void ArrowTips::Load(FilerReader& r)
{
    // Both tip styles and the direction are checked against their last enumerator, so a stored
    // value beyond it throws.
    fromTip = ReadEnum(r, TipStyle::Doughnut);
    toTip = ReadEnum(r, TipStyle::Doughnut);
    direction = ReadEnum(r, ArrowDirection::None);
    startColour = ReadColour(r);
    endColour = ReadColour(r);
    tipsFollowForeground = r.ReadBoolean();
}

void ArrowObject::SaveLevels(FilerWriter& w) const
{
    AnnotationObject::SaveLevels(w);
    w.WriteInteger(version);
    if (version <= 0)
        return;
    SavePoints(w);
    tips.Save(w);
}

void ArrowObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    AnnotationObject::LoadLevels(r, notes);
    int stored = 0;
    if (!LevelVersion(r, 1, stored, notes))
        return;
    LoadPoints(r);
    tips.Load(r);
}

void ArrowMemoObject::SaveLevels(FilerWriter& w) const
{
    AnnotationObject::SaveLevels(w);
    w.WriteInteger(version);
    if (version <= 0)
        return;
    SavePoints(w);
    w.WriteInteger(connectCorner);
    tips.Save(w);
    w.WriteString(text);
    w.WriteString(fontName);
    w.WriteInteger(fontSize);
    WriteColour(w, fontColour);
    if (version >= 2) {
        // The text rectangle is stored with an exclusive right and bottom. Example: QRect(10, 20,
        // 30×40) is stored as 10, 20, 40, 60.
        w.WriteInteger(textRect.left());
        w.WriteInteger(textRect.top());
        w.WriteInteger(textRect.x() + textRect.width());
        w.WriteInteger(textRect.y() + textRect.height());
    }
}

void ArrowMemoObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    AnnotationObject::LoadLevels(r, notes);
    int stored = 0;
    if (!LevelVersion(r, 2, stored, notes))
        return;
    LoadPoints(r);
    connectCorner = ReadEnum(r, 8);
    tips.Load(r);
    text = r.ReadString();
    fontName = r.ReadString();
    fontSize = r.ReadInteger();
    fontColour = ReadColour(r);
    if (stored >= 2) {
        const int left = ReadCoordinate(r), top = ReadCoordinate(r), right = ReadCoordinate(r),
                  bottom = ReadCoordinate(r);
        // Taking 1 off turns the exclusive corner back into QRect's inclusive one. For 10, 20, 40,
        // 60 that is the corner (39, 59), again 30×40.
        textRect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
}

void MeasureObject::SaveLevels(FilerWriter& w) const
{
    AnnotationObject::SaveLevels(w);
    w.WriteInteger(version);
    if (version <= 0)
        return;
    SavePoints(w);
    tips.Save(w);
    w.WriteInteger(int(unit));
    w.WriteInteger(maxSampleCount);
    w.WriteBoolean(showUnit);
    // An attached calibration supplies the DPI. Otherwise the dpi field is written as loaded.
    w.WriteInteger(m_calibration ? m_calibration->Dpi() : dpi);
    w.WriteInteger(degreeDecimals);
    w.WriteInteger(lengthDecimals);
    w.WriteInteger(int(pointIndicator));
    // Fields are appended in version order, so a lower version simply stops earlier.
    if (version >= 2) {
        w.WriteString(fontName);
        w.WriteInteger(fontSize);
        WriteColour(w, fontColour);
    }
    if (version >= 3)
        w.WriteString(userText);
    if (version >= 4)
        w.WriteInteger(int(show));
    if (version >= 5)
        w.WriteInteger(areaDecimals);
}

void MeasureObject::LoadLevels(FilerReader& r, LoadNotes& notes)
{
    AnnotationObject::LoadLevels(r, notes);
    int stored = 0;
    if (!LevelVersion(r, 5, stored, notes))
        return;
    LoadPoints(r);
    tips.Load(r);
    unit = ReadEnum(r, MeasureUnit::Pixel);
    maxSampleCount = r.ReadInteger();
    showUnit = r.ReadBoolean();
    dpi = r.ReadInteger();
    // Cleared so that a later save writes the loaded dpi unless a calibration is attached again.
    m_calibration.reset();
    degreeDecimals = r.ReadInteger();
    lengthDecimals = r.ReadInteger();
    pointIndicator = ReadEnum(r, TipStyle::Doughnut);
    // Each later group is read only when the stored version reached it. Fields it lacks keep their
    // current values.
    if (stored >= 2) {
        fontName = r.ReadString();
        fontSize = r.ReadInteger();
        fontColour = ReadColour(r);
    }
    if (stored >= 3)
        userText = r.ReadString();
    if (stored >= 4)
        show = ReadEnum(r, ShowMeasurements::Area);
    if (stored >= 5)
        areaDecimals = r.ReadInteger();
}

} // namespace editor::annotations
