/*
 * Parses window values, picks and names the display mode an image opens in, and lets a display
 * preview a dragged window cheaply. WindowingDrag::Begin renders a reduced copy of the visible
 * part of the frame and puts it on the display. It rescales the display's factor and port centre
 * so the copy covers the same screen area. Show re-windows only that copy; End restores the
 * display's own picture, factor and centre. Begin must come before Show and End, since both return
 * early until Begin has set the display. The reduced part survives End and is reused until Forget
 * or a change of port or size.
 */
#include "editor/window/Windowing.h"

#include "dicom/FrameRenderer.h"
#include "editor/display/MagnifierImage.h"

#include <algorithm>
#include <cmath>

namespace editor {

int WindowValue(const QString& text, int fallback)
{
    bool ok = false;
    // Only the first of several backslash-separated values counts: "40\80" reads as 40.
    const double v = text.section('\\', 0, 0).trimmed().toDouble(&ok);
    // Values beyond ±1e9 fall back, so the rounded result always fits an int.
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e9)
        return fallback;
    // Rounds half away from zero: "39.5" gives 40, "-39.5" gives -40.
    return int(std::lround(v));
}

dicom::WindowMode LoadedDisplayMode(const QString& explanation, int centre, int width, int greyscales)
{
    const QString named = explanation.section('\\', 0, 0).trimmed().toUpper();
    if (named == QLatin1String("DEFAULT"))
        return dicom::WindowMode::Default;
    if (named == QLatin1String("MANUAL"))
        return dicom::WindowMode::Stored;
    if (named == QLatin1String("AUTOMATIC"))
        return dicom::WindowMode::Automatic;
    // Reached only when no explanation names a mode (upper-cased, so "manual" matches too). With
    // 4096 grey levels, centre 4096 or width 4096 or centre 1 gives Default; centre 40, width 400
    // gives Stored.
    if (centre == greyscales || centre < 2 || width == greyscales)
        return dicom::WindowMode::Default;
    return dicom::WindowMode::Stored;
}

QString DisplayModeExplanation(dicom::WindowMode mode)
{
    switch (mode) {
    case dicom::WindowMode::Stored:
        return QStringLiteral("MANUAL");
    case dicom::WindowMode::Automatic:
        return QStringLiteral("AUTOMATIC");
    case dicom::WindowMode::Default:
        break;
    }
    return QStringLiteral("DEFAULT");
}

QString DisplayModeHint(dicom::WindowMode mode)
{
    switch (mode) {
    case dicom::WindowMode::Stored:
        return QStringLiteral("Manuell");
    case dicom::WindowMode::Automatic:
        return QStringLiteral("Automatisk");
    case dicom::WindowMode::Default:
        break;
    }
    return QStringLiteral("Standard");
}

WindowingDrag::WindowingDrag() = default;
WindowingDrag::~WindowingDrag() = default;

void WindowingDrag::Begin(const dicom::FrameRenderer& frame, TMagnifierImage* display, int centre, int width)
{
    if (!display)
        return;
    // The part of the picture on show, at most as large as it is drawn.
    QRect port = display->Layout().port.intersected(QRect(0, 0, frame.width(), frame.height()));
    if (port.isEmpty())
        port = QRect(0, 0, frame.width(), frame.height());
    const double factor = display->GetFactor();
    // The part is never rendered larger than its own pixels: at factor 2 a 400×300 port stays
    // 400×300, at factor 0.25 an 800×600 port becomes 200×150.
    const double scale = std::min(1.0, factor);
    const int w = std::max(1, int(std::lround(port.width() * scale)));
    const int h = std::max(1, int(std::lround(port.height() * scale)));
    // Reducing the frame again is skipped when the cached part covers the same rectangle at the
    // same size.
    if (!m_part || m_partRect != port || m_partSize != QSize(w, h)) {
        m_part = frame.reduced(port.x(), port.y(), port.width(), port.height(), w, h);
        m_partRect = port;
        m_partSize = QSize(w, h);
    }
    m_display = display;
    m_factor = factor;
    m_portCentre = display->GetPortCenter();
    // The part is drawn where the picture was: same centre, same screen size.
    const double sx = double(w) / port.width(), sy = double(h) / port.height();
    // Show needs m_display already set, and it must run before the factor changes so the display
    // already holds the reduced bitmap.
    Show(centre, width);
    // Dividing by the reduction keeps the screen size: factor 0.25 with sx 0.25 becomes 1.
    m_display->SetFactor(factor / sx);
    // The old centre is moved into the part's coordinates: centre (500,400), port origin (100,0),
    // sx 0.25 gives (100,100).
    m_display->SetPortCenter(QPoint(int(std::lround((m_portCentre.x() - port.x()) * sx)),
                                    int(std::lround((m_portCentre.y() - port.y()) * sy))));
}

void WindowingDrag::Show(int centre, int width)
{
    if (!m_display)
        return;
    m_part->setWindow(centre, width);
    // The display is handed this member's address, so the preview must stay in place until End
    // gives it another bitmap.
    m_preview = m_part->render().convertToFormat(QImage::Format_RGB32);
    m_display->SetSourceBitmap(&m_preview);
}

void WindowingDrag::End(const QImage* picture)
{
    if (!m_display)
        return;
    m_display->SetSourceBitmap(picture);
    m_display->SetFactor(m_factor);
    m_display->SetPortCenter(m_portCentre);
    m_display = nullptr;
    // Cleared only after the display has been switched back to `picture`.
    m_preview = QImage();
}

void WindowingDrag::Forget()
{
    // A null part makes the next Begin rebuild it, whatever rectangle and size are remembered.
    m_part.reset();
}

} // namespace editor
