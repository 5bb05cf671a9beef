/*
 * Implements the picture editor window: an inner main window holding the zoomable main view, a
 * selection frame, dockable tools, a menu bar, a button row and a status bar, with the tool
 * windows wired in through a ToolTarget of callbacks. LoadImage turns the current image into the
 * ARGB32 working bitmap m_bitmap, which every menu command, dialog, lens and tool window reads or
 * replaces; Committed or TakeBitmap then marks the picture modified and repaints, refitting the
 * view when the size changed. DICOM images with more than 8 stored bits are windowed instead of
 * pixel-edited: a drag previews on a decoded frame, ShowWindow writes centre and width into the
 * data set, and EndWindowing renders the whole picture. Mouse, wheel and resize events of the main
 * view and the selection frame arrive through eventFilter and drive panning, lenses, free rotation
 * and windowing. Placement, lens, smoothing, background, colour scheme and printer persist in the
 * settings.
 */
#include "editor/window/BildEditorForm3.h"

#include "dicom/DicomImageData.h"
#include "dicom/FrameRenderer.h"
#include "editor/annotations/AnnotationTools.h"
#include "editor/attributes/ChooseSopClass.h"
#include "editor/attributes/DicomProperties.h"
#include "editor/dialogs/AdjustDialogs.h"
#include "editor/dialogs/FilterDialog.h"
#include "editor/dialogs/HistogramStretch.h"
#include "editor/dialogs/ResizeDialog.h"
#include "editor/display/MagnifierImage.h"
#include "editor/display/RogBevel.h"
#include "editor/display/ZoomRules.h"
#include "editor/effects/AutoAdjust.h"
#include "editor/effects/Ops32.h"
#include "editor/tools/EditorTools.h"
#include "editor/window/AutoColour.h"
#include "editor/window/EditorExport.h"
#include "editor/window/OriginalArchive.h"
#include "editor/window/Scrambling.h"
#include "images/ImageHandler.h"
#include "images/PictureFileImageData.h"
#include "toolkit/Dialogs.h"
#include "toolkit/InputForm.h"
#include "toolkit/core/Settings.h"
#include "toolkit/db/KxAdoQuery.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace editor {

namespace {

// Placement, the full-screen start and the colour scheme are stored under kEditorSection; lens
// size and shape, smoothing, background colour and printer name are stored under kImageSection.
constexpr const char* kEditorSection = "DicomBildEditor";
constexpr const char* kImageSection = "ImageEditor";

// Passes the UTF-8 text through toolkit::Translate, so captions and m_actions keys are translated
// in one way; every later lookup in m_actions must therefore go through T with the same source
// text.
QString T(const char* text)
{
    return toolkit::Translate(QString::fromUtf8(text));
}

// Gives the stored string for section and name, or fallback when nothing is stored; the flags read
// through it are compared as strings such as "-1" and "0".
std::string Setting(const char* section, const char* name, const char* fallback)
{
    return toolkit::ReadSettingOrDefault(section, name, fallback);
}

// Parses the stored text as an integer; an absent setting is read as "" and so, like any
// non-numeric text, yields fallback. Example: a stored "abc" for EffectSizeX gives 200.
int IntSetting(const char* section, const char* name, int fallback)
{
    bool ok = false;
    const int v = QString::fromStdString(Setting(section, name, "")).toInt(&ok);
    return ok ? v : fallback;
}

// Stores the number as decimal text that IntSetting can read back; qint64 holds colour values as
// well as positions and sizes.
void WriteInt(const char* section, const char* name, qint64 value)
{
    toolkit::WriteSetting(section, name, std::to_string(value));
}

// A platform colour value 0x00BBGGRR.
qint64 ColourValue(const QColor& c)
{
    // Example: QColor(255, 128, 0) gives 255 | 128 << 8 | 0 << 16 = 33023; the alpha channel is
    // dropped.
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

QColor FromColourValue(qint64 v)
{
    // The inverse of ColourValue over the three low bytes; any higher bits are ignored. Example:
    // 33023 gives back (255, 128, 0), opaque.
    return QColor(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255));
}

// File suffixes that CheckAndUpdateNextPrevPictures steps to; a suffix is upper-cased before the
// comparison, so "jpg" matches "JPG".
const QStringList kSteppable = {"BMP", "PCX", "PNG", "JPG", "TGA", "TIF", "DCM", "DIC", "JPEG", "TIFF", "JP2", "J2K"};

} // namespace

// The filters are joined with ";;" as the Qt file dialog expects; selectedFilter preselects a
// filter and brings back the one chosen. An empty result means the dialog was cancelled.
QString EditorPrompts::SaveFileName(QWidget* parent, const QString& dir, const QStringList& filters,
                                    QString& selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, T("Spara som"), dir, filters.join(QStringLiteral(";;")),
                                        &selectedFilter);
}

