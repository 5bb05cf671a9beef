/*
 * Builds the annotation tool panel and connects it to an AnnotationLayer drawn over a
 * TMagnifierImage. The panel holds tool buttons, a colour grid, line widths, font, text and
 * calibration fields, acquisition info and the object list. Mouse events reach the layer through
 * an event filter on the display, while an Overlay child widget that ignores the mouse paints it.
 * Style settings flow into new objects through ApplyStyle and into the current one through
 * ApplyToCurrent, and the layer's callbacks keep the list selection, repaints and text prompts in
 * step. Calibration lives in the DPI and zoom fields and is pushed into every measurement when it
 * changes.
 */
#include "editor/annotations/AnnotationTools.h"

#include "editor/annotations/ObjectInputBox.h"
#include "editor/display/MagnifierImage.h"
#include "toolkit/Dialogs.h"
#include "toolkit/InputForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor::annotations {

namespace {

// Turns this file's UTF-8 literals into QStrings, so non-ASCII letters such as å survive.
QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// The colour grid, eight by two, in the platform's order.
constexpr ColourValue kGrid[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                   0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// Index 5 stands for the wide setting, whose actual width comes from the spin box.
constexpr int kLineWidths[6] = {1, 3, 4, 6, 10, 15};

struct ToolInfo {
    Tool tool;
    const char* caption;
    const char* hint;
};
// Entry i must hold the tool whose int value is i, because ToolButton and StartTool index m_tools
// and kTools by int(tool).
constexpr ToolInfo kTools[6] = {
    {Tool::Arrow, "Pil", "Skapar ett pilobjekt"},
    {Tool::ArrowText, "Text med pil", "Skapar ett textobjekt med tillhörande pil"},
    {Tool::Text, "Text", "Skapar ett textobjekt"},
    {Tool::FreeHand, "Frihand", "Skapar/redigerar en frihandsritning"},
    {Tool::Line, "Streckad linje", "Skapar ett linjeobjekt av punkter"},
    {Tool::Measure, "Mätning", "Skapar ett mätobjekt"},
};

} // namespace

// Paints the layer over the display; the mouse goes through it to the
// display, where the tools' event filter sees it first.
class AnnotationTools::Overlay : public QWidget {
public:
    // The overlay is a child of the display and sized to it, and the resize branch of the event
    // filter keeps it that size.
    Overlay(AnnotationTools* tools, QWidget* display) : QWidget(display), m_tools(tools)
    {
        // Mouse events pass through to the display, where AnnotationTools' filter sees them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(display->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The view is refreshed before each paint, because the display may have been zoomed or
        // panned since the last mouse event.
        m_tools->m_layer.SetView(m_tools->CurrentView());
        PaintContext context;
        const QPalette p = palette();
        // The palette pointer is valid only during this paint.
        context.palette = &p;
        context.hardVisibility = m_tools->m_labelBoxes;
        m_tools->m_layer.Paint(painter, context);
    }

private:
    AnnotationTools* m_tools;
};

AnnotationTools::AnnotationTools(QWidget* parent) : QWidget(parent)
{
    // Grid entries 10 and 2 (from 0) are the colours at start.
    m_primary = kGrid[10];
    m_secondary = kGrid[2];
    BuildControls();
    m_layer.onPlaced = [this](AnnotationObject* object) { Placed(object); };
    // Keeps the list row in step when the layer changes its current object, matching rows by the
    // object pointer stored in each item.
    m_layer.onCurrentChanged = [this](AnnotationObject* object) {
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(Qt::UserRole).value<void*>() == object)
                m_list->setCurrentRow(i);
    };
    m_layer.onChanged = [this](AnnotationObject*) { Repaint(); };
    // Ctrl+release on a finished measurement prompts for its label using the journal's measurement
    // templates.
    m_layer.onUserTextRequest = [this](MeasureObject* measure) {
        measure->userText = ObjektinputBox(m_journal, kMeasurementTemplates, T("Ange information om mätvärdet"),
                                           measure->userText, T("Ange text"));
        Repaint();
    };
}

AnnotationTools::~AnnotationTools()
{
    // The display can outlive the tools, so the filter is removed.
    if (m_display)
        m_display->removeEventFilter(this);
}

