#pragma once
// A framed thumbnail for strips of many images: a coloured label naming the
// image's source, the picture, an optional bottom line, selection by mouse,
// a drag start, and a double-click that opens the image editor.

#include "images/BildEditorForm.h"

#include <QColor>
#include <QFrame>
#include <QPointer>

class QLabel;
#include <QMenu>

namespace images {

class TThumbDicom : public QFrame {
    Q_OBJECT
public:
    explicit TThumbDicom(QWidget* parent = nullptr);
    ~TThumbDicom() override;

    // Shows the image and owns it from now on; none gives an empty image.
    void SetImageData(KxImageData* image);
    KxImageData* ImageData() const { return FImageData; }
    // A second image kept beside the shown one; owned.
    void SetOrgImageData(KxImageData* image);
    void SetBildEditorCreatorCallback(TCreateBildEditor editorFunc);
    void SetPopupMenu(QMenu* menu) { popup_ = menu; }
    void SetDragEnabled(bool on) { dragEnabled_ = on; }
    bool DragEnabled() const { return dragEnabled_; }

    // The frame round the picture; grey has no bevel, any other colour a raised one.
    void SetImgColor(const QColor& colour);
    QColor ImgColor() const { return imgColor_; }
    // The background; the platform's button face maps to grey.
    void SetColor(const QColor& colour);
    QColor Color() const { return backColor_; }
    void SetPatientInfo(const QString& text);
    QString LabelText() const;
    QString LabelHint() const;
    QString Hint() const { return toolTip(); }

    QString LoadedFilename;
    bool DeleteLoadedFileWhenSaved = false;
    bool FEditorModal = true;

    // Opens the editor on the image; the modal result (Cancel when not modal).
    int ShowEditor(bool modal);
    // Selection by a click; `control`: the Control key was down.
    void Select(bool fromMouse, bool control);
    bool IsSelected() const;
    // The thumbnails selected now, in the order they were selected.
    static QList<TThumbDicom*> Selected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetSelectedLook(bool selected);
    void UpdateFrameBevel();
    void Redraw();

    QPoint startDragPos;
    QString FSOPClassUID;
    ImageHandler* FHandler = nullptr;
    QLabel* FLabel = nullptr;
    QLabel* FLabelBottom = nullptr;
    QFrame* FImagePnr = nullptr;
    QFrame* FBackPanel = nullptr;
    QLabel* image = nullptr;
    KxImageData* FImageData = nullptr;
    KxImageData* FOrgImageData = nullptr;
    TCreateBildEditor FEditorFunc;
    QPointer<QMenu> popup_;
    bool dragEnabled_ = false;
    QColor imgColor_;
    QColor backColor_;
};

// The label of a thumbnail for an image: for a DICOM object one blank and its
// first date (Acquisition, Content, Series, Study date, (0010,21D0)) with the
// attribute's name, else its location; for others one blank and the location.
QString ThumbnailLabel(KxImageData& image);
// Whether the image is a DICOM object (it answers attribute values).
bool IsDicomImage(KxImageData& image);

} // namespace images