// Gives no value when the dialog is cancelled, because QColorDialog then returns an invalid
// colour.
std::optional<QColor> EditorPrompts::Colour(QWidget* parent, const QColor& initial)
{
    const QColor c = QColorDialog::getColor(initial, parent);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

// True only when the print dialog is accepted; the chosen printer and its options come back in
// printer.
bool EditorPrompts::Print(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

TBildEditorForm3::TBildEditorForm3(QWidget* parent) : images::TBildEditorForm(parent)
{
    setWindowTitle(T("Redigera bild"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The dock areas of the tool windows live in an inner main window.
    m_inner = new QMainWindow(nullptr, Qt::Widget);
    // Nested docking lets several tool windows share one dock area side by side or stacked.
    m_inner->setDockNestingEnabled(true);
    m_panel = new QWidget;
    m_panel->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The main view must exist before BuildMenus, which reads its smoothing into a menu item, and
    // before InstallToolWindows, which hands it to the tool windows; eventFilter receives its
    // wheel, mouse and resize events.
    m_mainImage = new TMagnifierImage(m_panel);
    m_mainImage->setMouseTracking(true);
    m_mainImage->installEventFilter(this);
    panelLayout->addWidget(m_mainImage);
    m_inner->setCentralWidget(m_panel);

    // The selection frame is a child of the main view, so its geometry is in view coordinates,
    // which SelectionImageRect maps into the picture; it stays hidden until Urval shows it.
    m_selection = new TRogBevel(m_mainImage);
    m_selection->hide();
    m_selection->installEventFilter(this);

    auto* buttons = new QWidget;
    buttons->setMinimumHeight(37);
    BuildButtons(buttons);

    m_status = new QStatusBar;
    m_status->setSizeGripEnabled(false);
    // Three panels: the picture size, the cursor position in picture coordinates and the zoom
    // text; only the last one stretches.
    const int widths[3] = {70, 70, 50};
    for (int i = 0; i < 3; ++i) {
        m_statusLabels[i] = new QLabel;
        m_statusLabels[i]->setMinimumWidth(widths[i]);
        m_status->addWidget(m_statusLabels[i], i == 2 ? 1 : 0);
    }

    // BuildMenus fills m_actions first; the tool windows look items up there by text, and
    // LoadImage and ApplyEditGate enable them with at, which throws for a missing key.
    BuildMenus();
    InstallAnnotationTools();
    InstallToolWindows();
    layout->addWidget(m_inner, 1);
    layout->addWidget(buttons);
    layout->addWidget(m_status);

    // The lens is 200 pixels unless a number is stored; its shape is a circle unless "0" is
    // stored, and smooth magnification is on only for "-1".
    m_lensSize = IntSetting(kImageSection, "EffectSizeX", 200);
    m_lensCircle = Setting(kImageSection, "EffectShapeCircle", "-1") != "0";
    m_mainImage->SetSmooth(Setting(kImageSection, "StretchFilterLinear", "0") == "-1");
    QPalette p = m_panel->palette();
    // A stored -1, or no value, keeps dark grey; any other value is read as a 0x00BBGGRR colour
    // value for the panel and the main view.
    const int background = IntSetting(kImageSection, "BackgroundColor", -1);
    p.setColor(QPalette::Window, background >= 0 ? FromColourValue(background) : QColor(Qt::darkGray));
    m_panel->setPalette(p);
    m_mainImage->setPalette(p);

    // Keeps the paste item in step with whatever the clipboard holds at each change.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TBildEditorForm3::UpdatePasteAction);
    setFocusPolicy(Qt::StrongFocus);
}

TBildEditorForm3::~TBildEditorForm3()
{
    // The attribute window is freed after the members; it must not reach a
    // restored original then.
    if (m_properties)
        m_properties->SetImage(nullptr);
}

// Adds a menu item and registers it in m_actions under its translated text; a later item with the
// same text replaces the earlier entry. An item without a slot starts disabled, so callers that
// connect it themselves must enable it again.
QAction* TBildEditorForm3::AddAction(QMenu* menu, const QString& text, const QKeySequence& key,
                                     void (TBildEditorForm3::*slot)())
{
    QAction* action = menu->addAction(text);
    if (!key.isEmpty())
        action->setShortcut(key);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    else
        action->setEnabled(false); // comes with its dialog, tool window or DICOM
    m_actions[text] = action;
    return action;
}

void TBildEditorForm3::BuildMenus()
{
    auto* bar = new QMenuBar(this);
    // The menu bar sits in the form's own vertical layout, above the inner main window.
    static_cast<QVBoxLayout*>(layout())->setMenuBar(bar);

    QMenu* file = bar->addMenu(T("&Arkiv"));
    AddAction(file, T("Spara som..."), {}, &TBildEditorForm3::ExportAs);
    AddAction(file, T("Skriv ut"), QKeySequence(Qt::CTRL | Qt::Key_P), &TBildEditorForm3::PrintImage);
    AddAction(file, T("Återställ till originalbild"), {}, &TBildEditorForm3::RestoreOriginal);
    // The transfer-syntax submenu is registered by its menu action so that ShowDicomTools can
    // enable or disable it as a whole.
    QMenu* syntax = file->addMenu(T("Överföringstyp"));
    m_actions[T("Överföringstyp")] = syntax->menuAction();
    syntax->menuAction()->setEnabled(false); // DICOM images only
    auto* syntaxes = new QActionGroup(syntax);
    // Checkable items in one exclusive group; they start disabled as slotless items and only
    // ShowDicomTools enables them, for a readable DICOM image.
    for (const char* name : {"Packad (ZLIB - oförstörande)", "JPEG2000 (oförstörande)", "JPEG2000 (75% lite förstörande)",
                             "RLE (oförstörande)", "JPEG (lite förstörande)", "Opackad"}) {
        QAction* item = AddAction(syntax, T(name), {}, nullptr);
        item->setCheckable(true);
        syntaxes->addAction(item);
    }
    // Starts disabled; ShowDicomTools enables it for a DICOM image and may also run
    // ChooseImageType by timer when the image has no image type.
    AddAction(file, T("Bildtyp (SOPClass)..."), {}, &TBildEditorForm3::ChooseImageType)->setEnabled(false);
    AddAction(file, T("Signera..."), QKeySequence(Qt::CTRL | Qt::Key_S), nullptr);
    file->addSeparator();
    // AddAction disabled this slotless item, so it is connected to reject and enabled right after.
    connect(AddAction(file, T("Avsluta"), {}, nullptr), &QAction::triggered, this, &QDialog::reject);
    m_actions[T("Avsluta")]->setEnabled(true);

    QMenu* edit = bar->addMenu(T("&Redigera"));
    AddAction(edit, T("Kopiera"), QKeySequence(Qt::CTRL | Qt::Key_C), &TBildEditorForm3::CopyToClipboard);
    AddAction(edit, T("K&listra in"), QKeySequence(Qt::CTRL | Qt::Key_V), &TBildEditorForm3::PasteFromClipboard);
    AddAction(edit, T("Urval..."), QKeySequence(Qt::CTRL | Qt::Key_X), &TBildEditorForm3::ShowUrval);
    AddAction(edit, T("Lägg till röntgeninformationsruta"), QKeySequence(Qt::Key_F12), nullptr);

    QMenu* image = bar->addMenu(T("&Bild"));
    QMenu* mirror = image->addMenu(T("Spegelvänd"));
    AddAction(mirror, T("Horisontellt"), QKeySequence(Qt::Key_F2), &TBildEditorForm3::FlipHorizontal);
    AddAction(mirror, T("Vertikalt"), QKeySequence(Qt::Key_F3), &TBildEditorForm3::FlipVertical);
    QMenu* rotate = image->addMenu(T("Rotera"));
    AddAction(rotate, T("Höger"), QKeySequence(Qt::Key_F4), &TBildEditorForm3::RotateRight);
    AddAction(rotate, T("Vänster"), QKeySequence(Qt::Key_F5), &TBildEditorForm3::RotateLeft);
    AddAction(rotate, T("Valfritt..."), QKeySequence(Qt::Key_F10), &TBildEditorForm3::ShowRotationDialog);
    AddAction(image, T("Ocklusaljustering"), QKeySequence(Qt::Key_F6), &TBildEditorForm3::FlipVertical);
    image->addSeparator();
    AddAction(image, T("Automatisk färgjustering"), QKeySequence(Qt::Key_F7), &TBildEditorForm3::AutoColour);
    AddAction(image, T("Gör om till gråskala"), QKeySequence(Qt::Key_F8), &TBildEditorForm3::GreyScale);
    AddAction(image, T("Invertera"), QKeySequence(Qt::Key_F9), &TBildEditorForm3::Invert);
    AddAction(image, T("Filter..."), {}, &TBildEditorForm3::ShowFilterDialog);
    AddAction(image, T("Ändra Storlek..."), {}, &TBildEditorForm3::ShowResizeDialog);
    AddAction(image, T("Effekter..."), {}, &TBildEditorForm3::ShowEffectsDialog);
    QMenu* shape = image->addMenu(T("Formförändring"));
    m_actions[T("Formförändring")] = shape->menuAction();
    // Each shape effect opens the one-slider dialog titled with its translated caption; the
    // caption is captured by value in the lambda.
    for (const auto& [text, caption] : {std::pair{"Solarize...", "Solarize"}, {"Fisköga...", "FishEye"},
                                        {"Cirkel...", "Circle around"}, {"Mosaik...", "Mosaik"}}) {
        const QString effect = T(caption);
        connect(AddAction(shape, T(text), {}, nullptr), &QAction::triggered, this,
                [this, effect] { ShowOneSliderDialog(effect); });
    }
    AddAction(image, T("Histogram..."), {}, &TBildEditorForm3::ShowHistogramDialog);
    AddAction(image, T("Kontrast/Ljus/Gamma..."), {}, &TBildEditorForm3::ShowColourDialog);
    QMenu* modes = image->addMenu(T("Visningsläge"));
    m_actions[T("Visningsläge")] = modes->menuAction();
    modes->menuAction()->setEnabled(false); // DICOM images with more than 8 bits
    auto* modeGroup = new QActionGroup(modes);
    // Maps each item to its window mode in m_modeActions, which SetDisplayMode checks; the items
    // themselves stay enabled while their submenu is gated.
    for (const auto& [name, mode] : {std::pair{"Automatiskt", dicom::WindowMode::Automatic},
                                     {"Standard", dicom::WindowMode::Default}, {"Manuell", dicom::WindowMode::Stored}}) {
        QAction* item = AddAction(modes, T(name), {}, nullptr);
        item->setEnabled(true);
        item->setCheckable(true);
        modeGroup->addAction(item);
        m_modeActions[mode] = item;
        connect(item, &QAction::triggered, this, [this, mode = mode] { SetDisplayMode(mode); });
    }

    QMenu* view = bar->addMenu(T("&Visa"));
    for (const char* name : {"Förstoringsglas", "Miniatyrbild", "Effektkontroller", "Ljusstyrka/kontrast",
                             "Bildinformation", "Snabb-bildverktyg"})
        AddAction(view, T(name), {}, nullptr);
    QMenu* placement = view->addMenu(T("Återställ position på verktyg"));
    connect(AddAction(placement, T("Dockat"), {}, nullptr), &QAction::triggered, this, [this] {
        // The form's screen gives the aspect ratio, 4:3 when no screen is known, with a height
        // floor of 1 against division by zero. Example: 1920x1080 gives about 1.78.
        const QSize screen = this->screen() ? this->screen()->size() : QSize(4, 3);
        m_tools->DefaultLayout(width(), double(screen.width()) / std::max(1, screen.height()));
    });
    connect(AddAction(placement, T("Odockat"), {}, nullptr), &QAction::triggered, this, [this] { m_tools->Undocked(); });
    m_actions[T("Dockat")]->setEnabled(true);
    m_actions[T("Odockat")]->setEnabled(true);
    view->addSeparator();
    QMenu* scheme = view->addMenu(T("Färgschema"));
    connect(AddAction(scheme, T("Windows Standard"), {}, nullptr), &QAction::triggered, this,
            [this] { SetDarkRoom(false); });
    connect(AddAction(scheme, T("För mörkt rum"), {}, nullptr), &QAction::triggered, this,
            [this] { SetDarkRoom(true); });
    m_actions[T("Windows Standard")]->setEnabled(true);
    m_actions[T("För mörkt rum")]->setEnabled(true);
    AddAction(view, T("Bakgrundsfärg..."), {}, &TBildEditorForm3::ChooseBackground);
    QAction* smooth = AddAction(view, T("Mjuk förstoring"), {}, nullptr);
    smooth->setEnabled(true);
    smooth->setCheckable(true);
    smooth->setChecked(m_mainImage->GetSmooth());
    connect(smooth, &QAction::toggled, this, &TBildEditorForm3::SetSmooth);
    QAction* full = AddAction(view, T("Starta detta formulär i fullskärm"), {}, nullptr);
    full->setEnabled(true);
    full->setCheckable(true);
    // Full-screen start is on unless "0" is stored; toggling stores the flag and applies the
    // window state at once.
    full->setChecked(Setting(kEditorSection, "WindowStateMaximized", "-1") != "0");
    connect(full, &QAction::toggled, this, [this](bool on) {
        toolkit::WriteSetting(kEditorSection, "WindowStateMaximized", on ? "-1" : "0");
        setWindowState(on ? Qt::WindowMaximized : Qt::WindowNoState);
    });
    // A stored 1 selects the dark room scheme; any other value keeps the palette the form already
    // has.
    const int scheme0 = IntSetting(kEditorSection, "ColorScheme", 0);
    if (scheme0 == 1)
        SetDarkRoom(true);
}

void TBildEditorForm3::BuildButtons(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    // Adds a button with translated text to the row; autoDefault is off so the Enter key does not
    // press it.
    const auto button = [&](const char* text) {
        auto* b = new QPushButton(T(text), panel);
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    // A read-only user never deletes, stores or signs.
    button("Radera")->setEnabled(false);
    // Checked means the drawing layer is hidden, so the visibility passed on is the negation of
    // the check state.
    auto* hide = new QCheckBox(T("Dölj ritlager"), panel);
    row->addWidget(hide);
    connect(hide, &QCheckBox::toggled, this, [this](bool on) {
        if (m_annotations)
            m_annotations->SetVisible(!on);
    });
    auto* measurements = new QCheckBox(T("Mätresultat synliga"), panel);
    // Measurement labels show unless a value other than "1" is stored; the flag is kept in
    // m_labelBoxes so that a host attached later by SetAnnotationHost gets it as well.
    m_labelBoxes = Setting("BildEditor", "ShowMeasurements", "1") == "1";
    measurements->setChecked(m_labelBoxes);
    connect(measurements, &QCheckBox::toggled, this, [this](bool on) {
        toolkit::WriteSetting("BildEditor", "ShowMeasurements", on ? "1" : "0");
        m_labelBoxes = on;
        if (m_annotations)
            m_annotations->SetLabelBoxes(on);
    });
    row->addWidget(measurements);
    row->addStretch(1);
    connect(button("Kryptera"), &QPushButton::clicked, this, [this] { Scramble(true); });
    connect(button("Dekryptera"), &QPushButton::clicked, this, [this] { Scramble(false); });
    button("Spara ny")->setEnabled(false);
    button("Spara")->setEnabled(false);
    connect(button("Återgå"), &QPushButton::clicked, this, &QDialog::reject);
}

// Returns null for an unknown text, where m_actions.at would throw.
QAction* TBildEditorForm3::Action(const QString& text) const
{
    const auto it = m_actions.find(text);
    return it == m_actions.end() ? nullptr : it->second;
}

// The drawing tools in a tool window of their own until the attribute
// window takes them in.
void TBildEditorForm3::InstallAnnotationTools()
{
    auto* dock = new QDockWidget(T("Rita"), m_inner);
    dock->setObjectName(QStringLiteral("AnnotationTools"));
    auto* tools = new annotations::AnnotationTools(dock);
    m_annotationTools = tools;
    // The journal connection is passed to the drawing tools only when a default query exists.
    if (toolkit::DefaultQuery())
        tools->SetJournal(toolkit::DefaultQuery()->connection());
    dock->setWidget(tools);
    m_inner->addDockWidget(Qt::RightDockWidgetArea, dock);
    SetAnnotationHost(tools);
}

// Detaches the previous host from the main view before attaching the new one; passing the same
// host again re-attaches it without a detach, and null leaves the form with no host.
void TBildEditorForm3::SetAnnotationHost(AnnotationToolHost* host)
{
    if (m_annotations && m_annotations != host)
        m_annotations->AttachDisplay(nullptr);
    m_annotations = host;
    if (host) {
        host->AttachDisplay(m_mainImage);
        host->SetLabelBoxes(m_labelBoxes);
    }
}

void TBildEditorForm3::SetPrompts(EditorPrompts* prompts)
{
    // Null restores the built-in prompts, so m_prompts always points at a prompt object.
    m_prompts = prompts ? prompts : &m_defaultPrompts;
}

// Recomputes the nearest steppable neighbours for the new strip and position, which the navigation
// methods rely on.
void TBildEditorForm3::SetThumbStrip(ThumbStrip* strip, int shownIndex)
{
    m_strip = strip;
    m_shownIndex = shownIndex;
    CheckAndUpdateNextPrevPictures();
}

void TBildEditorForm3::showEvent(QShowEvent* event)
{
    images::TBildEditorForm::showEvent(event);
    // Only the first show places the form, loads the image and lays out the tools; later shows
    // just pass through.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // A tag value of 666 starts the form maximized; any other value restores the stored position
    // and size.
    if (Tag() == 666)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        ApplyStoredBounds();
    LoadImage();
    // Without a stored layout the tools start in the default docked one.
    if (!m_tools->RestoreLayout()) {
        const QSize screen = this->screen() ? this->screen()->size() : QSize(4, 3);
        m_tools->DefaultLayout(width(), double(screen.width()) / std::max(1, screen.height()));
    }
}

// The callbacks capture this, so the tool windows must not outlive the form; bitmap returns a
// reference to m_bitmap itself so quick tools can change it in place.
void TBildEditorForm3::InstallToolWindows()
{
    ToolTarget target;
    target.form = this;
    target.display = m_mainImage;
    target.bitmap = [this]() -> QImage& { return m_bitmap; };
    target.commit = [this](QObject* sender, const QImage& bitmap, bool changed) {
        OnCommitChange(sender, bitmap, changed);
    };
    target.commit32 = [this](QObject* sender, const QImage& bitmap, bool changed) {
        OnCommitChange32(sender, bitmap, changed);
    };
    target.relativeFactor = [this] { return m_relativeFactor; };
    target.setEffectType = [this](int type) { SetEffectType(type); };
    target.beginWindowing = [this] { BeginWindowing(); };
    target.showWindow = [this](int centre, int width) { ShowWindow(centre, width); };
    target.endWindowing = [this] { EndWindowing(); };
    target.updateVOILUT = [this](int width, int centre) { UpdateVOILUT(width, centre); };
    // The lookup lets the tool windows reach menu items by their translated text through Action.
    m_tools = new EditorToolWindows(m_inner, target, [this](const QString& text) { return Action(text); });
}

void TBildEditorForm3::ApplyStoredBounds()
{
    // INT_MIN marks an absent position, so a stored 0 still moves the form to the screen edge; a
    // missing or non-positive size leaves the current one.
    const int left = IntSetting(kEditorSection, "POSLEFT", INT_MIN);
    const int top = IntSetting(kEditorSection, "POSTOP", INT_MIN);
    const int w = IntSetting(kEditorSection, "FORMWIDTH", 0);
    const int h = IntSetting(kEditorSection, "FORMHEIGHT", 0);
    if (left != INT_MIN && top != INT_MIN)
        move(left, top);
    if (w > 0 && h > 0)
        resize(w, h);
}

void TBildEditorForm3::StoreBounds()
{
    // Skipped while maximized, so the stored bounds stay the normal ones and ApplyStoredBounds
    // never restores a screen-sized frame.
    if (isMaximized())
        return;
    WriteInt(kEditorSection, "POSLEFT", x());
    WriteInt(kEditorSection, "POSTOP", y());
    WriteInt(kEditorSection, "FORMWIDTH", width());
    WriteInt(kEditorSection, "FORMHEIGHT", height());
}

void TBildEditorForm3::done(int result)
{
    // Every close path through done stores placement and tool layout and removes a shown lens
    // before the base class ends the dialog.
    StoreBounds();
    m_tools->StoreLayout();
    RemoveLens();
    images::TBildEditorForm::done(result);
}

void TBildEditorForm3::LoadImage()
{
    // Drops every transient state of the previous picture: selection, lens, windowing preview and
    // the cached decoded frame, so nothing refers to old pixels.
    m_selection->hide();
    RemoveLens();
    m_windowing.End(&m_bitmap);
    m_windowing.Forget();
    m_windowDrag = m_windowPending = false;
    m_frame.reset();
    QImage fresh;
    // A picture that cannot be read gives the placeholder with the reason.
    m_placeholder = !m_image || !m_image->GetGraphic32(fresh, 0, true);
    // When even the image gives no pixels, a blank KxImageData supplies the placeholder picture.
    if (fresh.isNull())
        images::KxImageData().GetGraphic32(fresh, 0, true);
    // Converts only when needed, since the effects, the lens and the quick tools work on ARGB32.
    m_bitmap = fresh.format() == QImage::Format_ARGB32 ? fresh : fresh.convertToFormat(QImage::Format_ARGB32);
    // The image may keep sharing these pixels; the working copy is changed
    // in place, so it gets its own now rather than on the first quick step.
    m_bitmap.detach();
    if (m_annotations)
        m_annotations->Clear();
    // Editing starts allowed for a readable picture; LoadWindowing, which runs later, may still
    // forbid it for a deep DICOM image.
    m_editAllowed = !m_placeholder;
    CurrentModality.clear();
    QString caption = T("Redigera bild");
    // The caption adds personal number and name only for a picture file when a patient lookup is
    // set and finds the patient.
    if (auto* picture = dynamic_cast<images::PictureFileImageData*>(m_image); picture && m_patients) {
        if (const auto who = m_patients(picture->patientnr))
            caption += ' ' + who->personnr + QStringLiteral(" - ") + who->firstName + ' ' + who->lastName;
    }
    setWindowTitle(caption);
    // Restoring needs an archived or stored original, which only picture files and DICOM images
    // have.
    m_actions.at(T("Återställ till originalbild"))
        ->setEnabled(dynamic_cast<images::PictureFileImageData*>(m_image) ||
                     dynamic_cast<dicom::DicomImageData*>(m_image));
    // The order matters: LoadWindowing sets m_editAllowed and m_bitsStored, which ApplyEditGate
    // reads; UpdateBitmapUsers fits the new bitmap; ShowDicomTools runs last since it may open the
    // attribute window and queue the image-type choice.
    LoadWindowing();
    ApplyEditGate();
    UpdateBitmapUsers();
    ShowDicomTools();
}

// The window the image was stored with, its grey levels and display mode.
void TBildEditorForm3::LoadWindowing()
{
    auto* dicomImage = dynamic_cast<dicom::DicomImageData*>(m_image);
    const bool dicom = dicomImage && !m_placeholder;
    // Bits Stored (0028,0101) is clamped to 1..16 and gives the grey-level count: 12 bits give 1
    // << 12 = 4096 levels. A non-DICOM or unreadable image counts as 256 levels with no window.
    m_bitsStored = dicom ? std::clamp(WindowValue(dicomImage->GetDcmValue(0x0028, 0x0101), 8), 1, 16) : 0;
    m_greyscales = dicom ? 1 << m_bitsStored : 256;
    // Window Center (0028,1050) and Window Width (0028,1051) as stored; they become both the
    // current window and the base from which the next drag starts.
    m_loadedCentre = dicom ? WindowValue(dicomImage->GetDcmValue(0x0028, 0x1050), m_greyscales) : 0;
    m_loadedWidth = dicom ? WindowValue(dicomImage->GetDcmValue(0x0028, 0x1051), m_greyscales) : 0;
    m_windowCentre = m_loadedCentre;
    m_windowWidth = m_loadedWidth;
    // Pixel editing works on 8-bit pictures; deeper ones are windowed instead.
    if (dicom && m_bitsStored > 8)
        m_editAllowed = false;
    // The display-mode submenu is offered only for a readable DICOM image deeper than 8 bits.
    m_actions.at(T("Visningsläge"))->setEnabled(dicom && m_bitsStored > 8);
    ShowWindowTexts(m_loadedCentre, m_loadedWidth);
    if (m_tools) {
        TfrmEffectControls* controls = m_tools->EffectControls();
        controls->setGreyscales(m_greyscales);
        controls->setVOI(m_loadedWidth);
        controls->setLUT(m_loadedCentre);
    }
    // While m_loadingImage is set, SetDisplayMode only updates the menu and the label; it does not
    // write the mode to the image or the settings and does not mark the picture modified.
    m_loadingImage = true;
    // The window explanation (0028,1055) of a DICOM image selects the initial mode; other images
    // get Default.
    SetDisplayMode(dicom ? LoadedDisplayMode(dicomImage->GetDcmValue(0x0028, 0x1055), m_loadedCentre, m_loadedWidth,
                                             m_greyscales)
                         : dicom::WindowMode::Default);
    m_loadingImage = false;
}

void TBildEditorForm3::ShowWindowTexts(int centre, int width)
{
    if (!m_tools)
        return;
    // Example: centre 2048 with 4096 levels reads "Mitt: 2048/4096" after translation.
    const QString g = '/' + QString::number(m_greyscales);
    m_tools->EffectControls()->setWindowCenterText(T("Mitt:") + ' ' + QString::number(centre) + g);
    m_tools->EffectControls()->setWindowWidthText(T("Bredd:") + ' ' + QString::number(width) + g);
}

bool TBildEditorForm3::Windowable() const
{
    auto* dicomImage = dynamic_cast<dicom::DicomImageData*>(m_image);
    // Windowing needs a DICOM data set, a readable picture and more than 8 stored bits; every
    // windowing step and every change of the DICOM pixels checks this first.
    return dicomImage && dicomImage->DataSet() && !m_placeholder && m_bitsStored > 8;
}

void TBildEditorForm3::SetDisplayMode(dicom::WindowMode mode)
{
    m_displayMode = mode;
    // at throws for a mode with no menu item, so only the three modes listed in BuildMenus may be
    // passed.
    m_modeActions.at(mode)->setChecked(true);
    if (m_tools)
        m_tools->EffectControls()->setWindowModeText(toolkit::Translate(DisplayModeHint(mode)));
    if (m_loadingImage || !Windowable())
        return;
    auto* dicomImage = static_cast<dicom::DicomImageData*>(m_image);
    // The mode is remembered in the settings and written into the image as the window explanation,
    // which RenderFromObject then renders with.
    WriteInt("DICOM", "VOILUTMode", int(mode));
    dicomImage->SetDcmValue(0x0028, 0x1055, DisplayModeExplanation(mode), true);
    if (m_properties)
        m_properties->UpdateTagProperty(0x0028, 0x1055, DisplayModeExplanation(mode));
    RenderFromObject();
    m_modified = true;
}

// The image renders itself with the mode its explanation names.
void TBildEditorForm3::RenderFromObject()
{
    QImage fresh;
    // A failed render leaves the current bitmap and view unchanged.
    if (!static_cast<dicom::DicomImageData*>(m_image)->GetGraphic32(fresh, 0, false))
        return;
    m_bitmap = fresh.convertToFormat(QImage::Format_ARGB32);
    // Detached so that quick tools changing m_bitmap in place never write into pixels the image
    // may still share.
    m_bitmap.detach();
    m_mainImage->ImageChanged();
    if (m_tools)
        m_tools->UpdateBitmapUsers();
}

void TBildEditorForm3::UpdateVOILUT(int newVOI, int newLUT)
{
    // Only the base of the next mouse drag moves; the shown window stays as it is. The order is
    // width, then centre.
    m_loadedWidth = newVOI;
    m_loadedCentre = newLUT;
}

void TBildEditorForm3::BeginWindowing()
{
    // Does nothing for an image that cannot be windowed or while a preview is already running.
    if (!Windowable() || m_windowing.Active())
        return;
    try {
        // The frame is decoded once and cached in m_frame until LoadImage or ChangeDicomPixels
        // resets it.
        if (!m_frame)
            m_frame = static_cast<dicom::DicomImageData*>(m_image)->DataSet()->FrameRendererFor(0);
        m_windowing.Begin(*m_frame, m_mainImage, m_windowCentre, m_windowWidth);
    } catch (const std::exception& e) {
        // A decoding failure is reported and leaves the preview inactive, which MouseOnDisplay
        // reads to skip the drag.
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
    }
}

void TBildEditorForm3::ShowWindow(int centre, int width)
{
    if (!Windowable())
        return;
    // Both values are kept within 1..m_greyscales. Example with 4096 levels: centre 5000 becomes
    // 4096 and width -3 becomes 1.
    m_windowCentre = std::clamp(centre, 1, m_greyscales);
    m_windowWidth = std::clamp(width, 1, m_greyscales);
    auto* dicomImage = static_cast<dicom::DicomImageData*>(m_image);
    // The data set gets the window on every call so a save or a later render uses it; the
    // attribute window is updated only after a full render.
    dicomImage->SetDcmValue(0x0028, 0x1050, QString::number(m_windowCentre), true);
    dicomImage->SetDcmValue(0x0028, 0x1051, QString::number(m_windowWidth), true);
    ShowWindowTexts(m_windowCentre, m_windowWidth);
    if (m_tools) {
        m_tools->EffectControls()->setVOI(m_windowWidth);
        m_tools->EffectControls()->setLUT(m_windowCentre);
    }
    m_modified = true;
    // During a drag only the preview follows and a full render is owed at the end; without a drag
    // the whole picture is rendered at once.
    if (m_windowing.Active()) {
        m_windowing.Show(m_windowCentre, m_windowWidth);
        m_windowPending = true;
    } else {
        RenderWindow();
    }
}

void TBildEditorForm3::EndWindowing()
{
    if (!m_windowing.Active())
        return;
    m_windowing.End(&m_bitmap);
    // The whole picture is rendered only if ShowWindow changed the window during the drag.
    if (m_windowPending)
        RenderWindow();
    m_windowPending = false;
}

// The whole picture with the window, from the frame decoded once.
void TBildEditorForm3::RenderWindow()
{
    try {
        if (!m_frame)
            m_frame = static_cast<dicom::DicomImageData*>(m_image)->DataSet()->FrameRendererFor(0);
        m_frame->setWindow(m_windowCentre, m_windowWidth);
        // Converted to ARGB32 so the effects and in-place tools keep their format.
        m_bitmap = m_frame->render().convertToFormat(QImage::Format_ARGB32);
    } catch (const std::exception& e) {
        // On failure the bitmap, the view and the attribute window keep the previous window.
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
        return;
    }
    if (m_properties) {
        m_properties->UpdateTagProperty(0x0028, 0x1050, QString::number(m_windowCentre));
        m_properties->UpdateTagProperty(0x0028, 0x1051, QString::number(m_windowWidth));
    }
    m_mainImage->ImageChanged();
    if (m_tools)
        m_tools->UpdateBitmapUsers();
}

void TBildEditorForm3::ShowDicomTools()
{
    auto* dicomImage = dynamic_cast<dicom::DicomImageData*>(m_image);
    const bool dicom = dicomImage && !m_placeholder;
    m_actions.at(T("Överföringstyp"))->setEnabled(dicom);
    m_actions.at(T("Bildtyp (SOPClass)..."))->setEnabled(dicom);
    // Every kind in the menu can be written.
    for (const char* name : {"Packad (ZLIB - oförstörande)", "JPEG2000 (oförstörande)", "JPEG2000 (75% lite förstörande)",
                             "RLE (oförstörande)", "JPEG (lite förstörande)", "Opackad"})
        m_actions.at(T(name))->setEnabled(dicom);
    // For any other image the attribute dock is hidden but kept for the next DICOM image.
    if (!dicom) {
        if (m_propertiesDock)
            m_propertiesDock->hide();
        return;
    }
    // The dock and attribute window are made once, on the first DICOM image, and reused
    // afterwards.
    if (!m_properties) {
        m_propertiesDock = new QDockWidget(T("Attribut"), m_inner);
        m_propertiesDock->setObjectName(QStringLiteral("TDicomProperties"));
        m_properties = new TDicomProperties;
        m_propertiesDock->setWidget(m_properties);
        m_inner->addDockWidget(Qt::RightDockWidgetArea, m_propertiesDock);
        // Stored drawing objects found by the attribute window are loaded into the drawing tools
        // made in InstallAnnotationTools.
        if (m_annotationTools)
            m_properties->SetAnnotationLoader(
                [tools = m_annotationTools](const QByteArray& trailer) { tools->LoadStoredAnnotations(trailer); });
        // A frame chosen in the attribute window replaces the working bitmap without marking the
        // picture modified.
        m_properties->SetFrameShower([this](const QImage& frame) {
            m_bitmap = frame.convertToFormat(QImage::Format_ARGB32);
            m_mainImage->ImageChanged();
        });
    }
    if (toolkit::DefaultQuery())
        m_properties->SetJournal(toolkit::DefaultQuery()->connection());
    // Hands the current image to the attribute window; RestoreDicom relies on this to release the
    // previous original, and the destructor clears it with null.
    m_properties->SetImage(m_image);
    m_propertiesDock->show();
    // An image without an image type gets one first.
    if (dicomImage->GetDcmValue(0x0008, 0x0016).trimmed().isEmpty())
        QTimer::singleShot(0, this, &TBildEditorForm3::ChooseImageType);
}

void TBildEditorForm3::ChooseImageType()
{
    auto* dicomImage = dynamic_cast<dicom::DicomImageData*>(m_image);
    // Skipped when the image is no longer DICOM, no attribute window exists or the form is hidden,
    // which also covers a queued call arriving after the form closed.
    if (!dicomImage || !m_properties || !isVisible())
        return;
    QSqlDatabase journal = toolkit::DefaultQuery() ? toolkit::DefaultQuery()->connection() : QSqlDatabase();
    TfrmChooseSOPClass chooser(journal, this);
    chooser.SetOldSopClass(dicomImage->GetDcmValue(0x0008, 0x0016));
    // The image may have been replaced while the modal chooser ran; the choice is then dropped.
    if (chooser.exec() != QDialog::Accepted || m_image != dicomImage)
        return;
    const auto choice = chooser.Choice();
    if (!choice)
        return;
    // When antal is above 1 the automatic adjustment runs on a 24-bit copy with antal as its step
    // count, and the result replaces the working bitmap.
    if (choice->antal > 1) {
        try {
            QImage adjusted = m_bitmap.convertToFormat(QImage::Format_RGB888), work;
            effects::ApplyAutoAdjustSteps(adjusted, work, quint32(choice->antal), {});
            m_bitmap = adjusted.convertToFormat(QImage::Format_ARGB32);
            // Committed(true) refits the view and clears drawn objects.
            Committed(true);
        } catch (const std::exception& e) {
            toolkit::ShowError(T("Det gick inte att utföra den automatiska bildmanipuleringen!") + "\r\r" +
                               QString::fromLocal8Bit(e.what()));
        }
    }
    try {
        ApplyImageType(*dicomImage->DataSet(), *choice, ProgramSeriesMemory());
    } catch (const std::exception& e) {
        toolkit::ShowError(T("Det gick inte att sätta värdet") + "!\r\r" + QString::fromLocal8Bit(e.what()));
        return;
    }
    m_modified = true;
    // Refreshes in the attribute window each tag the image-type choice may have set.
    for (const auto& [group, element] : {std::pair{0x0008, 0x0016}, {0x0008, 0x0060}, {0x0020, 0x4000}, {0x0008, 0x1030},
                                         {0x0020, 0x000D}, {0x0020, 0x000E}, {0x0020, 0x0011}, {0x0020, 0x0013}})
        m_properties->UpdateTagProperty(group, element, dicomImage->GetDcmValue(group, element));
}

void TBildEditorForm3::RestoreOriginal()
{
    // Picture files restore from their archived original, DICOM images from a stored one; any
    // other image is left as it is.
    if (auto* picture = dynamic_cast<images::PictureFileImageData*>(m_image))
        RestorePicture(*picture);
    else if (auto* dicomImage = dynamic_cast<dicom::DicomImageData*>(m_image))
        RestoreDicom(*dicomImage);
}

void TBildEditorForm3::RestorePicture(images::PictureFileImageData& picture)
{
    if (toolkit::AskYesNo(T("Vill du återställa filen till originalutseendet?")) != toolkit::mrYes)
        return;
    // The archive name is derived from the loaded file name; a missing archive stops the restore
    // before anything changes.
    const QString archive = OriginalArchiveName(picture.loadedfilename);
    if (!QFileInfo(archive).isFile()) {
        toolkit::ShowError(T("Originalfilen saknas!"));
        return;
    }
    QImage original;
    const QString error = LoadOriginalPicture(archive, original);
    if (!error.isEmpty()) {
        toolkit::ShowError(T("Det gick inte att återställa originalbilden!") + "\r\r" + error);
        return;
    }
    RemoveLens();
    m_selection->hide();
    // The geometry counts as changed when the original has another size, which then refits the
    // view and clears drawn objects.
    const bool geometry = original.size() != m_bitmap.size();
    m_bitmap = original.convertToFormat(QImage::Format_ARGB32);
    // A picture that could not be read before is an editable one now.
    m_placeholder = false;
    m_editAllowed = true;
    ApplyEditGate();
    Committed(geometry);
}

void TBildEditorForm3::RestoreDicom(dicom::DicomImageData& current)
{
    images::ImageHandler* source = current.Handler();
    const QString uid = current.GetDcmValue(0x0008, 0x0018).trimmed();
    const QString patientId = current.GetDcmValue(0x0010, 0x0020).trimmed();
    // The original is kept under the UID with "9" first and the Patient ID
    // with "X" first, or under "X" and the whole UID.
    const QString originalPatient = QStringLiteral("X") + patientId.mid(1);
    std::unique_ptr<images::BasicImageData> found;
    try {
        if (source) {
            found = source->GetImage(originalPatient, QStringLiteral("9") + uid.mid(1), {}, {}, false);
            // The second lookup runs only when the first gives no DICOM image.
            if (!dynamic_cast<dicom::DicomImageData*>(found.get()))
                found = source->GetImage(originalPatient, QStringLiteral("X") + uid, {}, {}, false);
        }
    } catch (const std::exception& e) {
        toolkit::ShowError(T("Det gick inte att hämta information om eventuell Original-DICOM-fil!") + "\r\r" +
                           QString::fromUtf8(e.what()));
        return;
    }
    auto* original = dynamic_cast<dicom::DicomImageData*>(found.get());
    if (!original) {
        toolkit::ShowInfo(T("Det finns ingen originalbild!"));
        return;
    }
    if (toolkit::AskYesNo(T("Vill du återställa bilden till originalutseendet?")) != toolkit::mrYes)
        return;
    // The original stands in for the shown image under its identity.
    for (const auto& [group, element] : {std::pair{0x0008, 0x0018}, {0x0010, 0x0020}, {0x0020, 0x000D}, {0x0020, 0x000E}})
        original->SetDcmValue(group, element, current.GetDcmValue(group, element), true);
    // From here m_original owns the object; release gives up ownership without freeing, and
    // original still points at it.
    found.release();
    // m_restoredFrom keeps the image shown before the first restore, so repeated restores and a
    // discard with Esc all return to that one.
    if (!m_original || m_image != m_original.get())
        m_restoredFrom = m_image;
    // The one shown before stays alive until the attribute window has let go of it.
    std::unique_ptr<images::KxImageData> previous = std::move(m_original);
    m_original.reset(original);
    m_image = original;
    // LoadImage hands the new image to the attribute window, after which the old original held in
    // previous is freed when this method returns.
    LoadImage();
    // Set after LoadImage, since the shown image now differs from the stored one.
    m_modified = true;
}

void TBildEditorForm3::ApplyEditGate()
{
    // Three levels: a readable picture enables the output commands, m_editAllowed the pixel edits,
    // and flips and turns also run for a windowable image through ChangeDicomPixels. Example: a
    // 12-bit DICOM image can be flipped but not filtered.
    for (const char* name : {"Automatisk färgjustering", "Kopiera", "Skriv ut", "Spara som..."})
        m_actions.at(T(name))->setEnabled(!m_placeholder);
    for (const char* name : {"Gör om till gråskala", "Invertera", "Filter...", "Ändra Storlek...", "Effekter...",
                             "Formförändring", "Solarize...", "Fisköga...", "Cirkel...", "Mosaik...", "Histogram...",
                             "Kontrast/Ljus/Gamma...", "Valfritt..."})
        m_actions.at(T(name))->setEnabled(m_editAllowed);
    // Flips and turns also work on a deeper DICOM image's own pixels.
    for (const char* name : {"Horisontellt", "Vertikalt", "Höger", "Vänster", "Ocklusaljustering"})
        m_actions.at(T(name))->setEnabled(m_editAllowed || Windowable());
    UpdatePasteAction();
}

void TBildEditorForm3::UpdatePasteAction()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Paste needs editing allowed and an image on the clipboard; this runs on every clipboard
    // change and after each gate change.
    m_actions.at(T("K&listra in"))->setEnabled(m_editAllowed && data && data->hasImage());
}

double TBildEditorForm3::FitFactorNow() const
{
    // The factor at which the whole bitmap fits the current size of the main view.
    return FitFactor(m_mainImage->size(), m_bitmap.size());
}

void TBildEditorForm3::UpdateBitmapUsers()
{
    // Refits after any change of size: the view gets the bitmap, the fit factor and a centred
    // port, then the status and tool windows follow.
    m_mainImage->SetSourceBitmap(&m_bitmap);
    m_mainImage->SetFactor(FitFactorNow());
    m_mainImage->SetPortCenter(QPoint(m_bitmap.width() / 2, m_bitmap.height() / 2));
    UpdateStatus();
    if (m_tools)
        m_tools->UpdateBitmapUsers();
}

void TBildEditorForm3::ResetFactor()
{
    // Shows the picture at 1:1 centred, with the magnifier at twice that.
    m_mainImage->SetFactor(1.0);
    m_mainImage->SetPortCenter(QPoint(m_bitmap.width() / 2, m_bitmap.height() / 2));
    m_relativeFactor = 2.0;
    UpdateStatus();
}

bool TBildEditorForm3::GetSmooth() const { return m_mainImage->GetSmooth(); }
QPoint TBildEditorForm3::GetPortCenter() const { return m_mainImage->GetPortCenter(); }
double TBildEditorForm3::GetFactor() const { return m_mainImage->GetFactor(); }

void TBildEditorForm3::SetSmooth(bool value)
{
    m_mainImage->SetSmooth(value);
    toolkit::WriteSetting(kImageSection, "StretchFilterLinear", value ? "-1" : "0");
}

void TBildEditorForm3::SetEffextSize(int value)
{
    // Sizes below 10 become 10 before being stored. Example: 4 gives 10.
    m_lensSize = std::max(10, value);
    WriteInt(kImageSection, "EffectSizeX", m_lensSize);
}

void TBildEditorForm3::SetEffectShape(bool circle)
{
    m_lensCircle = circle;
    // Stored as "-1" or "0", the values the constructor reads back.
    toolkit::WriteSetting(kImageSection, "EffectShapeCircle", circle ? "-1" : "0");
}

void TBildEditorForm3::SetPortCenter(QPoint centre)
{
    m_mainImage->SetPortCenter(centre);
    UpdateStatus();
}

void TBildEditorForm3::UpdateStatus(QPoint cursor)
{
    m_statusLabels[0]->setText(QString::asprintf("%dx%d", m_bitmap.width(), m_bitmap.height()));
    // A negative x means no cursor position, leaving the position panel as it was.
    if (cursor.x() >= 0) {
        const QPoint p = m_mainImage->GetBitmapPoint(cursor);
        m_statusLabels[1]->setText(QString::asprintf("%dx%d", p.x(), p.y()));
    }
    // Example: factor 1.5 with relative factor 2 reads "Huvudbild 1.50x Förstoringsglas 3.00x".
    m_statusLabels[2]->setText(QString::asprintf("Huvudbild %.2fx Förstoringsglas %.2fx", GetFactor(),
                                                 GetFactor() * m_relativeFactor));
}

QString TBildEditorForm3::StatusText(int panel) const
{
    // panel must be 0, 1 or 2, the indices of m_statusLabels.
    return m_statusLabels[panel]->text();
}

void TBildEditorForm3::Committed(bool geometry)
{
    // With geometry set the size may have changed: drawn objects are cleared and the view
    // refitted; otherwise only a repaint follows.
    m_modified = true;
    if (geometry) {
        // Objects placed on the old geometry would land in the wrong place.
        if (m_annotations)
            m_annotations->Clear();
        UpdateBitmapUsers();
    } else {
        m_mainImage->ImageChanged();
    }
}

void TBildEditorForm3::RunDialog(TEffectDialog& dialog)
{
    // Dialog results come back through OnCommitChange; the dialog starts from the working bitmap,
    // and m_dialogRunner, when set, runs it instead of exec.
    dialog.SetOnCommitChange([this](QObject* sender, const QImage& bitmap, bool changed) {
        OnCommitChange(sender, bitmap, changed);
    });
    dialog.SetSource(m_bitmap);
    if (m_dialogRunner)
        m_dialogRunner(dialog);
    else
        dialog.exec();
}

void TBildEditorForm3::ShowFilterDialog()
{
    TFilterCtrlForm dialog(this);
    RunDialog(dialog);
}

void TBildEditorForm3::ShowResizeDialog()
{
    TResizeCtrlForm dialog(this);
    RunDialog(dialog);
}

void TBildEditorForm3::ShowEffectsDialog()
{
    TEffectCtrlForm dialog(this);
    RunDialog(dialog);
}

void TBildEditorForm3::ShowColourDialog()
{
    TColCtrlForm dialog(this);
    // The colour dialog gets CurrentModality, which LoadImage clears for each new image.
    dialog.SetModality(CurrentModality);
    RunDialog(dialog);
}

void TBildEditorForm3::ShowRotationDialog()
{
    TRotCtrlForm dialog(this);
    RunDialog(dialog);
}

void TBildEditorForm3::ShowOneSliderDialog(const QString& caption)
{
    TSolCtrlForm dialog(this);
    dialog.setWindowTitle(caption);
    RunDialog(dialog);
}

void TBildEditorForm3::ShowHistogramDialog()
{
    TFormHistoStretchGrays dialog(this);
    RunDialog(dialog);
}

void TBildEditorForm3::OnCommitChange(QObject* sender, const QImage& bitmap, bool changed)
{
    // A null result is ignored; any other is converted to ARGB32 and taken over by TakeBitmap.
    if (!bitmap.isNull())
        TakeBitmap(sender, bitmap.convertToFormat(QImage::Format_ARGB32), changed);
}

void TBildEditorForm3::OnCommitChange32(QObject* sender, const QImage& bitmap, bool changed)
{
    if (bitmap.isNull())
        return;
    // The aliasing check compares addresses: a tool that changed m_bitmap itself passes the member
    // back.
    if (&bitmap == &m_bitmap) {
        // Changed in place: nothing to copy, and no second reference that
        // would make the next in-place change detach.
        m_modified = m_modified || changed;
        m_mainImage->ImageChanged();
        return;
    }
    TakeBitmap(sender, bitmap.convertToFormat(QImage::Format_ARGB32), changed);
}

void TBildEditorForm3::TakeBitmap(QObject* sender, QImage bitmap, bool changed)
{
    const QSize old = m_bitmap.size();
    m_bitmap = std::move(bitmap);
    m_modified = m_modified || changed;
    // Same size: drawing objects and the fit stay, only a repaint follows.
    if (m_bitmap.size() == old) {
        m_mainImage->ImageChanged();
        return;
    }
    // Skipped when the old bitmap was empty, which would give a division by zero in the scale.
    if (m_annotations && old.width() > 0 && old.height() > 0) {
        // A resize keeps the objects and their calibration on the scaled
        // picture; any other change of geometry leaves them nowhere.
        if (qobject_cast<TResizeCtrlForm*>(sender))
            m_annotations->PictureRescaled(double(m_bitmap.width()) / old.width(),
                                           double(m_bitmap.height()) / old.height());
        else
            m_annotations->Clear();
    }
    UpdateBitmapUsers();
}

// A deeper DICOM image is windowed from its own pixels, so it is flipped and
// turned there; a flip of the shown picture would be gone at the next windowing.
bool TBildEditorForm3::ChangeDicomPixels(const std::function<void(IDicomDataSet&)>& change, bool geometry)
{
    // False tells the caller to change the shown bitmap instead.
    if (!Windowable())
        return false;
    try {
        change(*static_cast<dicom::DicomImageData*>(m_image)->DataSet());
    } catch (const std::exception& e) {
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
        // True even after a failure, so the caller does not change the shown picture; the error is
        // reported.
        return true;
    }
    // The cached frame and the preview hold the old pixels, so both are dropped before rendering
    // anew.
    m_frame.reset();
    m_windowing.Forget();
    RenderFromObject();
    Committed(geometry);
    return true;
}

void TBildEditorForm3::FlipHorizontal()
{
    // Geometry false: a flip keeps the size, so only a repaint follows.
    if (ChangeDicomPixels([](IDicomDataSet& pixels) { pixels.Flip(true, false); }, false))
        return;
    m_bitmap.mirror(true, false);
    Committed(false);
}

void TBildEditorForm3::FlipVertical()
{
    if (ChangeDicomPixels([](IDicomDataSet& pixels) { pixels.Flip(false, true); }, false))
        return;
    m_bitmap.mirror(false, true);
    Committed(false);
}

void TBildEditorForm3::RotateRight()
{
    // A quarter turn swaps width and height, so geometry is true and the view refits.
    if (ChangeDicomPixels([](IDicomDataSet& pixels) { pixels.Rotate(90); }, true))
        return;
    m_bitmap = m_bitmap.transformed(QTransform().rotate(90));
    Committed(true);
}

void TBildEditorForm3::RotateLeft()
{
    if (ChangeDicomPixels([](IDicomDataSet& pixels) { pixels.Rotate(270); }, true))
        return;
    m_bitmap = m_bitmap.transformed(QTransform().rotate(270));
    Committed(true);
}

void TBildEditorForm3::GreyScale()
{
    // The source and target are both the working bitmap, so the change happens in place.
    effects::GreyScale32(m_bitmap, m_bitmap);
    m_convertToGrayScale = true;
    Committed(false);
}

void TBildEditorForm3::Invert()
{
    effects::Invert32(m_bitmap, m_bitmap);
    Committed(false);
}

void TBildEditorForm3::AutoColour()
{
    QImage result;
    // Only a real change marks the picture modified.
    if (ApplyColourDefaults(m_bitmap, ReadColourDefaults(CurrentModality), result)) {
        // Replaces the bitmap only when ApplyColourDefaults reports a change.
        m_bitmap = result;
        Committed(false);
    }
}

QImage TBildEditorForm3::SelectedOrWhole(bool* cancelled) const
{
    *cancelled = false;
    // A visible selection gives its part of the picture; one reaching outside warns, sets
    // cancelled and gives a null image.
    if (m_selection->isVisible()) {
        const QRect r = SelectionImageRect();
        if (r.isEmpty()) {
            toolkit::ShowWarning(T("Du får inte markera ett område utanför bilden!"));
            *cancelled = true;
            return {};
        }
        return m_bitmap.copy(r);
    }
    return m_bitmap;
}

void TBildEditorForm3::CopyToClipboard()
{
    bool cancelled = false;
    // The copy is 24-bit; the cancelled flag is checked after conversion of the null image.
    QImage copy = SelectedOrWhole(&cancelled).convertToFormat(QImage::Format_RGB888);
    if (cancelled)
        return;
    // Drawing objects are offered only when the whole picture is copied, since they are painted at
    // picture coordinates with no offset.
    if (!m_selection->isVisible() && m_annotations && m_annotations->HasAnnotations() &&
        toolkit::AskYesNo(T("Spara ritobjekten på bilden?")) == toolkit::mrYes) {
        QPainter painter(&copy);
        m_annotations->PaintOnOtherCanvas(painter, 1.0, QPoint());
    }
    QGuiApplication::clipboard()->setImage(copy);
}

void TBildEditorForm3::PasteFromClipboard()
{
    const QImage pasted = QGuiApplication::clipboard()->image();
    if (pasted.isNull() || !m_editAllowed)
        return;
    // The pasted picture replaces the whole bitmap; geometry true clears drawing objects and
    // refits.
    m_bitmap = pasted.convertToFormat(QImage::Format_ARGB32);
    Committed(true);
}

void TBildEditorForm3::ExportAs()
{
    const QString lastDir = QString::fromStdString(Setting("HTMLExport", "Lastdir", ""));
    // Preselects the second export filter.
    QString filter = ExportFilters().at(1);
    // The last directory is offered only while it still exists.
    QString name = m_prompts->SaveFileName(this, QDir(lastDir).exists() ? lastDir : QString(), ExportFilters(), filter);
    if (name.isEmpty())
        return;
    // A filter that is not in the list is refused.
    if (!ExportFilters().contains(filter)) {
        toolkit::ShowWarning(T("Du måste välja ett filformat!"));
        return;
    }
    // The directory is remembered before the DICOM case returns, so it is kept even then.
    toolkit::WriteSetting("HTMLExport", "Lastdir", QFileInfo(name).absolutePath().toStdString());
    if (ExportExtension(filter) == QStringLiteral(".dcm")) {
        toolkit::ShowInfo(T("För att spara bilden som en Dicom-bild:\r\r1. Kopiera bilden till klippbordet.\r2. "
                            "Stäng Bildeditorn och välj Lägg till bild - Från klippbordet.\r3. Välj Dicom som bildtyp."));
        return;
    }
    // WithExportExtension gives the name its filter's extension.
    name = WithExportExtension(name, filter);
    QImage copy = m_bitmap.convertToFormat(QImage::Format_RGB888);
    if (m_annotations && m_annotations->HasAnnotations() &&
        toolkit::AskYesNo(T("Spara ritobjekten på bilden?")) == toolkit::mrYes) {
        QPainter painter(&copy);
        m_annotations->PaintOnOtherCanvas(painter, 1.0, QPoint());
    }
    const QString error = ExportPicture(copy, name);
    if (!error.isEmpty()) {
        toolkit::ShowError(T("Det gick inte att spara bilden!") + "\r\r" + error);
        return;
    }
    // The working copy stays as it is: nothing of it is stored anywhere else.
    toolkit::ShowInfo(T("Bilden sparad som ") + name + '.');
}

QString TBildEditorForm3::PatientHeader() const
{
    auto* picture = dynamic_cast<images::PictureFileImageData*>(m_image);
    if (!picture || !m_patients)
        return {};
    // Empty unless the image is a picture file and the patient lookup finds its patient.
    const auto who = m_patients(picture->patientnr);
    if (!who)
        return {};
    return who->firstName + ' ' + who->lastName + ' ' + who->personnr;
}

PrintJob TBildEditorForm3::MakePrintJob() const
{
    PrintJob job;
    bool cancelled = false;
    job.picture = SelectedOrWhole(&cancelled).convertToFormat(QImage::Format_RGB888);
    // A cancelled selection gives an empty job, whose null picture PrintImage checks.
    if (cancelled)
        return {};
    job.header = PatientHeader();
    job.date = m_image ? m_image->GetDate(false) : QString();
    return job;
}

void TBildEditorForm3::PrintImage()
{
    QPrinter printer(QPrinter::HighResolution);
    // The last printer is preselected and stored again after the dialog is accepted.
    printer.setPrinterName(QString::fromStdString(Setting(kImageSection, "PrinterName", "")));
    if (!m_prompts->Print(this, printer))
        return;
    toolkit::WriteSetting(kImageSection, "PrinterName", printer.printerName().toStdString());
    PrintJob job = MakePrintJob();
    if (job.picture.isNull())
        return;
    if (m_annotations && m_annotations->HasAnnotations() &&
        toolkit::AskYesNo(T("Rita ut ritobjekten på bilden?")) == toolkit::mrYes) {
        QPainter painter(&job.picture);
        // A printed selection starts at its own corner of the picture.
        const QPoint corner = m_selection->isVisible() ? SelectionImageRect().topLeft() : QPoint();
        // Example: a selection starting at (100, 50) paints the objects shifted by (-100, -50).
        m_annotations->PaintOnOtherCanvas(painter, 1.0, -corner);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        toolkit::ShowError(T("Det uppstod ett fel vid utskrift!") + "\r\r" + printer.printerName());
        return;
    }
    // The viewport is the printable area in device pixels.
    PrintPage(painter, painter.viewport(), job);
    painter.end();
}

void TBildEditorForm3::Scramble(bool encrypt)
{
    QString text = QStringLiteral("0");
    const bool ok = encrypt ? toolkit::InputBox(T("Skriv krypteringsvärde"), T("Krypteringsvärde"), text)
                            : toolkit::InputBox(T("Skriv dekrypteringsvärde"), T("Dekrypteringsvärde"), text);
    if (!ok)
        return;
    bool isInt = false;
    // Example: " 12 " is accepted as 12; "1.5" is refused.
    const int value = text.trimmed().toInt(&isInt);
    if (!isInt) {
        toolkit::ShowError(text + T(" är inget giltigt heltal!"));
        return;
    }
    // Only a warning for JPG picture files; the scrambling still runs.
    if (auto* picture = dynamic_cast<images::PictureFileImageData*>(m_image);
        picture && QFileInfo(picture->loadedfilename).suffix().compare("jpg", Qt::CaseInsensitive) == 0)
        toolkit::ShowBalloonHint(T("Tänk på att om du sparar bilden efter krypteringen som en JPG, så blir bilden "
                                   "förstörd!\r\rAnvänd något av de ickeförstörande bildformaten istället."),
                                 this);
    m_bitmap = ScramblePicture(m_bitmap, value);
    Committed(false);
}

void TBildEditorForm3::SetDarkRoom(bool dark)
{
    // Starts from the style's standard palette, so switching back removes the dark colours.
    QPalette p = QApplication::style()->standardPalette();
    if (dark) {
        for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::AlternateBase})
            p.setColor(role, QColor(32, 32, 32));
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(role, QColor(200, 200, 200));
    }
    // The panel colour is the picture background, saved and put back so the scheme change leaves
    // it.
    const QColor panel = m_panel->palette().color(QPalette::Window);
    setPalette(p);
    QPalette keep = m_panel->palette();
    keep.setColor(QPalette::Window, panel);
    m_panel->setPalette(keep);
    m_mainImage->setPalette(keep);
    toolkit::WriteSetting(kEditorSection, "ColorScheme", dark ? "1" : "0");
}

void TBildEditorForm3::ChooseBackground()
{
    const auto colour = m_prompts->Colour(this, m_panel->palette().color(QPalette::Window));
    if (!colour)
        return;
    QPalette p = m_panel->palette();
    p.setColor(QPalette::Window, *colour);
    m_panel->setPalette(p);
    m_mainImage->setPalette(p);
    // Stored as a 0x00BBGGRR colour value that the constructor reads back.
    WriteInt(kImageSection, "BackgroundColor", ColourValue(*colour));
}

void TBildEditorForm3::ShowUrval()
{
    // Toggles: a visible frame is hidden, otherwise a new one is shown.
    RemoveLens();
    if (m_selection->isVisible()) {
        m_selection->hide();
        return;
    }
    // Placed 10 pixels inside the drawn picture's corner, 150 square, cut to the view.
    const QRect target = m_mainImage->Layout().target;
    m_selection->setGeometry(QRect(target.topLeft() + QPoint(10, 10), QSize(150, 150))
                                 .intersected(m_mainImage->rect()));
    UpdateSelectionCaption();
    m_selection->show();
    m_selection->raise();
}

void TBildEditorForm3::UpdateSelectionCaption()
{
    const int w = m_selection->width(), h = m_selection->height();
    // Example: 300x150 reads ratio 2.00; zero height reads "0".
    const QString ratio = h > 0 ? QString::number(double(w) / h, 'f', 2) : QStringLiteral("0");
    m_selection->SetCaption(T("Bredd: ") + QString::number(w) + '\n' + T("Höjd: ") + QString::number(h) +
                            QStringLiteral("\n\n") + T("Bredd/Höjd: ") + ratio);
}

QRect TBildEditorForm3::SelectionImageRect() const
{
    const QRect frame = m_selection->geometry();
    // A QRect's bottomRight lies one pixel inside, so the outer corner is mapped and one pixel
    // taken back to keep the far edge.
    const QRect r(m_mainImage->GetBitmapPoint(frame.topLeft()),
                  m_mainImage->GetBitmapPoint(frame.bottomRight() + QPoint(1, 1)) - QPoint(1, 1));
    // Empty when any part of the frame falls outside the picture.
    if (r.isEmpty() || !m_bitmap.rect().contains(r))
        return {};
    return r;
}

void TBildEditorForm3::SelectionMouse(QMouseEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_selectionPress = event->globalPosition().toPoint();
        m_selectionStart = m_selection->geometry();
        // A press inside MoveRect resizes the frame, anywhere else moves it.
        m_selectionResizing = m_selection->MoveRect().contains(event->position().toPoint());
        if (event->button() == Qt::RightButton)
            m_selection->hide();
        return;
    }
    if (event->type() != QEvent::MouseMove || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint delta = event->globalPosition().toPoint() - m_selectionPress;
    const QRect bounds = m_mainImage->rect();
    QRect r = m_selectionStart;
    if (m_selectionResizing) {
        // The frame keeps at least 20 pixels with the right button also held, else 40.
        const int minimum = (event->buttons() & Qt::RightButton) ? 20 : 40;
        r.setWidth(std::max(minimum, r.width() + delta.x()));
        r.setHeight(std::max(minimum, r.height() + delta.y()));
        r = r.intersected(bounds);
    } else {
        // A move keeps the frame at least one pixel from the left and top and inside the view when
        // it fits.
        r.moveTo(std::clamp(r.left() + delta.x(), 1, std::max(1, bounds.width() - r.width())),
                 std::clamp(r.top() + delta.y(), 1, std::max(1, bounds.height() - r.height())));
    }
    m_selection->setGeometry(r);
    UpdateSelectionCaption();
}

void TBildEditorForm3::ShowLens(LensKind kind, QPoint at)
{
    if (m_bitmap.isNull() || !m_mainImage->Layout().target.contains(at)) {
        RemoveLens();
        return;
    }
    const int size = m_lensSize;
    // Only the zoom lens samples fewer pixels; ExtraZoomFactor below 1 magnifies.
    const double c = kind == LensKind::Zoom ? ExtraZoomFactor : 1.0;
    // Example: lens 200, view factor 2, zoom factor 0.5: span = RoundEven(50) = 50 picture pixels
    // drawn into 200.
    const int span = std::max(1, RoundEven(c * size / GetFactor()));
    const QPoint centre = m_mainImage->GetBitmapPoint(at);
    QRect source(centre.x() - span / 2, centre.y() - span / 2, span, span);
    // Pushed inside the picture.
    source.moveLeft(std::clamp(source.left(), 0, std::max(0, m_bitmap.width() - span)));
    source.moveTop(std::clamp(source.top(), 0, std::max(0, m_bitmap.height() - span)));
    source = source.intersected(m_bitmap.rect());
    // The lens buffer is reused while its size stays the same.
    if (TempBitmap.size() != QSize(size, size))
        TempBitmap = QImage(size, size, QImage::Format_ARGB32);
    // Filled with the form's background so parts beyond a small picture show it.
    TempBitmap.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&TempBitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, GetSmooth());
        painter.drawImage(QRect(0, 0, size, size), OpaqueView(m_bitmap), source);
    }
    // Effects change only the lens copy; the working bitmap is untouched.
    switch (kind) {
    case LensKind::Lightness:
        effects::Brightness32(TempBitmap, TempBitmap, ExtraLightnessValue);
        break;
    case LensKind::Invert:
        effects::Invert32(TempBitmap, TempBitmap);
        break;
    case LensKind::MaxContrast:
        effects::MaxContrast32(TempBitmap, TempBitmap);
        break;
    case LensKind::Contrast:
        effects::Gamma32(TempBitmap, TempBitmap, ExtraContrastValue);
        break;
    case LensKind::Zoom:
    case LensKind::None:
        break;
    }
    m_lens = kind;
    m_lensAt = at;
    m_mainImage->SetShape(m_lensCircle ? kLensCircle : kLensSquare);
    // The view keeps a pointer to TempBitmap, so the buffer must stay alive while the lens shows.
    m_mainImage->SetExtraBitmap(&TempBitmap, at);
    m_mainImage->update();
}