void AnnotationTools::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QGridLayout;
    // Six tool buttons in rows of three: button i goes to row i/3, column i%3, and the stamp
    // button then takes row 2, column 0.
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        b->setText(T(kTools[i].caption));
        b->setToolTip(T(kTools[i].hint));
        connect(b, &QToolButton::clicked, this, [this, i] { StartTool(kTools[i].tool); });
        tools->addWidget(b, i / 3, i % 3);
        m_tools[i] = b;
    }
    m_stampButton = new QToolButton(this);
    m_stampButton->setText(T("Stämpel"));
    m_stampButton->setToolTip(T("Skapar en fördefinierad bitmap"));
    m_stampButton->setPopupMode(QToolButton::InstantPopup);
    m_stampButton->setMenu(new QMenu(m_stampButton));
    m_stampButton->setEnabled(false); // until the journal has given stamps
    tools->addWidget(m_stampButton, 2, 0);
    layout->addLayout(tools);
    m_stampSlider = new QSlider(Qt::Horizontal, this);
    // StampSizeChanged turns a slider value from -300 to 300, together with the view scale, into
    // the stamp size factor.
    m_stampSlider->setRange(-300, 300);
    connect(m_stampSlider, &QSlider::valueChanged, this, &AnnotationTools::StampSizeChanged);
    auto* stampSize = new QFormLayout;
    stampSize->addRow(T("Stämpelstorlek:"), m_stampSlider);
    layout->addLayout(stampSize);

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    // Two rows of eight: entry i sits at row i/8, column i%8, so entry 10 is at row 1, column 2.
    for (int i = 0; i < 16; ++i) {
        auto* b = new QToolButton(this);
        b->setFixedSize(16, 16);
        const QColor c = ToQColor(kGrid[i], palette());
        b->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        // A left click sets the primary colour and a context-menu request sets the secondary; both
        // restyle the current object at once.
        connect(b, &QToolButton::clicked, this, [this, i] {
            m_primary = kGrid[i];
            ApplyToCurrent();
        });
        connect(b, &QToolButton::customContextMenuRequested, this, [this, i] {
            m_secondary = kGrid[i];
            ApplyToCurrent();
        });
        grid->addWidget(b, i / 8, i % 8);
    }
    layout->addLayout(grid);

    auto* widths = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::number(kLineWidths[i]));
        b->setCheckable(true);
        b->setChecked(kLineWidths[i] == 3);
        group->addButton(b, i);
        widths->addWidget(b);
    }
    m_wideLine = new QSpinBox(this);
    m_wideLine->setRange(10, 200);
    m_wideLine->setValue(15);
    m_wideLine->setEnabled(false);
    widths->addWidget(m_wideLine);
    // Shared by button clicks and spin box changes. The last button (id 5) takes the spin box
    // value, for example 40, and any other button takes its table width. checkedId is -1 when
    // nothing is checked, and max clamps that to 0 so the table index stays in range.
    const auto widthChosen = [this, group] {
        const int id = group->checkedId();
        m_wideLine->setEnabled(id == 5);
        m_lineWidth = id == 5 ? m_wideLine->value() : kLineWidths[std::max(0, id)];
        ApplyToCurrent();
    };
    connect(group, &QButtonGroup::idClicked, this, widthChosen);
    connect(m_wideLine, &QSpinBox::valueChanged, this, widthChosen);
    layout->addLayout(widths);

    auto* form = new QFormLayout;
    m_font = new QFontComboBox(this);
    m_font->setCurrentFont(QFont(QStringLiteral("Tahoma")));
    m_fontSize = new QComboBox(this);
    for (const char* size : {"5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "24", "28", "36", "48",
                             "60", "72"})
        m_fontSize->addItem(QString::fromLatin1(size));
    m_fontSize->setCurrentText(QStringLiteral("14"));
    m_text = new QLineEdit(this);
    connect(m_font, &QFontComboBox::currentFontChanged, this, &AnnotationTools::ApplyToCurrent);
    connect(m_fontSize, &QComboBox::currentTextChanged, this, &AnnotationTools::ApplyToCurrent);
    // textEdited fires only when the user types, not on setText, so filling the field from code
    // does not restyle the current object.
    connect(m_text, &QLineEdit::textEdited, this, &AnnotationTools::ApplyToCurrent);
    form->addRow(T("Typsnitt:"), m_font);
    form->addRow(T("Storlek:"), m_fontSize);
    form->addRow(T("Text:"), m_text);
    m_dpi = new QLineEdit(this);
    m_dpi->setValidator(new QIntValidator(0, 1000000, m_dpi));
    m_zoom = new QLineEdit(this);
    auto* zoomValidator = new QDoubleValidator(0, 1000, 4, m_zoom);
    // The validator uses the C locale, the same one FieldCalibration parses with.
    zoomValidator->setLocale(QLocale::c());
    m_zoom->setValidator(zoomValidator);
    // Any edit of either field updates the note and recalibrates the measurements.
    connect(m_dpi, &QLineEdit::textChanged, this, &AnnotationTools::CalibrationChanged);
    connect(m_zoom, &QLineEdit::textChanged, this, &AnnotationTools::CalibrationChanged);
    form->addRow(T("DPI:"), m_dpi);
    form->addRow(T("Zoom:"), m_zoom);
    layout->addLayout(form);
    m_calibrationNote = new QLabel(this);
    m_calibrationNote->setWordWrap(true);
    layout->addWidget(m_calibrationNote);

    auto* info = new QGroupBox(T("Övrig info"), this);
    auto* infoForm = new QFormLayout(info);
    const char* infoLabels[4] = {"Bildtagningsenhet:", "mA:", "kV:", "mS:"};
    for (int i = 0; i < 4; ++i) {
        m_info[i] = new QLineEdit(info);
        infoForm->addRow(T(infoLabels[i]), m_info[i]);
    }
    auto* infoButton = new QPushButton(T("Info..."), info);
    infoButton->setAutoDefault(false); // the editor's Enter key is not for the tools
    connect(infoButton, &QPushButton::clicked, this, &AnnotationTools::CreateInfoBox);
    infoForm->addRow(infoButton);
    layout->addWidget(info);

    layout->addWidget(new QLabel(T("Befintliga objekt"), this));
    m_list = new QListWidget(this);
    // A row of -1 comes from clearing the list and is ignored. The Current check stops the loop in
    // which SetCurrent's callback sets the row, which fires this signal again.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        auto* object = static_cast<AnnotationObject*>(m_list->item(row)->data(Qt::UserRole).value<void*>());
        if (object != m_layer.Current()) {
            m_layer.SetCurrent(object);
            Repaint();
        }
    });
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* remove = new QPushButton(T("Radera"), this);
    auto* removeAll = new QPushButton(T("Radera alla"), this);
    remove->setAutoDefault(false);
    removeAll->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, &AnnotationTools::DeleteCurrent);
    connect(removeAll, &QPushButton::clicked, this, &AnnotationTools::DeleteAll);
    buttons->addWidget(remove);
    buttons->addWidget(removeAll);
    layout->addLayout(buttons);
    // Run once so that the note about the missing calibration shows while the fields are empty.
    CalibrationChanged();
}

