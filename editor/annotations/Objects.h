#pragma once
// The annotation objects: plain objects (not widgets) with their geometry in
// image pixels at 100 %, painted through a ViewTransform at any zoom, picked
// and edited by the AnnotationLayer, and stored as tagged records. Each level
// of the class tree writes its own version first; fields that only a later
// version has are read only when the stored version has them.

#include "editor/annotations/Colours.h"
#include "editor/annotations/Filer.h"
#include "editor/annotations/Geometry.h"
#include "editor/annotations/Measurement.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPalette;

namespace editor::annotations {

enum class ObjectType : quint8 {
    Base = 0, Rect = 1, Text = 2, Memo = 4, FreeHand = 6, Line = 9,
    Arrow = 10, ArrowMemo = 11, Measure = 12, Image = 13, Image32 = 14,
};
enum class TipStyle { None, Spear, Square, Circle, Cross, PlusSign, Doughnut };
enum class ArrowDirection { FromTo, ToFrom, From, To, Between, Except, None };
enum class ShowMeasurements { Both, Length, Angle, Area };

inline constexpr int kHandleSize = 4;
inline constexpr int kPointTolerance = 4;
// Caps of what one stored object may hold.
inline constexpr int kMaxPoints = 100000;
inline constexpr int kMaxCoordinate = 1 << 24;  // far beyond any picture
inline constexpr int kMaxLineWidth = 10000;

// What loading found besides the values.
struct LoadNotes {
    int versionsDiffering = 0; // levels stored with another version than ours
};

// How the host wants objects painted.
struct PaintContext {
    const QPalette* palette = nullptr; // system colours; null: black
    bool forExport = false;            // no selection marks or handles
    bool hardVisibility = false;       // measurement labels on boxes
};

// The mouse as the layer hands it to one object (screen coordinates).
struct ObjectMouse {
    enum Kind { Press, Move, Release } kind = Press;
    QPointF pos;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

class AnnotationObject {
public:
    virtual ~AnnotationObject() = default;
    ObjectType Type() const { return m_type; }
    // The stored class name ("TDCMeasureMouseSampleObjOnImg", ...).
    QString ClassName() const;

    // The values of every level, without the type byte.
    QByteArray SaveProps() const;
    void LoadProps(FilerReader& reader, LoadNotes& notes);

    virtual void Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const = 0;
    // Whether the object takes a press at this screen point.
    virtual bool HitTest(QPointF screen, const ViewTransform& view) = 0;
    // A press, move or release the layer hands this object.
    virtual void Mouse(const ObjectMouse& mouse, const ViewTransform& view) = 0;
    // While true the object has every press (adding points, drawing).
    virtual bool Capturing() const { return false; }
    virtual Qt::CursorShape Cursor() const { return Qt::ArrowCursor; }
    virtual void Deselect() {}
    // Points moved by (dx, dy) image pixels (paste offsets, tests).
    virtual void Translate(QPoint delta) = 0;
    // The picture was scaled by these factors.
    virtual void Rescale(double fx, double fy) = 0;

    // Base-level fields.
    int baseVersion = 1;
    int borderAreaWidth = kHandleSize;
    ColourValue foreground = kClWindowText;
    QString caption;
    QRect bounds100{0, 0, 100, 20};
    QRect screenBounds{0, 0, 100, 20}; // stored for other readers; ours place by the 100 % values
    bool scaleFontSize = false, scaleLineWidth = false;
    ColourValue paintColour = kNoPaintColour; // forces one colour; not stored
    bool selected = false;

    int LineWidth() const { return m_lineWidth; }
    void SetLineWidth(int width) { m_lineWidth = width > 0 ? width : 1; }

protected:
    explicit AnnotationObject(ObjectType type) : m_type(type) {}
    virtual void SaveLevels(FilerWriter& writer) const;
    virtual void LoadLevels(FilerReader& reader, LoadNotes& notes);
    // The own-level version read, with the version event counted; false when
    // the rest of the level is absent (0 or less).
    static bool LevelVersion(FilerReader& reader, int ours, int& stored, LoadNotes& notes);
    QColor Colour(ColourValue value, const PaintContext& context) const;
    int ScreenLineWidth(const ViewTransform& view) const;

private:
    ObjectType m_type;
    int m_lineWidth = 1;
};

// Rectangles: text, memo and picture stamps inside a frame.
class RectObject : public AnnotationObject {
public:
    enum Style { kRectangle = 1, kRounded = 2, kEllipse = 4 };
    int rectVersion = 2;
    int style = kRectangle;
    int balloonTipPosition = 0, balloonTipDirection = 0; // stored only
    bool showBorder = true;