void TBildEditorForm3::RemoveLens()
{
    // Does nothing when no lens shows, saving a repaint.
    if (m_lens == LensKind::None)
        return;
    m_lens = LensKind::None;
    m_mainImage->SetExtraBitmap(nullptr, {});
    m_mainImage->update();
}

void TBildEditorForm3::WheelOnDisplay(QWheelEvent* event)
{
    const bool in = event->angleDelta().y() > 0;
    // A wheel turn with no vertical part does nothing.
    if (event->angleDelta().y() == 0)
        return;
    if (m_lens != LensKind::None) {
        // The wheel tunes the lens while one is shown.
        switch (m_lens) {
        case LensKind::Zoom: {
            // Wheel in divides by 1.05, magnifying more; a step leaving 0.1..1.0 is dropped.
            // Example: 0.5 becomes 0.476.
            const double next = in ? ExtraZoomFactor / 1.05 : ExtraZoomFactor * 1.05;
            if (next > 0.1 && next < 1.0)
                ExtraZoomFactor = next;
            break;
        }
        case LensKind::Contrast:
            ExtraContrastValue += in ? 0.01 : -0.01;
            break;
        case LensKind::Lightness:
            ExtraLightnessValue += in ? 5 : -5;
            break;
        default:
            break;
        }
        // Redrawn at the last cursor point with the new value.
        ShowLens(m_lens, m_lensAt);
        return;
    }
    const double fit = FitFactorNow();
    // Ctrl with the wheel changes only the magnifier's zoom relative to the main view.
    if (event->modifiers() & Qt::ControlModifier) {
        m_relativeFactor = WheelRelativeZoom(m_relativeFactor, fit, in);
        UpdateStatus();
        return;
    }
    const QPoint cursor = event->position().toPoint();
    // The picture point under the cursor is taken before zooming, so CentreKeeping can keep it
    // there.
    const QPoint under = m_mainImage->GetBitmapPoint(cursor);
    const WheelZoom zoom = WheelMainZoom(GetFactor(), fit, in);
    m_mainImage->SetFactor(zoom.factor);
    // zoom.centre recentres the picture; otherwise the point stays under the cursor only with
    // m_bZoomOnCursor set.
    if (zoom.centre)
        m_mainImage->SetPortCenter(QPoint(m_bitmap.width() / 2, m_bitmap.height() / 2));
    else if (m_bZoomOnCursor)
        m_mainImage->SetPortCenter(CentreKeeping(m_mainImage->size(), under, cursor, zoom.factor));
    UpdateStatus(cursor);
}

