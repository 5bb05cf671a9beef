/*
 * Lets a free-rotation drag preview cheaply. Begin records the display's zoom factor and port
 * centre and, when the display shrinks the picture (factor below 1), keeps a smoothly scaled copy
 * at that factor. Each Turn rotates only that small copy about the scaled centre and shows it with
 * factor and port centre adjusted so it covers the same screen area. End gives the display back
 * its own bitmap, factor and port, and rotates the full picture once by the last angle. Calls run
 * Begin, any number of Turn, then End; Turn and End do nothing unless Begin got a display and a
 * picture.
 */
#include "editor/tools/RotationDrag.h"

#include "editor/display/MagnifierImage.h"
#include "editor/effects/Geometry.h"

#include <cmath>

namespace editor {

namespace {

constexpr QRgb kBackground = 0xFF000000u; // opaque black

} // namespace

void RotationDrag::Begin(const QImage& picture, TMagnifierImage* display, QPoint centre)
{
    if (!display || picture.isNull())
        return;
    // Shared, not copied: the editor leaves its picture alone during the drag.
    m_full = picture;
    m_display = display;
    m_factor = display->GetFactor();
    m_portCentre = display->GetPortCenter();
    m_centre = centre;
    m_angle = 0;
    // Never above 1, so a zoomed-in display rotates the picture itself rather than an enlarged
    // copy. Example: factor 0.25 on a 4000x3000 picture gives a 1000x750 copy; factor 2 gives
    // scale 1.
    m_scale = std::min(1.0, m_factor);
    if (m_scale < 1.0)
        m_small = picture.scaled(std::max(1, int(std::lround(picture.width() * m_scale))),
                                 std::max(1, int(std::lround(picture.height() * m_scale))), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    else
        m_small = picture;
    // Until the first Turn, the preview is the unturned copy.
    m_turned = m_small;
}

void RotationDrag::Turn(double angle)
{
    if (!m_display)
        return;
    m_angle = angle;
    // The centre is in full-picture pixels and is moved into the small copy: (2000,1500) at scale
    // 0.25 becomes (500,375).
    const QPoint c(int(std::lround(m_centre.x() * m_scale)), int(std::lround(m_centre.y() * m_scale)));
    effects::Rotate32(m_small, m_turned, angle, c.x(), c.y(), false, kBackground);
    m_display->SetSourceBitmap(&m_turned);
    // Dividing by the scale keeps the on-screen size: factor 0.25 over scale 0.25 draws the small
    // copy at 1.0, so it fills the same area the full picture did.
    m_display->SetFactor(m_factor / m_scale);
    m_display->SetPortCenter(QPoint(int(std::lround(m_portCentre.x() * m_scale)),
                                    int(std::lround(m_portCentre.y() * m_scale))));
    m_display->update();
}

QImage RotationDrag::End(const QImage* picture)
{
    if (!m_display)
        return {};
    m_display->SetSourceBitmap(picture);
    m_display->SetFactor(m_factor);
    m_display->SetPortCenter(m_portCentre);
    // Clearing the display ends the drag: Active turns false, and later Turn or End calls return
    // at once.
    m_display = nullptr;
    QImage result;
    // Angle 0 leaves the result null, telling the caller to keep its picture.
    if (m_angle != 0)
        effects::Rotate32(m_full, result, m_angle, m_centre.x(), m_centre.y(), false, kBackground);
    // Drops all three images, so the full picture is no longer shared once the drag is over.
    m_full = m_small = m_turned = QImage();
    return result;
}

} // namespace editor