    void Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const override;
    bool HitTest(QPointF screen, const ViewTransform& view) override;
    void Mouse(const ObjectMouse& mouse, const ViewTransform& view) override;
    Qt::CursorShape Cursor() const override;
    void Translate(QPoint delta) override { bounds100.translate(delta); }
    void Rescale(double fx, double fy) override;
    // Which handle (1..8 in left-top, top-middle, right-top, ... order) or
    // 0 (inside) is at the screen point; −1 outside.
    int HandleAt(QPointF screen, const ViewTransform& view) const;

protected:
    using AnnotationObject::AnnotationObject;
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;
    virtual void PaintContent(QPainter& painter, const QRectF& client, const ViewTransform& view,
                              const PaintContext& context) const = 0;

private:
    int m_drag = -1;
    QPointF m_last;
    QRectF m_frame; // the drag frame on screen
};

class TextObject : public RectObject {
public:
    TextObject();
    int version = 1;
    QString text = QStringLiteral("Test Text");
    int orgFontSize = 10;

protected:
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;
    void PaintContent(QPainter& painter, const QRectF& client, const ViewTransform& view,
                      const PaintContext& context) const override;
};

class MemoObject : public RectObject {
public:
    MemoObject();
    int version = 1;
    QString text;
    QString fontName = QStringLiteral("Tahoma");
    int fontSize = 14;
    ColourValue fontColour = kClWindowText;

    // The height its wrapped text needs at 100 %, borders included.
    void FitHeight();

protected:
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;
    void PaintContent(QPainter& painter, const QRectF& client, const ViewTransform& view,
                      const PaintContext& context) const override;
};

// The picture of a stamp: a 24-bit bitmap whose transparent colour is the
// colour of its bottom-left pixel, as the platform's transparent bitmaps do.
struct StampPicture {
    QString fixedText = QStringLiteral("Fixed text");
    QString userText;
    bool getUserTextOnCreate = false;
    QImage bitmap;

    void Save(FilerWriter& writer) const;
    void Load(FilerReader& reader);
    void Paint(QPainter& painter, const QRectF& area) const;
};

class ImageObject : public RectObject {
public:
    ImageObject();
    int version = 1;
    StampPicture stamp;

protected:
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;
    void PaintContent(QPainter& painter, const QRectF& client, const ViewTransform& view,
                      const PaintContext& context) const override;
};

// The stamp that grows with the editor's stamp size.
class Image32Object : public AnnotationObject {
public:
    Image32Object();
    int version = 2;
    StampPicture stamp;
    int sizeFactor = 0; // percent added to the zoom

    void SetBitmap(const QImage& bitmap);
    void Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const override;
    bool HitTest(QPointF screen, const ViewTransform& view) override;
    void Mouse(const ObjectMouse& mouse, const ViewTransform& view) override;
    Qt::CursorShape Cursor() const override { return Qt::SizeAllCursor; }
    void Translate(QPoint delta) override { bounds100.translate(delta); }
    void Rescale(double fx, double fy) override;
    QRectF ScreenRect(const ViewTransform& view) const;

protected:
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;

private:
    QPointF m_pressAt, m_last;
    bool m_dragging = false;
};

struct Stroke {
    std::vector<QPoint> points; // at 100 %
    ColourValue colour = kClWindowText;
    int penWidth = 1;
    int scaling = 100;
    bool operator==(const Stroke&) const = default;
};

class FreeHandObject : public AnnotationObject {
public:
    FreeHandObject();
    int version = 1;
    std::vector<Stroke> strokes;
    ColourValue rightButtonColour = kClWindowText;
    bool editing = false; // drawing mode
    int selectedStroke = -1;

    void Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const override;
    bool HitTest(QPointF screen, const ViewTransform& view) override;
    void Mouse(const ObjectMouse& mouse, const ViewTransform& view) override;
    bool Capturing() const override { return editing; }
    Qt::CursorShape Cursor() const override { return editing ? Qt::CrossCursor : Qt::SizeAllCursor; }
    void Deselect() override { selectedStroke = -1; }
    void DeleteSelected();
    void Translate(QPoint delta) override;
    void Rescale(double fx, double fy) override;

protected:
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;

private:
    bool m_drawing = false;
    QPoint m_last;
};

// Line, arrow, arrow with text and measurement: points clicked one by one.
class PointObject : public AnnotationObject {
public:
    std::vector<QPoint> points; // at 100 %
    bool adding = true;
    int pickedIndex = -2; // −2 nothing, −1 a segment, else that point

