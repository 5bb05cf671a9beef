#pragma once
// The image editor window: one patient image on a working copy that effects
// change in place, shown zoomable with lenses and a selection frame, copied,
// exported and printed. Nothing is ever written back to the image's source.

#include "editor/window/EditorSeams.h"
#include "images/BildEditorForm.h"
#include "editor/window/PrintPage.h"
#include "editor/tools/RotationDrag.h"
#include "editor/window/Windowing.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class IDicomDataSet;
class QDockWidget;
class QLabel;
class QMainWindow;
class QPrinter;
class QStatusBar;
class QWidget;

namespace dicom {
class DicomImageData;
}
namespace images {
class PictureFileImageData;
}

namespace editor {

namespace annotations {
class AnnotationTools;
}

class EditorToolWindows;
class TDicomProperties;
class TEffectDialog;
class TMagnifierImage;
class TRogBevel;

// The file, colour and print dialogs; tests answer them.
class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;
    // Empty when cancelled; `selectedFilter` is one of `filters`.
    virtual QString SaveFileName(QWidget* parent, const QString& dir, const QStringList& filters,
                                 QString& selectedFilter);
    virtual std::optional<QColor> Colour(QWidget* parent, const QColor& initial);
    virtual bool Print(QWidget* parent, QPrinter& printer);
};

struct PatientIdentity {
    QString personnr, firstName, lastName;
};
// The journal's patient by patient number; none when there is no such row.
using PatientIdentityLookup = std::function<std::optional<PatientIdentity>(int patientnr)>;

enum class LensKind { None, Zoom, Lightness, Invert, MaxContrast, Contrast };

class TBildEditorForm3 : public images::TBildEditorForm {
    Q_OBJECT
public:
    explicit TBildEditorForm3(QWidget* parent = nullptr);
    ~TBildEditorForm3() override;

    // Not owned; null: the Qt dialogs.
    void SetPrompts(EditorPrompts* prompts);
    void SetPatientLookup(PatientIdentityLookup lookup) { m_patients = std::move(lookup); }
    // Not owned; the editor starts with its own drawing tools.
    void SetAnnotationHost(AnnotationToolHost* host);
    void SetThumbStrip(ThumbStrip* strip, int shownIndex);

    bool NavigateToPreviousImage() override;
    bool NavigateToNextImage() override;
    void CheckAndUpdateNextPrevPictures() override;
    bool GetSmooth() const override;
    QPoint GetPortCenter() const override;
    double GetFactor() const override;
    void ResetFactor() override;
    void UpdateBitmapUsers() override;
    void SetSmooth(bool value) override;
    void SetEffextSize(int value) override;
    void SetEffectShape(bool circle) override;
    void SetPortCenter(QPoint centre) override;
    int GetEffextSize() const override { return m_lensSize; }
    bool GetEffectShape() const override { return m_lensCircle; }
    void SetImage(images::KxImageData* image) override { m_image = image; }
    void ShowUrval() override;
    // A TEffectType: the lens or action of the mouse without modifier keys.
    void SetEffectType(int type);
    int EffectType() const { return m_effectType; }

    // DICOM images with more than 8 bits stored: the display mode of
    // "Visningsläge" (checked, its hint shown, stored, written into the
    // image, which is shown with it again and marked modified).
    void SetDisplayMode(dicom::WindowMode mode);
    dicom::WindowMode DisplayMode() const { return m_displayMode; }
    // The window a manual windowing drag starts from.
    void UpdateVOILUT(int newVOI, int newLUT);
    int LoadedWindowCentre() const { return m_loadedCentre; }
    int LoadedWindowWidth() const { return m_loadedWidth; }
    // Manual windowing: the window (clamped to 1..greyscales) is written
    // into the image and shown; between BeginWindowing and EndWindowing
    // only the part on show is windowed, the whole picture once at the end.
    void BeginWindowing();
    void ShowWindow(int centre, int width);
    void EndWindowing();
    const WindowingDrag& Windowing() const { return m_windowing; }

    // Stores the window's bounds on the way out.
    void done(int result) override;

    // Loads (or reloads) the image into the working copy.
    void LoadImage();

    // The commands.
    void FlipHorizontal();
    void FlipVertical();
    void RotateRight();
    void RotateLeft();
    void GreyScale();
    void Invert();
    void AutoColour();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ExportAs();
    void PrintImage();
    void Scramble(bool encrypt);
    void SetDarkRoom(bool dark);
    void ChooseBackground();
    // DICOM images: the image-type chooser on the journal, applied to the image.
    void ChooseImageType();
    // "Återställ till originalbild": the image's original into the working
    // copy, marked modified; nothing of the journal's is moved or deleted.
    void RestoreOriginal();
    // The effect dialogs, each on a 24-bit copy of the working bitmap.
    void ShowFilterDialog();
    void ShowResizeDialog();
    void ShowEffectsDialog();
    void ShowColourDialog();
    void ShowRotationDialog();
    // caption: "Solarize", "Circle around", "Mosaik" or "FishEye".
    void ShowOneSliderDialog(const QString& caption);
    void ShowHistogramDialog();
    // Shows a dialog modally; tests drive it instead.
    using DialogRunner = std::function<void(TEffectDialog& dialog)>;
    void SetDialogRunner(DialogRunner runner) { m_dialogRunner = std::move(runner); }

    // A dialog's result: the working bitmap becomes a copy of it.
    void OnCommitChange(QObject* sender, const QImage& bitmap, bool changed);
    // The same for a 32-bit result (the quick tools change the working
    // bitmap in place and hand it back).
    void OnCommitChange32(QObject* sender, const QImage& bitmap, bool changed);