QToolButton* AnnotationTools::ToolButton(Tool tool) const
{
    return m_tools[int(tool)];
}

// Detaches from the previous display and deletes the old overlay; it returns after that when the
// new display is null. Otherwise a new overlay and a fresh text editor are made as children of the
// new display.
void AnnotationTools::AttachDisplay(TMagnifierImage* display)
{
    if (m_display)
        m_display->removeEventFilter(this);
    delete m_overlay;
    m_display = display;
    if (!display)
        return;
    m_overlay = new Overlay(this, display);
    m_overlay->setVisible(m_visible);
    delete m_editor;
    // The editor is a child of the display so it can sit exactly over the text object being
    // edited.
    m_editor = new QPlainTextEdit(display);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->hide();
    // Each change to the text is written straight into the edited object, a memo also refits its
    // height, and nothing is written while m_edited is null.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (auto* memo = dynamic_cast<MemoObject*>(m_edited)) {
            memo->text = m_editor->toPlainText();
            memo->FitHeight();
        }
        else if (auto* arrowText = dynamic_cast<ArrowMemoObject*>(m_edited))
            arrowText->text = m_editor->toPlainText();
        Repaint();
    });
    // Installed after the editor's filter, so it sees the mouse first.
    display->installEventFilter(this);
}

ViewTransform AnnotationTools::CurrentView() const
{
    if (!m_display)
        return {};
    const PortLayout layout = m_display->Layout();
    // With an empty layout, the layer's last view is kept, so objects stay where they were last
    // drawn.
    if (layout.empty())
        return m_layer.View();
    return ViewTransform::FromPort(layout.port, layout.target);
}