void TBildEditorForm3::SetEffectType(int type)
{
    m_effectType = type;
    RemoveLens();
    if (m_tools)
        m_tools->EffectControls()->setEffectButton(TEffectType(type));
    // Manual windowing on a windowable image switches to the stored display mode, which
    // SetDisplayMode writes into the image.
    if (type == kxeftManualWindowing && Windowable() && m_displayMode != dicom::WindowMode::Stored)
        SetDisplayMode(dicom::WindowMode::Stored);
}

void TBildEditorForm3::MouseOnDisplay(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The order: starting rotation, rotation in progress, starting windowing, windowing drag, then
    // panning and lenses.
    const QPoint pos = mouse->position().toPoint();
    // Free rotation: both buttons, or the left one with the rotate effect.
    if (event->type() == QEvent::MouseButtonPress && m_editAllowed && !m_rotation.Active() &&
        (mouse->buttons() == (Qt::LeftButton | Qt::RightButton) ||
         (m_effectType == kxeftRotate && mouse->button() == Qt::LeftButton))) {
        m_moving = false;
        RemoveLens();
        m_rotationPress = pos;
        // m_moving is cleared so no pan continues under the rotation.
        m_rotation.Begin(m_bitmap, m_mainImage, m_mainImage->GetBitmapPoint(pos));
        return;
    }
    if (m_rotation.Active()) {
        if (event->type() == QEvent::MouseMove) {
            // Half a degree per pixel, towards zero; only the shown size turns.
            m_rotation.Turn((m_rotationPress.x() - pos.x()) / 2);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A null result keeps the bitmap and only repaints.
            QImage turned = m_rotation.End(&m_bitmap);
            if (!turned.isNull()) {
                m_bitmap = std::move(turned);
                Committed(false);
            } else {
                m_mainImage->update();
            }
            // Rotation is one-shot: the effect type returns to none.
            SetEffectType(kxeftNone);
        }
        return;
    }
    // Manual windowing: down is a higher centre, right a wider window.
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        m_effectType == kxeftManualWindowing && Windowable()) {
        m_selection->hide();
        m_windowPress = pos;
        BeginWindowing();
        // A frame that cannot be decoded was reported once; no drag then.
        m_windowDrag = m_windowing.Active();
        return;
    }
    if (m_windowDrag) {
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            const QPoint d = pos - m_windowPress;
            // Example: loaded centre 2048, width 400, dragged 30 right and 10 down:
            // ShowWindow(2058, 430).
            ShowWindow(m_loadedCentre + d.y(), m_loadedWidth + d.x());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_windowDrag = false;
            EndWindowing();
            // The released window becomes the base of the next drag.
            UpdateVOILUT(m_windowWidth, m_windowCentre);
        }
        return;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            // Panning starts only when the view is not at its fit factor.
            if (std::abs(GetFactor() - FitFactorNow()) > 1e-9) {
                m_moving = true;
                m_moveStart = pos;
            }
        } else if (mouse->button() == Qt::RightButton) {
            m_selection->hide();
        }
        break;
    case QEvent::MouseButtonRelease:
        m_moving = false;
        RemoveLens();
        break;
    case QEvent::MouseMove: {
        UpdateStatus(pos);
        if (m_moving && (mouse->buttons() & Qt::LeftButton)) {
            const QPoint d = m_moveStart - pos;
            const QPoint c = GetPortCenter();
            // Example: factor 2, drag 10 pixels left moves the port centre 5 picture pixels right.
            m_mainImage->SetPortCenter(c + QPoint(RoundEven(d.x() / GetFactor()), RoundEven(d.y() / GetFactor())));
            m_moveStart = pos;
            break;
        }
        // Lenses show only with no button held.
        if (mouse->buttons() != Qt::NoButton)
            break;
        // Ctrl+Alt zoom, Alt lightness, Shift+Ctrl invert, Ctrl maximum contrast, Shift contrast;
        // no modifier uses the chosen effect type.
        const Qt::KeyboardModifiers m = mouse->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        LensKind kind = LensKind::None;
        if (m == (Qt::ControlModifier | Qt::AltModifier))
            kind = LensKind::Zoom;
        else if (m == Qt::AltModifier)
            kind = LensKind::Lightness;
        else if (m == (Qt::ShiftModifier | Qt::ControlModifier))
            kind = LensKind::Invert;
        else if (m == Qt::ControlModifier)
            kind = LensKind::MaxContrast;
        else if (m == Qt::ShiftModifier)
            kind = LensKind::Contrast;
        else if (m == Qt::NoModifier)
            kind = m_effectType == kxeftZoom          ? LensKind::Zoom
                   : m_effectType == kxeftLightness   ? LensKind::Lightness
                   : m_effectType == kxeftInvert      ? LensKind::Invert
                   : m_effectType == kxeftMaxContrast ? LensKind::MaxContrast
                   : m_effectType == kxeftGamma       ? LensKind::Contrast
                                                      : LensKind::None;
        if (kind == LensKind::None)
            RemoveLens();
        else
            ShowLens(kind, pos);
        break;
    }
    default:
        break;
    }
}

