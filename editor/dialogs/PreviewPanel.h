#pragma once
// The preview of the effect dialogs: an excerpt of the source at one of a
// fixed set of zooms, dragged with the mouse, and beside it the same excerpt
// with the dialog's effect applied.

#include <QImage>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace editor {

class TPreviewPanel : public QWidget {
    Q_OBJECT
public:
    enum Orientation { ppVertical, ppHorizontal };
    static constexpr std::array<int, 22> kZoomTable = {2,   5,   7,   10,  13,  16,   20,   25,   33,   50,   75,
                                                       100, 150, 300, 470, 700, 900, 1300, 1700, 2200, 2800, 3500};

    explicit TPreviewPanel(QWidget* parent = nullptr);

    // The whole picture the dialog works on (24-bit); resets the scroll position.
    void SetSourceBitmap(const QImage& bitmap);
    const QImage& SourceBitmap() const { return m_source; }
    bool LoadSourceBitmap(const QString& fileName);
    // The largest zoom of the table at which the whole source fits.
    void MaxiMizePicture();
    void SetOrientation(Orientation orientation);
    Orientation GetOrientation() const { return m_orientation; }
    void ZoomIn();
    void ZoomOut();
    int ZoomIndex() const { return m_zoom; }
    void SetZoomIndex(int index);
    // Scroll position of the excerpt, in zoomed pixels.
    QPoint Position() const { return m_pos; }
    void SetPosition(QPoint pos);

    // The excerpt shown, which the dialog processes for its preview.
    QImage Excerpt() const { return m_excerpt; }
    // The size the excerpt controls offer.
    QSize ControlSize() const;
    // Shows the effect on the excerpt.
    void SetPreview(const QImage& preview);
    QImage Preview() const { return m_preview; }
    // Clears the preview to the panel colour at the excerpt's size.
    void UpdatePreview();

    QPushButton* PlusButton() const { return m_plus; }
    QPushButton* MinusButton() const { return m_minus; }
    QLabel* OriginalImage() const { return m_original; }
    QLabel* PreviewImage() const { return m_previewLabel; }

signals:
    // The excerpt changed: the dialog recomputes its preview.
    void OrgPosChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();
    // Where the excerpt control goes for the panel's present size.
    QRect ExcerptRect() const;
    void Redraw();
    QSize ZoomedSize() const;
    void ClampPosition();

    QImage m_source;
    QImage m_zoomed; // the whole source below 100 %
    int m_zoomedFor = -1;
    QImage m_excerpt, m_preview;
    int m_zoom = 8;
    QPoint m_pos;
    Orientation m_orientation = ppVertical;
    QLabel* m_original;
    QLabel* m_previewLabel;
    QPushButton* m_plus;
    QPushButton* m_minus;
    bool m_dragging = false, m_moved = false;
    QPoint m_dragFrom;
};

} // namespace editor