bool AnnotationTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_display)
        return false;
    // Resizes keep the overlay covering the display and are never consumed.
    if (event->type() == QEvent::Resize && m_overlay) {
        m_overlay->setGeometry(m_display->rect());
        return false;
    }
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                       event->type() == QEvent::MouseButtonRelease;
    // While annotations are hidden, every mouse event goes through to the display.
    if (!mouse || !m_visible)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    // The layer needs the current view before any hit test, because the display may have been
    // zoomed or panned.
    m_layer.SetView(CurrentView());
    // A right press on a finished measurement opens its menu instead of reaching the layer. This
    // does not happen while an object waits to be placed, because any press places it.
    if (event->type() == QEvent::MouseButtonPress && e->button() == Qt::RightButton && !m_layer.Pending()) {
        auto* measure = dynamic_cast<MeasureObject*>(m_layer.HitTest(e->position()));
        if (measure && !measure->adding) {
            m_layer.SetCurrent(measure);
            Repaint();
            // exec blocks until the menu closes, and the returned unique_ptr deletes the menu at
            // the end of the statement.
            MeasureMenu(measure)->exec(e->globalPosition().toPoint());
            return true;
        }
    }
    LayerMouse m;
    m.kind = event->type() == QEvent::MouseButtonPress ? ObjectMouse::Press
           : event->type() == QEvent::MouseMove        ? ObjectMouse::Move
                                                       : ObjectMouse::Release;
    m.pos = e->position();
    m.button = e->button();
    m.buttons = e->buttons();
    m.modifiers = e->modifiers();
    // A new press first ends any text edit and records where it happened, for the click test on
    // release.
    if (m.kind == ObjectMouse::Press) {
        EndTextEdit();
        m_pressAt = m.pos;
    }
    const bool taken = m_layer.Mouse(m);
    // A click (no drag) on a finished text object opens its edit box.
    if (taken && m.kind == ObjectMouse::Release && m.button == Qt::LeftButton && m.pos == m_pressAt) {
        AnnotationObject* current = m_layer.Current();
        auto* arrowText = dynamic_cast<ArrowMemoObject*>(current);
        if (dynamic_cast<MemoObject*>(current) || (arrowText && !arrowText->adding))
            EditText(current);
    }
    // Only moves update the cursor; presses and releases keep the last one.
    if (event->type() == QEvent::MouseMove)
        m_display->setCursor(m_layer.CursorAt(m.pos));
    if (taken)
        Repaint();
    // Returning true consumes the event, so the display does not act on a press that an object
    // took.
    return taken;
}

QPlainTextEdit* AnnotationTools::TextEditor() const
{
    return m_editor;
}

// Places the plain-text editor over the object's text area in screen coordinates, using the
// object's font. Objects of other kinds get an empty box, empty text and a default font.
void AnnotationTools::EditText(AnnotationObject* object)
{
    if (!m_editor)
        return;
    const ViewTransform view = CurrentView();
    QRectF box;
    QString text;
    QFont font;
    if (auto* memo = dynamic_cast<MemoObject*>(object)) {
        // A memo's box is shrunk by its border width on each side; for example, 100x50 screen
        // pixels with a border of 4 becomes 92x42.
        box = view.ToScreen(memo->bounds100).adjusted(memo->borderAreaWidth, memo->borderAreaWidth,
                                                      -memo->borderAreaWidth, -memo->borderAreaWidth);
        text = memo->text;
        // Font sizes are clamped to 1..500, so a stored 0 or a huge value still gives a usable
        // font.
        font = QFont(memo->fontName, std::clamp(memo->fontSize, 1, 500));
    } else if (auto* arrowText = dynamic_cast<ArrowMemoObject*>(object)) {
        box = view.ToScreen(arrowText->textRect);
        text = arrowText->text;
        font = QFont(arrowText->fontName, std::clamp(arrowText->fontSize, 1, 500));
    }
    m_edited = nullptr; // no echo while the box is filled
    m_editor->setFont(font);
    m_editor->setPlainText(text);
    m_edited = object;
    // Two extra line heights at the bottom leave room to type past the current text.
    m_editor->setGeometry(box.toAlignedRect().adjusted(0, 0, 0, 2 * m_editor->fontMetrics().height()));
    m_editor->show();
    m_editor->raise();
    m_editor->setFocus();
}

void AnnotationTools::EndTextEdit()
{
    // m_edited is cleared before the editor is hidden, so nothing more is written into the object.
    m_edited = nullptr;
    if (m_editor)
        m_editor->hide();
}

void AnnotationTools::Repaint()
{
    if (m_overlay)
        m_overlay->update();
}

void AnnotationTools::SetVisible(bool visible)
{
    m_visible = visible;
    if (m_overlay)
        m_overlay->setVisible(visible);
}

void AnnotationTools::SetLabelBoxes(bool on)
{
    m_labelBoxes = on;
    Repaint();
}