bool TBildEditorForm3::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainImage) {
        switch (event->type()) {
        case QEvent::Wheel:
            WheelOnDisplay(static_cast<QWheelEvent*>(event));
            // Wheel events are consumed so the view itself never scrolls.
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            MouseOnDisplay(event);
            // Mouse events are handled here and still passed on to the view.
            return false;
        case QEvent::Resize:
            // The picture keeps its fit while the window is sized.
            if (!m_bitmap.isNull() && std::abs(GetFactor() - FitFactor(static_cast<QResizeEvent*>(event)->oldSize(),
                                                                        m_bitmap.size())) < 1e-9)
                QMetaObject::invokeMethod(this, &TBildEditorForm3::UpdateBitmapUsers, Qt::QueuedConnection);
            return false;
        default:
            return false;
        }
    }
    // Only press and move of the frame are taken; its release passes through.
    if (watched == m_selection && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        SelectionMouse(static_cast<QMouseEvent*>(event));
        return true;
    }
    return false;
}

void TBildEditorForm3::keyPressEvent(QKeyEvent* event)
{
    if (AnnotationKey(event))
        return;
    // F11 works only while the mode submenu is enabled, a deep DICOM image.
    if (event->key() == Qt::Key_F11 && m_actions.at(T("Visningsläge"))->isEnabled()) {
        // Automatiskt, Standard, Manuell, and round again.
        SetDisplayMode(m_displayMode == dicom::WindowMode::Automatic ? dicom::WindowMode::Default
                       : m_displayMode == dicom::WindowMode::Default ? dicom::WindowMode::Stored
                                                                     : dicom::WindowMode::Automatic);
        return;
    }
    if (event->key() != Qt::Key_Escape) {
        // Every other key except Esc goes to the base class.
        images::TBildEditorForm::keyPressEvent(event);
        return;
    }
    // Esc first undoes what is in progress, and asks before discarding work.
    if (m_lens != LensKind::None) {
        RemoveLens();
    } else if (m_selection->isVisible()) {
        m_selection->hide();
    } else if (m_modified) {
        if (toolkit::AskYesNo(T("Bilden är ändrad. Vill du kasta ändringarna och läsa in bilden igen?"),
                              toolkit::DefaultAnswer::No) == toolkit::mrYes) {
            // Discarding a restored DICOM original shows again the image it replaced.
            if (m_original && m_image == m_original.get())
                m_image = m_restoredFrom;
            LoadImage();
            // After the reload the picture counts as unchanged.
            m_modified = false;
        }
    } else {
        reject();
    }
}

