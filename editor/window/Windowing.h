#pragma once
// Windowing a DICOM image by hand. The frame is decoded once; while the
// window is dragged only the part the display shows, at the size it shows
// it, is windowed again, and the whole frame once when the drag ends.

#include "dicom/WindowMode.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace dicom {
class FrameRenderer;
}

namespace editor {

class TMagnifierImage;

// The first value of a Window Center or Width text rounded to an integer;
// `fallback` when it holds none.
int WindowValue(const QString& text, int fallback);

// The display mode an image opens in, from its Window Center & Width
// Explanation, its window and its number of grey levels: "DEFAULT",
// "MANUAL" and "AUTOMATIC" name it; otherwise a window over the whole range
// (or a centre below 2) is the standard display, any other the manual one.
dicom::WindowMode LoadedDisplayMode(const QString& explanation, int centre, int width, int greyscales);

// The explanation text and the hint of a display mode.
QString DisplayModeExplanation(dicom::WindowMode mode);
QString DisplayModeHint(dicom::WindowMode mode);

class WindowingDrag {
public:
    WindowingDrag();
    ~WindowingDrag();
    WindowingDrag(const WindowingDrag&) = delete;
    WindowingDrag& operator=(const WindowingDrag&) = delete;

    // Starts on the decoded frame of the picture the display shows, showing
    // it with this window. Raises dicom::DicomError when the shown part
    // cannot be made.
    void Begin(const dicom::FrameRenderer& frame, TMagnifierImage* display, int centre, int width);
    bool Active() const { return m_display != nullptr; }
    // Shows the shown part with this window.
    void Show(int centre, int width);
    // What the display shows meanwhile.
    const QImage& Preview() const { return m_preview; }
    // Gives the display back its picture. The shown part is kept for the
    // next drag over the same part at the same size.
    void End(const QImage* picture);
    // Drops the kept part: the frame it came from is gone.
    void Forget();

private:
    std::unique_ptr<dicom::FrameRenderer> m_part;
    QRect m_partRect;
    QSize m_partSize;
    QImage m_preview;
    TMagnifierImage* m_display = nullptr;
    double m_factor = 1;
    QPoint m_portCentre;
};

} // namespace editor