// Cancels one step per call, checked in this order: close the text editor, drop a pending object,
// end free-hand editing, remove a point object still being added. Returns false when none of these
// applied.
bool AnnotationTools::CancelPlacement()
{
    if (m_editor && m_editor->isVisible()) {
        EndTextEdit();
        return true;
    }
    if (m_layer.Pending()) {
        // BeginCreate(nullptr) drops the pending object.
        m_layer.BeginCreate(nullptr);
        return true;
    }
    AnnotationObject* current = m_layer.Current();
    if (auto* free = dynamic_cast<FreeHandObject*>(current); free && free->editing) {
        free->editing = false;
        Repaint();
        return true;
    }
    if (auto* points = dynamic_cast<PointObject*>(current); points && points->adding) {
        // An unfinished point object is removed outright, and the list is rebuilt so no row points
        // at it.
        m_layer.Remove(points);
        RefreshList();
        Repaint();
        return true;
    }
    return false;
}

bool AnnotationTools::DeleteSelected()
{
    // Returns false only when nothing is current; in every other case something is deleted.
    AnnotationObject* current = m_layer.Current();
    if (!current)
        return false;
    // A picked point of a line, or a stroke, goes alone.
    if (auto* line = dynamic_cast<LineObject*>(current); line && line->DeleteSelected()) {
        Repaint();
        return true;
    }
    auto* free = dynamic_cast<FreeHandObject*>(current);
    // A free-hand object with a single stroke is not emptied stroke by stroke; the whole object
    // goes through DeleteCurrent.
    if (free && (free->editing || free->selectedStroke >= 0) && free->strokes.size() > 1) {
        free->DeleteSelected();
        Repaint();
        return true;
    }
    DeleteCurrent();
    return true;
}

void AnnotationTools::PaintOnOtherCanvas(QPainter& painter, double zoom, QPoint offset)
{
    ViewTransform view;
    // A non-positive zoom counts as 1, and the origin is the negated offset. For example, zoom 2
    // with offset (10, 20) gives scale 2 and origin (-10, -20).
    view.scaleX = view.scaleY = zoom > 0 ? zoom : 1;
    view.originX = -offset.x();
    view.originY = -offset.y();
    PaintContext context;
    const QPalette p = palette();
    context.palette = &p;
    context.hardVisibility = m_labelBoxes;
    m_layer.PaintOnOtherCanvas(painter, view, context);
}

void AnnotationTools::Clear()
{
    EndTextEdit();
    m_layer.Clear();
    // A new or replaced picture has no calibration until it is given one.
    m_dpi->clear();
    m_zoom->clear();
    RefreshList();
    Repaint();
}

void AnnotationTools::PictureRescaled(double fx, double fy)
{
    // Objects are rescaled with the picture, and each measurement's own calibration is rescaled by
    // the same factors.
    m_layer.Rescale(fx, fy);
    for (const auto& object : m_layer.Objects())
        if (auto* measure = dynamic_cast<MeasureObject*>(object.get()))
            measure->SetCalibration(measure->CurrentCalibration().Rescaled(fx, fy));
    const Calibration c = FieldCalibration().Rescaled(fx, fy);
    // The fields get the rescaled DPI with the zoom reset to 1. setText triggers
    // CalibrationChanged, which overwrites every measurement's calibration with the field one when
    // it is valid.
    SetCalibrationFields(c.Dpi(), 1.0);
    Repaint();
}

Calibration AnnotationTools::FieldCalibration() const
{
    // An empty or non-numeric DPI field reads as 0.
    const int dpi = m_dpi->text().toInt();
    bool ok = false;
    // A comma is taken as the decimal mark, so 1,5 reads as 1.5.
    double zoom = QLocale::c().toDouble(QString(m_zoom->text()).replace(',', '.'), &ok);
    if (!ok || zoom <= 0)
        zoom = 1; // "Zoom:" 0 or empty means 1
    return Calibration::FromDpi(dpi, zoom);
}

void AnnotationTools::SetCalibrationFields(int dpi, double zoom)
{
    // A non-positive DPI empties both fields; otherwise the zoom is written with two decimals, so
    // 1.5 becomes 1.50.
    m_dpi->setText(dpi > 0 ? QString::number(dpi) : QString());
    m_zoom->setText(dpi > 0 ? QString::number(zoom, 'f', 2) : QString());
}

void AnnotationTools::CalibrationChanged()
{
    const Calibration c = FieldCalibration();
    // An invalid calibration only shows the note, and the measurements keep whatever calibration
    // they had.
    m_calibrationNote->setText(c.Valid() ? QString() : T("Bilden är inte kalibrerad: mätningar visas i pixlar."));
    if (c.Valid())
        for (const auto& object : m_layer.Objects())
            if (auto* measure = dynamic_cast<MeasureObject*>(object.get()))
                measure->SetCalibration(c);
    Repaint();
}

