/*
 * Builds a framed picture thumbnail and the label, selection, drag and editor launch around it.
 * The constructor nests a top label, a back panel holding an inner frame with the picture, and a
 * hidden bottom line. The label, inner frame and picture forward their mouse events through
 * eventFilter, so the whole thumbnail reacts as one. SetImageData takes ownership of an image,
 * redraws its icon and writes the label and size tooltip; ShowEditor hands that same image to an
 * editor made by the callback from SetBildEditorCreatorCallback. Selection is shared by all
 * thumbnails through one static list of guarded pointers, and imgColor_ and backColor_ hold the
 * colours that selection repaints, except red frames and lime or yellow backgrounds, which it
 * keeps.
 */
#include "images/ThumbDicom.h"

#include "images/GroupThumbDicom.h"
#include "images/ImageHandler.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/Utilities.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace images {

namespace {

const QColor kGrey(0x80, 0x80, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
// The editor ends with this when the image was deleted or moved away.
constexpr int kModalAbort = 3;

// Freed thumbnails leave the list by themselves.
QList<QPointer<TThumbDicom>>& SelectionList()
{
    // One list for the whole program, created on first use; each call drops entries whose
    // thumbnail was destroyed, so callers only see live ones.
    static QList<QPointer<TThumbDicom>> list;
    list.removeAll(QPointer<TThumbDicom>());
    return list;
}

// Sets the window-role colour and turns on auto fill; without auto fill a plain frame or label
// would not paint that colour.
void Fill(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Lime and yellow backgrounds survive selection changes; every other background is reset to grey.
bool KeepsBackground(const QColor& c)
{
    return c == kLime || c == kYellow;
}

// A missing or failing attribute reads as an empty string instead of throwing.
QString Dcm(KxImageData& image, int group, int element)
{
    try {
        return image.GetDcmValue(group, element).trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

QString Location(KxImageData& image)
{
    try {
        return image.GetLocation();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// An image counts as DICOM when reading attribute (0008,0018) does not throw; the value itself is
// ignored.
bool IsDicomImage(KxImageData& image)
{
    try {
        image.GetDcmValue(0x0008, 0x0018);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString ThumbnailLabel(KxImageData& image)
{
    if (!IsDicomImage(image))
        return ' ' + Location(image);
    // Tried in this order; the first non-empty value wins.
    static const struct {
        int group, element;
        const char* name;
    } dates[] = {{0x0008, 0x0022, "Acquisition Date"},
                 {0x0008, 0x0023, "Content Date"},
                 {0x0008, 0x0021, "Series Date"},
                 {0x0008, 0x0020, "Study Date"},
                 {0x0010, 0x21D0, "Last Menstrual Date"}};
    for (const auto& d : dates) {
        const QString value = Dcm(image, d.group, d.element);
        if (!value.isEmpty())
            return ' ' + (value + " - " + QString::fromLatin1(d.name)).trimmed();
    }
    // A DICOM object with none of these dates falls back to its location, just like a non-DICOM
    // image.
    return ' ' + Location(image);
}

TThumbDicom::TThumbDicom(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    Fill(this, kGrey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    // Top strip of fixed height, tinted with the palette's dark role until
    // SetBildEditorCreatorCallback colours it by source.
    FLabel = new QLabel(QStringLiteral("no image"), this);
    FLabel->setFixedHeight(16);
    FLabel->setFont(QFont(QStringLiteral("Tahoma"), 8));
    FLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Fill(FLabel, palette().color(QPalette::Dark));
    // The label, the inner frame and the picture each install this filter, so their mouse events
    // reach this thumbnail's handlers.
    FLabel->installEventFilter(this);
    layout->addWidget(FLabel);

    // The back panel carries backColor_ (SetColor); the inner frame FImagePnr carries imgColor_
    // (SetImgColor) and the bevel.
    FBackPanel = new QFrame(this);
    Fill(FBackPanel, kGrey);
    auto* back = new QVBoxLayout(FBackPanel);
    back->setContentsMargins(2, 2, 2, 2);
    FImagePnr = new QFrame(FBackPanel);
    Fill(FImagePnr, kGrey);
    FImagePnr->installEventFilter(this);
    back->addWidget(FImagePnr);
    auto* inner = new QVBoxLayout(FImagePnr);
    inner->setContentsMargins(3, 3, 3, 3);
    image = new QLabel(FImagePnr);
    image->setAlignment(Qt::AlignCenter);
    image->setMinimumSize(1, 1);
    image->installEventFilter(this);
    inner->addWidget(image);
    // Stretch factor 1 gives the picture area all the height the two fixed-height labels leave.
    layout->addWidget(FBackPanel, 1);

    FLabelBottom = new QLabel(this);
    FLabelBottom->setFixedHeight(14);
    FLabelBottom->setAlignment(Qt::AlignCenter);
    FLabelBottom->setFont(QFont(QStringLiteral("Tahoma"), 8));
    QPalette white = FLabelBottom->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    FLabelBottom->setPalette(white);
    // Hidden until SetPatientInfo gets non-empty text.
    FLabelBottom->hide();
    layout->addWidget(FLabelBottom);

    // Grey for both colours starts the inner frame without a bevel.
    imgColor_ = kGrey;
    backColor_ = kGrey;
    UpdateFrameBevel();
}

TThumbDicom::~TThumbDicom()
{
    // The guarded pointer is built while the QObject still exists, so it matches the list entry
    // and is removed at once.
    SelectionList().removeAll(QPointer<TThumbDicom>(this));
    delete FImageData;
    delete FOrgImageData;
}

void TThumbDicom::SetImageData(KxImageData* newImage)
{
    // The same image again is redrawn, not freed.
    if (!newImage)
        newImage = new KxImageData;
    // After the null case above FImageData is never null here, which the dereference below relies
    // on.
    if (newImage != FImageData) {
        delete FImageData;
        FImageData = newImage;
    }
    // Redraw runs before the tooltip is built, so a non-DICOM size is read from the freshly set
    // pixmap.
    Redraw();
    KxImageData& data = *FImageData;
    FLabel->setText(ThumbnailLabel(data));
    QString hint = toolkit::Translate(QStringLiteral("Bildens storlek: "));
    if (IsDicomImage(data)) {
        // Two attribute values times three bytes, divided by a million: 512 and 512 give 0.786432,
        // shown as 0.79 MB; missing values read as 0 and give 0.00.
        const double megabytes = Dcm(data, 0x0028, 0x0010).toDouble() * Dcm(data, 0x0028, 0x0011).toDouble() * 3 / 1e6;
        QString date;
        // A failing date leaves the date part empty instead of dropping the whole tooltip.
        try {
            date = data.GetDate(true);
        } catch (const std::exception&) {
        }
        hint += QString::number(megabytes, 'f', 2) + " MB\r" + date;
    } else {
        const QPixmap shown = image->pixmap();
        // Non-DICOM images are sized from the shown icon pixmap, not from the image data.
        hint += QString::number(double(shown.width()) * shown.height() * 3 / 1e6, 'f', 2) + " MB";
    }
    // The loaded filename is used only when the computed label came out blank.
    if (FLabel->text().trimmed().isEmpty() && !LoadedFilename.isEmpty())
        FLabel->setText(' ' + LoadedFilename);
    setToolTip(hint);
}

void TThumbDicom::Redraw()
{
    QImage icon;
    if (FImageData)
        FImageData->GetIconGraphic(icon, 0, true);
    image->setPixmap(QPixmap::fromImage(icon));
}

void TThumbDicom::SetOrgImageData(KxImageData* org)
{
    // Setting the same pointer again keeps it; any other value, null included, frees the old image
    // first.
    if (org != FOrgImageData)
        delete FOrgImageData;
    FOrgImageData = org;
}

void TThumbDicom::SetBildEditorCreatorCallback(TCreateBildEditor editorFunc)
{
    FEditorFunc = std::move(editorFunc);
    // The colouring needs the image's handler, so this call belongs after SetImageData; with no
    // image or no handler the label gets the palette's dark role.
    ImageHandler* source = FImageData ? FImageData->Handler() : nullptr;
    if (!source) {
        Fill(FLabel, palette().color(QPalette::Dark));
        return;
    }
    // FARG holds 0x00BBGGRR.
    const toolkit::Rgb back{std::uint8_t(source->color & 0xFF), std::uint8_t((source->color >> 8) & 0xFF),
                            std::uint8_t((source->color >> 16) & 0xFF)};
    // The foreground comes from ContrastColor against the background, so the text stays readable
    // on any source colour.
    const toolkit::Rgb fore = toolkit::ContrastColor(back);
    QPalette p = FLabel->palette();
    p.setColor(QPalette::Window, QColor(back.r, back.g, back.b));
    p.setColor(QPalette::WindowText, QColor(fore.r, fore.g, fore.b));
    FLabel->setPalette(p);
    FLabel->setAutoFillBackground(true);
    // The label's own tooltip shows the handler's servernamn; the thumbnail's tooltip holds the
    // size.
    FLabel->setToolTip(source->servernamn);
}

QString TThumbDicom::LabelText() const { return FLabel->text(); }
QString TThumbDicom::LabelHint() const { return FLabel->toolTip(); }

void TThumbDicom::SetImgColor(const QColor& colour)
{
    imgColor_ = colour;
    Fill(FImagePnr, colour);
    UpdateFrameBevel();
}

void TThumbDicom::SetColor(const QColor& colour)
{
    // The platform's button-face colour is stored as grey, so later comparisons with kGrey treat
    // it as unset.
    backColor_ = colour == QApplication::palette().color(QPalette::Button) ? kGrey : colour;
    Fill(FBackPanel, backColor_);
}

void TThumbDicom::SetPatientInfo(const QString& text)
{
    FLabelBottom->setText(text);
    FLabelBottom->setVisible(!text.isEmpty());
}

void TThumbDicom::UpdateFrameBevel()
{
    FImagePnr->setFrameStyle(imgColor_ == kGrey ? QFrame::NoFrame : QFrame::Panel | QFrame::Raised);
}

bool TThumbDicom::IsSelected() const
{
    // The const_cast only builds a guarded pointer for the comparison; nothing is changed.
    return SelectionList().contains(QPointer<TThumbDicom>(const_cast<TThumbDicom*>(this)));
}

QList<TThumbDicom*> TThumbDicom::Selected()
{
    QList<TThumbDicom*> out;
    for (const auto& p : SelectionList())
        out << p.data();
    return out;
}

void TThumbDicom::SetSelectedLook(bool selected)
{
    setFrameShadow(selected ? QFrame::Sunken : QFrame::Raised);
    // A red frame is left untouched; other frames go silver when selected and grey when not.
    if (imgColor_ != kRed)
        SetImgColor(selected ? kSilver : kGrey);
    if (!KeepsBackground(backColor_))
        SetColor(kGrey);
}

void TThumbDicom::Select(bool fromMouse, bool control)
{
    auto& list = SelectionList();
    const QPointer<TThumbDicom> self(this);
    // A Control-click toggles only this thumbnail and leaves the others as they are.
    if (control && fromMouse) {
        const bool selected = list.contains(self);
        if (selected)
            list.removeAll(self);
        else
            list.append(self);
        SetSelectedLook(!selected);
    } else {
        // A plain click repaints only direct siblings under the same parent, but it empties the
        // list of every thumbnail, including ones elsewhere.
        if (parentWidget())
            for (TThumbDicom* other : parentWidget()->findChildren<TThumbDicom*>(Qt::FindDirectChildrenOnly)) {
                if (other == this)
                    continue;
                if (other->imgColor_ != kRed)
                    other->SetImgColor(kGrey);
                if (!KeepsBackground(other->backColor_) && other->backColor_ != kGrey)
                    other->SetColor(kGrey);
                other->setFrameShadow(QFrame::Raised);
            }
        list.clear();
        list.append(self);
        SetSelectedLook(true);
    }
    UpdateFrameBevel();
}

int TThumbDicom::ShowEditor(bool modal)
{
    // Rejected is also what a non-modal start and every early exit return.
    int result = QDialog::Rejected;
    const QPointer<TThumbDicom> self(this);
    try {
        // Only a subclass image that is not DICOM is refused; a plain KxImageData, such as the
        // empty one SetImageData creates, still goes to the editor.
        if (FImageData && typeid(*FImageData) != typeid(KxImageData) && !IsDicomImage(*FImageData)) {
            toolkit::ShowInfo(toolkit::Translate(QStringLiteral("Bilden är inte tillgänglig!")));
            return result;
        }
        // Location and handler are recorded before editing, so the result handling below can tell
        // whether the editor moved the image.
        FSOPClassUID = FImageData ? Location(*FImageData) : QString();
        FHandler = FImageData ? FImageData->Handler() : nullptr;
        if (!FEditorFunc)
            return result;
        // The guarded pointer becomes null if the editor is destroyed meanwhile, for example
        // during processEvents.
        QPointer<TBildEditorForm> editor(FEditorFunc(nullptr));
        if (!editor)
            return result;
        editor->SetImage(FImageData);
        const QScreen* screen = QGuiApplication::primaryScreen();
        PlaceEditor(*editor, screen ? screen->availableGeometry() : QRect(0, 0, 800, 600));
        QApplication::processEvents();
        if (!modal) {
            // A non-modal editor frees itself on close; this path returns at once with Rejected
            // and skips the handling below.
            editor->setAttribute(Qt::WA_DeleteOnClose);
            editor->show();
            return result;
        }
        result = editor->exec();
        // Freed right after exec; if the editor is already gone, data() is null and delete does
        // nothing.
        delete editor.data();
        // Whatever ran inside the editor's loop may have freed the thumbnail.
        if (!self)
            return result;
        if (result == QDialog::Accepted) {
            // When the edit is accepted and DeleteLoadedFileWhenSaved is set, the loaded file and
            // the .xnf file with the same base name are both removed: scan.dcm also removes
            // scan.xnf.
            if (!LoadedFilename.isEmpty() && DeleteLoadedFileWhenSaved && QFile::exists(LoadedFilename)) {
                QFile::remove(LoadedFilename);
                const QFileInfo info(LoadedFilename);
                QFile::remove(info.path() + '/' + info.completeBaseName() + QStringLiteral(".xnf"));
            }
            // A handler that differs from the one recorded before editing hides the thumbnail;
            // otherwise the thumbnail is marked silver and refreshed with the same pointer, which
            // SetImageData keeps.
            if (FHandler && FImageData && FImageData->Handler() != FHandler) {
                hide();
            } else {
                SetImgColor(kSilver);
                SetImageData(FImageData);
            }
        } else if (result == kModalAbort) {
            // On abort the thumbnail hides only if the image's location changed during editing.
            if (FImageData && Location(*FImageData) != FSOPClassUID)
                hide();
        } else {
            // Any other result only redraws the icon.
            Redraw();
        }
    } catch (const std::exception& e) {
        // Any std::exception from the checks or the editor becomes a warning, and result keeps the
        // last value it was given.
        toolkit::ShowWarning(toolkit::Translate(QStringLiteral("Det gick inte att visa bildredigeringsföndtret!")) +
                             "\r\r" + QString::fromUtf8(e.what()));
    }
    return result;
}

void TThumbDicom::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The press point is kept for the distance test in mouseMoveEvent.
        startDragPos = event->position().toPoint();
        // Selection happens on press, before any drag can start.
        Select(true, event->modifiers() & Qt::ControlModifier);
    }
    QFrame::mousePressEvent(event);
}

void TThumbDicom::mouseMoveEvent(QMouseEvent* event)
{
    // A drag starts only when dragging is enabled, the left button is held and the pointer has
    // moved at least the platform's start distance.
    if (!dragEnabled_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - startDragPos).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The drag carries the image location as plain text; an image whose location throws sends
    // empty text.
    mime->setText(FImageData ? Location(*FImageData) : QString());
    drag->setMimeData(mime);
    drag->setPixmap(image->pixmap().scaled(48, 48, Qt::KeepAspectRatio));
    drag->exec(Qt::CopyAction);
}

void TThumbDicom::mouseDoubleClickEvent(QMouseEvent*)
{
    // FEditorModal chooses between a blocking editor and one that frees itself on close.
    ShowEditor(FEditorModal);
}

void TThumbDicom::contextMenuEvent(QContextMenuEvent* event)
{
    // With no menu set, or after the menu is destroyed, a right click does nothing.
    if (popup_)
        popup_->popup(event->globalPos());
}

bool TThumbDicom::eventFilter(QObject* watched, QEvent* event)
{
    // The label, the frame and the picture pass their mouse to the thumbnail.
    if (watched != this) {
        // Returning true keeps the child from handling these events itself; all other events go on
        // to QFrame.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace images