// Esc drops an object still being placed before anything else; Delete
// removes the chosen object.
bool TBildEditorForm3::AnnotationKey(QKeyEvent* event)
{
    if (!m_annotations)
        return false;
    // True only when a placement was cancelled, so Esc otherwise goes on.
    if (event->key() == Qt::Key_Escape)
        return m_annotations->CancelPlacement();
    if (event->key() == Qt::Key_Delete)
        return m_annotations->DeleteSelected();
    return false;
}

void TBildEditorForm3::keyReleaseEvent(QKeyEvent* event)
{
    RemoveLens();
    // Releasing any key removes the lens and any chosen effect type; auto-repeat releases are
    // ignored.
    if (m_effectType != kxeftNone && !event->isAutoRepeat())
        SetEffectType(kxeftNone);
    images::TBildEditorForm::keyReleaseEvent(event);
}

void TBildEditorForm3::CheckAndUpdateNextPrevPictures()
{
    // Both neighbours start as -1, meaning none; without a strip they stay so.
    m_prevIndex = m_nextIndex = -1;
    if (!m_strip)
        return;
    const auto steppable = [this](int i) {
        images::KxImageData* image = m_strip->ImageAt(i);
        auto* picture = dynamic_cast<images::PictureFileImageData*>(image);
        return picture && kSteppable.contains(QFileInfo(picture->loadedfilename).suffix().toUpper());
    };
    // Example: shown index 3, item 2 a text file, item 1 a PNG: the previous one is 1.
    for (int i = m_shownIndex - 1; i >= 0 && m_prevIndex < 0; --i)
        if (steppable(i))
            m_prevIndex = i;
    for (int i = m_shownIndex + 1; i < m_strip->Count() && m_nextIndex < 0; ++i)
        if (steppable(i))
            m_nextIndex = i;
}

bool TBildEditorForm3::NavigateToPreviousImage()
{
    // False when no steppable picture lies before; else shows it and recomputes both neighbours.
    if (m_prevIndex < 0)
        return false;
    m_shownIndex = m_prevIndex;
    SetImage(m_strip->ImageAt(m_shownIndex));
    LoadImage();
    CheckAndUpdateNextPrevPictures();
    return true;
}

bool TBildEditorForm3::NavigateToNextImage()
{
    // False when no steppable picture lies after; else shows it and recomputes both neighbours.
    if (m_nextIndex < 0)
        return false;
    m_shownIndex = m_nextIndex;
    SetImage(m_strip->ImageAt(m_shownIndex));
    LoadImage();
    CheckAndUpdateNextPrevPictures();
    return true;
}

} // namespace editor