void AnnotationTools::ApplyStyle(AnnotationObject& object) const
{
    // The primary colour sets the line colour of every object and the font colour of text objects.
    object.foreground = m_primary;
    object.SetLineWidth(m_lineWidth);
    const QString font = m_font->currentFont().family();
    // A font size that is not a number gives 0.
    const int size = m_fontSize->currentText().toInt();
    // Both text kinds take the secondary colour as foreground and also take the Text field's
    // contents, so restyling a current text object replaces its text with that field.
    if (auto* memo = dynamic_cast<MemoObject*>(&object)) {
        memo->foreground = m_secondary;
        memo->fontColour = m_primary;
        memo->fontName = font;
        memo->fontSize = size;
        memo->text = m_text->text();
    } else if (auto* arrowText = dynamic_cast<ArrowMemoObject*>(&object)) {
        arrowText->foreground = m_secondary;
        arrowText->fontColour = m_primary;
        arrowText->fontName = font;
        arrowText->fontSize = size;
        arrowText->text = m_text->text();
    } else if (auto* measure = dynamic_cast<MeasureObject*>(&object)) {
        // Measurements take the secondary colour for their tips, and free-hand objects take it for
        // the right button.
        measure->tips.startColour = measure->tips.endColour = m_secondary;
    } else if (auto* free = dynamic_cast<FreeHandObject*>(&object)) {
        free->rightButtonColour = m_secondary;
    }
}

void AnnotationTools::ApplyToCurrent()
{
    if (AnnotationObject* current = m_layer.Current()) {
        ApplyStyle(*current);
        // A memo's height is refit, because its font or text may have changed.
        if (auto* memo = dynamic_cast<MemoObject*>(current))
            memo->FitHeight();
    }
    Repaint();
}

void AnnotationTools::StartTool(Tool tool)
{
    // Whatever was still waiting to be placed goes, and free-hand drawing ends.
    m_layer.BeginCreate(nullptr);
    for (const auto& object : m_layer.Objects())
        if (auto* free = dynamic_cast<FreeHandObject*>(object.get()))
            free->editing = false;
    const QString caption = T(kTools[int(tool)].caption);
    std::unique_ptr<AnnotationObject> object;
    switch (tool) {
    case Tool::Arrow:
        object = std::make_unique<ArrowObject>();
        break;
    case Tool::ArrowText:
        object = std::make_unique<ArrowMemoObject>();
        break;
    case Tool::Text: {
        auto memo = std::make_unique<MemoObject>();
        // A new text box starts at size 250x60.
        memo->bounds100.setSize(QSize(250, 60));
        object = std::move(memo);
        break;
    }
    case Tool::FreeHand: {
        // One free-hand object per picture, reused.
        for (const auto& existing : m_layer.Objects())
            if (auto* free = dynamic_cast<FreeHandObject*>(existing.get())) {
                // The existing free-hand object takes the current style and becomes current; no
                // new object is made.
                ApplyStyle(*free);
                free->editing = true;
                m_layer.SetCurrent(free);
                return;
            }
        auto free = std::make_unique<FreeHandObject>();
        free->editing = true;
        object = std::move(free);
        break;
    }
    case Tool::Line: {
        auto line = std::make_unique<LineObject>();
        line->pointIndicator = TipStyle::Circle;
        object = std::move(line);
        break;
    }
    case Tool::Measure: {
        auto measure = std::make_unique<MeasureObject>();
        // Tip colours come from the secondary colour set by ApplyStyle, not from the foreground.
        measure->tips.tipsFollowForeground = false;
        // An uncalibrated picture measures in pixels.
        measure->SetCalibration(FieldCalibration());
        object = std::move(measure);
        break;
    }
    }
    object->caption = caption;
    ApplyStyle(*object);
    if (tool == Tool::FreeHand || tool == Tool::Line) {
        // Listed at once; it takes every press while it is being drawn.
        AnnotationObject* added = m_layer.Add(std::move(object));
        RefreshList();
        m_layer.SetCurrent(added);
    } else {
        // Every other tool waits for the next press on the picture to place its object.
        m_layer.BeginCreate(std::move(object));
    }
    Repaint();
}