    // What tests and the tool windows read.
    const QImage& WorkingBitmap() const { return m_bitmap; }
    images::KxImageData* ShownImage() const { return m_image; }
    bool Modified() const { return m_modified; }
    bool EditingAllowed() const { return m_editAllowed; }
    TMagnifierImage* Display() const { return m_mainImage; }
    EditorToolWindows* Tools() const { return m_tools; }
    // The attribute tool window; null until a DICOM image was shown.
    TDicomProperties* Properties() const { return m_properties; }
    TRogBevel* SelectionFrame() const { return m_selection; }
    QAction* Action(const QString& text) const;
    QString StatusText(int panel) const;
    double FitFactorNow() const;
    double RelativeFactor() const { return m_relativeFactor; }
    LensKind Lens() const { return m_lens; }
    // The picture rectangle under the selection frame; empty when it leaves
    // the picture.
    QRect SelectionImageRect() const;
    // The page the printer gets: the working copy (cropped to the selection)
    // with the shown image's patient and date.
    PrintJob MakePrintJob() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenus();
    void BuildButtons(QWidget* panel);
    void InstallAnnotationTools();
    void InstallToolWindows();
    bool AnnotationKey(QKeyEvent* event);
    QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& key, void (TBildEditorForm3::*slot)());
    void ApplyEditGate();
    void LoadWindowing();
    void ShowWindowTexts(int centre, int width);
    bool Windowable() const;
    void RenderWindow();
    void RenderFromObject();
    // Changes a deeper DICOM image's own pixels and shows the result; false
    // for any other image.
    bool ChangeDicomPixels(const std::function<void(IDicomDataSet&)>& change, bool geometry);
    void ShowDicomTools();
    void UpdateStatus(QPoint cursor = QPoint(-1, -1));
    void Committed(bool geometry);
    void RunDialog(TEffectDialog& dialog);
    void TakeBitmap(QObject* sender, QImage bitmap, bool changed);
    void ShowLens(LensKind kind, QPoint at);
    void RemoveLens();
    void WheelOnDisplay(QWheelEvent* event);
    void MouseOnDisplay(QEvent* event);
    void SelectionMouse(QMouseEvent* event);
    void UpdateSelectionCaption();
    void UpdatePasteAction();
    QString PatientHeader() const;
    void ApplyStoredBounds();
    void StoreBounds();
    QImage SelectedOrWhole(bool* cancelled) const;
    void RestorePicture(images::PictureFileImageData& picture);
    void RestoreDicom(dicom::DicomImageData& current);

    images::KxImageData* m_image = nullptr;
    // A restored DICOM original is shown in place of the image it replaced;
    // discarding the changes goes back to that one.
    std::unique_ptr<images::KxImageData> m_original;
    images::KxImageData* m_restoredFrom = nullptr;
    QImage m_bitmap;
    bool m_modified = false;
    bool m_editAllowed = true;
    bool m_placeholder = false;
    bool m_convertToGrayScale = false;
    QString CurrentModality;
    QMainWindow* m_inner = nullptr;
    QWidget* m_panel = nullptr;
    TMagnifierImage* m_mainImage = nullptr;
    TRogBevel* m_selection = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_statusLabels[3] = {};
    std::map<QString, QAction*> m_actions;
    EditorPrompts m_defaultPrompts;
    EditorPrompts* m_prompts = &m_defaultPrompts;
    PatientIdentityLookup m_patients;
    AnnotationToolHost* m_annotations = nullptr;
    // The editor's own drawing tools, which also load an image's stored annotations.
    annotations::AnnotationTools* m_annotationTools = nullptr;
    bool m_labelBoxes = true;
    TDicomProperties* m_properties = nullptr;
    QDockWidget* m_propertiesDock = nullptr;
    ThumbStrip* m_strip = nullptr;
    int m_shownIndex = -1, m_prevIndex = -1, m_nextIndex = -1;
    bool m_firstShow = true;
    DialogRunner m_dialogRunner;
    EditorToolWindows* m_tools = nullptr;
    int m_effectType = 0;
    RotationDrag m_rotation;
    QPoint m_rotationPress;

    // Manual windowing; the frame is decoded on the first use.
    int m_bitsStored = 0;
    int m_greyscales = 256;
    int m_loadedCentre = 0, m_loadedWidth = 0;
    int m_windowCentre = 0, m_windowWidth = 0;
    dicom::WindowMode m_displayMode = dicom::WindowMode::Default;
    std::map<dicom::WindowMode, QAction*> m_modeActions;
    bool m_loadingImage = false;
    std::unique_ptr<dicom::FrameRenderer> m_frame;
    WindowingDrag m_windowing;
    bool m_windowPending = false;
    bool m_windowDrag = false;
    QPoint m_windowPress;

    double m_relativeFactor = 2.0;
    bool m_bZoomOnCursor = true;
    bool m_moving = false;
    QPoint m_moveStart;

    int m_lensSize = 200;
    bool m_lensCircle = true;
    double ExtraZoomFactor = 0.5;
    double ExtraContrastValue = 0.7;
    int ExtraLightnessValue = 10;
    LensKind m_lens = LensKind::None;
    QPoint m_lensAt;
    QImage TempBitmap;

    QPoint m_selectionPress;
    QRect m_selectionStart;
    bool m_selectionResizing = false;
};

} // namespace editor