    bool HitTest(QPointF screen, const ViewTransform& view) override;
    void Mouse(const ObjectMouse& mouse, const ViewTransform& view) override;
    bool Capturing() const override { return adding || m_dragging; }
    Qt::CursorShape Cursor() const override;
    void Deselect() override { pickedIndex = -2; }
    void Translate(QPoint delta) override;
    void Rescale(double fx, double fy) override;
    // Turns every point about an image point.
    void Rotate(QPoint centre, double degrees);
    // Where the mouse is while points are added (screen), for the rubber band.
    std::optional<QPointF> RubberBandEnd() const { return m_rubber; }

protected:
    using AnnotationObject::AnnotationObject;
    // Adding ends after this press/release; the default: a right release.
    virtual bool AddingEnds(const ObjectMouse& mouse) const;
    virtual void FinishAdding() { adding = false; }
    void SavePoints(FilerWriter& writer) const;
    void LoadPoints(FilerReader& reader);
    std::vector<QPointF> ScreenPoints(const ViewTransform& view) const;
    void PaintRubberBand(QPainter& painter, const ViewTransform& view) const;

private:
    bool m_dragging = false;
    QPoint m_lastPixel;
    std::optional<QPointF> m_rubber;
};

class LineObject : public PointObject {
public:
    LineObject();
    int version = 2;
    TipStyle pointIndicator = TipStyle::Square;

    void Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const override;
    // Removes the picked point while at least 2 remain; false otherwise.
    bool DeleteSelected();

protected:
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;
};

// What arrows and measurements share: tips at both ends and their colours.
struct ArrowTips {
    TipStyle fromTip = TipStyle::Spear, toTip = TipStyle::Spear;
    ArrowDirection direction = ArrowDirection::ToFrom;
    ColourValue startColour = kClWindowText, endColour = kClWindowText;
    bool tipsFollowForeground = true;

    void Save(FilerWriter& writer) const;
    void Load(FilerReader& reader);
};

class ArrowObject : public PointObject {
public:
    ArrowObject();
    int version = 1;
    ArrowTips tips;
    void Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const override;

protected:
    bool AddingEnds(const ObjectMouse& mouse) const override;
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;
};

class ArrowMemoObject : public PointObject {
public:
    ArrowMemoObject();
    int version = 2;
    ArrowTips tips;
    int connectCorner = 0; // the text box handle the arrow leaves from
    QString text;
    QString fontName = QStringLiteral("Tahoma");
    int fontSize = 14;
    ColourValue fontColour = kClWindowText;
    QRect textRect{0, 0, 100, 16}; // at 100 %

    void Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const override;
    bool HitTest(QPointF screen, const ViewTransform& view) override;
    void Translate(QPoint delta) override;
    void Rescale(double fx, double fy) override;

protected:
    bool AddingEnds(const ObjectMouse& mouse) const override;
    void FinishAdding() override;
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;
};

class MeasureObject : public PointObject {
public:
    MeasureObject();
    int version = 5;
    ArrowTips tips;
    MeasureUnit unit = MeasureUnit::Millimetre;
    int maxSampleCount = 1000;
    bool showUnit = true;
    int dpi = 72;      // stored calibration; 0 or less: uncalibrated
    double zoom = 1.0; // the image's zoom factor; not stored
    int degreeDecimals = 0, lengthDecimals = 2, areaDecimals = 0;
    TipStyle pointIndicator = TipStyle::Doughnut;
    QString fontName = QStringLiteral("Tahoma");
    int fontSize = 10;
    ColourValue fontColour = kClWindowText;
    QString userText;
    ShowMeasurements show = ShowMeasurements::Both;

    // Real mm per pixel when the host knows them better than the stored
    // resolution does; otherwise from dpi × zoom.
    void SetCalibration(const Calibration& calibration);
    Calibration CurrentCalibration() const;
    bool Calibrated() const { return CurrentCalibration().Valid(); }
    MeasureUnit ShownUnit() const { return EffectiveUnit(unit, CurrentCalibration()); }

    double Length() const { return TotalLength(points, CurrentCalibration(), unit); }
    double SegmentValue(std::size_t i) const;
    double Angle(std::size_t interior) const; // −1 without neighbours
    double Area() const { return PolygonArea(points, CurrentCalibration(), unit); }
    QString LengthText() const;
    QString SegmentText(std::size_t i) const;
    QString AngleText(std::size_t interior) const;
    QString AreaText() const;

    void Paint(QPainter& painter, const ViewTransform& view, const PaintContext& context) const override;

protected:
    bool AddingEnds(const ObjectMouse& mouse) const override;
    void FinishAdding() override;
    void SaveLevels(FilerWriter& writer) const override;
    void LoadLevels(FilerReader& reader, LoadNotes& notes) override;

private:
    std::optional<Calibration> m_calibration;
};

// A new object of a stored type code or class name; null for others.
std::unique_ptr<AnnotationObject> CreateObject(ObjectType type);
std::unique_ptr<AnnotationObject> CreateObject(const QString& className);

} // namespace editor::annotations