void AnnotationTools::SetJournal(QSqlDatabase journal)
{
    m_journal = std::move(journal);
    // The stamp menu's actions capture an index into m_stamps, so the list and the menu are always
    // rebuilt together.
    m_stamps.clear();
    QMenu* menu = m_stampButton->menu();
    menu->clear();
    QString error;
    auto loaded = LoadStamps(m_journal, &error);
    // When some stamp images are unreadable, their names replace any error text LoadStamps gave;
    // the readable stamps are still offered.
    if (loaded && !loaded->unreadable.isEmpty())
        error = T("Bilden kunde inte läsas: ") + loaded->unreadable.join(QStringLiteral(", "));
    if (!error.isEmpty())
        toolkit::ShowError(T("Det gick inte att ladda Bitmapobjekten från databasen!") + QStringLiteral("\r\r") + error);
    if (loaded)
        m_stamps = std::move(loaded->stamps);
    for (std::size_t i = 0; i < m_stamps.size(); ++i)
        connect(menu->addAction(QIcon(QPixmap::fromImage(StampIcon(m_stamps[i].bitmap))), m_stamps[i].name),
                &QAction::triggered, this, [this, i] { StartStamp(m_stamps[i]); });
    // The stamp button is usable only when there is at least one stamp.
    m_stampButton->setEnabled(!m_stamps.empty());
}

void AnnotationTools::StartStamp(const StampDefinition& definition)
{
    m_layer.BeginCreate(nullptr);
    auto stamp = std::make_unique<Image32Object>();
    stamp->caption = definition.name;
    stamp->SetBitmap(definition.bitmap);
    stamp->stamp.fixedText = definition.staticText;
    stamp->stamp.userText = definition.standardText;
    stamp->stamp.getUserTextOnCreate = definition.showDialog;
    // The current slider factor is applied at creation, and StampSizeChanged later updates every
    // stamp.
    stamp->sizeFactor = m_stampSize;
    m_layer.BeginCreate(std::move(stamp));
}

void AnnotationTools::Placed(AnnotationObject* object)
{
    RefreshList();
    auto* stamp = dynamic_cast<Image32Object*>(object);
    // A stamp that asks for text prompts right after placement, and the stamp's fixed text is
    // passed to the prompt.
    if (stamp && stamp->stamp.getUserTextOnCreate) {
        stamp->stamp.userText = ObjektinputBox(m_journal, kStampTemplates, T("Ange information om bilden"),
                                               stamp->stamp.userText, stamp->stamp.fixedText);
        Repaint();
    }
}

void AnnotationTools::StampSizeChanged()
{
    // The factor depends on both the slider value and the current view scale; the tooltip shows it
    // plus 100 as a percentage, so a factor of 50 shows 150%.
    m_stampSize = StampSizeFromSlider(m_stampSlider->value(), CurrentView().Scale());
    m_stampSlider->setToolTip(QString::number(m_stampSize + 100) + QLatin1Char('%'));
    for (const auto& object : m_layer.Objects())
        if (auto* stamp = dynamic_cast<Image32Object*>(object.get()))
            stamp->sizeFactor = m_stampSize;
    Repaint();
}

void AnnotationTools::SetAcquisitionInfo(const AcquisitionInfo& info)
{
    // The order matches the four info fields built in BuildControls.
    const QString values[4] = {info.unit, info.mA, info.kV, info.mS};
    for (int i = 0; i < 4; ++i)
        m_info[i]->setText(values[i]);
}

void AnnotationTools::CreateInfoBox()
{
    if (toolkit::AskYesNo(T("Skapa en Info-ruta som innehåller nedanstående värden?")) != toolkit::mrYes)
        return;
    m_layer.BeginCreate(nullptr);
    auto memo = std::make_unique<MemoObject>();
    memo->caption = T("Text");
    ApplyStyle(*memo);
    memo->text = InfoBoxText({m_info[0]->text(), m_info[1]->text(), m_info[2]->text(), m_info[3]->text()});
    // The box is placed at once at screen point (150, 150), converted to picture pixels. It starts
    // with zero height, which FitHeight then grows to fit the text.
    memo->bounds100 = QRect(CurrentView().PixelAt(QPointF(150, 150)), QSize(250, 0));
    memo->FitHeight();
    // Added directly rather than as pending, so no press is needed to place it.
    AnnotationObject* added = m_layer.Add(std::move(memo));
    RefreshList();
    m_layer.SetCurrent(added);
    Repaint();
}

