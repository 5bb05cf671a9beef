#pragma once
// The drawing tools: tool buttons, colours, line width, font, the list of
// objects and the image's calibration fields, over one AnnotationLayer that
// lies on the editor's display. This is the annotation part of the
// attribute tool window; the layer does the work, this only wires widgets.

#include "editor/annotations/AnnotationLayer.h"
#include "editor/annotations/Stamps.h"
#include "editor/annotations/Storage.h"
#include "editor/window/EditorSeams.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class QToolButton;

namespace editor::annotations {

enum class Tool { Arrow, ArrowText, Text, FreeHand, Line, Measure };

class AnnotationTools : public QWidget, public AnnotationToolHost {
    Q_OBJECT
public:
    explicit AnnotationTools(QWidget* parent = nullptr);
    ~AnnotationTools() override;

    // AnnotationToolHost
    bool HasAnnotations() const override { return !m_layer.Objects().empty(); }
    void SetVisible(bool visible) override;
    void PaintOnOtherCanvas(QPainter& painter, double zoom, QPoint offset) override;
    void Clear() override;
    void AttachDisplay(TMagnifierImage* display) override;
    void PictureRescaled(double factorX, double factorY) override;
    void SetLabelBoxes(bool on) override;
    bool CancelPlacement() override;
    bool DeleteSelected() override;

    // What a tool button does.
    void StartTool(Tool tool);
    // The journal the stamps and the input box's proposals come from: the
    // stamp menu is filled from it.
    void SetJournal(QSqlDatabase journal);
    // A stamp placed by the next press, at the editor's stamp size.
    void StartStamp(const StampDefinition& stamp);
    QToolButton* StampButton() const { return m_stampButton; }
    QSlider* StampSizeSlider() const { return m_stampSlider; }
    int StampSize() const { return m_stampSize; }
    // The "Övrig info" fields, and the text box "Info..." makes of them
    // once the user agrees.
    void SetAcquisitionInfo(const AcquisitionInfo& info);
    void CreateInfoBox();
    // Lists objects read from the image's store (the annotation element or
    // the journal's rows). When some could not be read, a message says how
    // many were; false then.
    bool ShowStored(LoadedAnnotations loaded);
    // The menu a right press on a finished measurement opens: what it shows
    // and the recalibration of the picture by it.
    std::unique_ptr<QMenu> MeasureMenu(MeasureObject* measure);
    // The picture's resolution from a measurement over something `trueMm`
    // long; false, after a message, when none follows from it.
    bool Recalibrate(const MeasureObject& measure, double trueMm);
    // The stored value of a DICOM image's annotation element (a trailing pad
    // byte already removed): the attribute window's loader.
    void LoadStoredAnnotations(const QByteArray& trailer) { ShowStored(ReadTrailer(trailer)); }
    // A journal picture's objects, from its rows in LOPNR order.
    bool ShowJournalAnnotations(const QSqlDatabase& journal, int patientnr, int bildlopnr);
    AnnotationLayer& Layer() { return m_layer; }
    // The layer's view of the display as it is drawn now.
    ViewTransform CurrentView() const;
    // The calibration the fields give; none when "DPI:" is empty or 0.
    Calibration FieldCalibration() const;
    void SetCalibrationFields(int dpi, double zoom);
    QListWidget* ObjectList() const { return m_list; }
    QToolButton* ToolButton(Tool tool) const;
    QLabel* CalibrationNote() const { return m_calibrationNote; }
    // The edit box shown over a text object that was clicked.
    QPlainTextEdit* TextEditor() const;
    ColourValue PrimaryColour() const { return m_primary; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Overlay;
    void BuildControls();
    void ApplyStyle(AnnotationObject& object) const;
    void ApplyToCurrent();
    void CalibrationChanged();
    void RefreshList();
    void Repaint();
    void DeleteCurrent();
    void DeleteAll();
    void EditText(AnnotationObject* object);
    void EndTextEdit();
    void StampSizeChanged();
    void Placed(AnnotationObject* object);

    AnnotationLayer m_layer;
    QPointer<TMagnifierImage> m_display;
    QPointer<Overlay> m_overlay; // a child of the display, gone with it
    bool m_visible = true;
    bool m_labelBoxes = false;
    ColourValue m_primary = 0, m_secondary = 0;
    int m_lineWidth = 3;
    QToolButton* m_tools[6] = {};
    QListWidget* m_list = nullptr;
    QFontComboBox* m_font = nullptr;
    QComboBox* m_fontSize = nullptr;
    QSpinBox* m_wideLine = nullptr;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_dpi = nullptr;
    QLineEdit* m_zoom = nullptr;
    QLabel* m_calibrationNote = nullptr;
    QSqlDatabase m_journal;
    std::vector<StampDefinition> m_stamps;
    QToolButton* m_stampButton = nullptr;
    QSlider* m_stampSlider = nullptr;
    int m_stampSize = 0;
    QLineEdit* m_info[4] = {}; // unit, mA, kV, mS
    QPointer<QPlainTextEdit> m_editor; // a child of the display
    AnnotationObject* m_edited = nullptr;
    QPointF m_pressAt;
};

} // namespace editor::annotations