std::unique_ptr<QMenu> AnnotationTools::MeasureMenu(MeasureObject* measure)
{
    auto menu = std::make_unique<QMenu>();
    QMenu* show = menu->addMenu(T("Visa"));
    for (const auto& [text, what] : {std::pair{"Avstånd", ShowMeasurements::Length},
                                     std::pair{"Vinklar", ShowMeasurements::Angle},
                                     std::pair{"Area", ShowMeasurements::Area}})
        connect(show->addAction(T(text)), &QAction::triggered, this, [this, measure, what = what] {
            measure->show = what;
            Repaint();
        });
    connect(menu->addAction(T("Rekalibrera bilden...")), &QAction::triggered, this, [this, measure] {
        QString text;
        if (!toolkit::InputBox(T("Kalibrera bilden"), T("Ange avståndet i mm:"), text))
            return;
        bool ok = false;
        // Either a comma or a dot is accepted as the decimal mark; 0 or unreadable text is
        // rejected, and the text is shown in the error.
        const double mm = QLocale::c().toDouble(text.trimmed().replace(',', '.'), &ok);
        if (!ok || mm == 0) {
            toolkit::ShowError(T("Det gick inte att rekalibrera bilden!") + QStringLiteral("\r\r") + text);
            return;
        }
        Recalibrate(*measure, mm);
    });
    // Fixed lengths in mm used to recalibrate from the measurement, with no input prompt.
    connect(menu->addAction(T("7,5mm 4 el 5 UK OPG")), &QAction::triggered, this,
            [this, measure] { Recalibrate(*measure, 7.5); });
    connect(menu->addAction(T("ÖK incisiv")), &QAction::triggered, this, [this, measure] { Recalibrate(*measure, 8.7); });
    return menu;
}

bool AnnotationTools::Recalibrate(const MeasureObject& measure, double trueMm)
{
    // Measures the object's total length in pixels, whatever its calibration, and derives DPI and
    // zoom from the true length. A failed derivation leaves the fields unchanged. Setting the
    // fields then recalibrates every measurement through CalibrationChanged.
    const auto r = RecalibrateByKnownLength(TotalLength(measure.points, {}, MeasureUnit::Pixel), trueMm);
    if (!r) {
        toolkit::ShowError(T("Det gick inte att rekalibrera bilden!") + QStringLiteral("\r\r") +
                           T("Ingen upplösning följer av mätningen."));
        return false;
    }
    SetCalibrationFields(r->dpi, r->zoom);
    return true;
}

bool AnnotationTools::ShowStored(LoadedAnnotations loaded)
{
    const Calibration fields = FieldCalibration();
    // Loaded objects are added after the ones already in the layer, so they paint on top.
    for (auto& object : loaded.objects) {
        // The image's calibration wins over the one the object was stored with.
        if (auto* measure = dynamic_cast<MeasureObject*>(object.get()); measure && fields.Valid())
            measure->SetCalibration(fields);
        m_layer.Add(std::move(object));
    }
    RefreshList();
    Repaint();
    // Returns true when everything loaded. Otherwise the objects that did load are still shown,
    // and the problem summary appears as a warning.
    if (loaded.problem.isEmpty())
        return true;
    toolkit::ShowWarning(loaded.Summary());
    return false;
}

bool AnnotationTools::ShowJournalAnnotations(const QSqlDatabase& journal, int patientnr, int bildlopnr)
{
    QString error;
    const auto rows = ReadDrawLayerRows(journal, patientnr, bildlopnr, &error);
    if (!rows) {
        toolkit::ShowError(T("Det gick inte att läsa ritobjekten!") + QStringLiteral("\r\r") + error);
        return false;
    }
    // A failed read shows the error and adds nothing; otherwise the rows are loaded and shown.
    return ShowStored(LoadRows(*rows));
}

void AnnotationTools::RefreshList()
{
    // Signals are blocked, so rebuilding the list does not change the current object through
    // currentRowChanged.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const auto& object : m_layer.Objects()) {
        auto* item = new QListWidgetItem(object->caption, m_list);
        // Each item stores its object's pointer, so the list is rebuilt after every add or remove
        // to keep each item pointing at a live object.
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(object.get()));
        if (object.get() == m_layer.Current())
            m_list->setCurrentItem(item);
    }
}

void AnnotationTools::DeleteCurrent()
{
    if (AnnotationObject* current = m_layer.Current()) {
        EndTextEdit();
        m_layer.Remove(current);
        RefreshList();
        Repaint();
    }
}

void AnnotationTools::DeleteAll()
{
    // Nothing is asked when the layer holds no placed objects.
    if (m_layer.Objects().empty())
        return;
    if (toolkit::AskYesNo(T("OBS! Detta raderar ALLA objekt!\r\rFortsätta?")) != toolkit::mrYes)
        return;
    // The text edit ends before Clear destroys the object it writes into.
    EndTextEdit();
    m_layer.Clear();
    RefreshList();
    Repaint();
}

} // namespace editor::annotations
